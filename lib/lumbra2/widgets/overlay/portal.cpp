/*
 * Turns a portal description into an element that draws its children in an overlay and handles
 * closing it. content_rect() works out the content's place from the viewport, the anchor and the
 * measured size; the overlay request and the hit test use it, while layout gets the same anchor
 * through layout_hint(). Event handling and drawing both take in the viewport before anything
 * else, since the rectangles depend on it. The modal flag decides how much of the window is
 * claimed and whether an outside press closes the portal.
 */
#include "lumbra2/widgets/overlay/portal.hpp"

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::overlay {

Portal Portal::open(signal::RwSignal<bool> open) && {
  props.open = open;
  return std::move(*this);
}
Portal Portal::width(std::optional<zss::Dimension> width) && {
  props.width = width;
  return std::move(*this);
}
Portal Portal::anchor(PortalAnchor anchor) && {
  props.anchor = anchor;
  return std::move(*this);
}
Portal Portal::modal(bool modal) && {
  props.modal = modal;
  return std::move(*this);
}
Portal Portal::backdrop(bool backdrop) && {
  props.backdrop = backdrop;
  return std::move(*this);
}
Portal Portal::backdrop_color(core::Color color) && {
  props.backdrop_color = color;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Portal::create_element() const { return std::make_unique<PortalElement>(*this); }
bool Portal::can_update(const widget::Element& element) const {
  return dynamic_cast<const PortalElement*>(&element) != nullptr;
}
void Portal::mount(widget::ElementTree& tree, ElementId id) const {
  containers::mount_children(tree, id, props.children);
}

PortalElement::PortalElement(const Portal& portal)
    : width_(portal.props.width),
      anchor_(portal.props.anchor),
      backdrop_color_(portal.props.backdrop_color),
      modal_(portal.props.modal),
      backdrop_(portal.props.backdrop) {
  // Members of the base class, so they are assigned here instead of in the initializer list.
  open = portal.props.open;
  on_close = portal.props.on_close;
}

void PortalElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Portal* next = widget::downcast_widget<Portal>(widget);
  if (!next) return;
  open = next->props.open;
  modal_ = next->props.modal;
  backdrop_ = next->props.backdrop;
  backdrop_color_ = next->props.backdrop_color;
  width_ = next->props.width;
  anchor_ = next->props.anchor;
  on_close = next->props.on_close;
  mark_dirty(widget::kDirtyRender);
}

void PortalElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // A width from the style sheet wins over the builder's. update() writes the builder's value
  // back, so the style has to be applied after it to hold.
  if (fields.width) width_ = fields.width;
}

// For content of 300 by 200 in a window of 1280 by 800, BottomRight with margins 16 and 24 gives x
// = 1280 - 300 - 24 = 956 and y = 800 - 200 - 16 = 584.
Rect PortalElement::content_rect() const {
  const float vw = viewport.width;
  const float vh = viewport.height;
  // A percentage resolves against the window, not the parent; without a width the measured content
  // decides.
  const float w = width_ ? width_->resolve(finite_or_zero(vw)) : content_.width;
  const float h = content_.height;
  const float a = anchor_.margin_a;
  const float b = anchor_.margin_b;
  switch (anchor_.kind) {
    case widget::PortalAnchor::BottomRight: return {vw - w - b, vh - h - a, w, h};
    case widget::PortalAnchor::TopRight: return {vw - w - b, a, w, h};
    case widget::PortalAnchor::BottomLeft: return {b, vh - h - a, w, h};
    case widget::PortalAnchor::Center: break;
  }
  // Centred content ignores both margins. If it is larger than the window, its origin is negative
  // and it sticks out equally on both sides.
  return {(vw - w) / 2, (vh - h) / 2, w, h};
}

std::optional<widget::OverlayRequest> PortalElement::overlay_request() const {
  if (!is_open()) return std::nullopt;
  // A modal portal claims the whole window so that outside presses come here; any other claims its
  // content's rectangle and leaves the rest to the page.
  if (modal_) return widget::OverlayRequest{{0, 0}, viewport, true};
  const Rect r = content_rect();
  return widget::OverlayRequest{{r.x, r.y}, {r.width, r.height}, false};
}

widget::LayoutHint PortalElement::layout_hint() const {
  const bool centred = anchor_.kind == widget::PortalAnchor::Center;
  // Margins are dropped for a centred portal to match content_rect(), which ignores them as well.
  return widget::LayoutHint::Portal{anchor_.kind, centred ? 0 : anchor_.margin_a, centred ? 0 : anchor_.margin_b};
}

widget::ExplicitDimensions PortalElement::explicit_dimensions(float /*parent_width*/, float /*parent_height*/) const {
  widget::ExplicitDimensions d;
  // The width alone is ever fixed; the height stays unset.
  if (width_) d.width = width_->resolve(finite_or_zero(viewport.width));
  return d;
}

void PortalElement::close(EventContext& ctx) { close_overlay(ctx); }

EventResult PortalElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  // Must come first: the rectangle announced below is computed from the viewport.
  adopt_viewport(ctx);
  const Rect announce = modal_ ? Rect{0, 0, viewport.width, viewport.height} : content_rect();
  if (!sync_registration(ctx, announce, modal_, widget::kDirtyAll)) return EventResult::Ignored;
  // Escape is tested without regard to modal_, unlike the press below.
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event); key && key->key == lumbra2::input::Key::Escape) {
    close(ctx);
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event);
      down && modal_ && down->button == lumbra2::input::MouseButton::Left) {
    // A press on the content is the content's.
    if (content_rect().contains(down->position.x, down->position.y)) return EventResult::Ignored;
    close(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

void PortalElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Taken in before the backdrop, which is sized from the viewport.
  take_viewport(list);
  if (!is_open()) {
    list.push_clip({0, 0, 0, 0});
    return;
  }
  list.begin_overlay_absolute();
  // Pushed as soon as the overlay begins, so the children paint over it.
  if (backdrop_) list.push_rect({0, 0, viewport.width, viewport.height}, backdrop_color_, {0, 0, 0, 0});
}

void PortalElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // An open portal pushed no clip and a closed one began no overlay, so the open state must not
  // change between the two calls or they stop matching.
  if (is_open()) {
    list.end_overlay();
  } else {
    list.pop_clip();
  }
}

std::optional<widget::AccessibilityInfo> PortalElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::Group;
  info.hidden = !is_open();
  return info;
}

}  // namespace lumbra2::widgets::overlay
