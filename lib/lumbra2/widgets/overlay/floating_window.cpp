/*
 * Runs a window that floats over the page as an overlay and can be moved, resized and closed. Its
 * position lives in a signal and its size comes from style, stored_ or the content; window_rect
 * and the other rectangles are computed from these anew at each use. handle turns a press into a
 * move or a resize that lasts until the release, and drag_step applies the pointer moves in
 * between. layout and set_content_size centre the window, and the two display list methods bracket
 * the children with an overlay and a clip.
 */
#include "lumbra2/widgets/overlay/floating_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::overlay {

namespace {

namespace dl = render::display_list;
using core::CursorKind;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kCornerReach = 14;

// Ties an edge to its name, its cursor and the sides that follow the pointer. moves_left and
// moves_top also shift the window's position, so that the opposite side stays put.
struct EdgeInfo {
  ResizeEdge edge;
  std::string_view name;
  CursorKind cursor;
  bool moves_left;
  bool moves_right;
  bool moves_top;
  bool moves_bottom;
};
// The rows have to stand in the order of the ResizeEdge values, because info uses the value as an
// index without searching.
constexpr std::array<EdgeInfo, kResizeEdgeCount> kEdges{{
    {ResizeEdge::Top, "Top", CursorKind::NResize, false, false, true, false},
    {ResizeEdge::Bottom, "Bottom", CursorKind::SResize, false, false, false, true},
    {ResizeEdge::Left, "Left", CursorKind::WResize, true, false, false, false},
    {ResizeEdge::Right, "Right", CursorKind::EResize, false, true, false, false},
    {ResizeEdge::TopLeft, "TopLeft", CursorKind::NwResize, true, false, true, false},
    {ResizeEdge::TopRight, "TopRight", CursorKind::NeResize, false, true, true, false},
    {ResizeEdge::BottomLeft, "BottomLeft", CursorKind::SwResize, true, false, false, true},
    {ResizeEdge::BottomRight, "BottomRight", CursorKind::SeResize, false, true, false, true},
}};
static_assert(kEdges.size() == kResizeEdgeCount);

const EdgeInfo& info(ResizeEdge edge) { return kEdges[static_cast<std::size_t>(edge)]; }

// The larger of a minimum and a value, then at most the maximum: a
// minimum above its maximum gives the maximum.
float limit(float v, float min, float max) { return std::min(std::max(v, min), max); }

}  // namespace

std::string_view to_string(ResizeEdge edge) { return info(edge).name; }
core::CursorKind cursor_of(ResizeEdge edge) { return info(edge).cursor; }

FloatingWindow FloatingWindow::icon(std::string_view icon) && {
  props.icon = std::string(icon);
  return std::move(*this);
}
FloatingWindow FloatingWindow::open(signal::RwSignal<bool> open) && {
  props.open = open;
  return std::move(*this);
}
FloatingWindow FloatingWindow::position(signal::RwSignal<lumbra2::input::Point> position) && {
  props.position = position;
  return std::move(*this);
}
FloatingWindow FloatingWindow::size(float width, float height) && {
  props.size = {width, height};
  return std::move(*this);
}
FloatingWindow FloatingWindow::size_signal(signal::RwSignal<Size> size) && {
  props.size_signal = size;
  return std::move(*this);
}
FloatingWindow FloatingWindow::closable(bool closable) && {
  props.closable = closable;
  return std::move(*this);
}
FloatingWindow FloatingWindow::center_on_open(bool center) && {
  props.center_on_open = center;
  return std::move(*this);
}
FloatingWindow FloatingWindow::drag_anywhere(bool anywhere) && {
  props.drag_anywhere = anywhere;
  return std::move(*this);
}
FloatingWindow FloatingWindow::resizable(bool resizable) && {
  props.resizable = resizable;
  return std::move(*this);
}

std::unique_ptr<widget::Element> FloatingWindow::create_element() const {
  return std::make_unique<FloatingWindowElement>(*this);
}
bool FloatingWindow::can_update(const widget::Element& element) const {
  return dynamic_cast<const FloatingWindowElement*>(&element) != nullptr;
}
void FloatingWindow::mount(widget::ElementTree& tree, ElementId id) const {
  containers::mount_children(tree, id, props.children);
}

