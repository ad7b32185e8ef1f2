/*
 * Filters a style down to its inheritable entries and replaces the cascade keywords with a parent
 * value or Empty, both going by the same fixed property list.
 */
#include "lumbra2/zss/inheritance.hpp"

#include <algorithm>

namespace lumbra2::zss {

bool is_inheritable(std::string_view name) {
  return std::find(kInheritableProperties.begin(), kInheritableProperties.end(), name) !=
         kInheritableProperties.end();
}

ComputedStyle extract_inherited(const ComputedStyle& style) {
  ComputedStyle out;
  // Walks whichever side is smaller: a style of 5 entries is scanned directly, one of 40 is probed
  // for the 13 listed names.
  if (style.size() <= kInheritableProperties.size()) {
    for (const auto& [name, value] : style.properties())
      if (is_inheritable(name)) out.set(name, value);
  } else {
    for (std::string_view name : kInheritableProperties)
      if (const StyleValue* v = style.get(name)) out.set(name, *v);
  }
  return out;
}

StyleValue resolve_cascade_keyword(const StyleValue& value, std::string_view name, const ComputedStyle& parent) {
  auto inherited = [&] {
    const StyleValue* v = parent.get(name);
    return v ? *v : StyleValue{StyleValue::Empty{}};
  };
  // The list is not consulted here, so an explicit inherit also takes the parent's value for
  // properties outside it.
  if (std::holds_alternative<StyleValue::Inherit>(value.value)) return inherited();
  if (std::holds_alternative<StyleValue::Initial>(value.value)) return StyleValue{StyleValue::Empty{}};
  if (std::holds_alternative<StyleValue::Unset>(value.value)) {
    return is_inheritable(name) ? inherited() : StyleValue{StyleValue::Empty{}};
  }
  return value;
}

}  // namespace lumbra2::zss
