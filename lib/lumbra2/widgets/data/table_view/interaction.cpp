// The table's input: hover, sort clicks, column drags, selection, the
// cursor and its keys, wheel and scrollbar scrolling, in-place editing.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "lumbra2/widgets/data/table_view/element.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

// Counted to both sides of a border and inclusive, so the grab zone is 8 px wide.
constexpr float kBorderReach = 4;
// The thumb length the drag maps with; the drawn and hit one is 30.
constexpr float kDragThumbMin = 20;

// Adds the render flag to those already set. A change of widths needs kDirtyAll instead, because
// the layout changes too.
void repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

// Left and top edges count, right and bottom ones do not, so touching rectangles never share a
// point and an empty one holds none.
bool inside(const Rect& r, Point p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

// Drops the last UTF-8 character of the text.
void pop_char(std::string& text) {
  // Erases from the start of the last character to the end, so a character of several bytes goes
  // as a whole: "é" takes both its bytes with it.
  if (!text.empty()) text.erase(support::utf8::prev_boundary(text, text.size()));
}

}  // namespace

// Stores the offset unclamped and fetches nothing: callers limit it first and call scrolled()
// afterwards. The shared cell is optional, and a poisoned one is left unwritten while the
// element's own offset still changes.
void TableViewElement::set_scroll_offset(float offset) {
  scroll_y = offset;
  if (!scroll_state) return;
  std::lock_guard lock(scroll_state->mutex);
  if (!scroll_state->poisoned) scroll_state->value = offset;
}

void TableViewElement::scrolled() {
  if (component_mode) {
    // Component cells over virtual rows fetch as text cells do, so that
    // the rows scrolled to are not built empty.
    if (ensure_cached_for_viewport()) rebuild_pending = true;
    // Needed even when nothing was fetched, since the rows in view can leave the built range while
    // their texts are already at hand.
    check_comp_rebuild();
  } else {
    (void)ensure_cached_for_viewport();
  }
}

void TableViewElement::write_shared_overrides() {
  if (!shared_width_overrides) return;
  std::lock_guard lock(shared_width_overrides->mutex);
  if (!shared_width_overrides->poisoned) shared_width_overrides->value = width_overrides;
}

// Adds up the widths from the left edge and returns the first match, so of two borders within
// reach the left one wins. The last column's right border is left out, and the check against
// column_widths covers a table not yet laid out. It does not look at y, so callers must test for
// the header first.
std::optional<std::size_t> TableViewElement::border_near(float x) const {
  if (columns.empty()) return std::nullopt;
  float border = bounds_.x;
  for (std::size_t i = 0; i + 1 < columns.size() && i < column_widths.size(); ++i) {
    border += column_widths[i];
    if (columns[i].props.resizable && std::abs(x - border) <= kBorderReach) return i;
  }
  return std::nullopt;
}

// Clamps the target to the table, or to 0 when there are no rows or columns, then scrolls just far
// enough to show the whole row. Callers may therefore pass a column one past the end.
void TableViewElement::move_cursor(std::size_t row, std::size_t column) {
  const std::size_t last_row = row_count() > 0 ? row_count() - 1 : 0;
  const std::size_t last_col = !columns.empty() ? columns.size() - 1 : 0;
  const CellPos to{std::min(row, last_row), std::min(column, last_col)};
  // Staying on the same cell neither reports a selection nor scrolls.
  if (cursor == to) return;
  cursor = to;
  call_if_set(on_cell_select, to.row, to.column);

  const float h = std::max(row_height, 1.0f);
  const float top = static_cast<float>(to.row) * h;
  const float body = bounds_.height - header_height;
  const float max = max_scroll();
  if (scroll_y > top) {
    set_scroll_offset(std::min(max, top));
  } else if (scroll_y + body < top + h) {
    // Puts the row's bottom at the body's bottom: row 12 of height 40 in a body of 400 needs 480 +
    // 40 - 400 = 120.
    set_scroll_offset(std::min(max, std::max(top + h - body, 0.0f)));
  }
  scrolled();
}

void TableViewElement::begin_edit(std::size_t row, std::size_t column) {
  std::string text = cell_text(row, column);
  // Braced initializers run left to right, so old_text is copied before text is moved into the
  // buffer; swapping the two would leave old_text without the original.
  edit = Edit{text, std::move(text), row, column};
}

void TableViewElement::commit_edit() {
  if (!edit) return;
  // The edit is taken out and closed before the callback runs, so code called from there finds no
  // open edit and a second commit does nothing. Unchanged text is not reported.
  Edit done = std::move(*edit);
  edit.reset();
  if (done.buffer != done.old_text) {
    call_if_set(on_cell_edit, done.row, done.column, std::move(done.old_text), std::move(done.buffer));
  }
}

