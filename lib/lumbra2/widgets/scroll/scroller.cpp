/*
 * Keeps the scroll state, such as offset, velocity, fade, hover and drag flags, and turns pointer,
 * wheel and touch input into changes of it. The viewport is not stored: callers pass it each time,
 * and scroll ranges and thumbs are worked out from it and content_size. A thumb drag runs press,
 * drag_to, release. Wheel and touch input also leave a velocity behind for the owner's animation
 * to carry on. Results tell the caller whether to pass an event on, and repaints are requested
 * through the context's dirty flags.
 */
#include "lumbra2/widgets/scroll/scroller.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"

namespace lumbra2::widgets::scroll {
namespace {

// Adds its bit, so flags already set in the context stay.
void request_repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

// The thumb's drag: the fraction along the track from the pointer.
float dragged(float pointer, float start, float extent, float length, float max, float current) {
  // A thumb as long as its track has nowhere to go, and the division below would be by zero. The
  // negated form also catches NaN.
  if (!(length < extent)) return current;
  // Puts the thumb's middle under the pointer. With a thumb of 160 in a track of 400, pointer 140
  // gives (140 - 80) / 240 = 0.25 of the range.
  const float f = std::clamp(((pointer - start) - length / 2) / (extent - length), 0.0f, 1.0f);
  return std::clamp(f * max, 0.0f, max);
}

}  // namespace

// Content that fits gives 0. So does a NaN size, because std::max keeps its first argument when
// the comparison fails.
float Scroller::max_x(const Rect& viewport) const { return std::max(0.0f, content_size.width - viewport.width); }
float Scroller::max_y(const Rect& viewport) const { return std::max(0.0f, content_size.height - viewport.height); }

// Friction is what remains after a 60th of a second, so the result does not depend on the frame
// rate: 0.98 over 1/30 s gives 0.98 squared, 0.9604. The last power is kept because steady frames
// repeat the same pair.
float Scroller::decay(float friction, float dt) {
  if (friction != decay_friction || dt != decay_dt) {
    decay_friction = friction;
    decay_dt = dt;
    decay_factor = std::pow(friction, 60 * dt);
  }
  return decay_factor;
}

bool Scroller::any_axis(const Rect& viewport) const {
  return (direction != zss::ScrollDirection::Horizontal && max_y(viewport) > 0) ||
         (direction != zss::ScrollDirection::Vertical && max_x(viewport) > 0);
}

void Scroller::set_content_size(float width, float height, const Rect& viewport) {
  // Must be stored first, since max_x and max_y read it. An offset below 0 is left as it is.
  content_size = {width, height};
  offset.x = std::min(offset.x, max_x(viewport));
  offset.y = std::min(offset.y, max_y(viewport));
}

// The thumb for hits and drags, which may be shorter than the drawn one. Its length has to come
// from own_thumb_length, as in drag_to, or the thumb would not follow the pointer.
Rect Scroller::vertical_thumb(const Rect& v) const {
  const float length = zss::own_thumb_length(v.height, content_size.height);
  if (length <= 0) return {};
  const float f = zss::thumb_fraction(offset.y, max_y(v));
  return {v.x + v.width - scrollbar_width, v.y + (v.height - length) * f, scrollbar_width, length};
}

Rect Scroller::horizontal_thumb(const Rect& v) const {
  const float length = zss::own_thumb_length(v.width, content_size.width);
  if (length <= 0) return {};
  const float f = zss::thumb_fraction(offset.x, max_x(v));
  return {v.x + (v.width - length) * f, v.y + v.height - scrollbar_width, length, scrollbar_width};
}

// Decides whether the thumb can be hovered or pressed. It does not look at the fade, so a bar that
// has faded out still takes a press.
bool Scroller::vertical_counts(const Rect& v) const {
  return direction != zss::ScrollDirection::Horizontal && policy != zss::ScrollbarPolicy::Never &&
         content_size.height > v.height;
}
bool Scroller::horizontal_counts(const Rect& v) const {
  return direction != zss::ScrollDirection::Vertical && policy != zss::ScrollbarPolicy::Never && content_size.width > v.width;
}

// Always draws at full opacity and Never draws nothing, so only Auto has a fade to run, and
// hovering holds it.
bool Scroller::fading() const { return policy == zss::ScrollbarPolicy::Auto && !hover_scrollbar && fade.opacity > 0; }

// Call it only during a drag, since anything but a vertical drag is taken as horizontal. There is
// no bounds check, so the pointer may leave the view.
EventResult Scroller::drag_to(widget::Point p, const Rect& v, EventContext& ctx) {
  if (dragging_vertical) {
    offset.y = dragged(p.y, v.y, v.height, zss::own_thumb_length(v.height, content_size.height), max_y(v), offset.y);
  } else {
    offset.x = dragged(p.x, v.x, v.width, zss::own_thumb_length(v.width, content_size.width), max_x(v), offset.x);
  }
  fade.show();
  request_repaint(ctx);
  return EventResult::Captured;
}

EventResult Scroller::hover(widget::Point p, const Rect& bounds, const Rect& v, EventContext& ctx) {
  const bool inside = bounds.contains(p.x, p.y);
  const bool shows = policy != zss::ScrollbarPolicy::Never;
  const bool always = policy == zss::ScrollbarPolicy::Always;
  // Wider than the bar, so it appears as the pointer comes near: a width of 8 gives a zone of 28.
  const float zone = scrollbar_width + 20;
  // Under Always the zones count even when the content fits.
  const bool v_zone = inside && shows && direction != zss::ScrollDirection::Horizontal &&
                      (always || content_size.height > v.height) && p.x >= v.x + v.width - zone &&
                      p.x <= v.x + v.width && p.y >= v.y && p.y <= v.y + v.height;
  const bool h_zone = inside && shows && direction != zss::ScrollDirection::Vertical &&
                      (always || content_size.width > v.width) && p.x >= v.x && p.x <= v.x + v.width &&
                      p.y >= v.y + v.height - zone && p.y <= v.y + v.height;
  EventResult result = EventResult::Ignored;
  const bool was = hover_scrollbar;
  hover_scrollbar = v_zone || h_zone;
  // A bar already fully shown needs no repaint, so moving about inside the zone does not request
  // one each time.
  if (hover_scrollbar && fade.opacity < 1) {
    fade.show();
    request_repaint(ctx);
    result = EventResult::Handled;
  } else if (was && !hover_scrollbar) {
    request_repaint(ctx);
    result = EventResult::Handled;
  }
  // Reports only a change, so movement within the thumb costs nothing.
  const auto track = [&](bool counts, bool& flag, const Rect& thumb) {
    if (!counts) return;
    const bool now = thumb.contains(p.x, p.y);
    if (now == flag) return;
    flag = now;
    request_repaint(ctx);
    result = EventResult::Handled;
  };
  track(vertical_counts(v), hover_vertical_thumb, vertical_thumb(v));
  track(horizontal_counts(v), hover_horizontal_thumb, horizontal_thumb(v));
  return result;
}

EventResult Scroller::press(widget::Point p, const Rect& v, EventContext& ctx) {
  // Vertical is tried first and wins where the thumbs overlap, so a press sets just one flag. The
  // offset stays put until the first move.
  if (vertical_counts(v) && vertical_thumb(v).contains(p.x, p.y)) {
    dragging_vertical = true;
  } else if (horizontal_counts(v) && horizontal_thumb(v).contains(p.x, p.y)) {
    dragging_horizontal = true;
  } else {
    return EventResult::Ignored;
  }
  request_repaint(ctx);
  return EventResult::Captured;
}

EventResult Scroller::release(EventContext& ctx) {
  if (!dragging()) return EventResult::Ignored;
  dragging_vertical = dragging_horizontal = false;
  request_repaint(ctx);
  return EventResult::Handled;
}

EventResult Scroller::wheel(const lumbra2::input::MouseWheel& w, const Rect& bounds, const Rect& v, EventContext& ctx,
                            bool& moved) {
  moved = false;
  if (!bounds.contains(w.position.x, w.position.y)) return EventResult::Ignored;
  const float mx = max_x(v);
  const float my = max_y(v);
  const bool y_axis = direction != zss::ScrollDirection::Horizontal && my > 0;
  const bool x_axis = direction != zss::ScrollDirection::Vertical && mx > 0;
  // Ignored lets an outer scroller take the wheel. At an end the event is Handled instead, with
  // moved left false.
  if (!y_axis && !x_axis) return EventResult::Ignored;
  const float sx = x_axis ? wheel_step(-w.delta_x, offset.x, mx) : 0;
  const float sy = y_axis ? wheel_step(-w.delta, offset.y, my) : 0;
  const widget::Point before = offset;
  offset.x = std::clamp(offset.x + sx, 0.0f, mx);
  offset.y = std::clamp(offset.y + sy, 0.0f, my);
  if (std::abs(offset.x - before.x) < 0.001f && std::abs(offset.y - before.y) < 0.001f) return EventResult::Handled;
  // Mixes 30% of the new speed with 70% of the old, so repeated steps build up: 40 from rest gives
  // 300, another 40 gives 300 + 210 = 510.
  velocity.x = sx * 25 * 0.3f + velocity.x * 0.7f;
  velocity.y = sy * 25 * 0.3f + velocity.y * 0.7f;
  momentum = true;
  moved = true;
  fade.show();
  request_repaint(ctx);
  return EventResult::Handled;
}

// On true the new finger replaces an earlier one and stops a running glide. On false no state has
// changed.
bool Scroller::touch_start(const lumbra2::input::TouchStart& t, const Rect& bounds, const Rect& v) {
  if (!bounds.contains(t.position.x, t.position.y) || !any_axis(v)) return false;
  last_touch = t.position;
  active_touch = t.id;
  velocity = {0, 0};
  momentum = false;
  return true;
}

EventResult Scroller::touch_move(const lumbra2::input::TouchMove& t, const Rect& v, float reach, EventContext& ctx) {
  if (active_touch != t.id || !last_touch) return EventResult::Ignored;
  const widget::Point d{last_touch->x - t.position.x, last_touch->y - t.position.y};
  // The offset may pass either end by up to reach; a reach of 0 keeps it in range.
  if (direction != zss::ScrollDirection::Horizontal) offset.y = std::clamp(offset.y + d.y, -reach, max_y(v) + reach);
  if (direction != zss::ScrollDirection::Vertical) offset.x = std::clamp(offset.x + d.x, -reach, max_x(v) + reach);
  velocity.x = d.x * 25 * 0.3f + velocity.x * 0.7f;
  velocity.y = d.y * 25 * 0.3f + velocity.y * 0.7f;
  // The next move is measured from here; keeping the start point would count the same distance
  // again.
  last_touch = t.position;
  fade.show();
  request_repaint(ctx);
  return EventResult::Handled;
}

float Scroller::bar_opacity() const {
  if (policy == zss::ScrollbarPolicy::Always) return 1;
  if (policy == zss::ScrollbarPolicy::Auto) return fade.opacity;
  return 0;
}

// Overflow is judged against v, while the bars are placed in drawn.
void Scroller::draw_bars(render::DisplayList& list, const Rect& drawn, const Rect& v,
                         const zss::ScrollbarStyle& style) const {
  const float opacity = bar_opacity();
  if (opacity <= 0) return;
  if (direction != zss::ScrollDirection::Horizontal && content_size.height > v.height) {
    // Under Always the fade's own opacity may be below the one drawn with, so both are passed.
    zss::render_vertical(list, drawn, content_size.height, offset.y, style,
                    {fade.opacity, fade.idle_time, hover_scrollbar || hover_vertical_thumb, dragging_vertical},
                    opacity);
  }
  if (direction != zss::ScrollDirection::Vertical && content_size.width > v.width) {
    zss::render_horizontal(list, drawn, content_size.width, offset.x, style,
                      {fade.opacity, fade.idle_time, hover_scrollbar || hover_horizontal_thumb, dragging_horizontal},
                      opacity);
  }
}

}  // namespace lumbra2::widgets::scroll
