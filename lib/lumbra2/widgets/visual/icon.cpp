/*
 * Paints a glyph centred in a square whose side comes from the style. Layout may shrink the
 * reported size to the slot, while painting keeps the full side and centres it on the bounds, so a
 * tight slot makes the glyph overhang evenly.
 */
#include "lumbra2/widgets/visual/icon.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::visual {

std::unique_ptr<widget::Element> Icon::create_element() const { return std::make_unique<IconElement>(*this); }

bool Icon::can_update(const widget::Element& element) const {
  return dynamic_cast<const IconElement*>(&element) != nullptr;
}

void IconElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Icon* icon = widget::downcast_widget<Icon>(widget);
  if (!icon) return;
  glyph = icon->glyph;
  mark_dirty(widget::kDirtyRender);
}

float IconElement::side() const { return fields.icon_size.value_or(24.0f); }

widget::Size IconElement::layout(const layout::Constraints& c) {
  const float s = side();
  // A side that is not a number fills the whole slot.
  if (std::isnan(s)) return store_size({c.max_width, c.max_height});
  return store_size({std::min(c.max_width, s), std::min(c.max_height, s)});
}

void IconElement::build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) {
  const float s = side();
  const core::Color colour = fields.color.value_or(core::Color::from_hex("#374151"));
  // With side 24 in bounds 20 wide the offset is (20 - 24) / 2 = -2.
  const widget::Rect box{bounds_.x + (bounds_.width - s) / 2, bounds_.y + (bounds_.height - s) / 2, s, s};
  // The font is three quarters of the side: 24 gives 18.
  list.push_text_centered(glyph, box, colour, 0.75f * s);
}

std::optional<widget::AccessibilityInfo> IconElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::LayoutContainer;
  return info;
}

}  // namespace lumbra2::widgets::visual