// center_pending_ starts from the same flag as center_on_open_, so centring is due from the first
// layout on, without waiting for a change from closed to open.
FloatingWindowElement::FloatingWindowElement(const FloatingWindow& window)
    : title_(window.props.title),
      icon_(window.props.icon),
      position_(window.props.position),
      size_signal_(window.props.size_signal),
      stored_(window.props.size),
      closable_(window.props.closable),
      drag_anywhere_(window.props.drag_anywhere),
      resizable_(window.props.resizable),
      center_on_open_(window.props.center_on_open),
      center_pending_(window.props.center_on_open) {
  open = window.props.open;
  on_close = window.props.on_close;
}

void FloatingWindowElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const FloatingWindow* next = widget::downcast_widget<FloatingWindow>(widget);
  if (!next) return;
  const FloatingWindow::Props& p = next->props;
  title_ = p.title;
  icon_ = p.icon;
  open = p.open;
  position_ = p.position;
  stored_ = p.size;
  closable_ = p.closable;
  resizable_ = p.resizable;
  size_signal_ = p.size_signal;
  on_close = p.on_close;
  // A size kept in the signal wins over the widget's own, unless one of its sides is zero or
  // negative. During a resize the signal is not read, since the next pointer move computes stored_
  // afresh from resize_size_.
  if (!resize_edge_ && size_signal_) {
    const Size kept = size_signal_->get_untracked();
    if (kept.width > 0 && kept.height > 0) stored_ = kept;
  }
  mark_dirty(widget::kDirtyRender);
}

// A style without a font size leaves the earlier value in place; painting falls back to 14 when
// none was ever given.
void FloatingWindowElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (fields.font_size) font_size_ = fields.font_size;
}

float FloatingWindowElement::pad() const { return fields.padding_left.value_or(12); }

// A styled width wins, then a size the user dragged, then the larger of the minimum and the
// content. With a stored width of 300, no styled minimum, content of 320 and padding of 12 the
// result is 320 + 24 = 344, unless a maximum is lower.
float FloatingWindowElement::resolved_width() const {
  const float vw = viewport.width;
  if (fields.width) return resolve_against(*fields.width, vw);
  const float max = fields.max_width ? resolve_against(*fields.max_width, vw) : kInf;
  if (user_sized_) {
    return limit(stored_.width, fields.min_width ? resolve_against(*fields.min_width, vw) : 100, max);
  }
  const float content = content_.width + 2 * pad();
  const float min = fields.min_width ? resolve_against(*fields.min_width, vw) : stored_.width;
  // std::max(min, content) returns its first argument when the comparison is false, so a NaN
  // minimum would come through as the width; the content is used instead.
  const float wide = std::isnan(min) ? content : std::max(min, content);
  return std::min(wide, max);
}

// Unlike the width, a positive stored height is used as it stands, without regard to content or
// limits. A stored height of zero or less means as tall as the content: title bar, two paddings
// and content added up, then held between the styled limits.
float FloatingWindowElement::resolved_height() const {
  const float vh = viewport.height;
  if (fields.height) return resolve_against(*fields.height, vh);
  if (stored_.height > 0) return stored_.height;
  const float min = fields.min_height ? resolve_against(*fields.min_height, vh) : 0;
  const float max = fields.max_height ? resolve_against(*fields.max_height, vh) : kInf;
  return limit(kTitleHeight + 2 * pad() + content_.height, min, max);
}

Rect FloatingWindowElement::window_rect() const {
  const lumbra2::input::Point p = position();
  return {p.x, p.y, resolved_width(), resolved_height()};
}

Rect FloatingWindowElement::title_bar_rect() const {
  const lumbra2::input::Point p = position();
  return {p.x, p.y, resolved_width(), kTitleHeight};
}

Rect FloatingWindowElement::close_button_rect() const {
  const lumbra2::input::Point p = position();
  return {p.x + resolved_width() - 32, p.y + 4, 28, 28};
}

Rect FloatingWindowElement::overlay_rect() const {
  const Rect r = window_rect();
  if (!resizable_) return r;
  return {r.x - kFrameBand, r.y - kFrameBand, r.width + 2 * kFrameBand, r.height + 2 * kFrameBand};
}

