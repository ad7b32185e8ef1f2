/*
 * Shows a child through a frame it can be scrolled under by wheel, touch, bar, keys or momentum.
 * Offset, velocity, drag and fade state live in `scroller`, to which mouse, wheel and touch input
 * is passed on; the key handling, momentum and ensure_visible here change the offset directly and
 * keep it between 0 and the scroller's maximum. These limits depend on the bounds, so layout() has
 * to run first. animate() advances motion and bar fading, and the two display list methods bracket
 * the child's drawing with a clip and the scroll transform.
 */
#include "lumbra2/widgets/scroll/scroll_view.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::scroll {
namespace {

// In seconds, like the dt it is passed along with in animate().
constexpr float kFadeDelay = 1.5f;
constexpr float kKeyStep = 40;

// Converting to a float duration needs no duration_cast and keeps fractions of a second.
float seconds(widget::TickDuration dt) { return std::chrono::duration<float>(dt).count(); }

void request_repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

}  // namespace

// Returns 0 when the step pushes past an end already reached, otherwise the whole step, not
// clamped: with a maximum of 100, a step of 30 comes back as 30 at offset 90 and as 0 at offset
// 100. A caller that adds it to the offset still has to clamp.
float wheel_step(float step, float offset, float max) {
  if ((step < 0 && offset <= 0) || (step > 0 && offset >= max)) return 0;
  return step;
}

core::Color bar_foreground(const zss::ZssFields& fields) {
  return fields.color.value_or(core::Color::from_hex("#9CA3AF"));
}

// Starts from the style sheet's values and fills in the widget's width and policy where the sheet
// sets none.
zss::ScrollbarStyle resolve_bar_style(const zss::ZssFields& fields, float width, zss::ScrollbarPolicy policy) {
  zss::ScrollbarStyle style = fields.scrollbar_style(bar_foreground(fields));
  // Width and radius change together: a widget width of 8 gives a radius of 4, while a width from
  // the sheet leaves the radius of scrollbar_style() alone.
  if (!fields.scrollbar_width) {
    style.width = width;
    style.radius = width / 2;
  }
  if (!fields.scrollbar_policy) style.policy = policy;
  return style;
}

std::unique_ptr<widget::Element> ScrollView::create_element() const {
  return std::make_unique<ScrollViewElement>(*this);
}

bool ScrollView::can_update(const widget::Element& element) const {
  return dynamic_cast<const ScrollViewElement*>(&element) != nullptr;
}

void ScrollView::mount(widget::ElementTree& tree, ElementId id) const {
  if (props.child) containers::mount_child(tree, id, *props.child);
}

std::vector<const Widget*> ScrollView::child_widgets() const {
  if (!props.child) return {};
  return {props.child.get()};
}

ScrollViewElement::ScrollViewElement(const ScrollView& view) {
  classes = view.props.classes;
  scroller.scrollbar_width = view.props.scrollbar_width;
  scroller.direction = view.props.direction;
  scroller.policy = view.props.policy;
}

// Takes the new settings but leaves offset, velocity and fade alone, so an update does not throw
// the content back to the top.
void ScrollViewElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* view = widget::downcast_widget<ScrollView>(widget);
  if (!view) return;
  scroller.direction = view->props.direction;
  scroller.policy = view->props.policy;
  scroller.scrollbar_width = view->props.scrollbar_width;
  mark_dirty(widget::kDirtyAll);
}

Size ScrollViewElement::layout(const layout::Constraints& c) {
  // Fills the space offered, whatever the child's size. Paging and the scroll limits read these
  // bounds afterwards.
  bounds_.width = c.max_width;
  bounds_.height = c.max_height;
  return {c.max_width, c.max_height};
}

widget::LayoutHint ScrollViewElement::layout_hint() const {
  widget::LayoutHint::Scroll hint;
  // The child may grow without limit along a scrolling axis: Vertical frees the height, Horizontal
  // the width, and any other direction both.
  hint.unbounded_width = scroller.direction != zss::ScrollDirection::Vertical;
  hint.unbounded_height = scroller.direction != zss::ScrollDirection::Horizontal;
  return hint;
}

zss::ScrollbarStyle ScrollViewElement::bar_style() const {
  return resolve_bar_style(fields, scroller.scrollbar_width, scroller.policy);
}

bool ScrollViewElement::needs_repaint() const { return scroller.momentum || scroller.fading(); }

// Keys scroll vertically, so a horizontal view ignores them. A recognised key counts as handled
// even when the offset is already at its end.
EventResult ScrollViewElement::key(lumbra2::input::Key key, EventContext& ctx) {
  if (scroller.direction == zss::ScrollDirection::Horizontal) return EventResult::Ignored;
  const float m = scroller.max_y(bounds_);
  const float h = bounds_.height;
  float& y = scroller.offset.y;
  switch (key.name) {
    case lumbra2::input::Key::Home:
    case lumbra2::input::Key::End:
      y = key.name == lumbra2::input::Key::Home ? 0 : m;
      // Only the jumps to an end stop a running momentum.
      scroller.velocity = {0, 0};
      scroller.momentum = false;
      break;
    // Paging stops at the ends: with a height of 400 and a maximum of 1000, PageDown from 700
    // lands on 1000 and PageUp from 150 on 0.
    case lumbra2::input::Key::PageUp: y = std::max(0.0f, y - h); break;
    case lumbra2::input::Key::PageDown: y = std::min(y + h, m); break;
    case lumbra2::input::Key::Up: y = std::max(0.0f, y - kKeyStep); break;
    case lumbra2::input::Key::Down: y = std::min(y + kKeyStep, m); break;
    default: return EventResult::Ignored;
  }
  scroller.fade.show();
  request_repaint(ctx);
  return EventResult::Handled;
}

