#pragma once
// Where a text selection started. The other end, the cursor, belongs to the
// element holding the text and is passed into every operation. Positions are
// byte offsets on character boundaries; one off a boundary or past the end
// of its text is a programming error and stops the program.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumbra2::widget {

// Start and end of a word, bytes.
using ByteRange = std::pair<std::size_t, std::size_t>;

// '_', ASCII letters and digits, and every alphabetic or numeric character.
[[nodiscard]] bool is_word_char(char32_t c);

// The word around `position` (clamped to the text and moved back to a
// character start); a character that is not part of a word is found alone,
// and a position at the end finds the last character.
[[nodiscard]] ByteRange find_word_boundaries(std::string_view text, std::size_t position);

struct TextSelectionState {
  std::optional<std::size_t> anchor;
  bool dragging = false;

  // Ordered ends of a non-empty selection.
  [[nodiscard]] std::optional<ByteRange> range(std::size_t cursor) const;
  [[nodiscard]] bool has_selection(std::size_t cursor) const { return range(cursor).has_value(); }
  [[nodiscard]] std::optional<std::string_view> selected_text(std::string_view text, std::size_t cursor) const;

  // Removes the selection; the cursor moves to its start. False when nothing
  // was selected.
  bool delete_selection(std::string& text, std::size_t& cursor);
  // Replaces the selection, or inserts at the cursor without one; the
  // cursor ends after the inserted text.
  void replace_selection(std::string& text, std::size_t& cursor, std::string_view replacement);

  // Anchors at the start of the word around `position`; returns its end,
  // which the owner makes its cursor.
  [[nodiscard]] std::size_t select_word(std::string_view text, std::size_t position);

  friend bool operator==(const TextSelectionState&, const TextSelectionState&) = default;
};

}  // namespace lumbra2::widget
