#pragma once
// Helpers of the frame pipeline that stand on their own.
#include <expected>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::app::handler {

// Merges a parsed dynamic theme onto the engine; a parse error is logged as
// "Failed to parse dynamic theme: " and the error, and changes nothing.
// True when merged.
bool merge_theme_sheet(zss::StyleEngine& engine, std::expected<zss::StyleSheet, zss::ParseError> parsed);

}  // namespace lumbra2::app::handler
