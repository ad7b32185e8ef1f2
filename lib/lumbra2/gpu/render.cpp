// Renderer::render: one frame from the display list to the presented surface.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "lumbra2/gpu/renderer.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {

namespace {

constexpr std::string_view kTarget = "lumbra2::gpu::renderer::render";

struct Uniforms {
  float resolution[2];
  float time;
  float scale_factor;
  float clip_rect[4];
  float clip_corner_radius[4];
};
static_assert(sizeof(Uniforms) == 48);

struct ClipHash {
  std::size_t operator()(const render::ClipRect& c) const {
    std::size_t h = std::hash<std::uint64_t>{}((std::uint64_t{c.x} << 32) | c.y);
    auto mix = [&](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix((std::uint64_t{c.width} << 32) | c.height);
    for (float r : c.corner_radii) mix(std::bit_cast<std::uint32_t>(r));
    mix(c.bounded);
    return h;
  }
};
// Radii compare by value as the table's key does; a NaN radius gets a slot
// of its own each time it is met, which only costs a slot.
using SlotTable = std::unordered_map<render::ClipRect, std::uint32_t, ClipHash>;

std::uint32_t saturate(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

template <class T>
std::span<const std::uint8_t> bytes_of_vector(const std::vector<T>& v) {
  return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool same_clip(const render::ClipRect& a, const render::ClipRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.bounded == b.bounded &&
         std::memcmp(a.corner_radii.data(), b.corner_radii.data(), sizeof(a.corner_radii)) == 0;
}

// Draws only, each with the other's vertices and indices byte for byte:
// buffers made from either hold the same data. Effect layers never match,
// as their passes depend on the frame time.
bool same_draws(const std::vector<render::RenderOp>& a, const std::vector<render::RenderOp>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto* x = std::get_if<render::Draw>(&a[i]);
    const auto* y = std::get_if<render::Draw>(&b[i]);
    if (x == nullptr || y == nullptr) return false;
    if (x->pipeline != y->pipeline || x->texture != y->texture || !same_clip(x->clip, y->clip) ||
        !same_bytes(x->vertices, y->vertices) || !same_bytes(x->indices, y->indices) ||
        !same_bytes(x->lines, y->lines)) {
      return false;
    }
  }
  return true;
}

// Every step draws batches into the scene: no layer, no pass that samples it.
bool scene_draws_only(const EffectPlan& plan) {
  for (const auto& step : plan.steps) {
    const auto* d = std::get_if<DrawRange>(&step);
    if (d == nullptr || d->target.kind != EffectTarget::Kind::Scene) return false;
  }
  return true;
}

// The scissor cut to a run's area; none when nothing is left.
std::optional<Scissor> within(const Scissor& s, const PixelRect& area) {
  const std::int64_t x0 = std::max<std::int64_t>(s.x, area.x0), y0 = std::max<std::int64_t>(s.y, area.y0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{s.x} + s.width, area.x1);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{s.y} + s.height, area.y1);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Scissor{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
                 static_cast<std::uint32_t>(y1 - y0)};
}

}  // namespace

bool Renderer::stands_for_scene(const api::Texture& texture) const {
  const auto& d = texture.descriptor();
  return (d.usage & api::TextureUsage::RenderAttachment) != 0 && d.format == surface_format_ &&
         d.size.width == std::max(physical_width_, 1u) && d.size.height == std::max(physical_height_, 1u);
}

std::optional<Scissor> batch_scissor(const render::ClipRect& clip, float scale, std::uint32_t target_w,
                                     std::uint32_t target_h) {
  if (!clip.bounded) return Scissor{0, 0, target_w, target_h};
  const double s = scale;
  const std::uint32_t x0 = saturate(std::trunc(double(clip.x) * s));
  const std::uint32_t y0 = saturate(std::trunc(double(clip.y) * s));
  const std::uint32_t x1 = saturate(std::ceil((double(clip.x) + double(clip.width)) * s));
  const std::uint32_t y1 = saturate(std::ceil((double(clip.y) + double(clip.height)) * s));
  auto diff = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0u; };
  const std::uint32_t w = std::min(diff(x1, x0), diff(target_w, x0));
  const std::uint32_t h = std::min(diff(y1, y0), diff(target_h, y0));
  if (x0 >= target_w || y0 >= target_h || w == 0 || h == 0) return std::nullopt;
  return Scissor{x0, y0, w, h};
}

