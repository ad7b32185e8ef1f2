/*
 * Stores the text as one string per logical line, with each line's wrap points beside it, and
 * turns input events into edits, cursor moves, scrolling and drawing. Two Fenwick trees, over line
 * byte lengths and over row counts, translate between byte offsets, line and column, and visual
 * rows. Columns and wrap points count characters, while the selection anchor and edit ranges count
 * bytes in the whole text. An edit brings lines, wraps and both trees back into step before the
 * change callback runs. layout supplies the wrap width.
 */
#include "lumbra2/widgets/input/multiline_edit/element.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/input/text_input.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {

std::unique_ptr<widget::Element> MultilineTextEdit::create_element() const {
  return std::make_unique<multiline_edit::MultilineTextEditElement>(*this);
}

bool MultilineTextEdit::can_update(const widget::Element& element) const {
  // Matches on the element's type alone. Differences in text or settings are sorted out in update,
  // which lets the cursor and scroll position outlive a rebuilt widget.
  return dynamic_cast<const multiline_edit::MultilineTextEditElement*>(&element) != nullptr;
}

}  // namespace lumbra2::widgets::input

namespace lumbra2::widgets::input::multiline_edit {
namespace {

namespace utf8 = support::utf8;
using core::Color;
using lumbra2::input::Key;

// ORs the flag in, so dirty bits already set on the context stay.
void repaint(widget::EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

// Cuts at each line feed and returns at least one piece: an empty text gives one empty line, and
// "a" plus a line feed gives "a" and an empty line. Code that takes lines_.size() - 1 or
// parts.front() depends on that.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

// Moves each channel 30% of its remaining way to 1, so 0.5 becomes 0.65 and no channel can pass 1.
// Alpha stays as it was.
Color mix_to_white(Color c) {
  c.r += 0.3f * (1 - c.r);
  c.g += 0.3f * (1 - c.g);
  c.b += 0.3f * (1 - c.b);
  return c;
}

}  // namespace

// --- Fenwick -------------------------------------------------------------------

void Fenwick::assign(const std::vector<std::uint64_t>& counts) {
  // Nodes are numbered from 1, hence the extra slot; node 0 is unused and stands for the empty
  // prefix.
  size_ = counts.size();
  tree_.assign(size_ + 1, 0);
  for (std::size_t i = 0; i < size_; ++i) {
    tree_[i + 1] += counts[i];
    // Adding the lowest set bit leads to the parent: node 6 (binary 110) adds 2 and feeds node 8.
    // Every child has a lower number than its parent, so tree_[i + 1] is complete when it is
    // passed up and the build stays linear.
    const std::size_t up = (i + 1) + ((i + 1) & (~(i + 1) + 1));
    if (up <= size_) tree_[up] += tree_[i + 1];
  }
}

// Updates one count in logarithmic time by visiting just the nodes that cover it. The detour
// through signed arithmetic lets delta be negative; the count itself must not drop below zero, or
// find would go astray. An index past the end changes nothing.
void Fenwick::add(std::size_t index, std::int64_t delta) {
  for (std::size_t i = index + 1; i <= size_; i += i & (~i + 1)) {
    tree_[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(tree_[i]) + delta);
  }
}

// Sums the first n counts by stripping the lowest set bit each time, so n = 6 reads nodes 6 and 4.
// An n beyond the size gives the total.
std::uint64_t Fenwick::prefix(std::size_t n) const {
  std::uint64_t sum = 0;
  for (std::size_t i = std::min(n, size_); i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

// Returns the index of the entry that contains position value, descending in halving steps. With
// counts 1, 3, 2 and value 3, the step of 2 fails (4 > 3), the step of 1 succeeds (1 <= 3) and the
// result is index 1. A value at or beyond the total returns size_, which callers have to catch.
std::size_t Fenwick::find(std::uint64_t value) const {
  std::size_t pos = 0;
  std::size_t step = 1;
  while (step * 2 <= size_) step *= 2;
  for (; step > 0; step /= 2) {
    if (pos + step <= size_ && tree_[pos + step] <= value) {
      pos += step;
      value -= tree_[pos];
    }
  }
  return pos;
}

// --- Model -------------------------------------------------------------------

MultilineTextEditElement::MultilineTextEditElement(const MultilineTextEdit& edit) {
  // Must precede set_text, because wrapping reads word_wrap and the row count check reads
  // auto_height.
  take(edit);
  submit_on_enter = edit.submit_on_enter_;
  on_change = edit.on_change_;
  on_submit = edit.on_submit_;
  set_text(edit.text);
  // The cursor starts behind the last character. set_text leaves at least one line, so the
  // subtraction cannot wrap around.
  cursor_line = lines_.size() - 1;
  cursor_col = line_char_count(cursor_line);
}

// Copies the plain settings shared by the constructor and update. Text, callbacks and
// submit_on_enter are left out, so both callers copy those themselves.
void MultilineTextEditElement::take(const MultilineTextEdit& edit) {
  placeholder = edit.placeholder_;
  min_rows = edit.min_rows_;
  max_rows = edit.max_rows_;
  read_only = edit.read_only_;
  line_numbers = edit.line_numbers_;
  word_wrap = edit.word_wrap_;
  auto_height = edit.auto_height_;
}

// Does not touch cursor or selection, which may now point outside the text; the caller has to
// place them anew.
void MultilineTextEditElement::set_text(std::string_view text) {
  lines_ = split_lines(text);
  wraps_.clear();
  recompute_wraps();
}

std::size_t MultilineTextEditElement::line_count(std::string_view text) {
  // Gives the same count as split_lines without building any strings.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::size_t MultilineTextEditElement::line_char_count(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  // Skips one line feed per preceding line. Asking for a line the text doesn't have yields 0.
  for (std::size_t i = 0; i < line; ++i) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) return 0;
    start = lf + 1;
  }
  const std::size_t lf = text.find('\n', start);
  return utf8::char_count(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
}

std::size_t MultilineTextEditElement::line_char_count(std::size_t line) const {
  return line < lines_.size() ? utf8::char_count(lines_[line]) : 0;
}

std::string MultilineTextEditElement::text() const {
  std::string out;
  out.reserve(text_size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // Feeds go between lines and not after the last one, so splitting the result gives lines_ back
    // exactly.
    if (i) out += '\n';
    out += lines_[i];
  }
  return out;
}

// Returns the character index at which each row after the first begins; an empty result means the
// line fits on one row. At 10 px per character and a width of 50, "ab cdefg" overflows at its
// sixth character, goes back to the space and breaks at 3, giving "ab " and "cdefg". Without a
// measurer or a positive width nothing is wrapped.
std::vector<std::uint64_t> MultilineTextEditElement::wrap_line(const std::string& line) const {
  std::vector<std::uint64_t> breaks;
  if (wrap_width <= 0 || !word_wrap || !text_measure || line.empty()) return breaks;
  const std::size_t n = utf8::char_count(line);
  // Most of the work is skipped for a line that fits as a whole. A NaN width is treated as
  // fitting, since no comparison with it could find a break.
  const float whole = text_measure->measure_text_width(line, kFontSize, n);
  if (std::isnan(whole) || whole <= wrap_width) return breaks;
  std::size_t s = 0;
  std::size_t s_byte = 0;
  bool space_seen = false;
  std::size_t p = 0;
  std::size_t byte = 0;  // start of character j - 1
  std::vector<std::size_t> starts;  // byte start of each character seen
  starts.reserve(n);
  for (std::size_t j = 1; j <= n; ++j) {
    starts.push_back(byte);
    if (line[byte] == ' ') {
      p = j - 1;
      space_seen = true;
    }
    byte = utf8::next_boundary(line, byte);
    const float width = text_measure->measure_text_width(std::string_view(line).substr(s_byte), kFontSize, j - s);
    // The second condition keeps at least one character on each row, so a glyph wider than the
    // field gets a row of its own instead of an empty row before it.
    if (width > wrap_width && j - 1 > s) {
      // Breaks behind the last space of this row, leaving the space at the row's end; a word with
      // no space before it is cut ahead of the character that overflowed.
      const std::size_t b = space_seen && p >= s ? p + 1 : j - 1;
      breaks.push_back(b);
      s = b;
      // When the overflowing character is itself the space, b lies one past the recorded starts,
      // and byte already points at the character that follows.
      s_byte = b < starts.size() ? starts[b] : byte;
      space_seen = false;
    }
  }
  return breaks;
}

// Rebuilds both trees from lines_ and wraps_, which must have equal length here. Needed whenever
// lines are added or removed, because a tree can change a count in place but cannot shift its
// entries.
void MultilineTextEditElement::rebuild_sums() {
  std::vector<std::uint64_t> bytes(lines_.size());
  std::vector<std::uint64_t> rows(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    bytes[i] = lines_[i].size() + 1;
    rows[i] = wraps_[i].size() + 1;
  }
  bytes_.assign(bytes);
  rows_.assign(rows);
  visual_line_count_ = std::max<std::size_t>(rows_.total(), 1);
}

// Only an automatic height depends on the number of rows, so a new layout is requested just for
// that mode and just when the count differs.
void MultilineTextEditElement::rows_changed(std::size_t old_count) {
  if (auto_height && visual_line_count_ != old_count) mark_dirty(widget::kDirtyLayout);
}

void MultilineTextEditElement::recompute_wraps() {
  // Saved before rebuild_sums overwrites it, so that rows_changed can compare.
  const std::size_t old = visual_line_count_;
  wraps_.resize(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) wraps_[i] = wrap_line(lines_[i]);
  rebuild_sums();
  rows_changed(old);
}

// Rewraps lines whose number has not changed, adjusting the row tree by differences instead of
// rebuilding it. It doesn't touch bytes_, so an edit that alters a line's length has to update
// that tree itself.
void MultilineTextEditElement::rewrap_lines(std::size_t first, std::size_t last) {
  const std::size_t old = visual_line_count_;
  for (std::size_t i = first; i <= last && i < lines_.size(); ++i) {
    std::vector<std::uint64_t> breaks = wrap_line(lines_[i]);
    const auto delta = static_cast<std::int64_t>(breaks.size()) - static_cast<std::int64_t>(wraps_[i].size());
    if (delta != 0) rows_.add(i, delta);
    wraps_[i] = std::move(breaks);
  }
  visual_line_count_ = std::max<std::size_t>(rows_.total(), 1);
  rows_changed(old);
}

// Finds the line and the half-open character range shown on a visual row. With breaks at 5 and 9
// in a line of 12 characters, its second row is 5 to 9 and its third 9 to 12.
VisualRow MultilineTextEditElement::visual_to_logical(std::size_t row) const {
  // A row past the end falls back to the whole last line, so callers get a usable line index.
  if (row >= rows_.total() || lines_.empty()) {
    const std::size_t last = lines_.empty() ? 0 : lines_.size() - 1;
    return {last, 0, line_char_count(last)};
  }
  const std::size_t line = rows_.find(row);
  const std::size_t r = row - rows_.prefix(line);
  const auto& b = wraps_[line];
  const std::size_t start = r == 0 ? 0 : b[r - 1];
  const std::size_t end = r < b.size() ? b[r] : line_char_count(line);
  return {line, start, end};
}

// Inverse of visual_to_logical. upper_bound counts the breaks at or before the column, so a column
// equal to a break belongs to the row that starts there: with breaks at 5 and 9, column 5 lies on
// the line's second row.
std::size_t MultilineTextEditElement::logical_to_visual_line(std::size_t line, std::size_t column) const {
  if (line >= lines_.size()) return rows_.total();
  const auto& b = wraps_[line];
  return rows_.prefix(line) + static_cast<std::size_t>(std::upper_bound(b.begin(), b.end(), column) - b.begin());
}

// Converts the cursor from line and character column to a byte offset in the whole text, the unit
// used by selection ranges and edits.
std::size_t MultilineTextEditElement::cursor_byte_offset() const {
  if (cursor_line >= lines_.size()) return text_size();
  return line_start(cursor_line) + byte_of_char(lines_[cursor_line], cursor_col);
}

// Clamps the offset to the text, then finds its line through the byte tree, without scanning the
// text from the start.
LinePosition MultilineTextEditElement::position_of(std::size_t offset) const {
  offset = std::min(offset, text_size());
  const std::size_t line = std::min(bytes_.find(offset), lines_.size() - 1);
  const std::string& l = lines_[line];
  // An offset inside a multi-byte character is moved back to that character's start, so the column
  // counts whole characters.
  const std::size_t in_line = utf8::floor_boundary(l, offset - line_start(line));
  return {line, chars_before(l, in_line)};
}

void MultilineTextEditElement::sync_cursor_from_byte(std::size_t offset) {
  const LinePosition p = position_of(offset);
  cursor_line = p.line;
  cursor_col = p.column;
}

// With auto height the row count follows the content, held between min_rows and max_rows;
// otherwise it follows from the laid-out height.
std::size_t MultilineTextEditElement::visible_rows() const {
  if (auto_height) {
    std::size_t v = std::max<std::size_t>(visual_line_count_, min_rows);
    if (max_rows) v = std::min<std::size_t>(v, *max_rows);
    return v;
  }
  // Counts only rows that fit completely. A height smaller than the padding gives a negative q,
  // which must not be cast to an unsigned type.
  const float q = std::floor((bounds_.height - 2 * kPadding) / kRowHeight);
  return std::max<std::size_t>(q > 0 ? static_cast<std::size_t>(q) : 0, min_rows);
}

// Scrolls by the least amount that brings the cursor's row into view. With 3 visible rows and
// scroll_row 0, a cursor on row 5 sets scroll_row to 3, making it the bottom row.
void MultilineTextEditElement::ensure_cursor_visible() {
  const std::size_t r = logical_to_visual_line(cursor_line, cursor_col);
  const std::size_t v = visible_rows();
  if (r < scroll_row) {
    scroll_row = r;
  } else if (r >= scroll_row + v) {
    scroll_row = r - v + 1;
  }
}

// The comparison guards the unsigned subtraction when all rows fit.
std::size_t MultilineTextEditElement::max_scroll() const {
  const std::size_t v = visible_rows();
  return visual_line_count_ > v ? visual_line_count_ - v : 0;
}

widget::Rect MultilineTextEditElement::scrollbar_thumb_rect() const {
  const float track = bounds_.height - 2 * kPadding;
  const auto v = static_cast<float>(visible_rows());
  const auto n = static_cast<float>(visual_line_count_);
  // The thumb's share of the track equals the share of rows in view, but it is kept at 20 px or
  // more so it can be grabbed, and never longer than the track.
  const float h = std::min(track, std::max(20.0f, v / n * track));
  const float x = bounds_.x + bounds_.width - 6 - border_width() - 2;
  float y = bounds_.y + kPadding;
  // The thumb travels over what the track has left. With a track of 100, 5 of 20 rows in view and
  // a thumb of 25, scroll_row 15 puts it 75 down, flush with the end. The test avoids dividing by
  // zero when all rows fit.
  if (n != v) y += (track - h) * static_cast<float>(scroll_row) / (n - v);
  return {x, y, 6, h};
}

// Maps a point to the nearest cursor position, including points outside the field: above the text
// counts as the first visible row, and left of it as the row's start.
LinePosition MultilineTextEditElement::click_to_cursor(float x, float y, widget::TextMeasure* measure) const {
  std::size_t row = static_cast<std::size_t>(std::floor(std::max(0.0f, (y - bounds_.y - kPadding) / kRowHeight)));
  // Below the last row, the last row is taken. visual_line_count_ is kept at 1 or more, so the
  // subtraction holds even for empty text.
  row = std::min(row + scroll_row, visual_line_count_ - 1);
  const VisualRow vr = visual_to_logical(row);
  const std::string& l = lines_[vr.line];
  const std::size_t from = byte_of_char(l, vr.start);
  const std::string_view row_text = std::string_view(l).substr(from, byte_of_char(l, vr.end) - from);
  const float dx = std::max(0.0f, x - (bounds_.x + left_inset()));
  std::size_t column;
  if (measure) {
    column = vr.start + measure->hit_test_char(row_text, kFontSize, dx);
  } else {
    // With no measurer the column is estimated from a fixed advance per character and limited to
    // the row's length.
    const auto estimate = static_cast<std::size_t>(std::round(dx / kCharAdvance));
    column = vr.start + std::min(estimate, utf8::char_count(row_text));
  }
  return {vr.line, column};
}

void MultilineTextEditElement::trigger_change() {
  if (on_change) on_change->call(text());
}

// --- Edits -------------------------------------------------------------------

std::string MultilineTextEditElement::slice(std::size_t from, std::size_t to) const {
  std::string out;
  const LinePosition a = position_of(from);
  const LinePosition b = position_of(to);
  const std::size_t a_byte = from - line_start(a.line);
  const std::size_t b_byte = to - line_start(b.line);
  if (a.line == b.line) return lines_[a.line].substr(a_byte, b_byte - a_byte);
  out = lines_[a.line].substr(a_byte);
  for (std::size_t i = a.line + 1; i < b.line; ++i) out += '\n' + lines_[i];
  out += '\n';
  out += lines_[b.line].substr(0, b_byte);
  return out;
}

// Removes a byte range and repairs wraps and sums. The cursor is not moved, so the caller must
// place it afterwards.
void MultilineTextEditElement::erase_bytes(std::size_t from, std::size_t to) {
  if (from >= to) return;
  const std::size_t la = position_of(from).line;
  const std::size_t lb = position_of(to).line;
  const std::size_t a_byte = from - line_start(la);
  const std::size_t b_byte = to - line_start(lb);
  // Within one line nothing shifts, so both trees can be adjusted in place.
  if (la == lb) {
    lines_[la].erase(a_byte, b_byte - a_byte);
    bytes_.add(la, -static_cast<std::int64_t>(b_byte - a_byte));
    rewrap_lines(la, la);
    return;
  }
  const std::size_t old = visual_line_count_;
  // The head of the first line and the rest of the last become one line; the lines after la, up to
  // and including lb, are then dropped. Removing just the feed between "ab" and "cd" gives "abcd".
  // wraps_ loses the same entries so its indices keep matching lines_.
  lines_[la] = lines_[la].substr(0, a_byte) + lines_[lb].substr(b_byte);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(la) + 1, lines_.begin() + static_cast<std::ptrdiff_t>(lb) + 1);
  wraps_.erase(wraps_.begin() + static_cast<std::ptrdiff_t>(la) + 1, wraps_.begin() + static_cast<std::ptrdiff_t>(lb) + 1);
  wraps_[la] = wrap_line(lines_[la]);
  rebuild_sums();
  rows_changed(old);
}

// Inserts at a byte offset and returns the offset just behind the inserted text, leaving the
// cursor to the caller. Putting "x", a feed and "y" into "abcd" at 2 gives the lines "abx" and
// "ycd" and returns 5.
std::size_t MultilineTextEditElement::insert_bytes(std::size_t at, std::string_view s) {
  const std::size_t line = position_of(at).line;
  const std::size_t in_line = at - line_start(line);
  if (s.find('\n') == std::string_view::npos) {
    lines_[line].insert(in_line, s);
    bytes_.add(line, static_cast<std::int64_t>(s.size()));
    rewrap_lines(line, line);
    return at + s.size();
  }
  const std::size_t old = visual_line_count_;
  std::vector<std::string> parts = split_lines(s);
  // Saved before the line is cut; it ends up behind the last inserted piece.
  const std::string tail = lines_[line].substr(in_line);
  lines_[line].erase(in_line);
  lines_[line] += parts.front();
  parts.back() += tail;
  const auto pos = static_cast<std::ptrdiff_t>(line) + 1;
  lines_.insert(lines_.begin() + pos, std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  // Empty entries first bring wraps_ to the length of lines_, so the loop below can assign by line
  // index.
  wraps_.insert(wraps_.begin() + pos, parts.size() - 1, {});
  for (std::size_t i = line; i < line + parts.size(); ++i) wraps_[i] = wrap_line(lines_[i]);
  rebuild_sums();
  rows_changed(old);
  return at + s.size();
}

// Returns false when there is no range to delete, which lets Backspace and Delete fall back to
// removing a single character.
bool MultilineTextEditElement::delete_selection() {
  const auto range = selection.range(cursor_byte_offset());
  if (!range) return false;
  erase_bytes(range->first, range->second);
  // The old cursor may lie in a line that no longer exists, so it is set from the range's start,
  // an offset the deletion did not shift.
  sync_cursor_from_byte(range->first);
  selection.anchor.reset();
  selection.dragging = false;
  return true;
}

// Works in byte offsets throughout: after the erase cursor_line and cursor_col may be stale, but
// the position is kept in at until the new cursor is set.
void MultilineTextEditElement::replace_selection(std::string_view s) {
  std::size_t at = cursor_byte_offset();
  if (const auto range = selection.range(at)) {
    erase_bytes(range->first, range->second);
    at = range->first;
  }
  selection.anchor.reset();
  selection.dragging = false;
  sync_cursor_from_byte(insert_bytes(at, s));
}

widget::ByteRange MultilineTextEditElement::word_around(std::size_t offset) const {
  // As in the whole text: no word runs over a line feed, so the line alone
  // is searched, except where the whole text would find the line feed itself.
  const LinePosition p = position_of(offset);
  const std::string& l = lines_[p.line];
  const std::size_t start = line_start(p.line);
  const std::size_t in_line = offset - start;
  // At a line's end, with another line below, the match is the feed itself, a range of one byte.
  if (in_line == l.size() && p.line + 1 < lines_.size()) return {offset, offset + 1};
  // Reached only for an empty last line: the feed before it is chosen, or an empty range when the
  // whole text is empty.
  if (l.empty()) return p.line == 0 ? widget::ByteRange{0, 0} : widget::ByteRange{start - 1, start};
  const auto [s, e] = widget::find_word_boundaries(l, in_line);
  // The boundaries are relative to the line and need its start added.
  return {start + s, start + e};
}

void MultilineTextEditElement::insert(std::string_view s, widget::EventContext& ctx) {
  replace_selection(s);
  trigger_change();
  repaint(ctx);
}

// --- Element -------------------------------------------------------------------

void MultilineTextEditElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const MultilineTextEdit* edit = widget::downcast_widget<MultilineTextEdit>(widget);
  if (!edit) return;
  take(*edit);
  // Comparing line counts first often saves joining the whole text. If the widget brings back the
  // text already held, as after a change handler stored it, cursor, selection and scrolling stay
  // put; otherwise the widget's text replaces what was typed.
  if (lines_.size() != line_count(edit->text) || edit->text != text()) {
    set_text(edit->text);
    cursor_line = std::min(cursor_line, lines_.size() - 1);
    cursor_col = std::min(cursor_col, line_char_count(cursor_line));
    selection.anchor.reset();
    selection.dragging = false;
    // New text in a read-only field scrolls to the end, so text that grows at the bottom stays in
    // view.
    if (read_only) scroll_row = max_scroll();
  }
  on_change = edit->on_change_;
  submit_on_enter = edit->submit_on_enter_;
  on_submit = edit->on_submit_;
  mark_dirty(widget::kDirtyRender);
}

widget::Size MultilineTextEditElement::layout(const layout::Constraints& c) {
  const float available = c.max_width - left_inset() - right_inset();
  // Differences of up to half a pixel keep the present breaks, sparing a full rewrap. This has to
  // come before visible_rows, whose automatic height needs the new row count.
  if (std::fabs(available - wrap_width) > 0.5f) {
    wrap_width = available;
    recompute_wraps();
  }
  const float natural = static_cast<float>(visible_rows()) * kRowHeight + 2 * kPadding;
  // A finite height limit is filled completely, even with auto_height on; the height by rows
  // counts only when the limit is unbounded.
  const float height = std::isfinite(c.max_height) ? c.max_height : natural;
  return store_size({c.max_width, height});
}

std::optional<widget::AccessibilityInfo> MultilineTextEditElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::TextInput;
  std::string t = text();
  if (!t.empty()) info.value = std::move(t);
  if (!placeholder.empty()) info.placeholder = placeholder;
  info.focused = focused;
  return info;
}

// --- Events -----------------------------------------------------------------

bool MultilineTextEditElement::in_scrollbar_zone(float x, float y) const {
  if (!scrollbar_shown()) return false;
  // The zone is wider than the 6 px thumb, reaching 4 px beyond it on either side, which makes it
  // easier to hit.
  const widget::Rect zone{bounds_.x + bounds_.width - 12 - border_width(), bounds_.y + kPadding, 14,
                          bounds_.height - 2 * kPadding};
  return zone.contains(x, y);
}

// Called before a cursor move. With shift the anchor is dropped at the present cursor unless one
// exists, so repeated moves extend the same selection; without shift the selection ends.
void MultilineTextEditElement::begin_selection(bool shift) {
  if (shift) {
    if (!selection.anchor) selection.anchor = cursor_byte_offset();
  } else {
    selection.anchor.reset();
    selection.dragging = false;
  }
}

// Steps one character back, and from column 0 to the end of the line above; at the very start it
// does nothing.
void MultilineTextEditElement::move_left() {
  if (cursor_col > 0) {
    --cursor_col;
  } else if (cursor_line > 0) {
    --cursor_line;
    cursor_col = line_char_count(cursor_line);
  }
}

void MultilineTextEditElement::move_right() {
  if (cursor_col < line_char_count(cursor_line)) {
    ++cursor_col;
  } else if (cursor_line + 1 < lines_.size()) {
    ++cursor_line;
    cursor_col = 0;
  }
}

EventResult MultilineTextEditElement::handle(const lumbra2::input::Event& event, widget::EventContext& ctx) {
  const auto drop_focus = [&] {
    if (!focused) return;
    focused = false;
    selection.anchor.reset();
    selection.dragging = false;
    repaint(ctx);
  };
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const auto [px, py] = move->position;
    const bool inside = hit_test(px, py);
    if (fields.has_state_visuals && inside != hovered) {
      set_pseudo_states(inside, false, focused, false);
      repaint(ctx);
    }
    // Checked ahead of the position tests, so a drag goes on when the pointer leaves the scrollbar
    // or the field.
    if (thumb_dragging) {
      const float track = bounds_.height - 2 * kPadding;
      const float h = std::min(
          track, std::max(20.0f, static_cast<float>(visible_rows()) / static_cast<float>(visual_line_count_) * track));
      const float free = track - h;
      if (free > 0) {
        const auto m = static_cast<float>(max_scroll());
        // Works from the press position and the scroll row at that time, so rounding errors don't
        // pile up over many moves. With a track of 100, a thumb of 25 and 15 rows to scroll, 10 px
        // of movement is 2 rows.
        const float row = std::round((py - drag_start_y) / free * m + static_cast<float>(drag_start_scroll));
        scroll_row = static_cast<std::size_t>(std::clamp(row, 0.0f, m));
      }
      repaint(ctx);
      return EventResult::Handled;
    }
    if (scrollbar_shown() && inside) {
      const bool zone = in_scrollbar_zone(px, py);
      if (zone != scrollbar_hovered) {
        scrollbar_hovered = zone;
        repaint(ctx);
      }
      if (zone) {
        ctx.cursor = widget::CursorKind::Default;
        return EventResult::Handled;
      }
    }
    if (inside) ctx.cursor = widget::CursorKind::Text;
    // The anchor was set on the press, so moving the cursor is enough to extend the selection.
    // This also runs with the pointer outside the field.
    if (selection.dragging && focused) {
      const LinePosition p = click_to_cursor(px, py, ctx.text_measure.get());
      cursor_line = p.line;
      cursor_col = p.column;
      repaint(ctx);
      return EventResult::Handled;
    }
    return inside ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    const auto [px, py] = down->position;
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(px, py)) {
      drop_focus();
      return EventResult::Ignored;
    }
    // Handled before the cursor code, so using the scrollbar leaves cursor and selection alone.
    if (in_scrollbar_zone(px, py)) {
      if (scrollbar_thumb_rect().contains(px, py)) {
        thumb_dragging = true;
        drag_start_y = py;
        drag_start_scroll = scroll_row;
      } else {
        const auto m = static_cast<float>(max_scroll());
        // A press on the bare track maps its height straight onto the scroll range: halfway down
        // with 15 rows to scroll gives round(7.5) = 8.
        const float row = std::round((py - (bounds_.y + kPadding)) / (bounds_.height - 2 * kPadding) * m);
        scroll_row = static_cast<std::size_t>(std::clamp(row, 0.0f, m));
      }
      repaint(ctx);
      return EventResult::Handled;
    }
    focused = true;
    // Taken before the cursor moves, because Shift+click selects from the old position to the new
    // one unless an anchor already exists.
    const std::size_t before = cursor_byte_offset();
    const LinePosition p = click_to_cursor(px, py, ctx.text_measure.get());
    cursor_line = p.line;
    cursor_col = p.column;
    const std::size_t o = cursor_byte_offset();
    if (ctx.modifiers.shift) {
      if (!selection.anchor) selection.anchor = before;
    } else {
      selection.anchor = o;
      selection.dragging = true;
    }
    ctx.cursor = widget::CursorKind::Text;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    if (thumb_dragging) {
      thumb_dragging = false;
      repaint(ctx);
      return EventResult::Handled;
    }
    if (selection.dragging) {
      selection.dragging = false;
      // A press and release on the same spot selects nothing, so the anchor set by the press is
      // removed.
      if (selection.anchor == cursor_byte_offset()) selection.anchor.reset();
      return EventResult::Handled;
    }
    return EventResult::Ignored;
  }
  if (const auto* wheel = std::get_if<lumbra2::input::MouseWheel>(&event)) {
    if (!hit_test(wheel->position.x, wheel->position.y)) return EventResult::Ignored;
    // Each event scrolls one row whatever the size of delta. At either end of the text the event
    // is reported as ignored.
    if (wheel->delta < 0 && scroll_row + visible_rows() < visual_line_count_) {
      ++scroll_row;
    } else if (wheel->delta > 0 && scroll_row > 0) {
      --scroll_row;
    } else {
      return EventResult::Ignored;
    }
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* dbl = std::get_if<lumbra2::input::DoubleClick>(&event)) {
    if (dbl->button != lumbra2::input::MouseButton::Left || !hit_test(dbl->position.x, dbl->position.y)) {
      return EventResult::Ignored;
    }
    focused = true;
    const LinePosition p = click_to_cursor(dbl->position.x, dbl->position.y, ctx.text_measure.get());
    const auto [s, e] = word_around(line_start(p.line) + byte_of_char(lines_[p.line], p.column));
    // The anchor goes to the word's start and the cursor to its end, so a following Shift+arrow
    // extends from the end.
    selection.anchor = s;
    sync_cursor_from_byte(e);
    repaint(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event)) {
    set_pseudo_states(hovered, false, true, false);
    ctx.ime_allowed = true;
    ctx.focused_text = text();
    repaint(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    selection.anchor.reset();
    selection.dragging = false;
    set_pseudo_states(hovered, false, false, false);
    ctx.ime_allowed = false;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::ImePreedit>(event) || std::holds_alternative<lumbra2::input::ImeEnabled>(event) ||
      std::holds_alternative<lumbra2::input::ImeDisabled>(event)) {
    return focused ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* ch = std::get_if<lumbra2::input::CharInput>(&event)) {
    // Line breaks don't arrive this way: control characters are refused here and Enter is dealt
    // with in key. The ctrl test keeps shortcuts from also typing their letter.
    if (!focused || read_only || is_control(ch->ch) || ctx.modifiers.ctrl) return EventResult::Ignored;
    std::string s;
    utf8::append(s, ch->ch);
    insert(s, ctx);
    return EventResult::Handled;
  }
  if (const auto* commit = std::get_if<lumbra2::input::ImeCommit>(&event)) {
    if (!focused || read_only) return EventResult::Ignored;
    insert(without_controls(commit->text, true), ctx);
    return EventResult::Handled;
  }
  if (const auto* key_down = std::get_if<lumbra2::input::KeyDown>(&event)) {
    return focused ? key(key_down->key, ctx) : EventResult::Ignored;
  }
  return EventResult::Ignored;
}

