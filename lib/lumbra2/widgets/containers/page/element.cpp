/*
 * Keeps a page's scroll offset and moves it by three motions that share scroller.offset: momentum
 * after a wheel step or a released touch, a spring that pulls an overshoot back, and a glide to a
 * target. Events and update start a motion, animate steps whatever is running, and needs_repaint
 * reports whether something still is. The offset's range rests on the bounds, the padding and the
 * content size, so layout has to come before set_content_size. Drawing is split in two:
 * build_display_list pushes a clip and a transform, and post_build_display_list pops them.
 */
#include "lumbra2/widgets/containers/page/element.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widgets::containers::page {
namespace {

constexpr float kFadeDelay = 1.0f;
constexpr float kKeyStep = 40;
// Limits a finger's pull past an end; a fling is limited by max_overscroll instead.
constexpr float kTouchOverscroll = 50;
constexpr auto kGlide = std::chrono::milliseconds(300);
// The spring is stepped explicitly; longer steps than this diverge at the
// stiffer settings, so a long frame is cut into steps of at most this.
constexpr float kLongestSpringStep = 1.0f / 30;

void request_repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

}  // namespace

PageElement::PageElement(const Page& page) { take(page.settings); }

// The scroller holds its own copies of width, direction and policy, so they are written together
// with the settings; otherwise the bars would follow old values.
void PageElement::take(const PageSettings& next) {
  settings = next;
  scroller.scrollbar_width = next.scrollbar_width;
  scroller.direction = next.direction;
  scroller.policy = next.policy;
}

// A widget of another type changes nothing. The target is worked out from the content size known
// now, so a size set later does not move a glide that has already started.
void PageElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Page* page = widget::downcast_widget<Page>(widget);
  if (!page) return;
  take(page->settings);
  const ScrollTarget& target = settings.scroll_target;
  switch (target.kind) {
    case ScrollTarget::Kind::Top: scroll_to_animated(0); break;
    case ScrollTarget::Kind::Bottom: scroll_to_animated(max_y()); break;
    case ScrollTarget::Kind::Offset: scroll_to_animated(target.offset); break;
    case ScrollTarget::Kind::Keep: break;
  }
  mark_dirty(widget::kDirtyAll);
}

// The target is clamped first: with a largest offset of 600, a request for 800 glides to 600.
// Within half a pixel of the target it returns before touching anything, so a motion under way
// carries on.
void PageElement::scroll_to_animated(float v) {
  const float t = std::min(max_y(), std::max(0.0f, v));
  if (std::abs(scroller.offset.y - t) < 0.5f) return;
  // Momentum and spring write the same offset as the glide, so both are ended here; left running,
  // they would pull against it in the same frame.
  scroller.velocity = {0, 0};
  scroller.momentum = bouncing = false;
  displacement.y = 0;
  // Starting from the present offset lets a new glide replace a running one without a jump.
  animation_from = scroller.offset.y;
  animation_to = t;
  // The tween runs over progress from 0 to 1, not pixels; step_glide scales it between
  // animation_from and animation_to.
  scroll_animation = zss::animation::Animation::tween(0, 1, kGlide, zss::animation::Easing::of(zss::animation::EasingKind::EaseOutCubic));
  scroller.fade.show();
  mark_dirty(widget::kDirtyRender | widget::kDirtyAnimation);
}

Size PageElement::layout(const layout::Constraints& c) {
  bounds_.width = c.max_width;
  bounds_.height = c.max_height;
  return {c.max_width, c.max_height};
}

widget::LayoutHint PageElement::layout_hint() const {
  widget::LayoutHint::Scroll hint;
  // Assigns the inset part of the hint alone, through its base type. The scrolled axes are then
  // left unbounded, so a vertical page limits its content's width but not its height.
  static_cast<widget::LayoutHint::Insets&>(hint) = padding;
  hint.unbounded_width = settings.direction != ScrollDirection::Vertical;
  hint.unbounded_height = settings.direction != ScrollDirection::Horizontal;
  return hint;
}

// Padding larger than the bounds gives an empty viewport rather than a negative size, which would
// inflate the largest offsets.
Rect PageElement::viewport() const {
  return {bounds_.x + padding.left, bounds_.y + padding.top,
          std::max(0.0f, bounds_.width - padding.left - padding.right),
          std::max(0.0f, bounds_.height - padding.top - padding.bottom)};
}
bool PageElement::needs_repaint() const {
  return scroller.momentum || bouncing || scroll_animation || scroller.fading();
}

