#include "dravik_quorin/theme_data/base_sheet.hpp"

#include <cstddef>
#include <string>

namespace dravik_quorin::theme_data {

// Generated from base_sheet.zss at build time, in pieces small enough for
// every compiler's limit on one string literal.
extern const std::string_view kBaseSheetPieces[];
extern const std::size_t kBaseSheetPiecesCount;

std::string_view base_sheet() {
  static const std::string text = [] {
    std::string joined;
    for (std::size_t i = 0; i < kBaseSheetPiecesCount; ++i) joined += kBaseSheetPieces[i];
    return joined;
  }();
  return text;
}

}  // namespace dravik_quorin::theme_data
