#include "lumbra2/app/luminance.hpp"

#include <optional>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/color.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::app {

bool theme_background_is_dark(std::string_view theme_text) {
  constexpr std::string_view kVariable = "--bg:";
  const std::size_t at = theme_text.find(kVariable);
  if (at == std::string_view::npos) return false;
  // The declaration's value where the sheet's reader ends it.
  zss::parser::ParserCursor cursor(theme_text.substr(at + kVariable.size()));
  if (!zss::parser::parse_value(cursor)) return false;
  const std::string_view value = core::trim(cursor.text.substr(0, cursor.pos));
  // Its first seven bytes as a sheet colour, "#" and six digits: an alpha
  // pair or what follows does not count, a three-digit colour is too short.
  const std::string_view head = value.substr(0, 7);
  if (head.size() < 7 || head.front() != '#' || core::trim(head).size() != head.size()) return false;
  const std::optional<zss::Color> colour = zss::Color::parse(head);
  if (!colour) return false;
  const float luminance = 0.299f * static_cast<float>(colour->r) + 0.587f * static_cast<float>(colour->g) +
                          0.114f * static_cast<float>(colour->b);
  return luminance < 128.0f;
}

}  // namespace lumbra2::app