EventResult ScrollViewElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    // A drag under way takes the move before hovering is considered.
    if (scroller.dragging()) return scroller.drag_to(move->position, bounds_, ctx);
    return scroller.hover(move->position, bounds_, bounds_, ctx);
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    return scroller.press(down->position, bounds_, ctx);
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    return scroller.release(ctx);
  }
  if (const auto* w = std::get_if<lumbra2::input::MouseWheel>(&event)) {
    bool moved = false;
    return scroller.wheel(*w, bounds_, bounds_, ctx, moved);
  }
  if (const auto* k = std::get_if<lumbra2::input::KeyDown>(&event)) return key(k->key, ctx);
  if (const auto* t = std::get_if<lumbra2::input::TouchStart>(&event)) {
    return scroller.touch_start(*t, bounds_, bounds_) ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* t = std::get_if<lumbra2::input::TouchMove>(&event)) return scroller.touch_move(*t, bounds_, 0, ctx);
  if (const auto* t = std::get_if<lumbra2::input::TouchEnd>(&event)) {
    // Lifting another finger must not end the tracked gesture or start momentum.
    if (scroller.active_touch != t->id) return EventResult::Ignored;
    scroller.last_touch.reset();
    scroller.active_touch.reset();
    // One axis above 0.3 is enough to coast; animate() stops once both are below the same value.
    if (std::abs(scroller.velocity.y) > 0.3f || std::abs(scroller.velocity.x) > 0.3f) scroller.momentum = true;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

bool ScrollViewElement::animate(widget::TickDuration tick) {
  // A frame is asked for while anything was under way as the pass began,
  // the idle wait before a fade included.
  const bool wanted = needs_repaint();
  const float dt = seconds(tick);
  // An empty tick moves nothing but still reports pending work, so the motion is not dropped.
  if (dt <= 0) return wanted;
  bool changed = false;
  Scroller& s = scroller;
  if (s.momentum) {
    changed = true;
    const float k = s.decay(0.98f, dt);
    // Velocity decays before the move, so the step below uses the reduced speed.
    s.velocity.x *= k;
    s.velocity.y *= k;
    // Moves one axis and clamps it. From 95 with velocity 100, maximum 100 and dt 0.1 it would
    // reach 105, so it stops at 100 and loses its velocity. An axis that may not scroll is held at
    // 0.
    const auto advance = [dt](float& o, float& v, float max, bool allowed) {
      if (!allowed) {
        o = 0;
        return;
      }
      o = std::min(max, std::max(0.0f, o + dt * v));
      if ((o <= 0 && v < 0) || (o >= max && v > 0)) v = 0;
    };
    advance(s.offset.y, s.velocity.y, s.max_y(bounds_), s.direction != zss::ScrollDirection::Horizontal);
    advance(s.offset.x, s.velocity.x, s.max_x(bounds_), s.direction != zss::ScrollDirection::Vertical);
    if (std::abs(s.velocity.y) < 0.3f && std::abs(s.velocity.x) < 0.3f) {
      s.velocity = {0, 0};
      s.momentum = false;
    }
  }
  // `|=` does not short-circuit, so the fade advances even when momentum has already set the flag.
  if (s.policy == zss::ScrollbarPolicy::Auto) changed |= s.fade.step(dt, s.held(), kFadeDelay);
  return wanted || changed;
}

// `area` is measured from the content's top, like the offset, and gets a margin of 20 above and
// below. With a height of 400, offset 0 and an area from 500 to 530, bottom is 550 and the offset
// becomes 150. The bottom is checked first, so an area taller than the view is aligned by its
// lower edge when that lies below the view. True means that a margin was crossed, even if clamping
// left the offset unchanged.
bool ScrollViewElement::ensure_visible(const Rect& area) {
  if (scroller.direction == zss::ScrollDirection::Horizontal) return false;
  const float h = bounds_.height;
  float& y = scroller.offset.y;
  const float bottom = area.y + area.height + 20;
  if (bottom > y + h) {
    y = std::min(scroller.max_y(bounds_), std::max(0.0f, bottom - h));
    return true;
  }
  const float top = area.y - 20;
  if (y > top) {
    y = std::max(0.0f, top);
    return true;
  }
  return false;
}

void ScrollViewElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Drawn before the clip and the transform, so it stays put while the child scrolls.
  if (fields.background_color) list.push_rect(bounds_, *fields.background_color, {0, 0, 0, 0});
  // One unit larger on each side, so content drawn right on the edge is not shaved off.
  list.push_clip({bounds_.x - 1, bounds_.y - 1, bounds_.width + 2, bounds_.height + 2});
  list.push_transform(core::Transform::translate(zss::snapped_translation(scroller.offset.x, 1),
                                                 zss::snapped_translation(scroller.offset.y, 1)));
}

void ScrollViewElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Undone in the reverse order of build_display_list. The bars come after both pops, so they
  // neither scroll nor get clipped with the child.
  list.pop_transform();
  list.pop_clip();
  if (scroller.bar_opacity() > 0) scroller.draw_bars(list, bounds_, bounds_, bar_style());
}

std::optional<widget::AccessibilityInfo> ScrollViewElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::Page;
  return info;
}

}  // namespace lumbra2::widgets::scroll
