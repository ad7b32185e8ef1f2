/*
 * Draws a rounded panel over its shadow and leaves the placing of its child to the tree through a
 * padding hint. An applied style first updates the kept background, padding and elevation, which
 * sizing, the hint and drawing then read. Radii are worked out while drawing, since percentages
 * depend on the final bounds.
 */
#include "lumbra2/widgets/visual/card.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::visual {

std::unique_ptr<widget::Element> Card::create_element() const { return std::make_unique<CardElement>(); }

bool Card::can_update(const widget::Element& element) const {
  return dynamic_cast<const CardElement*>(&element) != nullptr;
}

void Card::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_) containers::mount_child(tree, id, *child_);
}

std::vector<const Widget*> Card::child_widgets() const {
  if (!child_) return {};
  return {child_.get()};
}

void CardElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  if (widget::downcast_widget<Card>(widget)) mark_dirty(widget::kDirtyAll);
}

void CardElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (fields.background_color) background = *fields.background_color;
  if (fields.padding_left) padding.left = *fields.padding_left;
  if (fields.padding_top) padding.top = *fields.padding_top;
  if (fields.padding_right) padding.right = *fields.padding_right;
  if (fields.padding_bottom) padding.bottom = *fields.padding_bottom;
  // Half of the first blur is kept and drawing doubles it again: 10px gives an elevation of 5, so
  // a blur of 10 and a drop of 2.5, whatever offset the style names.
  if (fields.box_shadow && !fields.box_shadow->items.empty()) elevation = 0.5f * fields.box_shadow->items[0].blur;
}

Size CardElement::layout(const layout::Constraints& c) {
  const float h_pad = padding.left + padding.right;
  const float v_pad = padding.top + padding.bottom;
  const float width = std::isfinite(c.max_width) ? c.max_width : h_pad + 100;
  const float max_height = std::isfinite(c.max_height) ? c.max_height : v_pad + 100;
  // The maximum is applied last and so wins over the minimum. Without limits and with paddings of
  // 16 the card is 132 by 52.
  return store_size({width, std::min(max_height, std::max(c.min_height, v_pad + 20))});
}

widget::LayoutHint CardElement::layout_hint() const {
  widget::LayoutHint::Padding hint;
  static_cast<widget::LayoutHint::Insets&>(hint) = padding;
  return hint;
}

std::array<float, 4> CardElement::radii() const {
  if (!fields.border_radius) return {corner_radius, corner_radius, corner_radius, corner_radius};
  float side = std::min(bounds_.width, bounds_.height);
  // An infinite side counts as 0, so that a percentage cannot turn into an infinite radius.
  if (!std::isfinite(side)) side = 0;
  std::array<float, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) r[i] = (*fields.border_radius)[i].resolve(side);
  return r;
}

void CardElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const std::array<float, 4> r = radii();
  if (elevation > 0) list.push_shadow(bounds_, {0, 0, 0, 0.15f}, 2 * elevation, 0, 0.5f * elevation, r);
  list.push_rect(bounds_, fields.background_color.value_or(background), r);
}

std::optional<widget::AccessibilityInfo> CardElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = "Card";
  info.role = widget::A11yRole::Group;
  return info;
}

}  // namespace lumbra2::widgets::visual