const std::shared_ptr<api::RenderPipeline>& Renderer::pipeline_for(const GpuBatchBuffers& batch) const {
  using K = render::PipelineKind;
  // Without the specialised programs every batch takes the rounded clip.
  const bool rounded = batch.rounded_clip || !specialised_;
  switch (batch.pipeline) {
    case K::Text:
      return text_pipeline_.of(rounded);
    case K::Shadow:
      return shadow_pipeline_.of(rounded);
    case K::InnerShadow:
      return inner_shadow_pipeline_.of(rounded);
    case K::Line:
      return line_pipeline_.of(rounded);
    case K::Glow:
      return glow_pipeline_.of(rounded);
    case K::Image:
      return image_pipeline_.of(rounded);
    case K::Rect:
      break;
  }
  return rect_pipeline(batch, 0);
}

const std::shared_ptr<api::RenderPipeline>& Renderer::rect_pipeline(const GpuBatchBuffers& batch,
                                                                   std::size_t run) const {
  if (!specialised_) return rect_pipelines_[0].rounded_clip;
  const RectMode mode = run < batch.rect_runs.size() ? batch.rect_runs[run].mode : RectMode::Any;
  return rect_pipelines_[static_cast<std::size_t>(mode)].of(batch.rounded_clip);
}

std::shared_ptr<api::BindGroup> Renderer::image_bind_group(const render::TextureId& texture) const {
  if (!texture.image) return nullptr;
  if (*texture.image == 0) return tile_bind_group_;
  return image_cache_->get_bind_group(*texture.image);
}

Renderer::TextureOpacity Renderer::texture_opacity(const render::TextureId& texture) const {
  if (!texture.image) return {};
  if (*texture.image == 0) {
    if (!tile_atlas_) return {};
    return {TexelOpacity::tile_slots(tile_opaque_slots_), kTileAtlasSize, kTileAtlasSize};
  }
  return {image_cache_->is_opaque(*texture.image) ? TexelOpacity::whole() : TexelOpacity::none()};
}

