#pragma once
// The multi-line editor's element. The text is kept as its logical lines,
// each with its own wrap breaks; running sums of bytes and of visual rows
// per line (Fenwick trees) turn rows and byte offsets into lines in
// logarithmic time, so an edit re-wraps only the lines it touched and moves
// no whole document. One whole string is formed only where it is handed
// out: the callbacks, copying, `update`'s comparison and accessibility.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/widget/selection.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/input/multiline_edit.hpp"

namespace lumbra2::widgets::input::multiline_edit {

// Prefix sums over a list of counts with point updates.
class Fenwick {
 public:
  void assign(const std::vector<std::uint64_t>& counts);
  void add(std::size_t index, std::int64_t delta);
  // Sum of the first n counts.
  [[nodiscard]] std::uint64_t prefix(std::size_t n) const;
  [[nodiscard]] std::uint64_t total() const { return prefix(size_); }
  // The index whose range holds `value`: the least i with prefix(i + 1) > value
  // (the size when value is at or past the total).
  [[nodiscard]] std::size_t find(std::uint64_t value) const;
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::vector<std::uint64_t> tree_;
  std::size_t size_ = 0;
};

// One visual row: the characters start..end of a logical line.
struct VisualRow {
  std::size_t line = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const VisualRow&, const VisualRow&) = default;
};

// A logical position: line and character column.
struct LinePosition {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

inline constexpr float kRowHeight = 20;
inline constexpr float kPadding = 8;
inline constexpr float kFontSize = 14;
inline constexpr float kCharAdvance = 7.28f;

class MultilineTextEditElement final : public WidgetElement {
 public:
  explicit MultilineTextEditElement(const MultilineTextEdit& edit);

  // --- Element ---
  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::string_view element_type_name() const override { return "MultilineTextEdit"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  EventResult handle(const lumbra2::input::Event& event, widget::EventContext& ctx) override;

  // --- Text model ---
  [[nodiscard]] static std::size_t line_count(std::string_view text);
  [[nodiscard]] static std::size_t line_char_count(std::string_view text, std::size_t line);
  [[nodiscard]] std::size_t line_count() const { return lines_.size(); }
  [[nodiscard]] std::size_t line_char_count(std::size_t line) const;
  [[nodiscard]] const std::string& line(std::size_t i) const { return lines_[i]; }
  [[nodiscard]] std::string text() const;
  [[nodiscard]] std::size_t text_size() const { return bytes_.total() - 1; }
  [[nodiscard]] const std::vector<std::uint64_t>& breaks(std::size_t line) const { return wraps_[line]; }
  [[nodiscard]] std::size_t visual_line_count() const { return visual_line_count_; }

  void recompute_wraps();
  [[nodiscard]] VisualRow visual_to_logical(std::size_t row) const;
  [[nodiscard]] std::size_t logical_to_visual_line(std::size_t line, std::size_t column) const;
  [[nodiscard]] std::size_t cursor_byte_offset() const;
  void sync_cursor_from_byte(std::size_t offset);
  [[nodiscard]] std::size_t visible_rows() const;
  void ensure_cursor_visible();
  [[nodiscard]] widget::Rect scrollbar_thumb_rect() const;
  [[nodiscard]] LinePosition click_to_cursor(float x, float y, widget::TextMeasure* measure) const;
  void trigger_change();

  [[nodiscard]] bool scrollbar_shown() const { return visual_line_count_ > visible_rows(); }
  [[nodiscard]] float left_inset() const { return line_numbers ? 48.0f : 8.0f; }
  [[nodiscard]] float right_inset() const { return scrollbar_shown() ? 14.0f : 8.0f; }

  widget::TextSelectionState selection;
  std::string placeholder;
  std::size_t cursor_line = 0;
  std::size_t cursor_col = 0;
  std::size_t scroll_row = 0;
  std::uint64_t min_rows = 3;
  std::optional<std::uint64_t> max_rows;
  float wrap_width = 0;
  std::optional<MultilineTextEdit::Callback> on_change;
  std::optional<MultilineTextEdit::Callback> on_submit;
  float drag_start_y = 0;
  std::size_t drag_start_scroll = 0;
  bool read_only = false;
  bool line_numbers = false;
  bool word_wrap = true;
  bool auto_height = false;
  bool submit_on_enter = false;
  bool scrollbar_hovered = false;
  bool thumb_dragging = false;

 private:
  void set_text(std::string_view text);
  void take(const MultilineTextEdit& edit);
  [[nodiscard]] std::vector<std::uint64_t> wrap_line(const std::string& line) const;
  // Re-wraps lines first..last (inclusive) after they changed in place.
  void rewrap_lines(std::size_t first, std::size_t last);
  void rebuild_sums();
  void rows_changed(std::size_t old_count);
  [[nodiscard]] LinePosition position_of(std::size_t offset) const;
  [[nodiscard]] std::size_t line_start(std::size_t line) const { return bytes_.prefix(line); }
  [[nodiscard]] std::string slice(std::size_t from, std::size_t to) const;
  void erase_bytes(std::size_t from, std::size_t to);
  // The offset after the inserted text.
  std::size_t insert_bytes(std::size_t at, std::string_view s);
  bool delete_selection();
  void replace_selection(std::string_view s);
  void insert(std::string_view s, widget::EventContext& ctx);
  // The word find_word_boundaries finds around `offset` in the whole text.
  [[nodiscard]] widget::ByteRange word_around(std::size_t offset) const;
  [[nodiscard]] float border_width() const { return fields.border_width.value_or(1.0f); }
  [[nodiscard]] bool in_scrollbar_zone(float x, float y) const;
  [[nodiscard]] std::size_t max_scroll() const;
  EventResult key(lumbra2::input::Key key, widget::EventContext& ctx);
  void begin_selection(bool shift);
  void move_left();
  void move_right();

  std::vector<std::string> lines_;
  std::vector<std::vector<std::uint64_t>> wraps_;
  Fenwick bytes_;  // per line: its bytes and its line feed
  Fenwick rows_;   // per line: its visual rows
  std::size_t visual_line_count_ = 1;
};

}  // namespace lumbra2::widgets::input::multiline_edit