EventResult TableViewElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* e = std::get_if<lumbra2::input::MouseMove>(&event)) return mouse_move(e->position, ctx);
  if (const auto* e = std::get_if<lumbra2::input::MouseDown>(&event)) {
    return e->button == lumbra2::input::MouseButton::Left ? mouse_down(e->position, ctx) : EventResult::Ignored;
  }
  if (const auto* e = std::get_if<lumbra2::input::MouseUp>(&event)) {
    return e->button == lumbra2::input::MouseButton::Left ? mouse_up(ctx) : EventResult::Ignored;
  }
  if (const auto* e = std::get_if<lumbra2::input::MouseWheel>(&event)) return wheel(e->delta, e->position, ctx);
  if (const auto* e = std::get_if<lumbra2::input::KeyDown>(&event)) return key_down(e->key, ctx);
  if (const auto* e = std::get_if<lumbra2::input::CharInput>(&event)) return char_input(e->ch, ctx);
  if (const auto* e = std::get_if<lumbra2::input::DoubleClick>(&event)) {
    return e->button == lumbra2::input::MouseButton::Left ? double_click(e->position, ctx) : EventResult::Ignored;
  }
  if (std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    // Losing focus keeps what was typed by committing it, unlike Escape. The result is Ignored
    // even though the state changed.
    focused = false;
    commit_edit();
    repaint(ctx);
    return EventResult::Ignored;
  }
  return EventResult::Ignored;
}

void TableViewElement::clear_hover(EventContext& ctx) {
  // Must come before the resets, which wipe out what it tests.
  if (hover_row || scrollbar_hovered) repaint(ctx);
  hover_row.reset();
  scrollbar_hovered = false;
}