void Renderer::hide_occluded(const std::vector<const render::Draw*>& draws,
                             std::vector<std::optional<KeptFills>>& kept,
                             std::vector<std::vector<PixelRect>>& painted_after, DeviceScale scale) const {
  const float shift = static_cast<float>(0.5 / scale.x);
  Occluders occluders;
  std::vector<std::uint32_t> quads, hidden;
  // Batches and their quads last to first: each is asked about with the
  // opaque areas drawn after it.
  for (std::size_t i = batch_buffers_.size(); i-- > 0;) {
    const GpuBatchBuffers& b = batch_buffers_[i];
    if (b.pipeline == render::PipelineKind::Rect && !b.rounded_clip && !occluders.empty()) {
      painted_after[i] = occluders.painted();
    }
    const auto scissor = batch_scissor(b.clip, static_cast<float>(scale.x), physical_width_, physical_height_);
    if (!scissor) continue;
    const QuadBox area{double(scissor->x), double(scissor->y), double(scissor->x) + scissor->width,
                       double(scissor->y) + scissor->height};
    const std::vector<render::Vertex>& vertices = kept[i] ? kept[i]->vertices : draws[i]->vertices;
    const std::vector<std::uint32_t>& indices = kept[i] ? kept[i]->indices : draws[i]->indices;
    const bool rect = b.pipeline == render::PipelineKind::Rect;
    // Only these draw without blending, and only outside a rounded clip.
    const bool fills = rect && !b.rounded_clip;
    const bool images = b.pipeline == render::PipelineKind::Image && !b.rounded_clip;
    // Nothing opaque after it and nothing opaque in it: no quad to hide
    // and none to add (a list's text, drawn over its rows).
    if (occluders.empty() && !fills && !images) continue;
    const TextureOpacity texture = images ? texture_opacity(b.texture) : TextureOpacity{};
    quads.clear();
    for (std::size_t k = 0; k + 6 <= indices.size();) {
      if (axis_quad(vertices, indices, k, scale)) {
        quads.push_back(static_cast<std::uint32_t>(k));
        k += 6;
      } else {
        k += 3;
      }
    }
    hidden.clear();
    for (auto q = quads.rbegin(); q != quads.rend(); ++q) {
      QuadBox box = *axis_quad(vertices, indices, *q, scale);
      std::optional<bool> shifted = false;
      if (rect) {
        // The Rect program moves each vertex half a pixel on, but those of
        // sharp per-side borders.
        const render::Vertex* v = vertices.data() + indices[*q];
        int sharp = 0;
        for (int k = 0; k < 4; ++k) sharp += v[k].data2[0] < -10 ? 1 : 0;
        const QuadBox moved = *axis_quad(vertices, indices, *q, scale, shift);
        if (sharp == 0) {
          box = moved;
          shifted = true;
        } else if (sharp < 4) {
          box = {std::min(box.x0, moved.x0), std::min(box.y0, moved.y0), std::max(box.x1, moved.x1),
                 std::max(box.y1, moved.y1)};
          shifted.reset();
        }
      }
      if (occluders.hide(box, shifted, area)) {
        hidden.push_back(*q);
      } else if (fills && opaque_fill_quad(vertices, indices, *q)) {
        occluders.add(box, true, area);
      } else if (images && opaque_image_quad(vertices, indices, *q, texture.texels, texture.width, texture.height,
                                             scale)) {
        occluders.add(box, false, area);
      }
    }
    if (hidden.empty()) continue;
    std::reverse(hidden.begin(), hidden.end());
    if (auto left = drop_quads(vertices, indices, hidden)) kept[i] = std::move(left);
  }
}

