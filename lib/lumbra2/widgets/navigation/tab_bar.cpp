/*
 * Supplies the strip's background, bottom border, size and accessibility role, but places no tab
 * itself: the style pass reads the fill setting into equal_, and layout_hint passes it on for the
 * placing of the tabs. The widget keeps the tabs and creates the selection signal, while the
 * element holds no copy of either.
 */
#include "lumbra2/widgets/navigation/tab_bar.hpp"

#include <cctype>
#include <string>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {

// Matching quotes come off before the blanks, so a quoted " Equal " still counts, while an
// unclosed quote stays and fails the comparison.
bool reads_equal(const zss::StyleValue* value) {
  if (!value) return false;
  const auto* text = std::get_if<std::string>(&value->value);
  if (!text) return false;
  std::string_view t = *text;
  // A string keeps its quotes in the style value.
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  // The cast matters: isspace and tolower are undefined for negative char values other than EOF.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  std::string lowered(t);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered == "equal";
}

TabBar::TabBar() : selected(signal::use_signal<std::size_t>(0)) {}

std::unique_ptr<widget::Element> TabBar::create_element() const { return std::make_unique<TabBarElement>(); }

bool TabBar::can_update(const widget::Element& element) const {
  return dynamic_cast<const TabBarElement*>(&element) != nullptr;
}

void TabBarElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  // Nothing is copied from the widget, since equal_ comes from the style.
  if (widget::downcast_widget<TabBar>(widget)) mark_dirty(widget::kDirtyRender);
}

void TabBarElement::style_applied(const zss::ComputedStyle& style) { equal_ = reads_equal(style.get("--tab-fillequal")); }

Size TabBarElement::layout(const layout::Constraints& c) {
  // Takes the whole maximum width, whatever the tabs need.
  return store_size({c.max_width, fields.height ? resolve_length(*fields.height, c.max_height) : 44});
}

void TabBarElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (fields.background_color) list.push_rect(bounds_, *fields.background_color, {0, 0, 0, 0});
  if (fields.border_color) {
    list.push_rect({bounds_.x, bounds_.y + bounds_.height - 1, bounds_.width, 1}, *fields.border_color, {0, 0, 0, 0});
  }
}

std::optional<widget::AccessibilityInfo> TabBarElement::accessibility_info() const {
  // Code 15, the tab list (the runtime's table names it Slider).
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::Slider;
  return info;
}

}  // namespace lumbra2::widgets::navigation