// The frame reaches kFrameBand outwards and inwards from the window's border. Within it the top
// and bottom are tried first, and the side then picks the corner. On a 300 by 200 window at (0,
// 0), a point on the left border is TopLeft at y 10 and Left at y 20.
std::optional<ResizeEdge> FloatingWindowElement::hit_test_resize_edge(lumbra2::input::Point p) const {
  if (!resizable_) return std::nullopt;
  const Rect r = window_rect();
  const bool in_band = r.x - kFrameBand <= p.x && p.x < r.x + r.width + kFrameBand && r.y - kFrameBand <= p.y &&
                       p.y < r.y + r.height + kFrameBand;
  if (!in_band) return std::nullopt;
  // Held at zero, so a window smaller than two bands has an empty inside instead of a negative
  // size.
  const Rect inner{r.x + kFrameBand, r.y + kFrameBand, std::max(r.width - 2 * kFrameBand, 0.0f),
                   std::max(r.height - 2 * kFrameBand, 0.0f)};
  if (inner.contains(p.x, p.y)) return std::nullopt;
  const bool left = p.x < r.x + kCornerReach;
  const bool right = p.x > r.x + r.width - kCornerReach;
  if (p.y < r.y + kCornerReach) return left ? ResizeEdge::TopLeft : right ? ResizeEdge::TopRight : ResizeEdge::Top;
  if (p.y > r.y + r.height - kCornerReach) {
    return left ? ResizeEdge::BottomLeft : right ? ResizeEdge::BottomRight : ResizeEdge::Bottom;
  }
  // Relies on kFrameBand being no larger than kCornerReach: only then have the tests above used up
  // the top and bottom strips, leaving just the two sides.
  return left ? ResizeEdge::Left : ResizeEdge::Right;
}

// Works from the values saved at the press and not from the previous step, so limiting does not
// add up and a pointer that returns from beyond a limit finds the edge under it again.
void FloatingWindowElement::apply_resize(ResizeEdge edge, lumbra2::input::Point p) {
  const EdgeInfo& e = info(edge);
  const float dx = p.x - resize_pointer_.x;
  const float dy = p.y - resize_pointer_.y;
  const float vw = viewport.width;
  const float vh = viewport.height;
  float w = resize_size_.width;
  if (e.moves_left) w -= dx;
  if (e.moves_right) w += dx;
  float h = resize_size_.height;
  if (e.moves_top) h -= dy;
  if (e.moves_bottom) h += dy;
  const float min_w = fields.min_width ? resolve_against(*fields.min_width, vw) : 100;
  const float max_w = fields.max_width ? resolve_against(*fields.max_width, vw) : std::max(finite_or_zero(vw), 100.0f);
  const float min_h = fields.min_height ? resolve_against(*fields.min_height, vh) : 80;
  const float max_h =
      fields.max_height ? resolve_against(*fields.max_height, vh) : std::max(finite_or_zero(vh), 100.0f);
  w = limit(w, min_w, max_w);
  h = limit(h, min_h, max_h);
  // Uses the limited size so that the opposite side stays fixed. A window at x 200, 150 wide,
  // whose left side is pulled right by 80 would be 70 wide; held at the default minimum of 100 it
  // ends at x 250, with its right side still at 350.
  const lumbra2::input::Point at{e.moves_left ? resize_position_.x + (resize_size_.width - w) : resize_position_.x,
                        e.moves_top ? resize_position_.y + (resize_size_.height - h) : resize_position_.y};
  stored_ = {w, h};
  // From now on resolved_width follows stored_ and no longer grows with the content, unless a
  // width is styled.
  user_sized_ = true;
  position_.set(at);
  if (size_signal_) size_signal_->set(stored_);
}

// Also ends a move or resize, so that neither carries on when the window is opened again.
void FloatingWindowElement::close_window(EventContext& ctx) {
  close_overlay(ctx);
  moving_ = false;
  resize_edge_.reset();
}

// Reports no size, so the window takes no room in the page. A change from closed to open makes
// centring due again. With a stored height it can happen here, once the viewport is known;
// otherwise it waits for set_content_size, because the height then depends on the content.
Size FloatingWindowElement::layout(const layout::Constraints& constraints) {
  (void)OverlayElement::layout(constraints);
  const bool now_open = is_open();
  if (now_open && center_on_open_ && !was_open_) center_pending_ = true;
  was_open_ = now_open;
  if (center_pending_ && viewport.width > 0 && viewport.height > 0 && stored_.height > 0) {
    centre(stored_.width, stored_.height);
  }
  return {0, 0};
}

void FloatingWindowElement::set_content_size(float width, float height) {
  content_ = {width, height};
  if (center_pending_ && stored_.height <= 0 && viewport.width > 0 && viewport.height > 0) {
    centre(resolved_width(), resolved_height());
  }
}