void Renderer::draw_batches(api::RenderPass& pass, std::size_t first, std::size_t end, float scale) {
  // What the pass holds: the pipeline set last, group 0's offset since then
  // and the image in group 1. Pipelines are set when a batch is reached.
  const api::RenderPipeline* bound = nullptr;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> bound_image;
  const auto bind_uniforms = [&](std::uint32_t at) {
    const std::uint32_t offsets[] = {at};
    pass.set_bind_group(0, uniform_bind_group_, offsets);
    offset = at;
  };
  // Sets the pipeline and group 0 where they differ; true when the
  // pipeline was set.
  const auto use = [&](const std::shared_ptr<api::RenderPipeline>& pipeline, std::uint32_t at) {
    if (pipeline.get() != bound) {
      pass.set_pipeline(pipeline);
      bound = pipeline.get();
      bound_image.reset();
      bind_uniforms(at);
      return true;
    }
    if (offset != at) bind_uniforms(at);
    return false;
  };
  const std::uint32_t w = physical_width_, h = physical_height_;
  // Every batch draws from the same two buffers: bound once.
  bool buffers_bound = false;
  for (std::size_t i = first; i < end && i < batch_buffers_.size(); ++i) {
    const GpuBatchBuffers& b = batch_buffers_[i];
    if (b.index_count == 0) continue;
    if (b.pipeline == render::PipelineKind::Image) {
      const bool opaque = !b.image_runs.empty() && b.image_runs[0].opaque;
      const auto& pipeline = opaque ? opaque_image_pipeline_ : pipeline_for(b);
      if (bound != pipeline.get() || !bound_image || bound_image != b.texture.image) {
        // Set again for another image; a skipped batch leaves no image
        // bound, so the next image batch sets both groups again.
        bound = nullptr;
        use(pipeline, b.uniform_offset);
        const auto group = image_bind_group(b.texture);
        if (!group) continue;
        pass.set_bind_group(1, group);
        bound_image = b.texture.image;
      } else if (offset != b.uniform_offset) {
        bind_uniforms(b.uniform_offset);
      }
    } else if (use(pipeline_for(b), b.uniform_offset) && b.pipeline == render::PipelineKind::Text) {
      pass.set_bind_group(1, text_bind_group_);
    }
    const auto scissor = batch_scissor(b.clip, scale, w, h);
    if (!scissor) continue;
    pass.set_scissor_rect(scissor->x, scissor->y, scissor->width, scissor->height);
    if (b.instance_buffer) {
      // A Line batch: its own instance records over the shared quad; the
      // next batch binds the frame's buffers again.
      pass.set_vertex_buffer(0, b.instance_buffer);
      pass.set_index_buffer(fullscreen_indices_, api::IndexFormat::Uint32);
      buffers_bound = false;
      pass.draw_indexed(b.index_count, b.instance_count);
      continue;
    }
    if (!buffers_bound) {
      pass.set_vertex_buffer(0, vertices_.buffer());
      pass.set_index_buffer(indices_.buffer(), api::IndexFormat::Uint32);
      buffers_bound = true;
    }
    if (b.pipeline == render::PipelineKind::Image && !b.image_runs.empty()) {
      for (const ImageRun& run : b.image_runs) {
        // Both image pipelines take the same groups: the image stays bound.
        if (use(run.opaque ? opaque_image_pipeline_ : pipeline_for(b), b.uniform_offset)) {
          bound_image = b.texture.image;
        }
        pass.draw_indexed(run.index_count, 1, b.first_index + run.first_index, b.base_vertex);
      }
      continue;
    }
    if (b.pipeline != render::PipelineKind::Rect || !specialised_ || b.rect_runs.size() < 2) {
      pass.draw_indexed(b.index_count, 1, b.first_index, b.base_vertex);
      continue;
    }
    Scissor current = *scissor;
    for (std::size_t r = 0; r < b.rect_runs.size(); ++r) {
      const RectRun& run = b.rect_runs[r];
      Scissor want = *scissor;
      if (run.area) {
        const auto cut = within(*scissor, *run.area);
        if (!cut) continue;
        want = *cut;
      }
      if (want != current) {
        pass.set_scissor_rect(want.x, want.y, want.width, want.height);
        current = want;
      }
      use(rect_pipeline(b, r), b.uniform_offset);
      pass.draw_indexed(run.index_count, 1, b.first_index + run.first_index, b.base_vertex);
    }
  }
}

