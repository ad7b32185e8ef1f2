/*
 * Splits a text-shadow value into two or three bare numbers and an optional colour. The loop takes
 * a run of number characters at a time, and whatever it leaves over goes whole to Color::parse,
 * whose failure fails the shadow.
 */
#include "lumbra2/zss/text_shadow.hpp"

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/color.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

}  // namespace

std::optional<TextShadow> parse_text_shadow(std::string_view text) {
  std::string_view rest = core::trim(text);
  float numbers[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    std::string_view from = core::trim_start(rest);
    std::size_t n = 0;
    while (n < from.size() && is_number_char(from[n])) ++n;
    auto v = n == 0 ? std::nullopt : support::parse_f32_text(from.substr(0, n));
    if (!v) {
      // Both offsets are required, but a missing blur stays 0: "1 2 red" stops here with count 2
      // and leaves "red".
      if (count < 2) return std::nullopt;
      rest = from;  // the colour starts where a third number would have
      break;
    }
    numbers[count++] = *v;
    rest = from.substr(n);
  }
  TextShadow s;
  s.offset_x = numbers[0];
  s.offset_y = numbers[1];
  s.blur = numbers[2];
  rest = core::trim(rest);
  if (!rest.empty()) {
    auto c = Color::parse(rest);
    if (!c) return std::nullopt;
    s.color = core::Color{c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f};
  }
  return s;
}

}  // namespace lumbra2::zss
