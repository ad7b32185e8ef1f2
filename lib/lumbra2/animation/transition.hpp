#pragma once
// Transitions of style properties.
#include <string_view>

#include "lumbra2/animation/easing.hpp"

namespace lumbra2::animation {

// The easing names of the style language (exact, case-sensitive); anything
// else is the "ease" curve.
Easing easing_from_str(std::string_view text);

}  // namespace lumbra2::animation
