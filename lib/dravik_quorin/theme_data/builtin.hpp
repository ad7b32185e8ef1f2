#pragma once
// The 25 built-in themes and the theme sheet generated from a custom theme
// and the user's own rules.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dravik_quorin/theme_data/palette.hpp"

namespace dravik_quorin::theme_data {

// The light palette when `base` is exactly "light", the dark one otherwise,
// made into a custom theme, then each pair set in order.
[[nodiscard]] NamedTheme make_builtin(std::string_view id, std::string_view name, std::string_view base,
                                      std::span<const std::pair<std::string_view, std::string_view>> colors);

// Built anew on every call, in gallery order; "dravik-dark" first.
[[nodiscard]] std::vector<NamedTheme> builtin_themes();

// The `:root` block of the table's keys present in the theme, the map
// filter when the stored "bg" (else the base) is dark, then the user rules
// that have a property: selectors in byte order, each rule's properties by
// name, so that an unchanged theme always gives the same text.
[[nodiscard]] std::string build_full_zss(const CustomTheme& theme, const ZssOverrides& overrides);

}  // namespace dravik_quorin::theme_data
