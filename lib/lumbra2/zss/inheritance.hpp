#pragma once
// What an element hands down to its children, and the inherit, initial and
// unset keywords resolved against it.
#include <array>
#include <string_view>

#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::zss {

// The only properties a child ever receives from its parent.
inline constexpr std::array<std::string_view, 13> kInheritableProperties = {
    "color",          "font-size",      "font-family", "font-weight",     "line-height",
    "caret-color",    "text-shadow",    "text-align",  "letter-spacing",  "text-transform",
    "cursor",         "text-decoration", "text-vertical-align",
};

[[nodiscard]] bool is_inheritable(std::string_view name);

// A copy of the inheritable entries of `style`.
[[nodiscard]] ComputedStyle extract_inherited(const ComputedStyle& style);

// `inherit` (and `unset` of an inheritable property) takes the parent's
// handed-down value, Empty when there is none; `initial` and `unset` of any
// other property are Empty; any other value comes back as a copy.
[[nodiscard]] StyleValue resolve_cascade_keyword(const StyleValue& value, std::string_view name,
                                                 const ComputedStyle& parent);

}  // namespace lumbra2::zss
