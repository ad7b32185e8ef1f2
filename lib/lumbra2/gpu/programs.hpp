#pragma once
// The renderer's GLSL programs (330 core, within GLES 3.0). Each module
// has the vertex stage "vs_main" and the fragment stage "fs_main" and lists
// its uniform blocks and samplers with their group and binding.
#include "lumbra2/gpu/api/types.hpp"
#include "lumbra2/gpu/rect_modes.hpp"

namespace lumbra2::gpu {

// Drawing programs: group 0 binding 0 is the `Uniforms` slot; the Text
// program also reads group 1 (texture 0, sampler 1). Without
// `rounded_clip` a program leaves out the rounded clip, for batches whose
// clip has no rounded corners (it draws what the full program draws
// there); the labels of those with it end in "Rounded Clip Shader".
// The Rect program of one mode; Any is the general one.
api::ShaderModuleDescriptor rect_program(RectMode mode = RectMode::Any, bool rounded_clip = true);
api::ShaderModuleDescriptor text_program(bool rounded_clip = true);
// Images only (the Image pipeline): the texel times the tint.
api::ShaderModuleDescriptor image_program(bool rounded_clip = true);
api::ShaderModuleDescriptor shadow_program(bool rounded_clip = true);
api::ShaderModuleDescriptor inner_shadow_program(bool rounded_clip = true);
api::ShaderModuleDescriptor line_program(bool rounded_clip = true);
// The full-screen copy: group 0 texture 0, sampler 1.
api::ShaderModuleDescriptor blit_program();
// The vertex stage of the full-screen passes (blit, blur, post-process):
// position and uv in, `v_uv` out, flipped by `lumbra_flip`.
const char* fullscreen_vertex_stage();

}  // namespace lumbra2::gpu
