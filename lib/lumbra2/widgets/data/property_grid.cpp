/*
 * Turns property values into the text their cells show, and ties the widget description to its
 * live element. create_element builds an element that holds its own copy of the props, and
 * can_update accepts an element only if it is of that same type. display() picks the formatter by
 * the variant's active alternative.
 */
#include "lumbra2/widgets/data/property_grid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "lumbra2/widgets/data/property_grid/element.hpp"

namespace lumbra2::widgets::data {

namespace {

std::string display_number(double v) {
  // 2^63: the doubles below it and from -2^63 up are exact 64-bit integers.
  constexpr double kLimit = 9223372036854775808.0;
  // The range test has to come before the cast, which is undefined for a double that int64_t
  // cannot hold. 3.0 gives "3", while 2.5 falls through to "2.50".
  if (std::isfinite(v) && std::trunc(v) == v && v >= -kLimit && v < kLimit) {
    // Written straight: every drawn row shows its value.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(v)).ptr;
    return std::string(digits, end);
  }
  return fmt::format("{:.2f}", v);
}

unsigned channel_byte(float c) {
  const float scaled = c * 255.0f;
  if (!(scaled > 0)) return 0;  // NaN too
  // Capped before the cast, so the result fits two hex digits. A channel of 0.5 scales to 127.5
  // and gives 127, shown as 7F.
  return static_cast<unsigned>(std::min(scaled, 255.0f));
}

}  // namespace

std::string PropertyValue::display() const {
  struct Show {
    std::string operator()(const Text& t) const { return t.value; }
    std::string operator()(const Number& n) const { return display_number(n.value); }
    std::string operator()(const Bool& b) const { return b.value ? "true" : "false"; }
    std::string operator()(const Color& c) const {
      constexpr char kHex[] = "0123456789ABCDEF";
      // Filling with '#' sets the leading sign; the digits then overwrite positions 1 to 6.
      std::string out(7, '#');
      std::size_t at = 1;
      for (const float channel : {c.value.r, c.value.g, c.value.b}) {
        const unsigned byte = channel_byte(channel);
        out[at++] = kHex[byte >> 4];
        out[at++] = kHex[byte & 15];
      }
      return out;
    }
    std::string operator()(const Choice& c) const {
      return c.selected < c.options.size() ? c.options[c.selected] : std::string();
    }
  };
  return std::visit(Show{}, kind);
}

std::unique_ptr<widget::Element> PropertyGrid::create_element() const {
  return std::make_unique<property_grid::PropertyGridElement>(*this);
}

bool PropertyGrid::can_update(const widget::Element& element) const {
  return dynamic_cast<const property_grid::PropertyGridElement*>(&element) != nullptr;
}

}  // namespace lumbra2::widgets::data
