#pragma once
// Reading the text-shadow property.
#include <optional>
#include <string_view>

#include "lumbra2/core/text_shadow.hpp"

namespace lumbra2::zss {

using core::TextShadow;

// "x y [blur] [colour]" with bare numbers (no units); without a colour
// the shadow is half-transparent black.
std::optional<TextShadow> parse_text_shadow(std::string_view text);

}  // namespace lumbra2::zss
