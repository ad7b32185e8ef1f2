/*
 * Turns a popup panel description into a live element, then places, draws and closes it. Layout,
 * hit testing and painting all take the frame from panel_rect(), which combines the anchor, the
 * viewport and the measured content, so the three agree on where the panel is. The viewport must
 * therefore be known first: without one the height is zero and no overlay is requested. The two
 * display list methods form a pair, and the open flag has to stay the same between them.
 */
#include "lumbra2/widgets/overlay/popup_panel.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::overlay {

namespace {

namespace dl = render::display_list;

}  // namespace

// The setters can be called on rvalues alone and move the panel along the chain; a named panel
// needs std::move first.
PopupPanel PopupPanel::class_(std::string_view name) && {
  props.classes.emplace_back(name);
  return std::move(*this);
}
PopupPanel PopupPanel::open(signal::RwSignal<bool> open) && {
  props.open = open;
  return std::move(*this);
}
PopupPanel PopupPanel::anchor(signal::RwSignal<Rect> anchor) && {
  props.anchor = anchor;
  return std::move(*this);
}
PopupPanel PopupPanel::min_width(float width) && {
  props.min_width = width;
  return std::move(*this);
}
PopupPanel PopupPanel::max_height(float height) && {
  props.max_height = height;
  return std::move(*this);
}
PopupPanel PopupPanel::placement(PanelPlacement placement) && {
  props.placement = placement;
  return std::move(*this);
}

std::unique_ptr<widget::Element> PopupPanel::create_element() const {
  auto element = std::make_unique<PopupPanelElement>(*this);
  // The element's constructor takes no classes, so they are handed over here; an element built
  // directly from a panel gets none from it.
  element->classes = props.classes;
  return element;
}
bool PopupPanel::can_update(const widget::Element& element) const {
  return dynamic_cast<const PopupPanelElement*>(&element) != nullptr;
}
void PopupPanel::mount(widget::ElementTree& tree, ElementId id) const {
  containers::mount_children(tree, id, props.children);
}

PopupPanelElement::PopupPanelElement(const PopupPanel& panel)
    : anchor_(panel.props.anchor),
      min_width_(panel.props.min_width),
      max_height_(panel.props.max_height),
      placement_(panel.props.placement) {
  // Base class members cannot stand in the initializer list, so these two are assigned in the
  // body.
  open = panel.props.open;
  on_close = panel.props.on_close;
}

void PopupPanelElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const PopupPanel* next = widget::downcast_widget<PopupPanel>(widget);
  // A widget of another type leaves the element as it was.
  if (!next) return;
  open = next->props.open;
  anchor_ = next->props.anchor;
  placement_ = next->props.placement;
  min_width_ = next->props.min_width;
  max_height_ = next->props.max_height;
  on_close = next->props.on_close;
  mark_dirty(widget::kDirtyAll);
}

// Picks the size, aligns to the anchor, pulls the result into the window, then cuts the height.
// With anchor {100, 700, 40, 30}, BelowLeft and content 300 high in a window 800 high, y starts at
// 730; 1030 passes the bottom and 700 - 300 = 400 fits, so the panel moves up to 400.
Rect PopupPanelElement::panel_rect() const {
  const float vw = viewport.width;
  const float vh = viewport.height;
  // A NaN minimum leaves the width to the content; it is tested for because std::max with NaN as
  // its first argument returns NaN.
  const float w = std::isnan(min_width_) ? content_.width : std::max(min_width_, content_.width);
  const float h0 = std::isnan(content_.height) ? max_height_ : std::min(content_.height, max_height_);
  const Rect a = anchor_.get_untracked();
  float x = a.x;
  float y = a.y;
  if (placement_ == PanelPlacement::BelowLeft) y = a.y + a.height;
  if (placement_ == PanelPlacement::BelowRight) {
    x = a.x + a.width - w;
    y = a.y + a.height;
  }
  // The inner max keeps the upper limit from going negative: a panel wider than the window starts
  // at 0 and runs over the right edge.
  if (vw > 0) x = std::min(std::max(x, 0.0f), std::max(vw - w, 0.0f));
  // Above only when it fits there; otherwise cut at the bottom.
  if (vh > 0 && y + h0 > vh && a.y - h0 >= 0) y = a.y - h0;
  y = std::max(y, 0.0f);
  // The room under y limits the height: at y 230 in a window 800 high, a panel of 600 is cut to
  // 570.
  return {x, y, w, std::min(h0, std::max(vh - y, 0.0f))};
}

void PopupPanelElement::close(EventContext& ctx) { close_overlay(ctx); }

std::optional<widget::OverlayRequest> PopupPanelElement::overlay_request() const {
  if (!is_open() || viewport.width <= 0 || viewport.height <= 0) return std::nullopt;
  // The request covers the window rather than the panel, so that presses outside the panel reach
  // handle() and can close it.
  return widget::OverlayRequest{{0, 0}, viewport, true};
}

widget::LayoutHint PopupPanelElement::placement() const {
  const Rect r = panel_rect();
  return widget::LayoutHint::FloatingWindow{r.x, r.y};
}

widget::LayoutHint PopupPanelElement::layout_hint() const { return hinted = placement(); }

widget::ExplicitDimensions PopupPanelElement::explicit_dimensions(float /*parent_width*/,
                                                                  float /*parent_height*/) const {
  return {min_width_, max_height_};
}

EventResult PopupPanelElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  adopt_viewport(ctx);
  // Read before the sync, which may change it: if the sync then reports false, a panel that had
  // been registered marks everything dirty.
  const bool was_registered = registered();
  if (!sync_registration(ctx, {0, 0, viewport.width, viewport.height}, true, widget::kDirtyAll)) {
    if (was_registered) ctx.dirty |= widget::kDirtyAll;
    return EventResult::Ignored;
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (key->key != lumbra2::input::Key::Escape) return EventResult::Ignored;
    close(ctx);
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event);
      down && down->button == lumbra2::input::MouseButton::Left) {
    // A press inside is the children's.
    if (panel_rect().contains(down->position.x, down->position.y)) return EventResult::Ignored;
    close(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

void PopupPanelElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!is_open()) {
    // An empty clip hides the children of a closed panel; post_build_display_list pops it.
    list.push_clip({0, 0, 0, 0});
    return;
  }
  list.begin_overlay_absolute();
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  dl::Radii radii{8, 8, 8, 8};
  if (fields.border_radius) {
    for (std::size_t i = 0; i < 4; ++i) {
      const zss::Dimension& d = (*fields.border_radius)[i];
      // A percentage becomes a square corner; other units pass their number through unchanged.
      radii[i] = d.unit == zss::Dimension::Unit::Percent ? 0 : d.value;
    }
  }
  const Rect r = panel_rect();
  // Painted before the frame so that the frame covers it, and before the clip, which would cut it
  // off at the panel's edge.
  list.push_shadow(r, core::Color{0, 0, 0, 0.15f}, 16, 0, 4, radii);
  list.push_rect_bordered(r, background, radii, dl::Border{border, 1});
  list.push_clip(r);
}

void PopupPanelElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Both branches of build_display_list push one clip, so this pop is unconditional, while the
  // overlay was begun for an open panel alone.
  list.pop_clip();
  if (is_open()) list.end_overlay();
}

std::optional<widget::AccessibilityInfo> PopupPanelElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::Group;
  info.hidden = !is_open();
  return info;
}

}  // namespace lumbra2::widgets::overlay
