#pragma once
// What the text field and the multi-line editor share: the rule that no
// input inserts a control character, and character/byte conversions.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumbra2::widgets::input {

// C0 controls, DEL and the C1 controls.
[[nodiscard]] constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// `text` without its control characters; with `keep_lines` line feeds and
// tabs stay, and a CR LF pair becomes one line feed.
[[nodiscard]] std::string without_controls(std::string_view text, bool keep_lines);

// Byte offset of character `index` (the text's length at or past the end).
[[nodiscard]] std::size_t byte_of_char(std::string_view text, std::size_t index);
// Characters before byte offset `byte`.
[[nodiscard]] std::size_t chars_before(std::string_view text, std::size_t byte);

}  // namespace lumbra2::widgets::input
