#pragma once
// The client's built-in base style sheet: the dark defaults of the shared
// variables and the rules of every widget type and class the pages use.
// The theme sheet is applied on top of it.
#include <string_view>

namespace dravik_quorin::theme_data {

// The whole text of base_sheet.zss, joined once from its embedded pieces.
[[nodiscard]] std::string_view base_sheet();

}  // namespace dravik_quorin::theme_data