// Steps count from the present offset, even in the middle of a glide: a second Down at 20 on the
// way to 40 aims at 60, not 80. A recognised key answers Handled even when the page is already at
// its target.
EventResult PageElement::key(lumbra2::input::Key key, EventContext& ctx) {
  const float y = scroller.offset.y;
  const float m = max_y();
  const float h = viewport().height;
  const bool vertical_keys = settings.direction != ScrollDirection::Horizontal;
  switch (key.name) {
    case lumbra2::input::Key::Home: scroll_to_animated(0); break;
    case lumbra2::input::Key::End: scroll_to_animated(m); break;
    case lumbra2::input::Key::PageUp: scroll_to_animated(std::max(0.0f, y - h)); break;
    case lumbra2::input::Key::PageDown: scroll_to_animated(std::min(y + h, m)); break;
    case lumbra2::input::Key::Up:
      if (!vertical_keys) return EventResult::Ignored;
      scroll_to_animated(std::max(0.0f, y - kKeyStep));
      break;
    case lumbra2::input::Key::Down:
      if (!vertical_keys) return EventResult::Ignored;
      scroll_to_animated(std::min(y + kKeyStep, m));
      break;
    default: return EventResult::Ignored;
  }
  request_repaint(ctx);
  return EventResult::Handled;
}

// Within range, a speed above 1 on either axis turns into momentum. Out of range the speed is
// dropped and the spring takes over.
EventResult PageElement::touch_end(EventContext& ctx) {
  scroller.last_touch.reset();
  scroller.active_touch.reset();
  const widget::Point o = scroller.offset;
  if (o.y >= 0 && o.y <= max_y() && o.x >= 0 && o.x <= max_x()) {
    if (std::abs(scroller.velocity.y) > 1 || std::abs(scroller.velocity.x) > 1) scroller.momentum = true;
  } else {
    // No displacement is kept: the next spring step puts the offset back
    // within range.
    bouncing = true;
    // The nearest offset within range on each axis; a release at -50 rests at 0.
    rest = {std::min(max_x(), std::max(0.0f, o.x)), std::min(max_y(), std::max(0.0f, o.y))};
    scroller.velocity = {0, 0};
  }
  request_repaint(ctx);
  return EventResult::Handled;
}

EventResult PageElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const Rect v = viewport();
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    // A drag under way claims the move before hover is considered.
    if (scroller.dragging()) return scroller.drag_to(move->position, v, ctx);
    return scroller.hover(move->position, bounds_, v, ctx);
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    return scroller.press(down->position, v, ctx);
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    return scroller.release(ctx);
  }
  if (const auto* w = std::get_if<lumbra2::input::MouseWheel>(&event)) {
    bool moved = false;
    const EventResult result = scroller.wheel(*w, bounds_, v, ctx, moved);
    // The next glide step would write its own position over the wheel's, so a wheel that moved the
    // page ends the glide.
    if (moved) scroll_animation.reset();
    return result;
  }
  if (const auto* k = std::get_if<lumbra2::input::KeyDown>(&event)) return key(k->key, ctx);
  if (const auto* t = std::get_if<lumbra2::input::TouchStart>(&event)) {
    if (!scroller.touch_start(*t, bounds_, v)) return EventResult::Ignored;
    scroll_animation.reset();
    return EventResult::Handled;
  }
  if (const auto* t = std::get_if<lumbra2::input::TouchMove>(&event)) {
    return scroller.touch_move(*t, v, kTouchOverscroll, ctx);
  }
  if (const auto* t = std::get_if<lumbra2::input::TouchEnd>(&event)) {
    // With several fingers down, lifting one that is not scrolling leaves the scroll alone. An
    // empty active_touch equals no id, so a stray end is ignored too.
    if (scroller.active_touch != t->id) return EventResult::Ignored;
    return touch_end(ctx);
  }
  return EventResult::Ignored;
}

