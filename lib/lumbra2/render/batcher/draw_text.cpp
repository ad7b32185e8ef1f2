#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/batcher/quad.hpp"
#include "support/utf8.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;
using core::Color;
using core::Point;
using core::Rect;

namespace {

// A logical font size as the atlas's pixel size: truncated and clamped to
// 0..65535; text and selections never ask for size 0.
std::uint16_t pixel_size(float font_size, float scale, bool raise_zero) {
  const float scaled = font_size * scale;
  // NaN fails both comparisons and becomes 0.
  const float clamped = scaled > 0 ? std::min(scaled, 65535.0f) : 0.0f;
  const auto px = static_cast<std::uint16_t>(clamped);
  return raise_zero && px == 0 ? std::uint16_t{1} : px;
}

// Characters before `offset`; an offset past the end means the end, one
// inside a character counts from that character's start.
std::size_t chars_before(std::string_view text, std::size_t offset) {
  return support::utf8::char_count(text.substr(0, support::utf8::floor_boundary(text, offset)));
}

std::optional<std::string_view> family_of(const std::optional<std::string>& family) {
  if (family) return std::string_view(*family);
  return std::nullopt;
}

struct Ink {
  float left = 0, top = 0, width = 0, height = 0;
};

// Extents of the glyphs that have a bitmap, in logical pixels.
Ink ink_extents(const std::vector<text::ShapedGlyph>& glyphs, float s) {
  float left = std::numeric_limits<float>::infinity(), top = left;
  float right = -left, bottom = -left;
  bool any = false;
  for (const auto& g : glyphs) {
    if (g.width == 0 || g.height == 0) continue;
    any = true;
    left = std::min(left, g.x / s);
    top = std::min(top, g.y / s);
    right = std::max(right, (g.x + static_cast<float>(g.width)) / s);
    bottom = std::max(bottom, (g.y + static_cast<float>(g.height)) / s);
  }
  if (!any) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

void Batcher::draw_text(const dl::Text& c, text::GlyphShaper& atlas) {
  if (c.text.empty()) return;
  const float s = scale_factor;
  const std::uint16_t px = pixel_size(c.font_size, s, true);
  const GlyphRun run = shape_text_cached_spacing(atlas, c.text, px, c.bounds.width * s, c.font_weight >= 700,
                                                 family_of(c.font_family), c.letter_spacing * s);
  if (!run || run->empty()) return;
  const auto& glyphs = *run;
  const Ink ink = ink_extents(glyphs, s);

  const float x0 = c.bounds.x, y0 = c.bounds.y, bw = c.bounds.width, bh = c.bounds.height;
  // The ink, not the pen, meets the box's top and bottom edges.
  float y = y0;
  if (bh > 0 && ink.height > 0) {
    switch (c.align.vertical()) {
      case dl::TextAlign::kTop:
        y = y0 - ink.top;
        break;
      case dl::TextAlign::kBottom:
        y = y0 + bh - ink.height - ink.top;
        break;
      default:
        y = y0 + (bh - ink.height) * 0.5f - ink.top;
        break;
    }
  }
  // Left text starts at the pen origin; text wider than its box keeps it.
  float x = x0;
  if (ink.width > 0 && bw > ink.width) {
    if (c.align.horizontal() == dl::TextAlign::kCenter) {
      x = x0 + (bw - ink.width) * 0.5f - ink.left;
    } else if (c.align.horizontal() == dl::TextAlign::kRight) {
      x = x0 + bw - ink.width - ink.left;
    }
  }

  ensure_batch(PipelineKind::Text, TextureId::none(), c.clip);
  BatchState& batch = current_batch();
  const std::size_t passes = c.shadow ? 2 : 1;
  reserve_more(batch.vertices, glyphs.size() * 4 * passes);
  reserve_more(batch.indices, glyphs.size() * 6 * passes);
  const ClipBox keep = clip_box(c.clip, s);
  const auto emit = [&](const Color& color, float dx, float dy) {
    // A run wholly outside the clip (a list's rows beyond its viewport)
    // draws nothing: its glyphs are not even looked at.
    if (ink.width > 0) {
      Point box[4];
      const float left = x + ink.left + dx, top = y + ink.top + dy;
      map_corners(left, top, left + ink.width, top + ink.height, box);
      if (!keep.meets(box)) return;
    }
    const Vec4 rgba_color = rgba(faded(color));
    for (const auto& g : glyphs) {
      if (g.width == 0 || g.height == 0) continue;
      const float gx = x + g.x / s + dx, gy = y + g.y / s + dy;
      Point p[4];
      map_corners(gx, gy, gx + static_cast<float>(g.width) / s, gy + static_cast<float>(g.height) / s, p);
      if (!keep.meets(p)) continue;
      const auto& uv = g.uv;
      push_quad(batch, make_quad(p, uv[0], uv[1], uv[0] + uv[2], uv[1] + uv[3], rgba_color,
                                 {g.is_color ? 1.0f : 0.0f, 0, 0, 0}, {}));
    }
  };
  // Same bucket, earlier quads: the shadow lies below the text.
  if (c.shadow) emit(c.shadow->color, c.shadow->offset_x, c.shadow->offset_y);
  emit(c.color, 0, 0);

  if (c.decoration != dl::TextDecoration::None && ink.width > 0) {
    ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
    const float thickness = std::max(c.font_size * 0.07f, 1.0f);
    const float top = c.decoration == dl::TextDecoration::Underline ? y + ink.height + 2 : y + ink.height * 0.5f;
    add_rect_with_border({x, top, ink.width, thickness}, c.color, {}, 0, Color{});
  }
}

void Batcher::draw_text_cursor(const dl::TextCursor& c, text::GlyphShaper& atlas) {
  const float s = scale_factor;
  const std::size_t n = chars_before(c.text, std::min(c.cursor, c.text.size()));
  const float width =
      atlas.measure_text_width_styled(c.text, pixel_size(c.font_size, s, false), n, c.font_weight >= 600,
                                      family_of(c.font_family));
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  add_rect_with_border({c.x + width / s, c.y, 1.5f, c.height}, c.color, {}, 0, Color{});
}

void Batcher::draw_text_selection(const dl::TextSelection& c, text::GlyphShaper& atlas) {
  const float s = scale_factor;
  const std::uint16_t px = pixel_size(c.font_size, s, true);
  const auto family = family_of(c.font_family);
  const float x0 = c.x + atlas.measure_text_width_styled(c.text, px, chars_before(c.text, c.start), false, family) / s;
  const float x1 = c.x + atlas.measure_text_width_styled(c.text, px, chars_before(c.text, c.end), false, family) / s;
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  add_rect_with_border({x0, c.y, std::max(x1 - x0, 1.0f), c.height}, c.color, {2, 2, 2, 2}, 0, Color{});
}

}  // namespace lumbra2::render::batcher