EventResult MultilineTextEditElement::key(Key key, widget::EventContext& ctx) {
  const bool shift = ctx.modifiers.shift;
  if (ctx.modifiers.ctrl) {
    switch (key.name) {
      case Key::A:
        // The anchor at byte 0 and the cursor behind the last character together select
        // everything; the view does not scroll.
        selection.anchor = 0;
        cursor_line = lines_.size() - 1;
        cursor_col = line_char_count(cursor_line);
        repaint(ctx);
        return EventResult::Handled;
      case Key::C:
        if (const auto range = selection.range(cursor_byte_offset())) {
          ctx.copy_to_clipboard(slice(range->first, range->second));
        }
        return EventResult::Handled;
      case Key::X:
        // Leaves the inner switch, after which the read-only test below reports the key as
        // ignored.
        if (read_only) break;
        if (const auto range = selection.range(cursor_byte_offset())) {
          // Copied before the deletion, since slice reads the text that delete_selection removes.
          ctx.copy_to_clipboard(slice(range->first, range->second));
          delete_selection();
          trigger_change();
          repaint(ctx);
        }
        return EventResult::Handled;
      case Key::V: {
        if (read_only) break;
        const std::optional<std::string> pasted = ctx.paste_from_clipboard();
        if (!pasted) return EventResult::Handled;
        replace_selection(without_controls(*pasted, true));
        ensure_cursor_visible();
        trigger_change();
        repaint(ctx);
        return EventResult::Handled;
      }
      default: break;
    }
  }
  // Ctrl combinations not handled above arrive here and act like the bare key, so Ctrl+Left moves
  // by one character. A read-only field still allows these moves.
  const bool navigation = key.name == Key::Home || key.name == Key::End || key.name == Key::Left ||
                          key.name == Key::Right || key.name == Key::Up || key.name == Key::Down;
  if (read_only && !navigation) return EventResult::Ignored;
  switch (key.name) {
    case Key::Escape:
      focused = false;
      selection.anchor.reset();
      selection.dragging = false;
      break;
    case Key::Enter:
      if (submit_on_enter && !shift) {
        if (on_submit) on_submit->call(text());
        return EventResult::Handled;
      }
      delete_selection();
      insert_bytes(cursor_byte_offset(), "\n");
      // The text behind the cursor has moved to the start of the next line, so the new position is
      // known without a lookup.
      ++cursor_line;
      cursor_col = 0;
      selection.anchor.reset();
      selection.dragging = false;
      ensure_cursor_visible();
      trigger_change();
      break;
    case Key::Backspace:
      if (delete_selection()) {
        trigger_change();
      } else if (cursor_col > 0) {
        const std::size_t o = cursor_byte_offset();
        // Steps back over a whole UTF-8 character, which may be several bytes, while the column
        // drops by exactly one.
        const std::size_t start = line_start(cursor_line) + utf8::prev_boundary(lines_[cursor_line], o - line_start(cursor_line));
        erase_bytes(start, o);
        --cursor_col;
        trigger_change();
      } else if (cursor_line > 0) {
        // Measured before the erase: afterwards the line above also contains the text joined to
        // it, and its length would no longer mark the seam.
        const std::size_t joined = line_char_count(cursor_line - 1);
        const std::size_t o = cursor_byte_offset();
        // At column 0 the byte before the cursor is the line feed that separates the two lines.
        erase_bytes(o - 1, o);
        --cursor_line;
        cursor_col = joined;
        ensure_cursor_visible();
        trigger_change();
      }
      break;
    case Key::Delete:
      if (delete_selection()) {
        trigger_change();
      } else if (const std::size_t o = cursor_byte_offset(); o < text_size()) {
        const std::string& l = lines_[cursor_line];
        const std::size_t in_line = o - line_start(cursor_line);
        // Removes the whole character after the cursor, or the single feed byte at a line's end,
        // which pulls up the next line. The cursor stays where it is.
        erase_bytes(o, in_line < l.size() ? o + (utf8::next_boundary(l, in_line) - in_line) : o + 1);
        trigger_change();
      }
      break;
    case Key::Home:
    case Key::End: {
      begin_selection(shift);
      const VisualRow row = visual_to_logical(logical_to_visual_line(cursor_line, cursor_col));
      cursor_col = key.name == Key::Home ? row.start : row.end;
      break;
    }
    case Key::Left:
    case Key::Right: {
      const bool left = key.name == Key::Left;
      if (shift) {
        begin_selection(true);
        left ? move_left() : move_right();
      } else if (const auto range = selection.range(cursor_byte_offset())) {
        // Without shift, an arrow collapses the selection to its near edge instead of moving by
        // one character.
        sync_cursor_from_byte(left ? range->first : range->second);
        selection.anchor.reset();
      } else {
        left ? move_left() : move_right();
        selection.anchor.reset();
        selection.dragging = false;
      }
      ensure_cursor_visible();
      break;
    }
    case Key::Up:
    case Key::Down: {
      begin_selection(shift);
      const std::size_t r = logical_to_visual_line(cursor_line, cursor_col);
      const bool up = key.name == Key::Up;
      if (up ? r > 0 : r + 1 < visual_line_count_) {
        const VisualRow from = visual_to_logical(r);
        // The distance from the row's start is counted in characters, not pixels. For a cursor at
        // 14 in a row starting at 10, d is 4, and on a row from 0 to 10 it lands at column 4. No
        // earlier column is remembered, so passing through a short row shortens d for later moves.
        const std::size_t d = cursor_col > from.start ? cursor_col - from.start : 0;
        const VisualRow to = visual_to_logical(up ? r - 1 : r + 1);
        cursor_line = to.line;
        cursor_col = std::min(to.start + d, to.end);
      }
      ensure_cursor_visible();
      break;
    }
    default: return EventResult::Ignored;
  }
  repaint(ctx);
  return EventResult::Handled;
}

