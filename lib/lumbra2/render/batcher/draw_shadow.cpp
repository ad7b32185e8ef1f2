/*
 * Draws outer shadows, inner shadows and glows as single quads, each kind with its own pipeline.
 * The quad carries the blur, one corner radius and the rectangle's size, from which the shader has
 * to work out the soft edge. Pending buckets are flushed before the new batch is opened, which
 * fixes the paint order.
 */
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/batcher/quad.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;
using core::Point;

namespace {
// The vertex data has room for one radius, so radii of 8, 8, 0 and 0 become 4.
float mean(const Radii& r) { return (r[0] + r[1] + r[2] + r[3]) / 4; }
}  // namespace

// Grows the quad by the blur on every side and moves it by the offset, but passes on the original
// size: 100 by 40 with blur 10 gives a 120 by 60 quad and still sends 100 and 40.
void Batcher::add_shadow(const core::Rect& rect, const core::Color& color, float blur, float offset_x,
                         float offset_y, const Radii& radii) {
  Point p[4];
  map_corners({rect.x + offset_x - blur, rect.y + offset_y - blur, rect.width + 2 * blur, rect.height + 2 * blur},
              p);
  push_quad(current_batch(),
            make_quad(p, 0, 0, 1, 1, rgba(faded(color)), {blur, mean(radii), rect.width, rect.height}, {}));
}

// Shadows and glows start a new group so they draw over what came before;
// a shadow draws under what follows, a glow (last in its group) over it.
void Batcher::draw_box_shadow(const dl::BoxShadow& c) {
  if (!buckets_.empty()) flush_all_buckets();
  if (!c.inset) {
    ensure_batch(PipelineKind::Shadow, TextureId::none(), c.clip);
    add_shadow(c.rect, c.color, c.blur, c.offset_x, c.offset_y, c.corner_radii);
    return;
  }
  // An inner shadow stays within the rectangle, so the quad is neither grown nor moved and the
  // offset travels in data2.
  ensure_batch(PipelineKind::InnerShadow, TextureId::none(), c.clip);
  Point p[4];
  map_corners(c.rect, p);
  push_quad(current_batch(), make_quad(p, 0, 0, 1, 1, rgba(faded(c.color)),
                                       {c.blur, mean(c.corner_radii), c.rect.width, c.rect.height},
                                       {c.offset_x, c.offset_y, 0, 0}));
}

void Batcher::draw_glow_shadow(const dl::GlowShadow& c) {
  if (!buckets_.empty()) flush_all_buckets();
  ensure_batch(PipelineKind::Glow, TextureId::none(), c.clip);
  add_shadow(c.rect, c.color, c.blur, c.offset_x, c.offset_y, c.corner_radii);
}

}  // namespace lumbra2::render::batcher
