#pragma once
// Value types of the paint and style modules that the element interface
// names. They are declared here, with their fields only, until those modules
// exist; the modules then take them over. Types the element interface only
// passes by reference are forward-declared. The layout's and accessibility's
// types live in lumbra2/layout/ and lumbra2/a11y/ and come in through this
// header.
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
