#pragma once
// Helpers of the frame pipeline that stand on their own.
#include <cstdint>
#include <expected>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::app::handler {

// Merges a parsed dynamic theme onto the engine; a parse error is logged as
// "Failed to parse dynamic theme: " and the error, and changes nothing.
// True when merged.
bool merge_theme_sheet(zss::StyleEngine& engine, std::expected<zss::StyleSheet, zss::ParseError> parsed);

// Window extents as the GPU objects take them: never 0.
std::uint32_t at_least_one(std::uint32_t v);
// A physical extent in logical pixels for the renderer, rounded down, 1 …
// the largest u32: at start-up and on every resize, as the renderer divides
// by it.
std::uint32_t logical_extent(std::uint32_t physical, double scale);

}  // namespace lumbra2::app::handler
