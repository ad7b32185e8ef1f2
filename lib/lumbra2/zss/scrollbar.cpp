/*
 * Works out where a scrollbar's thumb lies and how a bar fades, and pushes a bar's rectangles onto
 * a display list. Both drawing functions first test whether the bar shows at all, then take the
 * thumb from one shared span calculation; the vertical one draws the very rectangle that is
 * offered for hit-testing. The thumb length, fade and translation helpers further down stand apart
 * from the drawing and share no state with it.
 */
#include "lumbra2/zss/scrollbar.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::zss {

namespace {

struct PolicyInfo {
  ScrollbarPolicy policy;
  std::string_view text;
};
// Kept in the enum's order, since to_string indexes by value; the assert below checks only the
// count.
constexpr PolicyInfo kPolicies[] = {
    {ScrollbarPolicy::Auto, "auto"},
    {ScrollbarPolicy::Always, "always"},
    {ScrollbarPolicy::Never, "never"},
};
static_assert(std::size(kPolicies) == kScrollbarPolicyCount);

core::Color with_alpha(const core::Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

core::Color faded(const core::Color& c, float opacity) { return with_alpha(c, c.a * opacity); }

render::display_list::Radii corners(float r) { return {r, r, r, r}; }

// Thumb length and position along one axis of `extent`: step 3 of the bar.
struct ThumbSpan {
  float start = 0;
  float length = 0;
};
// With extent 100, content 400, offset 150 and a minimum length of 30, the ratio 0.25 gives 25,
// raised to 30; the offset is half of the 300 that can scroll, so the thumb starts at 35, half of
// the 70 left free.
ThumbSpan thumb_span(float extent, float content, float offset, const ScrollbarStyle& style) {
  const float e = std::max(extent, 0.0f);
  // At least 1, so that a zero or negative extent cannot lead to a division by zero.
  const float v = std::max(extent, 1.0f);
  // A NaN content length counts as content that just fits: a full-length thumb at the start.
  const float c = std::isnan(content) ? v : content;
  const float ratio = std::clamp(v / std::max(c, v), 0.0f, 1.0f);
  // The outer min keeps the thumb inside a viewport shorter than the minimum length.
  const float length = std::min(std::max(style.min_thumb_length, ratio * e), e);
  const float d = std::max(0.0f, c - v);
  const float f = d > 0 ? std::clamp(offset / d, 0.0f, 1.0f) : 0.0f;
  return {(e - length) * f, length};
}

bool bar_shown(float extent, float content, float opacity) { return opacity > 0 && content > extent + 0.5f; }

void draw_bar(render::display_list::DisplayList& list, const core::Rect& track, const core::Rect& thumb,
              const ScrollbarStyle& style, const ScrollbarState& state, float opacity) {
  const bool active = state.hovered || state.dragging;
  // A track of alpha 0, as with_foreground makes it, adds no rectangle even while hovered.
  if (active && style.track_color.a * opacity > 0.001f) {
    list.push_rect(track, faded(style.track_color, opacity), corners(style.radius));
  }
  list.push_rect(thumb, faded(active ? style.thumb_hover_color : style.thumb_color, opacity), corners(style.radius));
}

}  // namespace

void render_vertical(render::display_list::DisplayList& list, const core::Rect& viewport, float content_height,
                     float offset, const ScrollbarStyle& style, const ScrollbarState& state, float opacity) {
  if (!bar_shown(viewport.height, content_height, opacity)) return;
  const core::Rect track{viewport.x + viewport.width - style.width, viewport.y, style.width, viewport.height};
  draw_bar(list, track, vertical_thumb_rect(viewport, content_height, offset, style), style, state, opacity);
}

void render_horizontal(render::display_list::DisplayList& list, const core::Rect& viewport, float content_width,
                       float offset, const ScrollbarStyle& style, const ScrollbarState& state, float opacity) {
  if (!bar_shown(viewport.width, content_width, opacity)) return;
  const core::Rect track{viewport.x, viewport.y + viewport.height - style.width, viewport.width, style.width};
  const ThumbSpan span = thumb_span(viewport.width, content_width, offset, style);
  const core::Rect thumb{viewport.x + span.start, track.y, span.length, style.width};
  draw_bar(list, track, thumb, style, state, opacity);
}

core::Rect vertical_thumb_rect(const core::Rect& viewport, float content_height, float offset,
                               const ScrollbarStyle& style) {
  const ThumbSpan span = thumb_span(viewport.height, content_height, offset, style);
  return {viewport.x + viewport.width - style.width, viewport.y + span.start, style.width, span.length};
}

float own_thumb_length(float viewport, float content) {
  // The negated tests also turn NaN away.
  if (!(viewport > 0) || !(content > 0)) return 0;
  // A viewport of 200 over content of 1000 gives 40; 100 over 1000 gives 10, raised to 20. The
  // lower bound is capped at the viewport because std::clamp needs its bounds in order.
  return std::clamp(viewport * viewport / content, std::min(20.0f, viewport), viewport);
}

float thumb_fraction(float offset, float max_offset) {
  // With 0 as the first argument of std::max, a NaN offset yields 0.
  return max_offset > 0 ? std::min(max_offset, std::max(0.0f, offset)) / max_offset : 0.0f;
}

bool BarFade::step(float dt, bool held, float delay) {
  if (opacity <= 0) return false;
  if (held) {
    // Holding restarts the idle time, so the whole delay passes again after release.
    idle_time = 0;
    return false;
  }
  idle_time += dt;
  if (idle_time <= delay) return false;
  opacity = std::max(0.0f, opacity - 3 * dt);
  return true;
}

float snapped_translation(float offset, float scale) {
  const float s = std::max(scale, 1.0f);
  // An offset of 10.3 at scale 2 is -20.6 device pixels, cut to -20, which gives -10.
  return std::trunc(-offset * s) / s;
}

std::string_view to_string(ScrollbarPolicy policy) { return kPolicies[static_cast<std::size_t>(policy)].text; }

ScrollbarStyle ScrollbarStyle::with_foreground(const core::Color& foreground) {
  ScrollbarStyle s;
  s.thumb_color = with_alpha(foreground, 0.4f);
  s.thumb_hover_color = with_alpha(foreground, 0.7f);
  s.track_color = with_alpha(foreground, 0.0f);
  return s;
}

}  // namespace lumbra2::zss
