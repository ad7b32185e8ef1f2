#include "lumbra2/widgets/data/property_grid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lumbra2/widgets/data/property_grid/element.hpp"

namespace lumbra2::widgets::data {

namespace {

std::string display_number(double v) {
  // 2^63: the doubles below it and from -2^63 up are exact 64-bit integers.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isfinite(v) && std::trunc(v) == v && v >= -kLimit && v < kLimit) {
    return fmt::format("{}", static_cast<std::int64_t>(v));
  }
  return fmt::format("{:.2f}", v);
}

unsigned channel_byte(float c) {
  const float scaled = c * 255.0f;
  if (!(scaled > 0)) return 0;  // NaN too
  return static_cast<unsigned>(std::min(scaled, 255.0f));
}

}  // namespace

std::string PropertyValue::display() const {
  struct Show {
    std::string operator()(const Text& t) const { return t.value; }
    std::string operator()(const Number& n) const { return display_number(n.value); }
    std::string operator()(const Bool& b) const { return b.value ? "true" : "false"; }
    std::string operator()(const Color& c) const {
      return fmt::format("#{:02X}{:02X}{:02X}", channel_byte(c.value.r), channel_byte(c.value.g),
                         channel_byte(c.value.b));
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