// --- Drawing -----------------------------------------------------------------

void MultilineTextEditElement::build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) {
  const auto [x, y, w, h] = bounds_;
  const Color bg = fields.background_color.value_or(Color{1, 1, 1, 1});
  const Color fg = fields.color.value_or(Color::from_hex("#374151"));
  const Color accent = fields.accent_color.value_or(Color::from_hex("#3B82F6"));
  const float radius = fields.border_radius_resolved(std::min(w, h), 6.0f)[0];
  std::optional<Color> border;
  const auto& state = fields.target_props(hovered, false, focused, false);
  if (const auto c = state.get_color("border-color")) {
    border = *c;
  } else if (fields.border_color) {
    border = *fields.border_color;
  }
  // While a transition runs, the blended colour replaces the target one.
  if (fields.transitions.is_running() && border) border = fields.effective_border_color(state, *border);
  const float bw = focused ? 2.0f : 1.0f;
  const Color border_colour =
      focused ? (border ? mix_to_white(*border) : accent) : border.value_or(Color::from_hex("#D1D5DB"));
  list.push_rect_bordered(bounds_, bg, {radius, radius, radius, radius}, {border_colour, bw});
  if (line_numbers) {
    const Color gutter = fields.gutter_color.value_or(Color{bg.r * 0.92f, bg.g * 0.92f, bg.b * 0.92f, bg.a});
    // The gutter sits inside the border, so its corner radius is reduced by the border's width.
    const float inner = std::max(0.0f, radius - bw);
    list.push_rect({x + bw, y + bw, 40, h - 2 * bw}, gutter, {inner, 0, 0, inner});
  }
  list.push_clip({x, y + kPadding, w, h - 2 * kPadding});
  const float inset = left_inset();
  // The placeholder is shown only without focus. This path leaves early and has to pop the clip
  // itself.
  if (lines_.size() == 1 && lines_[0].empty() && !focused) {
    list.push_text(placeholder, {x + inset, y + kPadding, w - inset - right_inset(), kRowHeight},
                   Color{fg.r, fg.g, fg.b, 0.5f}, kFontSize);
    list.pop_clip();
    return;
  }
  const auto range = selection.range(cursor_byte_offset());
  const Color select = fields.selection_color.value_or(Color{0.231f, 0.51f, 0.965f, 0.3f});
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const Color caret = fields.caret_color.value_or(border ? mix_to_white(*border) : accent);
  const std::size_t cursor_row = logical_to_visual_line(cursor_line, cursor_col);
  // Limits the loop to rows in view, so drawing cost does not grow with the length of the text.
  const std::size_t end_row = std::min(scroll_row + visible_rows(), visual_line_count_);
  for (std::size_t r = scroll_row; r < end_row; ++r) {
    const VisualRow row = visual_to_logical(r);
    const float yr = y + kPadding + static_cast<float>(r - scroll_row) * kRowHeight;
    // Only the first row of a line starts at column 0, so continuation rows carry no number.
    if (line_numbers && row.start == 0) {
      list.push_text_aligned(std::to_string(row.line + 1), {x + 4, yr, 28, kRowHeight},
                             Color{fg.r, fg.g, fg.b, 0.4f}, 12,
                             render::display_list::TextAlign::make(render::display_list::TextAlign::kRight,
                                                                   render::display_list::TextAlign::kMiddle),
                             render::display_list::TextDecoration::None, 400);
    }
    const std::string& l = lines_[row.line];
    const std::size_t from = byte_of_char(l, row.start);
    const std::size_t to = byte_of_char(l, row.end);
    const std::string_view row_text = std::string_view(l).substr(from, to - from);
    if (range) {
      const std::size_t base = line_start(row.line) + from;
      // Cuts the selection down to this row in whole-text bytes, then makes it relative to the
      // row. For a row of 8 bytes at 10 and a selection from 14 to 30, a is 14 and b is 18, so
      // bytes 4 to 8 are highlighted. A row outside the range gives a >= b. The highlight is
      // pushed before the text and thus lies beneath it.
      const std::size_t a = std::max(range->first, base);
      const std::size_t b = std::min(range->second, base + row_text.size());
      if (a < b) {
        list.push_text_selection_styled(row_text, a - base, b - base, x + inset, yr, kRowHeight, kFontSize, select,
                                        fields.font_family);
      }
    }
    list.push_text(row_text, {x + inset, yr, 10000, kRowHeight}, fg, kFontSize);
    if (focused && r == cursor_row) {
      // cursor_row comes from logical_to_visual_line, so cursor_col is not below row.start and the
      // subtraction cannot wrap.
      const std::string_view before = row_text.substr(0, byte_of_char(row_text, cursor_col - row.start));
      list.push_text_cursor_styled(before, before.size(), x + inset, yr, kRowHeight, kFontSize, weight, caret,
                                   fields.font_family);
    }
  }
  // Popped before the scrollbar, which is drawn outside this clip.
  list.pop_clip();
  if (!scrollbar_shown()) return;
  // Has to match the x in scrollbar_thumb_rect, or thumb and track would be drawn side by side.
  const float xs = x + w - 6 - border_width() - 2;
  const float track = h - 2 * kPadding;
  const render::display_list::Radii round{3, 3, 3, 3};
  if (scrollbar_hovered || thumb_dragging) {
    const Color c = fields.border_color.value_or(Color::from_hex("#808080"));
    list.push_rect({xs, y + kPadding, 6, track}, Color{c.r, c.g, c.b, 0.2f}, round);
  }
  Color thumb = fields.color ? *fields.color : Color::from_hex("#9CA3AF");
  thumb.a = scrollbar_hovered ? 0.7f : 0.4f;
  // Dragging overrides the hover opacity set above and darkens the colour by 30%.
  if (thumb_dragging) thumb = {thumb.r * 0.7f, thumb.g * 0.7f, thumb.b * 0.7f, 0.9f};
  list.push_rect(scrollbar_thumb_rect(), thumb, round);
}

}  // namespace lumbra2::widgets::input::multiline_edit
