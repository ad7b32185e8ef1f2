#pragma once
// Whether a theme's background is dark, read from its "--bg:" variable.
#include <string_view>

namespace lumbra2::app {

// The first "--bg:" value, trimmed and cut at ";": "#RRGGBB…" with
// 0.299 r + 0.587 g + 0.114 b below 128 (in f32) is dark. No "--bg:", a
// shorter value or one whose first seven bytes are not "#" and three hex
// pairs is light. Bytes after the seventh (an alpha pair) do not count.
bool theme_background_is_dark(std::string_view theme_text);

}  // namespace lumbra2::app
