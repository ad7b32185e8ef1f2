#pragma once
// What an element reports about itself for assistive technology and the
// keyboard focus order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumbra2::widget {

// Role of an element, one byte. The framework's elements report only some of
// them; the others exist for elements written elsewhere.
enum class A11yRole : std::uint8_t {
  Unknown = 0,
  Window = 1,
  Group = 2,
  Button = 3,
  CheckBox = 4,
  RadioGroup = 5,
  TextInput = 6,
  SpinButton = 7,
  Page = 8,
  ProgressBar = 9,
  ComboBox = 10,
  List = 11,
  Menu = 12,
  Toolbar = 13,
  Link = 14,
  Slider = 15,
  Label = 16,
  Heading = 17,
  Separator = 18,
  Tree = 19,
  Image = 20,
  SearchInput = 21,
  // These two get no node of their own: their children attach to the
  // nearest described ancestor.
  Presentation = 22,
  LayoutContainer = 23,
};

struct RoleInfo {
  A11yRole role;
  std::string_view name;
  bool focusable;   // takes part in the Tab order
  bool text_input;  // a click into it takes the keyboard focus
  bool transparent; // no node of its own in the accessibility tree
};

inline constexpr std::array<RoleInfo, 24> kRoles = {{
    {A11yRole::Unknown, "Unknown", false, false, false},
    {A11yRole::Window, "Window", false, false, false},
    {A11yRole::Group, "Group", false, false, false},
    {A11yRole::Button, "Button", true, false, false},
    {A11yRole::CheckBox, "CheckBox", true, false, false},
    {A11yRole::RadioGroup, "RadioGroup", true, false, false},
    {A11yRole::TextInput, "TextInput", true, true, false},
    {A11yRole::SpinButton, "SpinButton", true, false, false},
    {A11yRole::Page, "Page", false, false, false},
    {A11yRole::ProgressBar, "ProgressBar", false, false, false},
    {A11yRole::ComboBox, "ComboBox", true, true, false},
    {A11yRole::List, "List", true, false, false},
    {A11yRole::Menu, "Menu", true, false, false},
    {A11yRole::Toolbar, "Toolbar", false, false, false},
    {A11yRole::Link, "Link", true, false, false},
    {A11yRole::Slider, "Slider", true, false, false},
    {A11yRole::Label, "Label", false, false, false},
    {A11yRole::Heading, "Heading", false, false, false},
    {A11yRole::Separator, "Separator", false, false, false},
    {A11yRole::Tree, "Tree", true, false, false},
    {A11yRole::Image, "Image", false, false, false},
    {A11yRole::SearchInput, "SearchInput", true, true, false},
    {A11yRole::Presentation, "Presentation", false, false, true},
    {A11yRole::LayoutContainer, "LayoutContainer", false, false, true},
}};

constexpr bool roles_in_enumeration_order() {
  for (std::size_t i = 0; i < kRoles.size(); ++i) {
    if (std::to_underlying(kRoles[i].role) != i) return false;
  }
  return true;
}
static_assert(roles_in_enumeration_order(), "kRoles lists every role once, in enumeration order");

// The row of a role; a byte outside the enumeration reads as Unknown.
constexpr const RoleInfo& role_info(A11yRole role) {
  const std::size_t index = std::to_underlying(role);
  return index < kRoles.size() ? kRoles[index] : kRoles[0];
}
constexpr bool is_focusable_role(A11yRole role) { return role_info(role).focusable; }
constexpr bool is_text_input_role(A11yRole role) { return role_info(role).text_input; }
constexpr bool is_transparent_role(A11yRole role) { return role_info(role).transparent; }

[[nodiscard]] std::string to_string(A11yRole role);

// The node kind an element reports besides its role. Every element of the
// framework reports Default; other codes pass through unchanged.
enum class A11yExtraKind : std::uint8_t { Default = 3 };

// What an element reports for the accessibility tree and the focus order.
struct AccessibilityInfo {
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::optional<std::string> placeholder;
  std::optional<std::string> extra_text;
  A11yExtraKind extra_kind = A11yExtraKind::Default;
  A11yRole role = A11yRole::Group;
  bool disabled = false;
  bool focused = false;
  bool hidden = false;
  bool pressed = false;
  bool selected = false;
  std::optional<bool> checked;   // absent: not applicable
  std::optional<bool> expanded;  // absent: not applicable

  friend bool operator==(const AccessibilityInfo&, const AccessibilityInfo&) = default;
};

}  // namespace lumbra2::widget