// The order of the tests sets the priority: column drag, border cursor, scrollbar drag, then
// hover. Both drags come before the bounds test, so they go on when the pointer leaves the table.
EventResult TableViewElement::mouse_move(Point p, EventContext& ctx) {
  const float top = bounds_.y;
  const float header_bottom = top + header_height;
  // A drag whose column an update removed does nothing until the release.
  if (resize_drag && resize_drag->column < columns.size()) {
    const std::size_t c = resize_drag->column;
    const TableColumn::Props& col = columns[c].props;
    const float lo = std::max(cell_min_width, col.min_width);
    const float hi = std::min(cell_max_width, col.max_width);
    // The width follows the distance from the press: started at x 200 with width 150, a pointer at
    // 260 gives 210. When the limits cross, the maximum wins, as in the computed widths.
    const float w = std::min(std::max(p.x - resize_drag->start_x + resize_drag->start_width, lo > hi ? hi : lo), hi);
    // The vector may be shorter than the columns, so it is resized before the write.
    width_overrides.resize(columns.size());
    width_overrides[c] = w;
    write_shared_overrides();
    mark_dirty(widget::kDirtyAll);
    ctx.dirty |= widget::kDirtyAll;
    // The cells are child widgets here, built earlier, so new widths ask for new ones.
    if (component_mode) rebuild_pending = true;
    ctx.cursor = core::CursorKind::ColResize;
    return EventResult::Handled;
  }
  // A drag without its column still swallows moves, so no row lights up before the release.
  if (resize_drag) return EventResult::Handled;
  if (p.y >= top && p.y <= header_bottom && border_near(p.x)) {
    ctx.cursor = core::CursorKind::ColResize;
    return EventResult::Handled;
  }
  if (scrollbar_dragging) {
    const float b = body_height();
    const float content = content_height_for_scroll();
    // The thumb's share of the body equals the body's share of the content. A body of 400 over
    // 4000 gives a thumb of 40, which leaves 360 px of travel for 3600 of offset, or 10 per pixel.
    // Empty content must not be divided by.
    const float thumb = std::max(content > 0 ? b / content * b : 0.0f, kDragThumbMin);
    const float max = std::max(content - b, 0.0f);
    // A body no taller than the thumb has no room to drag in.
    if (b - thumb > 0) {
      // Subtracting the grab offset keeps the point that was pressed under the pointer.
      const float offset = (p.y - header_bottom - drag_grab_offset) / (b - thumb) * max;
      set_scroll_offset(std::clamp(offset, 0.0f, max));
      scrolled();
    }
    ctx.cursor = core::CursorKind::Default;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (inside(bounds_, p)) {
    if (p.y < header_bottom) {
      if (sortable) ctx.cursor = core::CursorKind::Pointer;
      clear_hover(ctx);
      return EventResult::Handled;
    }
    // The bar lies over the rows, so it is tested first and a row beneath it is not hovered.
    if (const auto bar = scrollbar_rects()) {
      const bool over = inside(bar->track, p);
      if (over != scrollbar_hovered) {
        scrollbar_hovered = over;
        repaint(ctx);
      }
      if (over) {
        ctx.cursor = core::CursorKind::Default;
        if (hover_row) {
          hover_row.reset();
          repaint(ctx);
        }
        return EventResult::Handled;
      }
    } else if (scrollbar_hovered) {
      // The bar is gone, for example because the content now fits, so its hover must not linger.
      scrollbar_hovered = false;
      repaint(ctx);
    }
    if (const auto row = row_at_y(p.y)) {
      // Moves within one row cause no repaint.
      if (hover_row != row) {
        hover_row = row;
        repaint(ctx);
      }
      ctx.cursor = core::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (hover_row) {
      hover_row.reset();
      repaint(ctx);
    }
    return EventResult::Handled;
  }
  clear_hover(ctx);
  return EventResult::Ignored;
}

// Tries the column border, the header, the scrollbar and then the rows, and the first match takes
// the press. A press near a border thus starts a resize and does not sort.
EventResult TableViewElement::mouse_down(Point p, EventContext& ctx) {
  if (!inside(bounds_, p)) return EventResult::Ignored;
  const float header_bottom = bounds_.y + header_height;
  if (p.y <= header_bottom) {
    if (const auto c = border_near(p.x)) {
      // Keeps the press point and not the border's position, so grabbing 3 px off the border does
      // not make the width jump.
      resize_drag = ResizeDrag{*c, p.x, column_widths[*c]};
      ctx.cursor = core::CursorKind::ColResize;
      return EventResult::Handled;
    }
  }
  if (p.y < header_bottom && sortable) {
    if (const auto c = column_at_x(p.x)) {
      // A new column starts ascending; further clicks on it go to descending, none and ascending
      // again. With none, sort_column still names the column, so the next click continues the
      // cycle.
      if (sort_column != c) {
        sort_direction = SortDirection::Ascending;
      } else {
        sort_direction = sort_direction == SortDirection::Ascending    ? SortDirection::Descending
                         : sort_direction == SortDirection::Descending ? SortDirection::None
                                                                       : SortDirection::Ascending;
      }
      sort_column = c;
      call_if_set(on_sort, *c, sort_direction);
      repaint(ctx);
      return EventResult::Handled;
    }
  }
  if (const auto bar = scrollbar_rects()) {
    // The thumb lies within the track, so it must be tested first, or grabbing it would jump.
    if (inside(bar->thumb, p)) {
      scrollbar_dragging = true;
      drag_grab_offset = p.y - bar->thumb.y;
      repaint(ctx);
      return EventResult::Handled;
    }
    if (inside(bar->track, p)) {
      const float t = bar->track.y;
      const float b = bar->track.height;
      const float thumb = bar->thumb.height;
      const float max = max_scroll();
      // Nothing to jump along when the thumb fills the body.
      if (b - thumb > 0) {
        // Centres the thumb on the press: 200 into a track of 400 with a thumb of 40 and a range
        // of 3600 gives 180 / 360 * 3600 = 1800. The drag then goes on from the thumb's middle.
        set_scroll_offset(std::clamp((p.y - t - thumb / 2) / (b - thumb) * max, 0.0f, max));
        scrolled();
      }
      scrollbar_dragging = true;
      drag_grab_offset = thumb / 2;
      repaint(ctx);
      return EventResult::Handled;
    }
  }
  const auto row = row_at_y(p.y);
  if (!row) return EventResult::Ignored;
  // Beside the last column there is no cell, so the cursor stays while the row is still selected.
  if (const auto c = column_at_x(p.x)) {
    const CellPos at{*row, *c};
    if (cursor != at) {
      cursor = at;
      call_if_set(on_cell_select, at.row, at.column);
    }
  }
  focused = true;
  // Pressing a selected row removes that row alone, while any other replaces the whole selection:
  // from 2 and 5, pressing 5 leaves 2, and pressing 7 leaves 7.
  if (const auto it = std::ranges::find(selected_rows, *row); it != selected_rows.end()) {
    selected_rows.erase(it);
  } else {
    selected_rows = {*row};
  }
  call_if_set(on_row_click, *row);
  repaint(ctx);
  return EventResult::Handled;
}

EventResult TableViewElement::mouse_up(EventContext& ctx) {
  if (resize_drag) {
    const ResizeDrag drag = *resize_drag;
    resize_drag.reset();
    // The column went away with an update: the drag ends unreported.
    if (drag.column < columns.size()) {
      // Without a move there may be no override yet, so the width at the press is reported.
      const float w = drag.column < width_overrides.size() && width_overrides[drag.column]
                          ? *width_overrides[drag.column]
                          : drag.start_width;
      call_if_set(on_column_resize, drag.column, w);
    }
    repaint(ctx);
    return EventResult::Handled;
  }
  if (scrollbar_dragging) {
    scrollbar_dragging = false;
    repaint(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

EventResult TableViewElement::wheel(float delta, Point p, EventContext& ctx) {
  if (!inside(bounds_, p) || p.y <= bounds_.y + header_height) return EventResult::Ignored;
  const float target = std::clamp(scroll_y - delta, 0.0f, max_scroll());
  // Written as a negation so that NaN is turned away too. At either end the target equals the
  // offset and the event is Ignored.
  if (!(std::abs(target - scroll_y) > 0.01f)) return EventResult::Ignored;
  set_scroll_offset(target);
  scrolled();
  scrollbar_fade.opacity = 1;
  scrollbar_fade.idle_time = 0;
  repaint(ctx);
  return EventResult::Handled;
}

EventResult TableViewElement::key_down(lumbra2::input::Key key, EventContext& ctx) {
  using K = lumbra2::input::Key::Name;
  if (!(keyboard_navigation || editable) || !focused) return EventResult::Ignored;
  // While an edit is open, the keys belong to it and arrows do not move the cursor.
  if (edit) {
    switch (key.name) {
      case K::Escape: edit.reset(); break;
      case K::Enter: commit_edit(); break;
      case K::Tab:
        // The commit goes first, so the edit is reported before the new selection. In the last
        // column the cursor stays, as move_cursor clamps.
        commit_edit();
        if (cursor) move_cursor(cursor->row, cursor->column + 1);
        break;
      case K::Backspace: pop_char(edit->buffer); break;
      default: return EventResult::Handled;
    }
    repaint(ctx);
    return EventResult::Handled;
  }
  if (editable && cursor && (key.name == K::Enter || key.name == K::F2)) {
    begin_edit(cursor->row, cursor->column);
    repaint(ctx);
    return EventResult::Handled;
  }
  const std::size_t n = row_count();
  if (!cursor) {
    if (n == 0 || columns.empty()) return EventResult::Ignored;
    // The first key just places the cursor, whichever key it is.
    move_cursor(0, 0);
    repaint(ctx);
    return EventResult::Handled;
  }
  const std::size_t r = cursor->row;
  const std::size_t c = cursor->column;
  const std::size_t last_row = n > 0 ? n - 1 : 0;
  const std::size_t last_col = !columns.empty() ? columns.size() - 1 : 0;
  // Whole rows in the body, at least one: 430 / 40 gives 10, and 30 / 40 gives 0, raised to 1. A
  // row height of 0 yields infinity, which to_row caps, and the saturating arithmetic below keeps
  // that page from wrapping.
  const float rows_shown = std::floor(std::max(bounds_.height - header_height, 1.0f) / row_height);
  const std::size_t page = std::max<std::size_t>(1, to_row(rows_shown));
  CellPos to;
  switch (key.name) {
    case K::Up: to = {saturating_sub(r, 1), c}; break;
    case K::Down: to = {std::min(saturating_add(r, 1), last_row), c}; break;
    case K::Left: to = {r, saturating_sub(c, 1)}; break;
    case K::Right:
    case K::Tab: to = {r, std::min(saturating_add(c, 1), last_col)}; break;
    case K::Home: to = {r, 0}; break;
    case K::End: to = {r, last_col}; break;
    case K::PageUp: to = {saturating_sub(r, page), c}; break;
    case K::PageDown: to = {std::min(saturating_add(r, page), last_row), c}; break;
    default: return EventResult::Ignored;
  }
  move_cursor(to.row, to.column);
  repaint(ctx);
  return EventResult::Handled;
}

EventResult TableViewElement::char_input(char32_t ch, EventContext& ctx) {
  if (!edit) return EventResult::Ignored;
  // Control characters such as tab or backspace are swallowed and not typed; key_down acts on
  // those keys.
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return EventResult::Handled;
  support::utf8::append(edit->buffer, ch);
  repaint(ctx);
  return EventResult::Handled;
}

EventResult TableViewElement::double_click(Point p, EventContext& ctx) {
  if (!editable || !inside(bounds_, p)) return EventResult::Ignored;
  const auto row = row_at_y(p.y);
  const auto c = column_at_x(p.x);
  if (!row || !c) return EventResult::Ignored;
  // Focus is set here because key_down ignores keys without it, so the new edit could not be
  // committed or cancelled from the keyboard.
  focused = true;
  cursor = CellPos{*row, *c};
  begin_edit(*row, *c);
  repaint(ctx);
  return EventResult::Handled;
}

}  // namespace lumbra2::widgets::data::table_view