// An 800 by 600 viewport and a 300 by 200 window give (250, 200). A window larger than the
// viewport is put at 0 on that axis, which keeps its top-left corner in view.
void FloatingWindowElement::centre(float width, float height) {
  center_pending_ = false;
  position_.set({std::max((viewport.width - width) / 2, 0.0f), std::max((viewport.height - height) / 2, 0.0f)});
}

std::optional<widget::OverlayRequest> FloatingWindowElement::overlay_request() const {
  if (!is_open()) return std::nullopt;
  const Rect r = overlay_rect();
  return widget::OverlayRequest{{r.x, r.y}, {r.width, r.height}, false};
}

// Children start below the title bar and inside the padding, the same point at which
// build_display_list starts its clip.
widget::LayoutHint FloatingWindowElement::placement() const {
  const lumbra2::input::Point p = position();
  return widget::LayoutHint::FloatingWindow{p.x + pad(), p.y + kTitleHeight + pad()};
}

widget::LayoutHint FloatingWindowElement::layout_hint() const { return hinted = placement(); }

// The height is left unset when it follows the content: resolved_height is built from the
// content's height, so fixing it here would make each depend on the other.
widget::ExplicitDimensions FloatingWindowElement::explicit_dimensions(float /*parent_width*/,
                                                                      float /*parent_height*/) const {
  widget::ExplicitDimensions d;
  d.width = std::max(resolved_width() - 2 * pad(), 0.0f);
  if (stored_.height > 0) d.height = std::max(stored_.height - kTitleHeight - 2 * pad(), 0.0f);
  return d;
}

// Advances the gesture under way and tells whether there was one, a resize going before a move.
// The overlay is shown again because its rectangle has just changed.
bool FloatingWindowElement::drag_step(lumbra2::input::Point p, EventContext& ctx, bool with_cursor) {
  if (resize_edge_) {
    apply_resize(*resize_edge_, p);
    if (with_cursor) ctx.cursor = cursor_of(*resize_edge_);
  } else if (moving_) {
    // Not kept in the viewport: a window may be pushed partly out of it.
    position_.set({p.x - drag_offset_.x, p.y - drag_offset_.y});
    if (with_cursor) ctx.cursor = CursorKind::Grabbing;
  } else {
    return false;
  }
  show(ctx, overlay_rect(), false);
  ctx.dirty |= widget::kDirtyAll;
  return true;
}

EventResult FloatingWindowElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (!sync_registration(ctx, overlay_rect(), false, widget::kDirtyRender)) return EventResult::Ignored;
  const auto handled_if = [](bool b) { return b ? EventResult::Handled : EventResult::Ignored; };

  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const lumbra2::input::Point p = move->position;
    // A gesture takes the move before the hit tests below, so it goes on even when the pointer
    // outruns the window.
    if (drag_step(p, ctx, true)) return EventResult::Handled;
    if (const std::optional<ResizeEdge> edge = hit_test_resize_edge(p)) {
      ctx.cursor = cursor_of(*edge);
      return EventResult::Handled;
    }
    const bool close = closable_ && close_button_rect().contains(p.x, p.y);
    const bool title = title_bar_rect().contains(p.x, p.y);
    if (close != close_hovered_ || title != title_hovered_) ctx.dirty |= widget::kDirtyRender;
    close_hovered_ = close;
    title_hovered_ = title;
    if (title && !close) {
      ctx.cursor = CursorKind::Grab;
      return EventResult::Handled;
    }
    return handled_if(window_rect().contains(p.x, p.y));
  }

  std::optional<lumbra2::input::Point> press;
  bool touch = false;
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    press = down->position;
  } else if (const auto* start = std::get_if<lumbra2::input::TouchStart>(&event)) {
    press = start->position;
    touch = true;
  }
  if (press) {
    const lumbra2::input::Point p = *press;
    // Comes before the frame, so a point that lies in both closes the window.
    if (closable_ && close_button_rect().contains(p.x, p.y)) {
      close_window(ctx);
      return EventResult::Handled;
    }
    if (const std::optional<ResizeEdge> edge = hit_test_resize_edge(p)) {
      resize_edge_ = edge;
      // Saves what apply_resize measures every step from. The resolved size is taken because
      // stored_ can differ from what is on screen, for instance when its height is 0.
      resize_pointer_ = p;
      resize_size_ = {resolved_width(), resolved_height()};
      resize_position_ = position();
      if (!touch) ctx.cursor = cursor_of(*edge);
      return EventResult::Handled;
    }
    const Rect drag_area = drag_anywhere_ ? window_rect() : title_bar_rect();
    if (drag_area.contains(p.x, p.y)) {
      moving_ = true;
      const lumbra2::input::Point at = position();
      // Keeping the offset stops the window from jumping to the pointer. Grabbed at (120, 210)
      // with its corner at (100, 200), it has the offset (20, 10), and a move to (150, 230) puts
      // it at (130, 220).
      drag_offset_ = {p.x - at.x, p.y - at.y};
      if (!touch) ctx.cursor = CursorKind::Grabbing;
      return EventResult::Handled;
    }
    return handled_if(window_rect().contains(p.x, p.y));
  }

  if (const auto* touch_move = std::get_if<lumbra2::input::TouchMove>(&event)) {
    return handled_if(drag_step(touch_move->position, ctx, false));
  }
  if (std::holds_alternative<lumbra2::input::MouseUp>(event) ||
      std::holds_alternative<lumbra2::input::TouchEnd>(event)) {
    if (resize_edge_) {
      resize_edge_.reset();
      return EventResult::Handled;
    }
    if (moving_) {
      moving_ = false;
      return EventResult::Handled;
    }
  }
  return EventResult::Ignored;
}

void FloatingWindowElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!is_open()) {
    // The empty clip hides the children of a closed window and gives the pop_clip in
    // post_build_display_list its counterpart.
    list.push_clip({0, 0, 0, 0});
    return;
  }
  list.begin_overlay_absolute();
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color text = fields.color.value_or(core::Color::from_hex("#111827"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  // A percentage counts as that many pixels.
  const float r = fields.border_radius ? (*fields.border_radius)[0].value : 8;
  const float fs = font_size_.value_or(14);
  const Rect w = window_rect();

  list.push_shadow(w, core::Color{0, 0, 0, 0.15f}, 16, 0, 4, {r, r, r, r});
  list.push_rect_bordered(w, background, {r, r, r, r}, dl::Border{border, 1});
  const core::Color bar{background.r * 0.92f, background.g * 0.92f, background.b * 0.92f, background.a};
  list.push_rect({w.x, w.y, w.width, kTitleHeight}, bar, {r, r, 0, 0});
  list.push_rect({w.x, w.y + kTitleHeight - 1, w.width, 1}, border, {0, 0, 0, 0});
  float shift = 0;
  if (icon_) {
    // At a font size of 14 the icon box is 18 wide and spans x 10 to 28, and the title moves by 24
    // to start at 36.
    const float side = fs + 4;
    list.push_text_centered(*icon_, {w.x + 10, w.y + (kTitleHeight - side) / 2, side, side},
                            core::Color{text.r, text.g, text.b, 0.7f}, side);
    shift = fs + 10;
  }
  // With or without an icon the title ends 36 before the right border, which is 4 short of the
  // close button.
  list.push_text(title_, {w.x + 12 + shift, w.y, w.width - 48 - shift, kTitleHeight}, text, fs);
  if (closable_) {
    const Rect c = close_button_rect();
    const core::Color red = core::Color::from_hex("#EF4444");
    if (close_hovered_) list.push_rect(c, core::Color{red.r, red.g, red.b, 0.1f}, {4, 4, 4, 4});
    list.push_text_centered("\xee\x97\x8d", c, close_hovered_ ? red : core::Color{text.r, text.g, text.b, 0.5f}, fs);
  }
  const float p = pad();
  list.push_clip({w.x + p, w.y + kTitleHeight + p, std::max(w.width - 2 * p, 0.0f),
                  std::max(w.height - kTitleHeight - 2 * p, 0.0f)});
}

// Either path through build_display_list leaves one clip to pop, but only an open window began an
// overlay. The window must therefore not open or close between the two calls, or the pairs no
// longer match.
void FloatingWindowElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  list.pop_clip();
  if (is_open()) list.end_overlay();
}

// A closed window still gives its information and is marked hidden instead of being left out.
std::optional<widget::AccessibilityInfo> FloatingWindowElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = title_;
  info.role = widget::A11yRole::Group;
  info.hidden = !is_open();
  return info;
}

}  // namespace lumbra2::widgets::overlay
