#pragma once
// How specific a selector is.
#include <compare>
#include <cstdint>

namespace lumbra2::zss {

// (ids, classes and pseudo-classes, types), compared in that order.
struct Specificity {
  std::uint32_t ids = 0;
  std::uint32_t classes = 0;
  std::uint32_t types = 0;

  Specificity& operator+=(const Specificity& o) {
    ids += o.ids;
    classes += o.classes;
    types += o.types;
    return *this;
  }
  friend auto operator<=>(const Specificity&, const Specificity&) = default;
};

}  // namespace lumbra2::zss
