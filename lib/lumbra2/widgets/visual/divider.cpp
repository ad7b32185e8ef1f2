/*
 * Turns a divider widget into one filled rectangle. Layout and painting share two style values,
 * the line's thickness and the space beside it, so the box reserved across the line matches what
 * is painted. Painting reads bounds_, so layout has to run first.
 */
#include "lumbra2/widgets/visual/divider.hpp"

#include <algorithm>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/visual/style_length.hpp"

namespace lumbra2::widgets::visual {

std::unique_ptr<widget::Element> Divider::create_element() const { return std::make_unique<DividerElement>(*this); }

bool Divider::can_update(const widget::Element& element) const {
  return dynamic_cast<const DividerElement*>(&element) != nullptr;
}

// A widget of another type leaves the element untouched.
void DividerElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Divider* divider = widget::downcast_widget<Divider>(widget);
  if (!divider) return;
  props = divider->props;
  mark_dirty(widget::kDirtyRender);
}

Size DividerElement::layout(const layout::Constraints& c) {
  // The space counts on both sides: thickness 1 with padding-left 4 takes 1 + 2 * 4 = 9.
  const float cross = thickness() + 2 * spacing();
  const float along_w = props.vertical ? cross : props.length.value_or(c.max_width);
  const float along_h = props.vertical ? props.length.value_or(c.max_height) : cross;
  // A width or height from the style replaces the figure worked out above.
  const float width = at_most(c.max_width, style_length(fields.width, c.max_width).value_or(along_w));
  const float height = at_most(c.max_height, style_length(fields.height, c.max_height).value_or(along_h));
  return store_size({width, height});
}

void DividerElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const core::Color colour = fields.color.value_or(core::Color::from_hex("#E5E7EB"));
  const float t = thickness();
  const float s = spacing();
  const Rect& b = bounds_;
  // Inset shortens both ends: 10 in a box 300 wide gives x 10 and width 280.
  const Rect line = props.vertical ? Rect{b.x + s, b.y + props.inset, t, b.height - 2 * props.inset}
                                   : Rect{b.x + props.inset, b.y + s, b.width - 2 * props.inset, t};
  list.push_rect(line, colour, {0, 0, 0, 0});
}

std::optional<widget::AccessibilityInfo> DividerElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::LayoutContainer;
  return info;
}

}  // namespace lumbra2::widgets::visual
