#pragma once
// A computed style from declarations written as in a sheet
// ("width: 40px; box-shadow: 0 2px 10px #000"), shorthands expanded, for
// tests that hand an element one style and then another.
#include <string>
#include <string_view>

#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/parser.hpp"

namespace lumbra2::testing {

inline zss::ComputedStyle declared_style(std::string_view declarations) {
  zss::ComputedStyle style;
  auto sheet = zss::parse_stylesheet_str("X { " + std::string(declarations) + " }");
  if (!sheet || sheet->rules.empty()) return style;
  for (const auto& [name, value] : sheet->rules.front().declarations) style.set(name.view(), value);
  return style;
}

}  // namespace lumbra2::testing
