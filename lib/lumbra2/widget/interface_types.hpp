#pragma once
// Value types of the paint, style and accessibility modules that the element
// interface names. They are declared here, with their fields only, until
// those modules exist; the modules then take them over. Types the element
// interface only passes by reference are forward-declared. The layout's
// types live in lumbra2/layout/ and come in through this header.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/core/gradient.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/layout/flex.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/value.hpp"

namespace lumbra2::render {
namespace display_list {
class DisplayList;
}
using display_list::DisplayList;
class ImageStore;
}  // namespace lumbra2::render

namespace lumbra2::zss {

struct ZssFields;  // zss/fields.hpp
class StyleEngine;

}  // namespace lumbra2::zss

namespace lumbra2::a11y {

// Role codes; the values between the named ones exist but no element reports them.
enum class A11yRole : std::uint8_t {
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
  Label = 16,
  Image = 20,
};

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

}  // namespace lumbra2::a11y
