// Renderer::record_step: one planned pass or copy into the frame's encoder.
#include <cmath>
#include <string>

#include "lumbra2/gpu/effect_programs.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "support/number_text.hpp"

namespace lumbra2::gpu {

namespace {

// The span points into `value` and copies nothing, so the object must outlive its use; record_step
// passes named locals.
template <class T>
std::span<const std::uint8_t> bytes_of(const T& value) {
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

// A negative or non-finite radius would leave the tap loop empty: an exact
// copy instead.
float blur_radius(float r) { return std::isfinite(r) && r > 0 ? r : 0.0f; }

// Stops at 0 instead of wrapping: diff(128, 140) is 0, so an origin beyond the target leaves no
// width for the scissor.
std::uint32_t diff(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0u; }

}  // namespace

const std::shared_ptr<api::TextureView>& Renderer::target_view(const EffectTarget& target) const {
  if (target.kind == EffectTarget::Kind::Scene) return scene_target_;
  return pool_->entry(target.pool).view;
}

// Steps must be recorded in plan order, since a pass samples what earlier steps wrote. `scale`
// goes to draw_batches and turns the bounds of a CompositeBounded into device pixels; the other
// steps ignore it.
void Renderer::record_step(api::CommandEncoder& encoder, const EffectRenderStep& step, float scale) {
  const std::uint32_t w = physical_width_, h = physical_height_;
  auto quad = [&](api::RenderPass& pass) {
    pass.set_vertex_buffer(0, fullscreen_vertices_);
    pass.set_index_buffer(fullscreen_indices_, api::IndexFormat::Uint32);
    pass.draw_indexed(6);
  };
  api::Device& device = *device_;
  // A blur or post-process pass: its uniforms staged and copied right
  // before it, then the whole cleared destination drawn from the source.
  auto effect_pass = [&](const std::string& name, std::span<const std::uint8_t> uniforms,
                         const std::shared_ptr<api::Buffer>& uniform_buffer,
                         const std::shared_ptr<api::BindGroup>& uniform_group,
                         const std::shared_ptr<api::RenderPipeline>& pipeline, PoolHandle source,
                         PoolHandle destination) {
    // A fresh staging buffer per pass, because passes of one kind share one uniform buffer: copies
    // and passes run in encoder order, so each pass reads its own values and not the last ones
    // written.
    auto staging = device.create_buffer_init(name + " Uniform Staging", api::BufferUsage::CopySrc, uniforms);
    // Has to come before begin_render_pass, as no copy can be recorded while a render pass is
    // open.
    encoder.copy_buffer_to_buffer(staging, 0, uniform_buffer, 0, uniforms.size());
    auto pass = encoder.begin_render_pass(
        {name + " Pass", {pool_->entry(destination).view, api::ColorLoad::clear_to({0, 0, 0, 0})}});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, uniform_group);
    // Source and destination must be different entries, since a texture can't be sampled while it
    // is the pass's colour attachment.
    pass.set_bind_group(1, pool_->entry(source).bind_group);
    quad(pass);
  };

  if (const auto* s = std::get_if<DrawRange>(&step)) {
    const auto& view = target_view(s->target);
    // With no batches a pass is worth recording only for its clear, which the load operation
    // performs without a draw.
    if (s->first == s->end) {
      if (s->clear) auto pass = encoder.begin_render_pass({"Clear Pass", {view, api::ColorLoad::clear_to(s->clear_color)}});
      return;
    }
    auto pass = encoder.begin_render_pass(
        {"Draw Pass", {view, s->clear ? api::ColorLoad::clear_to(s->clear_color) : api::ColorLoad::load()}});
    draw_batches(pass, s->first, s->end, scale);
  } else if (const auto* s = std::get_if<Blur>(&step)) {
    const BlurUniforms u{{float(w), float(h)}, {s->direction[0], s->direction[1]}, blur_radius(s->radius), 0, {0, 0}};
    effect_pass("Blur", bytes_of(u), blur_uniform_buffer_, blur_uniform_bind_group_, blur_pipeline_, s->source,
                s->destination);
  } else if (const auto* s = std::get_if<PostProcess>(&step)) {
    const float lw = float(logical_width_), lh = float(logical_height_);
    PostProcessUniforms u{};
    u.resolution[0] = float(w);
    u.resolution[1] = float(h);
    u.effect_type = s->effect_type;
    u.intensity = s->intensity;
    std::copy(s->params.begin(), s->params.end(), u.params);
    u.time = s->time;
    std::copy(s->params2.begin(), s->params2.end(), u.params2);
    // Logical bounds over logical size, so the display scale cancels out: x = 16 in a layout 64
    // wide gives 0.25.
    u.bounds[0] = s->bounds.x / lw;
    u.bounds[1] = s->bounds.y / lh;
    u.bounds[2] = s->bounds.width / lw;
    u.bounds[3] = s->bounds.height / lh;
    effect_pass("PostProcess", bytes_of(u), post_uniform_buffer_, post_uniform_bind_group_, post_pipeline_,
                s->source, s->destination);
  } else if (const auto* s = std::get_if<Composite>(&step)) {
    auto pass = encoder.begin_render_pass({"Composite Pass", {target_view(s->target), api::ColorLoad::load()}});
    pass.set_pipeline(composite_pipeline_);
    pass.set_bind_group(0, pool_->entry(s->source).bind_group);
    quad(pass);
  } else if (const auto* s = std::get_if<CompositeBounded>(&step)) {
    auto pass =
        encoder.begin_render_pass({"Composite Bounded Pass", {target_view(s->target), api::ColorLoad::load()}});
    // The origin rounds down and the size rounds up: at scale 1.5, x = 0.75 becomes 1 and a width
    // of 10.2 becomes 16.
    const auto x0 = support::saturating_cast<std::uint32_t>(std::trunc(double(s->bounds.x) * scale));
    const auto y0 = support::saturating_cast<std::uint32_t>(std::trunc(double(s->bounds.y) * scale));
    // Cut to what is left to the right of x0, since a scissor reaching past the attachment is
    // invalid: a target 128 wide with x0 = 100 allows at most 28.
    const std::uint32_t sw =
        std::min(diff(w, x0), support::saturating_cast<std::uint32_t>(std::ceil(double(s->bounds.width) * scale)));
    const std::uint32_t sh =
        std::min(diff(h, y0), support::saturating_cast<std::uint32_t>(std::ceil(double(s->bounds.height) * scale)));
    // The pass is already open and ends here without a draw; as it loads, the target stays as it
    // was.
    if (sw == 0 || sh == 0) return;
    pass.set_scissor_rect(x0, y0, sw, sh);
    pass.set_pipeline(composite_pipeline_);
    pass.set_bind_group(0, pool_->entry(s->source).bind_group);
    quad(pass);
  } else if (const auto* s = std::get_if<CopyScene>(&step)) {
    // The snapshot lets a backdrop blur sample the scene's pixels while the scene itself is still
    // being drawn to.
    encoder.copy_texture_to_texture(scene_texture_, {}, pool_->entry(s->destination).texture, {},
                                    {std::max(w, 1u), std::max(h, 1u), 1});
  }
}

}  // namespace lumbra2::gpu