// Slows the velocity, moves the offset by it, then either hands an overshoot to the spring or
// stops. Returns whether momentum was running at the start of the step.
bool PageElement::step_momentum(float dt) {
  if (!scroller.momentum) return false;
  widget::Point& offset = scroller.offset;
  widget::Point& velocity = scroller.velocity;
  const bool y_axis = settings.direction != ScrollDirection::Horizontal;
  const bool x_axis = settings.direction != ScrollDirection::Vertical;
  const float k = scroller.decay(settings.friction, dt);
  if (y_axis) {
    velocity.y *= k;
    offset.y += velocity.y * dt;
  }
  if (x_axis) {
    velocity.x *= k;
    offset.x += velocity.x * dt;
  }
  const float my = max_y();
  const float mx = max_x();
  const auto overshoot = [](float o, float max) { return o < 0 ? o : (o > max ? o - max : 0.0f); };
  const bool over_y = y_axis && overshoot(offset.y, my) != 0;
  const bool over_x = x_axis && overshoot(offset.x, mx) != 0;
  const float reach = settings.max_overscroll;
  // Passes one axis to the spring. With max 600 and reach 100, an offset of 615 gives displacement
  // 15 and rest 600, while 750 is first cut to 700. The velocity moves to the spring, so the
  // content keeps travelling outward before it turns back.
  const auto bounce = [&](float& o, float& v, float& disp, float& spring_v, float& at_rest, float max) {
    o = std::clamp(o, -reach, max + reach);
    disp = o < 0 ? o : (o > max ? o - max : 0.0f);
    at_rest = o < 0 ? 0 : max;
    spring_v = v;
    v = 0;
    bouncing = true;
  };
  if (over_y || over_x) {
    if (over_y) bounce(offset.y, velocity.y, displacement.y, spring_velocity.y, rest.y, my);
    if (over_x) bounce(offset.x, velocity.x, displacement.x, spring_velocity.x, rest.x, mx);
    // Both axes must be slow before the motion ends, so a diagonal fling goes on while either is
    // still fast. The offset of an axis the page does not scroll is set to 0.
    scroller.momentum = false;
  } else if (std::abs(velocity.x) < settings.stop_velocity && std::abs(velocity.y) < settings.stop_velocity) {
    scroller.momentum = false;
    velocity = {0, 0};
    offset.y = y_axis ? std::clamp(offset.y, 0.0f, my) : 0;
    offset.x = x_axis ? std::clamp(offset.x, 0.0f, mx) : 0;
  }
  return true;
}

// Integrates each displaced axis as a damped spring around its rest and writes rest plus
// displacement to the offset. It ends when both axes have settled.
bool PageElement::step_spring(float dt) {
  if (!bouncing) return false;
  // One step per frame, or equal steps of at most 1/30 s on a long frame.
  const int steps = dt > kLongestSpringStep ? static_cast<int>(std::ceil(dt / kLongestSpringStep)) : 1;
  // A frame of 0.25 s gives 8 steps of 0.03125 s.
  const float h = dt / static_cast<float>(steps);
  const auto axis = [&](bool allowed, float& disp, float& v, float at_rest, float& o) {
    // An axis without displacement counts as settled, which is how a touch released out of range
    // ends in a single step.
    if (!allowed || disp == 0) return true;
    for (int i = 0; i < steps; ++i) {
      // The velocity is updated first and the new value moves the displacement. From 80 at rest,
      // with stiffness 300 and a step of 0.03125, the velocity becomes -750 and the displacement
      // about 56.6.
      v += (-settings.spring_damping * v - settings.spring_stiffness * disp) * h;
      disp += v * h;
    }
    o = at_rest + disp;
    return std::abs(disp) < 0.001f && std::abs(v) < 0.001f;
  };
  const bool y_axis = settings.direction != ScrollDirection::Horizontal;
  const bool x_axis = settings.direction != ScrollDirection::Vertical;
  widget::Point& offset = scroller.offset;
  // Noted before the steps change the displacement: a sprung axis will land on its rest, the other
  // one on its own offset clamped into range.
  const bool sprung_y = displacement.y != 0;
  const bool sprung_x = displacement.x != 0;
  const bool settled_y = axis(y_axis, displacement.y, spring_velocity.y, rest.y, offset.y);
  const bool settled_x = axis(x_axis, displacement.x, spring_velocity.x, rest.x, offset.x);
  if (settled_y && settled_x) {
    // A settled spring rests at its end exactly: the residue below 0.001
    // would otherwise snap the drawing a pixel short of it.
    bouncing = false;
    displacement = spring_velocity = {0, 0};
    offset.y = y_axis ? std::clamp(sprung_y ? rest.y : offset.y, 0.0f, max_y()) : 0;
    offset.x = x_axis ? std::clamp(sprung_x ? rest.x : offset.x, 0.0f, max_x()) : 0;
  }
  return true;
}

