#pragma once
// The types of other modules that the element interface names. The value
// types it takes and returns (layout, accessibility, style values, computed
// styles) come in whole; the display list, the typed style fields and the
// style engine, which it only passes by reference, are forward-declared.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/widget/accessibility.hpp"
#include "lumbra2/core/gradient.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/layout/flex.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::render {
namespace display_list {
class DisplayList;
}
using display_list::DisplayList;
}  // namespace lumbra2::render

namespace lumbra2::zss {

struct ZssFields;  // zss/fields.hpp
class StyleEngine;

}  // namespace lumbra2::zss
