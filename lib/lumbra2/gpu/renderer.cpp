/*
 * Creates and holds the GPU objects used for drawing: buffers, bind groups, pipelines, the scene
 * texture, and the glyph, image and tile stores. The constructor builds layouts before the
 * pipelines that refer to them, and gives each drawing program a plain and a rounded-clip variant.
 * Scene resources are built separately, since resizing drops them and create_scene_resources must
 * run again before they are used. The uniform buffer, staging belt and tile atlas are grown or
 * created on demand. Every pipeline targets surface_format_, so that member has to be set before
 * the first one is made.
 */
#include "lumbra2/gpu/renderer.hpp"

#include <cstring>

#include "lumbra2/gpu/effect_programs.hpp"
#include "lumbra2/gpu/programs.hpp"

namespace lumbra2::gpu {

namespace {

// Views the object's own memory without copying, so the span is valid only while the value lives.
// T must be plain data laid out exactly as the shader or vertex layout reads it.
template <class T>
std::span<const std::uint8_t> bytes_of(const T& value) {
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

// Each vertex takes 64 bytes: two float pairs at 0 and 8, then three four-float attributes at 16,
// 32 and 48, the last ending exactly at 64. Offsets and shader locations must change together with
// the vertex data written for it.
api::VertexBufferLayout drawing_layout() {
  using F = api::VertexFormat;
  return {64, {{F::Float32x2, 0, 0}, {F::Float32x2, 8, 1}, {F::Float32x4, 16, 2}, {F::Float32x4, 32, 3},
               {F::Float32x4, 48, 4}}};
}
api::VertexBufferLayout line_layout() {
  using F = api::VertexFormat;
  // The stride follows the struct, but the offsets are fixed by hand: the first 36 bytes of
  // LineInstance must stay two groups of four floats and then one float. Attributes advance once
  // per instance, so all vertices of one line read the same record.
  return {sizeof(render::LineInstance),
          {{F::Float32x4, 0, 0}, {F::Float32x4, 16, 1}, {F::Float32, 32, 2}},
          api::VertexStepMode::Instance};
}
api::VertexBufferLayout fullscreen_layout() {
  using F = api::VertexFormat;
  return {16, {{F::Float32x2, 0, 0}, {F::Float32x2, 8, 1}}};
}

// For straight, not premultiplied, source colour. Alpha uses One rather than SrcAlpha so that
// coverage builds up properly: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where SrcAlpha
// would leave it at 0.5.
api::BlendState alpha_blend() {
  using B = api::BlendFactor;
  return {{B::SrcAlpha, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}};
}
// Layer textures hold premultiplied colour: composite them as such.
api::BlendState premultiplied_blend() {
  using B = api::BlendFactor;
  // The colour already contains its alpha, so scaling by SrcAlpha again would darken it: a
  // half-covered white texel stored as 0.5 would add only 0.25.
  return {{B::One, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}};
}
// The destination factor is One, so what is already in the target is never dimmed; overlapping
// draws only get brighter.
api::BlendState additive_blend() {
  using B = api::BlendFactor;
  return {{B::SrcAlpha, B::One}, {B::One, B::One}};
}

// The buffer always sits at binding 0 and is visible to both shader stages. With dynamic set, an
// offset must be supplied each time the group is bound, which lets one bind group reach many slots
// of a buffer.
api::BindGroupLayoutEntry uniform_entry(bool dynamic, std::uint64_t min_size) {
  api::BindGroupLayoutEntry e;
  e.binding = 0;
  e.visibility = api::ShaderStage::Vertex | api::ShaderStage::Fragment;
  e.type = api::BindingType::UniformBuffer;
  e.has_dynamic_offset = dynamic;
  e.min_binding_size = min_size;
  return e;
}

// Must match fullscreen_layout: 16 bytes, position at 0 and uv at 8.
struct FullscreenVertex {
  float position[2];
  float uv[2];
};
// Clip space has y pointing up while texture v runs down, so v is flipped: the top left corner
// (-1, 1) samples (0, 0).
constexpr FullscreenVertex kFullscreenQuad[4] = {{{-1, -1}, {0, 1}}, {{1, -1}, {1, 1}}, {{1, 1}, {1, 0}},
                                                 {{-1, 1}, {0, 0}}};
// Two triangles sharing the diagonal from corner 0 to corner 2, both wound the same way.
constexpr std::uint32_t kFullscreenIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// Picks the vertex layout from the input kind and the blend state from the two flags. When blend
// is false, additive has no effect and the source simply overwrites the target.
std::shared_ptr<api::RenderPipeline> Renderer::make_pipeline(api::Device& device, const std::string& name,
                                                             const std::shared_ptr<api::ShaderModule>& module,
                                                             const std::shared_ptr<api::PipelineLayout>& layout,
                                                             VertexInput input, bool additive, bool blend) {
  api::RenderPipelineDescriptor d;
  d.label = name + " Pipeline";
  d.layout = layout;
  d.module = module;
  d.buffers = {input == VertexInput::Fullscreen ? fullscreen_layout()
               : input == VertexInput::Lines    ? line_layout()
                                                : drawing_layout()};
  d.target = {surface_format_, std::nullopt, 0xF};
  if (blend) d.target.blend = additive ? additive_blend() : alpha_blend();
  return device.create_render_pipeline(std::move(d));
}

// Both device and queue in the context must be set, as they are dereferenced here. The order of
// the steps matters: the texture pool and the image cache supply bind group layouts, so each is
// created before the pipelines that use it.
Renderer::Renderer(const GpuContext& context, api::TextureFormat surface_format, std::uint32_t physical_width,
                   std::uint32_t physical_height, std::uint32_t logical_width, std::uint32_t logical_height,
                   GlyphAtlasConfig atlas_config)
    : device_(context.device),
      queue_(context.queue),
      surface_format_(surface_format),
      physical_width_(physical_width),
      physical_height_(physical_height),
      logical_width_(logical_width),
      logical_height_(logical_height) {
  api::Device& device = *device_;
  // One buffer holds many uniform blocks, spaced kUniformSlotSize bytes apart.
  uniform_buffer_ = device.create_buffer({"Uniform Buffer", kUniformSlots * kUniformSlotSize,
                                          api::BufferUsage::Uniform | api::BufferUsage::CopyDst, false});
  uniform_layout_ = device.create_bind_group_layout({"Uniform BGL", {uniform_entry(true, 48)}});
  // The binding covers just one 48-byte block, not the whole buffer. The dynamic offset moves that
  // window from slot to slot, and offset plus size must stay inside the buffer.
  uniform_bind_group_ = device.create_bind_group(
      {"Uniform BG", uniform_layout_, {{0, api::BufferBinding{uniform_buffer_, 0, 48}}}});
  atlas_texture_ = std::make_unique<GlyphAtlasTexture>(device, *queue_);
  text_layout_ = device.create_bind_group_layout({"Text BGL", texture_sampler_layout_entries()});
  text_bind_group_ = device.create_bind_group(
      {"Text BG", text_layout_, {{0, atlas_texture_->view()}, {1, atlas_texture_->sampler()}}});
  pool_.emplace(device, surface_format, physical_width, physical_height);

  const BlurUniforms blur{{float(physical_width), float(physical_height)}, {1, 0}, 8.0f, 0, {0, 0}};
  blur_uniform_buffer_ = device.create_buffer_init("Blur Uniform Buffer",
                                                   api::BufferUsage::Uniform | api::BufferUsage::CopyDst,
                                                   bytes_of(blur));
  blur_uniform_layout_ = device.create_bind_group_layout({"Blur Uniform BGL", {uniform_entry(false, 0)}});
  blur_uniform_bind_group_ = device.create_bind_group(
      {"Blur Uniform BG", blur_uniform_layout_, {{0, api::BufferBinding{blur_uniform_buffer_, 0, 0}}}});

  // Value initialisation zeroes every field not set below, so the first four bounds values start
  // as 0, 0, 1, 1.
  PostProcessUniforms post{};
  post.resolution[0] = float(physical_width);
  post.resolution[1] = float(physical_height);
  post.bounds[2] = 1;
  post.bounds[3] = 1;
  post_uniform_buffer_ = device.create_buffer_init("PostProcess Uniform Buffer",
                                                   api::BufferUsage::Uniform | api::BufferUsage::CopyDst,
                                                   bytes_of(post));
  post_uniform_layout_ = device.create_bind_group_layout({"PostProcess Uniform BGL", {uniform_entry(false, 0)}});
  post_uniform_bind_group_ = device.create_bind_group(
      {"PostProcess Uniform BG", post_uniform_layout_, {{0, api::BufferBinding{post_uniform_buffer_, 0, 0}}}});

  fullscreen_vertices_ =
      device.create_buffer_init("Fullscreen Vertex Buffer", api::BufferUsage::Vertex, bytes_of(kFullscreenQuad));
  fullscreen_indices_ =
      device.create_buffer_init("Fullscreen Index Buffer", api::BufferUsage::Index, bytes_of(kFullscreenIndices));

  // Each drawing program without the rounded clip, then with it, on one
  // layout; the Rect program in every mode.
  struct Program {
    std::string name;
    // A plain function pointer, so only free functions and lambdas without captures fit here.
    api::ShaderModuleDescriptor (*source)(bool rounded_clip);
    bool textured;
    VertexInput input;
    DrawingPipelines* pipelines;
    // Null for programs that have no additively blended twin.
    DrawingPipelines* glow;
  };
  const auto general_rect = [](bool rounded_clip) { return rect_program(RectMode::Any, rounded_clip); };
  const Program programs[] = {
      {"Rect", general_rect, false, VertexInput::Drawing, &rect_pipelines_[0], nullptr},
      {"Text", text_program, true, VertexInput::Drawing, &text_pipeline_, nullptr},
      {"Shadow", shadow_program, false, VertexInput::Drawing, &shadow_pipeline_, &glow_pipeline_},
      {"Inner Shadow", inner_shadow_program, false, VertexInput::Drawing, &inner_shadow_pipeline_, nullptr},
      {"Line", line_program, false, VertexInput::Lines, &line_pipeline_, nullptr},
  };
  const auto clip_name = [](std::string name, bool rounded_clip) {
    return rounded_clip ? name + " Rounded Clip" : name;
  };
  for (const auto& p : programs) {
    std::shared_ptr<api::PipelineLayout> layout;
    for (const bool rounded : {false, true}) {
      auto module = device.create_shader_module(p.source(rounded));
      // Created on the first pass and reused for the rounded variant, so switching between the two
      // keeps the same layout. The Rect modes further down use it too.
      if (!layout) {
        api::PipelineLayoutDescriptor layout_desc{p.name + " Pipeline Layout", {}};
        layout_desc.bind_group_layouts.reserve(2);
        layout_desc.bind_group_layouts.push_back(uniform_layout_);
        // Textured programs get the glyph atlas as group 1; the others have only the uniforms in
        // group 0.
        if (p.textured) layout_desc.bind_group_layouts.push_back(text_layout_);
        layout = device.create_pipeline_layout(std::move(layout_desc));
      }
      p.pipelines->of(rounded) = make_pipeline(device, clip_name(p.name, rounded), module, layout, p.input, false);
      // The glow uses the same shader module and layout as its shadow and differs only in
      // blending.
      if (p.glow != nullptr) {
        p.glow->of(rounded) = make_pipeline(device, clip_name("Glow Shadow", rounded), module, layout, p.input, true);
      }
    }
    // Only the Rect entry goes on to build the specialised modes, while its layout is still in
    // scope.
    if (p.pipelines != &rect_pipelines_[0]) continue;
    for (const RectModeInfo& m : kRectModes) {
      // The general program was already built by the loop above.
      if (m.mode == RectMode::Any) continue;
      auto& pipelines = rect_pipelines_[static_cast<std::size_t>(m.mode)];
      if (m.mode == RectMode::OpaqueFill) {
        // A rounded clip makes edges translucent: the blended fill there.
        pipelines.plain = make_pipeline(device, std::string(m.label),
                                        device.create_shader_module(rect_program(m.mode, false)), layout,
                                        VertexInput::Drawing, false, false);
        // Shares the Fill pipeline instead of building another. Fill must therefore come before
        // OpaqueFill in kRectModes, or an empty pointer is copied here.
        pipelines.rounded_clip = rect_pipelines_[static_cast<std::size_t>(RectMode::Fill)].rounded_clip;
        continue;
      }
      for (const bool rounded : {false, true}) {
        rect_pipelines_[static_cast<std::size_t>(m.mode)].of(rounded) =
            make_pipeline(device, clip_name(std::string(m.label), rounded),
                          device.create_shader_module(rect_program(m.mode, rounded)), layout, VertexInput::Drawing,
                          false);
      }
    }
  }
  // Full-screen pipelines whose blend is not the drawing programs' alpha.
  auto fullscreen_pipeline = [&](const std::string& name, const std::shared_ptr<api::ShaderModule>& module,
                                 const std::shared_ptr<api::PipelineLayout>& layout,
                                 std::optional<api::BlendState> blend) {
    api::RenderPipelineDescriptor d;
    d.label = name + " Pipeline";
    d.layout = layout;
    d.module = module;
    d.buffers = {fullscreen_layout()};
    d.target = {surface_format_, blend, 0xF};
    return device.create_render_pipeline(std::move(d));
  };
  // Blur and post-process passes overwrite a cleared target: no blending.
  const struct {
    std::string name;
    api::ShaderModuleDescriptor (*source)();
    std::shared_ptr<api::BindGroupLayout> uniforms;
    std::shared_ptr<api::RenderPipeline>* pipeline;
  } effect_programs[] = {
      {"Blur", blur_program, blur_uniform_layout_, &blur_pipeline_},
      {"PostProcess", postprocess_program, post_uniform_layout_, &post_pipeline_},
  };
  for (const auto& p : effect_programs) {
    auto module = device.create_shader_module(p.source());
    // Group 0 holds the effect's uniforms and group 1 the texture being read.
    auto layout = device.create_pipeline_layout({p.name + " Pipeline Layout", {p.uniforms, pool_->layout()}});
    *p.pipeline = fullscreen_pipeline(p.name, module, layout, std::nullopt);
  }
  {
    // Blit and composite share one module and layout, with the texture in group 0 as there are no
    // uniforms. They differ in blending: straight alpha for blit, premultiplied for composite.
    auto module = device.create_shader_module(blit_program());
    auto layout = device.create_pipeline_layout({"Blit Pipeline Layout", {pool_->layout()}});
    blit_pipeline_ = make_pipeline(device, "Blit", module, layout, VertexInput::Fullscreen, false);
    composite_pipeline_ = fullscreen_pipeline("Composite", module, layout, premultiplied_blend());
  }

  // Images: their cache, and the Image pipeline.
  image_cache_.emplace(device);
  {
    std::shared_ptr<api::PipelineLayout> layout;
    for (const bool rounded : {false, true}) {
      auto module = device.create_shader_module(image_program(rounded));
      if (!layout) {
        layout = device.create_pipeline_layout({"Image Pipeline Layout", {uniform_layout_, image_cache_->layout()}});
      }
      image_pipeline_.of(rounded) = make_pipeline(device, clip_name("Image", rounded), module, layout, VertexInput::Drawing,
                                                  false);
      // Without a clip an opaque image can overwrite the target. No rounded version is made, since
      // clipped edges are translucent and need blending.
      if (!rounded) {
        opaque_image_pipeline_ =
            make_pipeline(device, "Image Opaque", module, layout, VertexInput::Drawing, false, false);
      }
    }
  }

  std::unique_ptr<text::FontAtlas> atlas = std::move(atlas_config.atlas);
  // The configured family is used only when the caller supplied no ready atlas.
  if (!atlas) atlas = text::FontAtlas::with_config(atlas_config.family);
  glyph_atlas_ = std::make_shared<text::SharedFontAtlas>(std::move(atlas));
  image_store_ = std::make_shared<SharedImageStore>();
  // Larger images could never become a texture: the store refuses them.
  if (context.adapter) image_store_->store.set_max_texture_side(context.adapter->limits().max_texture_dimension_2d);
  start_time_ = std::chrono::steady_clock::now();
}

// Derived from the widths alone: 3000 physical over 1500 logical gives 2.0. A zero width on either
// side yields 1.0, which avoids a division by zero and a scale of zero.
float Renderer::scale_factor() const {
  if (physical_width_ == 0 || logical_width_ == 0) return 1.0f;
  return static_cast<float>(physical_width_) / static_cast<float>(logical_width_);
}

void Renderer::resize(api::Device& device, std::uint32_t physical_width, std::uint32_t physical_height,
                      std::uint32_t logical_width, std::uint32_t logical_height) {
  physical_width_ = physical_width;
  physical_height_ = physical_height;
  logical_width_ = logical_width;
  logical_height_ = logical_height;
  // These depend on the old size. They are only released here, so create_scene_resources has to
  // run before the scene is drawn to or sampled again.
  scene_texture_.reset();
  scene_view_.reset();
  scene_bind_group_.reset();
  shown_ = false;
  pool_->resize(device, physical_width, physical_height);
}

// Belt and buffer are created on the first enable. Disabling only clears the flag and keeps both,
// so enabling again allocates nothing.
void Renderer::set_staging_belt(bool enabled, api::Device& device) {
  staging_ = enabled;
  if (!enabled) return;
  if (!staging_belt_) staging_belt_.emplace(kStagingChunkSize);
  if (!throughput_buffer_) {
    throughput_buffer_ = device.create_buffer(
        {"throughput-belt", kThroughputSize, api::BufferUsage::Vertex | api::BufferUsage::CopyDst, false});
  }
}

// Later calls keep the existing atlas, so holders of the shared pointer continue to see the same
// one.
void Renderer::ensure_tile_atlas(const GpuContext&) {
  if (!tile_atlas_) tile_atlas_ = std::make_shared<SharedTileAtlas>();
}

FontAtlasStats Renderer::font_atlas_stats() {
  // The atlas is shared, so the lock is held while its figures are read; they then belong to one
  // moment.
  std::lock_guard lock(glyph_atlas_->mutex);
  const text::AtlasStats a = glyph_atlas_->atlas->stats();
  FontAtlasStats s;
  s.glyph_count = a.glyph_count;
  s.atlas_width = a.atlas_width;
  s.atlas_height = a.atlas_height;
  s.pixel_bytes = a.pixel_bytes;
  s.font_bytes = a.primary_font_bytes + a.bold_font_bytes + a.emoji_font_bytes + a.icon_font_bytes;
  // Adds a flat 48 bytes for each glyph: 100 glyphs, 65536 pixel bytes and 200000 font bytes total
  // 270336.
  s.total_bytes = s.glyph_count * 48 + s.pixel_bytes + s.font_bytes;
  s.cursor_x = a.cursor_x;
  s.cursor_y = a.cursor_y;
  s.row_height = a.row_height;
  return s;
}

void Renderer::create_scene_resources(api::Device& device) {
  api::TextureDescriptor d;
  d.label = "Scene Texture";
  // A texture may not have a zero side, so a window of zero size still gets one texel.
  d.size = {std::max(physical_width_, 1u), std::max(physical_height_, 1u), 1};
  d.format = surface_format_;
  d.usage = api::TextureUsage::CopySrc | api::TextureUsage::CopyDst | api::TextureUsage::TextureBinding |
            api::TextureUsage::RenderAttachment;
  scene_texture_ = device.create_texture(std::move(d));
  scene_view_ = device.create_view(scene_texture_);
  api::SamplerDescriptor s;
  s.label = "Scene Sampler";
  s.mag_filter = s.min_filter = api::FilterMode::Linear;
  s.mipmap_filter = api::FilterMode::Nearest;
  auto sampler = device.create_sampler(std::move(s));
  // Uses the pool's layout, so the scene can be bound wherever a pool texture is expected, as in
  // the blit, composite, blur and post-process pipelines.
  scene_bind_group_ = device.create_bind_group({"Scene BG", pool_->layout(), {{0, scene_view_}, {1, sampler}}});
}

// Grows by doubling and never shrinks: from 64 slots, a request for 100 gives 128. The count must
// start above zero or the loop would not end. Old contents are not copied, so call this before
// writing the uniforms that the coming draws rely on.
void Renderer::ensure_uniform_slots(api::Device& device, std::uint32_t slots) {
  if (slots <= uniform_slots_) return;
  while (uniform_slots_ < slots) uniform_slots_ *= 2;
  // Widened to 64 bits before multiplying, so the byte size cannot wrap at 32 bits.
  uniform_buffer_ = device.create_buffer({"Uniform Buffer", std::uint64_t{uniform_slots_} * kUniformSlotSize,
                                          api::BufferUsage::Uniform | api::BufferUsage::CopyDst, false});
  // The previous bind group still refers to the old buffer, so it has to be replaced together with
  // it.
  uniform_bind_group_ = device.create_bind_group(
      {"Uniform BG", uniform_layout_, {{0, api::BufferBinding{uniform_buffer_, 0, 48}}}});
}

}  // namespace lumbra2::gpu