bool PageElement::step_glide(widget::TickDuration dt) {
  if (!scroll_animation) return false;
  const bool running = scroll_animation->tick(dt);
  float& y = scroller.offset.y;
  y = animation_from + (animation_to - animation_from) * scroll_animation->current_value();
  // The last step writes the target itself, so rounding in the interpolation cannot leave the page
  // beside it.
  if (!running || scroll_animation->is_complete()) {
    y = animation_to;
    scroll_animation.reset();
  }
  return true;
}

bool PageElement::animate(widget::TickDuration tick) {
  // A frame is asked for while anything was under way as the pass began,
  // the idle wait before a fade included; the fade never overrides motion.
  const bool wanted = needs_repaint();
  const float dt = std::chrono::duration<float>(tick).count();
  if (dt <= 0) return wanted;
  // Momentum goes before the spring so that an overshoot found in this frame is sprung in the same
  // frame.
  bool moved = step_momentum(dt);
  moved |= step_spring(dt);
  moved |= step_glide(tick);
  bool faded = false;
  if (settings.policy == ScrollbarPolicy::Auto) {
    faded = scroller.fade.step(dt, scroller.held(), kFadeDelay);
  }
  return wanted || moved || faded;
}

// Jumps, without a glide, far enough to show the area with a margin of 20. For a viewport of 400
// at offset 0, an area at 500 of height 40 has its padded bottom at 560, so the target is 160.
// Returns false when no scroll is needed or the page is horizontal.
bool PageElement::ensure_visible(const Rect& area) {
  if (settings.direction == ScrollDirection::Horizontal) return false;
  const float h = viewport().height;
  const float bottom = area.y + area.height + 20;
  float& y = scroller.offset.y;
  float target = 0;
  if (bottom > y + h) {
    target = bottom - h;
  } else if (const float top = area.y - 20; y > top) {
    target = top;
  } else {
    return false;
  }
  y = std::clamp(target, 0.0f, max_y());
  scroller.velocity = {0, 0};
  scroller.momentum = false;
  return true;
}

// The background goes in before the clip and the transform, so it stays put while the content
// scrolls.
void PageElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (background) list.push_rect(bounds_, *background, {0, 0, 0, 0});
  list.push_clip(bounds_);
  // The offset holds the overshoot while the spring runs, so the content is
  // drawn where hit testing finds it.
  list.push_transform(core::Transform::translate(zss::snapped_translation(scroller.offset.x, 1),
                                                 zss::snapped_translation(scroller.offset.y, 1)));
}

void PageElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // The pops undo the pushes in reverse order and come before the early return, so the list stays
  // balanced when no bar shows. Bars drawn after them do not move with the content.
  list.pop_transform();
  list.pop_clip();
  if (scroller.bar_opacity() <= 0) return;
  scroller.draw_bars(list, bounds_, viewport(),
                     scroll::resolve_bar_style(fields, settings.scrollbar_width, settings.policy));
}

std::optional<widget::AccessibilityInfo> PageElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = "Scrollable area";
  info.value = support::format_f32(scroller.offset.y);
  info.role = widget::A11yRole::Page;
  return info;
}

void PageElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // A style without a background keeps the last one.
  if (fields.background_color) background = fields.background_color;
  if (fields.padding_left) padding.left = *fields.padding_left;
  if (fields.padding_top) padding.top = *fields.padding_top;
  if (fields.padding_right) padding.right = *fields.padding_right;
  if (fields.padding_bottom) padding.bottom = *fields.padding_bottom;
  // Layout of the thumbs reads the scroller and drawing reads the settings, so both copies take
  // the styled width.
  if (fields.scrollbar_width) settings.scrollbar_width = scroller.scrollbar_width = *fields.scrollbar_width;
}

}  // namespace lumbra2::widgets::containers::page