FrameCounts Renderer::render(const GpuContext& context, api::Surface& surface,
                             const render::display_list::DisplayList& list, const std::array<float, 4>& clear_color) {
  api::Device& device = *context.device;
  api::Queue& queue = *context.queue;

  // 1. Scene resources.
  if (!scene_texture_) create_scene_resources(device);

  // 2. Time and scale.
  const auto since = std::chrono::steady_clock::now() - start_time_;
  const float t = since.count() < 0 ? 0.0f : std::chrono::duration<float>(since).count();
  const float s = scale_factor();
  batcher_.scale_factor = s;

  // 3. Batching and the glyph upload, under the atlas lock. Runs shaped
  // before the atlas reset itself are stale: batch once more.
  std::vector<render::RenderOp> ops;
  bool textures_written = false;
  {
    std::lock_guard lock(glyph_atlas_->mutex);
    text::FontAtlas& atlas = *glyph_atlas_->atlas;
    const std::uint64_t generation = atlas.generation();
    ops = batcher_.process(list, atlas);
    if (atlas.generation() != generation) ops = batcher_.process(list, atlas);
    textures_written = atlas_texture_->upload(queue, atlas);
  }

  // 4. Images decoded since the last frame, under the store's lock alone.
  {
    std::lock_guard lock(image_store_->mutex);
    textures_written = image_cache_->process_uploads(device, queue, image_store_->store) || textures_written;
  }

  // 5. The tile atlas, under its own lock.
  if (tile_atlas_) {
    std::lock_guard lock(tile_atlas_->mutex);
    textures_written = tile_atlas_->atlas.dirty() || textures_written;
    tile_atlas_->atlas.upload(device, queue);
    tile_opaque_slots_ = tile_atlas_->atlas.opaque_slots();
    if (!tile_bind_group_ && tile_atlas_->atlas.view()) {
      tile_bind_group_ = device.create_bind_group({"Tile Atlas BG",
                                                   image_cache_->layout(),
                                                   {{0, tile_atlas_->atlas.view()}, {1, tile_atlas_->atlas.sampler()}}});
    }
  }

  // What the image batches would draw with: an image uploaded since, or the
  // tile atlas made since, changes the picture of the same operations.
  std::vector<std::shared_ptr<api::BindGroup>> image_groups;
  for (const auto& op : ops) {
    const auto* d = std::get_if<render::Draw>(&op);
    if (d != nullptr && !d->empty() && d->pipeline == render::PipelineKind::Image) {
      image_groups.push_back(image_bind_group(d->texture));
    }
  }
  // The window already shows exactly this frame: nothing to draw or present.
  const bool same_ops = same_draws(ops, shown_ops_);
  if (shown_ && same_ops && !textures_written && !staging_ && &surface == shown_surface_ &&
      clear_color == shown_clear_ && image_groups == shown_image_groups_) {
    pool_->end_frame();
    return shown_counts_;
  }
  shown_ = false;

  // 6. Uniform slots: one per distinct clip, slot 0 the unbounded clip. The
  // buffer grows when the frame has more clips than it has slots.
  SlotTable slots;
  std::vector<const render::ClipRect*> slot_clips;
  std::vector<std::uint32_t> draw_offsets;
  slots.emplace(render::ClipRect::unbounded(), 0);
  slot_clips.push_back(nullptr);
  for (const auto& op : ops) {
    const auto* d = std::get_if<render::Draw>(&op);
    if (d == nullptr || d->empty()) continue;
    const auto [it, added] =
        slots.try_emplace(d->clip, static_cast<std::uint32_t>(slot_clips.size() * kUniformSlotSize));
    if (added) slot_clips.push_back(&d->clip);
    draw_offsets.push_back(it->second);
  }
  ensure_uniform_slots(device, static_cast<std::uint32_t>(slot_clips.size()));
  std::vector<std::uint8_t> uniform_bytes(slot_clips.size() * kUniformSlotSize, 0);
  for (std::size_t i = 0; i < slot_clips.size(); ++i) {
    Uniforms u{};
    u.resolution[0] = static_cast<float>(logical_width_);
    u.resolution[1] = static_cast<float>(logical_height_);
    u.time = t;
    u.scale_factor = s;
    if (const render::ClipRect* c = slot_clips[i]) {
      const auto& r = c->corner_radii;
      if (r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0) {
        u.clip_rect[0] = static_cast<float>(c->x);
        u.clip_rect[1] = static_cast<float>(c->y);
        u.clip_rect[2] = static_cast<float>(c->width);
        u.clip_rect[3] = static_cast<float>(c->height);
        std::memcpy(u.clip_corner_radius, r.data(), sizeof(u.clip_corner_radius));
      }
    }
    std::memcpy(uniform_bytes.data() + i * kUniformSlotSize, &u, sizeof(u));
  }
  queue.write_buffer(*uniform_buffer_, 0, uniform_bytes);

  // 7. Batch buffers; those of the same operations already hold their data
  // (their boxes cut at the same scale). Every batch's vertices and indices
  // go one after another into the two buffers kept from the last frame,
  // which take only the bytes that changed.
  // Texture uploads may change which images are opaque.
  if (!same_ops || buffers_scale_ != s || textures_written || buffers_specialised_ != specialised_) {
    batch_buffers_.clear();
    buffers_scale_ = s;
    buffers_specialised_ = specialised_;
    vertices_.begin();
    indices_.begin();
    // Fills that hold no pixel centre, opaque images and draws hidden
    // under opaque ones are only known where every batch draws into the
    // scene's pixel grid.
    const bool scene_grid = std::all_of(ops.begin(), ops.end(), [](const auto& op) {
      return std::holds_alternative<render::Draw>(op);
    });
    const float scale_y = logical_height_ == 0 ? s
                                               : static_cast<float>(physical_height_) / static_cast<float>(logical_height_);
    // Each batch's vertices and indices as they will be drawn: the
    // operation's own, or fewer. The operations stay as batched: the next
    // frame is compared with them.
    std::vector<const render::Draw*> draws;
    std::vector<std::optional<KeptFills>> kept;
    for (auto& op : ops) {
      const auto* d = std::get_if<render::Draw>(&op);
      if (d == nullptr || d->empty()) continue;
      GpuBatchBuffers b;
      b.texture = d->texture;
      b.clip = d->clip;
      b.uniform_offset = draw_offsets[batch_buffers_.size()];
      b.pipeline = d->pipeline;
      // What the programs' clip step sees in the slot: radii only in a
      // slot of its own, and rounding only where one is above 0.
      const auto& r = d->clip.corner_radii;
      b.rounded_clip = b.uniform_offset != 0 && !(r[0] <= 0 && r[1] <= 0 && r[2] <= 0 && r[3] <= 0);
      if (!d->lines.empty()) {
        // The full-screen quad's six indices are the shared quad of every
        // segment: its corners are the vertex numbers 0 to 3.
        b.instance_buffer =
            device.create_buffer_init("Line Instance Buffer", api::BufferUsage::Vertex, bytes_of_vector(d->lines));
        b.index_count = 6;
        b.instance_count = static_cast<std::uint32_t>(d->lines.size());
        batch_buffers_.push_back(std::move(b));
        draws.push_back(d);
        kept.emplace_back();
        continue;
      }
      batch_buffers_.push_back(std::move(b));
      draws.push_back(d);
      kept.push_back(d->pipeline == render::PipelineKind::Rect && scene_grid
                         ? drop_empty_fills(d->vertices, d->indices, s, scale_y, 0.5f / s)
                         : std::nullopt);
    }
    const auto vertices_of = [&](std::size_t i) -> const std::vector<render::Vertex>& {
      return kept[i] ? kept[i]->vertices : draws[i]->vertices;
    };
    const auto indices_of = [&](std::size_t i) -> const std::vector<std::uint32_t>& {
      return kept[i] ? kept[i]->indices : draws[i]->indices;
    };
    std::vector<std::vector<PixelRect>> painted_after(batch_buffers_.size());
    if (scene_grid && specialised_) hide_occluded(draws, kept, painted_after, {s, scale_y});
    for (std::size_t i = 0; i < batch_buffers_.size(); ++i) {
      GpuBatchBuffers& b = batch_buffers_[i];
      if (b.instance_buffer) continue;
      const std::vector<render::Vertex>& vertices = vertices_of(i);
      std::optional<GroupedRuns> grouped;
      // One program per batch without the specialised ones: nothing to
      // gather.
      if (b.pipeline == render::PipelineKind::Rect && specialised_) {
        grouped = group_rect_runs(vertices, indices_of(i), 2 / std::min(s, scale_y));
      }
      const std::vector<std::uint32_t>& indices = grouped ? grouped->indices : indices_of(i);
      b.index_count = static_cast<std::uint32_t>(indices.size());
      std::optional<CutBoxes> cut;
      if (b.pipeline == render::PipelineKind::Rect) {
        b.rect_runs = grouped ? std::move(grouped->runs) : rect_runs(vertices, indices);
        if (!b.rounded_clip) cut = cut_large_boxes(b.rect_runs, vertices, indices, s, painted_after[i]);
      } else if (b.pipeline == render::PipelineKind::Image && scene_grid && specialised_ && !b.rounded_clip) {
        const TextureOpacity t = texture_opacity(b.texture);
        b.image_runs = image_runs(vertices, indices, t.texels, t.width, t.height, {s, scale_y});
      }
      b.base_vertex = static_cast<std::int32_t>(vertices_.append(bytes_of_vector(vertices)) / sizeof(render::Vertex));
      b.first_index = static_cast<std::uint32_t>(indices_.append(bytes_of_vector(indices)) / sizeof(std::uint32_t));
      if (cut) {
        // The cut boxes' inside quads right after the batch's own vertices
        // and indices.
        b.rect_runs = std::move(cut->runs);
        vertices_.append(bytes_of_vector(cut->vertices));
        indices_.append(bytes_of_vector(cut->indices));
      }
    }
    vertices_.upload(device, queue);
    indices_.upload(device, queue);
  }

  // 8. The surface texture.
  auto frame = surface.get_current_texture();
  if (!frame) {
    support::log::error(kTarget, "Failed to get surface texture: {}", api::to_string(frame.error()));
    shown_ops_ = std::move(ops);  // what the batch buffers now hold
    return {};
  }

  // 9. Its view and the encoder.
  auto surface_view = device.create_view(frame->texture);
  api::CommandEncoder encoder = device.create_command_encoder("Render Encoder");

  // 10. The upload belt's throughput write.
  const bool belt = staging_ && staging_belt_.has_value();
  if (belt && throughput_buffer_) {
    auto range = staging_belt_->write_buffer(encoder, throughput_buffer_, 0, kThroughputSize, device);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const std::uint32_t whole = secs <= 0 ? 0u
                                          : secs >= 4294967295LL ? std::numeric_limits<std::uint32_t>::max()
                                                                 : static_cast<std::uint32_t>(secs);
    for (int k = 0; k < 4; ++k) range[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(whole >> (8 * k));
  }

  // 11-13. Plan the effect layers, record every step, give the pool its
  // textures back. A frame that only draws into the scene over an opaque
  // clear draws straight into the surface (a window, or a headless texture
  // the scene's size and format): the scene texture would hold the same
  // pixels and cost a full-window copy.
  const EffectPlan plan = plan_effects(ops, clear_color, t, *pool_, device);
  const bool direct = (frame->window || stands_for_scene(*frame->texture)) && clear_color[3] >= 1 &&
                      scene_draws_only(plan);
  scene_target_ = direct ? surface_view : scene_view_;
  for (const auto& step : plan.steps) record_step(encoder, step, s);
  scene_target_.reset();
  for (const PoolHandle h : plan.handles) pool_->release(h);

  // 14. The scene onto the surface.
  if (!direct) {
    auto pass = encoder.begin_render_pass({"Blit Pass", {surface_view, api::ColorLoad::clear_to({0, 0, 0, 0})}});
    pass.set_pipeline(blit_pipeline_);
    pass.set_bind_group(0, scene_bind_group_);
    pass.set_vertex_buffer(0, fullscreen_vertices_);
    pass.set_index_buffer(fullscreen_indices_, api::IndexFormat::Uint32);
    pass.draw_indexed(6);
  }

  // 15-19.
  if (belt) staging_belt_->finish();
  queue.submit(encoder.finish());
  if (belt) staging_belt_->recall();
  surface.present();
  pool_->end_frame();

  FrameCounts counts;
  counts.draws = batch_buffers_.size();
  for (const auto& b : batch_buffers_) counts.indices += std::uint64_t{b.index_count} * b.instance_count;

  shown_ops_ = std::move(ops);
  shown_clear_ = clear_color;
  shown_image_groups_ = std::move(image_groups);
  shown_surface_ = &surface;
  shown_counts_ = counts;
  shown_ = true;
  return counts;
}

}  // namespace lumbra2::gpu
