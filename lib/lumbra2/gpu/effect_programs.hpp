#pragma once
// The programs that work on whole textures: one directional Gaussian blur
// pass and the numbered colour and distortion filters. Both run on the
// full-screen quad, read premultiplied colour (group 1: texture 0, sampler
// 1) and take their uniform block from group 0 binding 0.
#include "lumbra2/gpu/api/types.hpp"

namespace lumbra2::gpu {

// Group 0 of the Blur program: `resolution` in device pixels.
struct BlurUniforms {
  float resolution[2];
  float direction[2];
  float radius;
  float pad0;
  float pad1[2];
};
static_assert(sizeof(BlurUniforms) == 32);

// Group 0 of the PostProcess program; `bounds` are the layer's as fractions
// of the target.
struct PostProcessUniforms {
  float resolution[2];
  float effect_type;
  float intensity;
  float params[4];
  float time;
  float pad[3];
  float params2[4];
  float bounds[4];
};
static_assert(sizeof(PostProcessUniforms) == 80);

api::ShaderModuleDescriptor blur_program();
api::ShaderModuleDescriptor postprocess_program();

}  // namespace lumbra2::gpu
