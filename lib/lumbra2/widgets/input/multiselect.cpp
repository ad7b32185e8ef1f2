/*
 * Implements a field in which several items can be chosen: the choices show as removable chips,
 * and a popup list with optional search toggles them. `selected_` and `filtered_` both hold
 * indices into `items_`, so list rows must go through `display_indices` before they name an item.
 * Drawing and hit testing share `chips` and `dropdown_rect`, which keeps presses in line with what
 * is shown. Events enter at `handle`, selection changes leave through `fire_change`, and the
 * owner's next `update` overwrites the selection held here.
 */
#include "lumbra2/widgets/input/multiselect.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace dl = render::display_list;

constexpr float kFieldHeight = 40;
constexpr float kRadius = 8;
constexpr float kChipHeight = 26;
// Chip height plus the 4 px gap below it: the distance from one chip row to the next.
constexpr float kChipPitch = 30;
constexpr float kChipGap = 4;
constexpr float kChipFont = 11;
// 8 px before the label and 20 after it, the last 16 of which are the remove mark.
constexpr float kChipPadding = 28;
// Fixed, however many digits the hidden count has.
constexpr float kBadgeWidth = 50;
constexpr float kRemoveMark = 16;
// Width kept free of chips when rows are broken; `layout` and `chips` must both use it, or the
// height would not match the rows.
constexpr float kArrowRoom = 40;
// The popup colours taken from a style; `draw_list` has a fallback for each one.
constexpr PopupColor kReadColours[] = {PopupColor::Background, PopupColor::Color,           PopupColor::Accent,
                                       PopupColor::Border,     PopupColor::HoverBackground, PopupColor::HoverColor};

dl::Radii all(float r) { return {r, r, r, r}; }

}  // namespace

// Each setter works on an expiring builder and hands it on by move, so calls chain on a temporary
// and a named builder needs std::move.
Multiselect Multiselect::selected(Selection indices) && {
  props.selected = std::move(indices);
  return std::move(*this);
}
Multiselect Multiselect::placeholder(std::string text) && {
  props.placeholder = std::move(text);
  return std::move(*this);
}
Multiselect Multiselect::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}
Multiselect Multiselect::searchable(bool searchable) && {
  props.searchable = searchable;
  return std::move(*this);
}
// Limits the chips, not the selection: what exceeds the count is summed up in a "+n" badge, and 0
// leaves only the badge.
Multiselect Multiselect::max_visible_chips(std::size_t count) && {
  props.max_visible_chips = count;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Multiselect::create_element() const {
  return std::make_unique<MultiselectElement>(*this);
}

bool Multiselect::can_update(const widget::Element& element) const {
  return dynamic_cast<const MultiselectElement*>(&element) != nullptr;
}

MultiselectElement::MultiselectElement(const Multiselect& m)
    : max_visible_chips_(m.props.max_visible_chips),
      items_(m.props.items),
      lowered_(lowered_labels(m.props.items)),
      selected_(m.props.selected),
      placeholder_(m.props.placeholder),
      width_(m.props.width),
      on_change_(m.props.on_change),
      searchable_(m.props.searchable) {}

void MultiselectElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Multiselect* m = widget::downcast_widget<Multiselect>(widget);
  if (!m) return;
  // `lowered_` must match `items_` index for index, because the search runs on it and its results
  // are used as item indices. It is rebuilt only when the items differ.
  if (items_ != m->props.items) {
    items_ = m->props.items;
    lowered_ = lowered_labels(items_);
  }
  // The owner's selection wins: a toggle that the owner did not take over from the callback is
  // lost here.
  selected_ = m->props.selected;
  placeholder_ = m->props.placeholder;
  on_change_ = m->props.on_change;
  width_ = m->props.width;
  searchable_ = m->props.searchable;
  max_visible_chips_ = m->props.max_visible_chips;
  // The items may have changed, and old filter results could then point at other items or past the
  // end.
  if (searchable_ && !query_.empty()) update_filter();
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

void MultiselectElement::style_applied(const zss::ComputedStyle& style) {
  // A style's width replaces the builder's until a later one sets it.
  if (fields.width) width_ = fields.width;
  popup_.apply(style, kReadColours);
}

// Only the width is reported; the height depends on how many rows the chips fill, which `layout`
// works out.
widget::ExplicitDimensions MultiselectElement::explicit_dimensions(float /*parent_width*/,
                                                                   float /*parent_height*/) const {
  return {reported_size(width_), std::nullopt};
}

float MultiselectElement::chip_width(std::size_t item) const {
  const std::string& label = items_[item].label;
  const float text = text_measure ? text_measure->measure_text_width(label, kChipFont, std::numeric_limits<std::size_t>::max())
                                  : static_cast<float>(support::utf8::char_count(label)) * kChipFont * 0.65f;
  return text + kChipPadding;
}

// The limit applies first, then indices past the items are dropped. With five chosen and a limit
// of 3, `hidden` is 2, even if one of the first three has no item and yields no chip.
std::vector<std::size_t> MultiselectElement::visible_chip_items(std::size_t& hidden) const {
  const std::size_t m = max_visible_chips_ ? std::min(selected_.size(), *max_visible_chips_) : selected_.size();
  hidden = selected_.size() - m;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < m; ++i) {
    if (selected_[i] < items_.size()) out.push_back(selected_[i]);
  }
  return out;
}

Size MultiselectElement::layout(const layout::Constraints& c) {
  const float w = field_width(width_, c.max_width);
  float h = kFieldHeight;
  if (!selected_.empty()) {
    std::size_t hidden = 0;
    float a = 0;
    int rows = 1;
    // Counts the gap after each chip, as the drawing's rule does not.
    for (const std::size_t item : visible_chip_items(hidden)) {
      const float cw = chip_width(item);
      // At w = 200 the limit is 160. Two chips of 78 give 82 + 78 + 4 = 164 and a second row here,
      // while `chips` tests 82 + 78 = 160 and keeps one, so at equal width the field can have a
      // row to spare but not one too few. The check on `a` keeps an overlong chip from leaving an
      // empty row before it.
      if (a + cw + kChipGap > w - kArrowRoom && a > 0) {
        ++rows;
        a = cw + kChipGap;
      } else {
        a += cw + kChipGap;
      }
    }
    if (hidden > 0 && a + kBadgeWidth + kChipGap > w - kArrowRoom && a > 0) ++rows;
    // One row gives 42 px, slightly more than the empty field's 40, and each further row adds 30.
    h = std::max(kFieldHeight, kChipPitch * static_cast<float>(rows) + 12);
  }
  return store_size({w, h});
}

// Places the chips from the current bounds, so it is valid only once the element has been laid
// out. The badge comes last and carries no item, which is how callers tell it apart.
std::vector<MultiselectElement::Chip> MultiselectElement::chips() const {
  std::vector<Chip> out;
  const float x = bounds_.x;
  const float w = bounds_.width;
  float cx = x + 8;
  float cy = bounds_.y + 6;
  const auto place = [&](float cw, std::optional<std::size_t> item) {
    // At a row's start `cx` is x + 8, so the first test fails there and a chip wider than the row
    // is placed instead of wrapping again.
    if (cx > x + 9 && (cx - x - 8) + cw > w - kArrowRoom) {
      cx = x + 8;
      cy += kChipPitch;
    }
    out.push_back({{cx, cy, cw, kChipHeight}, item});
    cx += cw + kChipGap;
  };
  std::size_t hidden = 0;
  for (const std::size_t item : visible_chip_items(hidden)) place(chip_width(item), item);
  if (hidden > 0) place(kBadgeWidth, std::nullopt);
  return out;
}

// Maps each list row to its item: the filter's matches while a query is active, otherwise every
// item in order.
std::vector<std::size_t> MultiselectElement::display_indices() const {
  if (searchable_ && !query_.empty()) return filtered_;
  std::vector<std::size_t> all(items_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// Must use the same condition as `display_indices`, whose size it gives without building the
// vector.
std::size_t MultiselectElement::row_count() const {
  return searchable_ && !query_.empty() ? filtered_.size() : items_.size();
}

float MultiselectElement::list_height_for(std::size_t rows) const {
  return popup_.list_height(search_height() + kPopupRowHeight * static_cast<float>(rows), kPopupMaxHeight);
}

// The height follows the filtered row count, while the side stays as chosen on opening, so the
// list does not jump across the field during typing.
Rect MultiselectElement::dropdown_rect() const {
  return popup_list_rect(bounds_, list_height_for(row_count()), open_upward_);
}

// Scroll offset and highlight refer to rows of the previous list, so both are reset. An empty
// query leaves `filtered_` empty, which is harmless because it is read only while there is a
// query.
void MultiselectElement::update_filter() {
  filtered_.clear();
  if (!query_.empty()) filtered_ = labels_containing(lowered_, support::unicode::to_lower(query_));
  list_scroll_ = 0;
  highlighted_.reset();
}

// Takes an item index, not a row. New choices go to the end, so chips keep the order of choosing:
// with {2, 0}, toggling 1 gives {2, 0, 1}, and toggling 2 then gives {0, 1}.
void MultiselectElement::toggle_selection(std::size_t index) {
  const auto at = std::find(selected_.begin(), selected_.end(), index);
  if (at != selected_.end()) {
    selected_.erase(at);
  } else {
    selected_.push_back(index);
  }
  fire_change();
}

void MultiselectElement::fire_change() { call_if_set(on_change_, selected_); }

// The query is dropped so that the list opens unfiltered next time.
void MultiselectElement::close_list(EventContext& ctx) {
  open_ = false;
  query_.clear();
  close_popup_overlay(ctx);
}

EventResult MultiselectElement::press(const ev::MouseDown& down, EventContext& ctx) {
  if (down.button != ev::MouseButton::Left) return EventResult::Ignored;
  const ev::Point p = down.position;
  if (hit_test(p.x, p.y)) {
    // Remove marks are tried before the field itself; otherwise a press on one would open or close
    // the list.
    for (const Chip& chip : chips()) {
      if (!chip.item) continue;
      const Rect mark{chip.rect.x + chip.rect.width - kRemoveMark, chip.rect.y, kRemoveMark, kChipHeight};
      if (mark.contains(p.x, p.y)) {
        // The item came from `selected_` through `chips`, so the search finds it; erasing at the
        // end iterator would be undefined.
        selected_.erase(std::find(selected_.begin(), selected_.end(), *chip.item));
        fire_change();
        return EventResult::Handled;
      }
    }
    if (open_) {
      close_list(ctx);
    } else {
      open_ = true;
      query_.clear();
      filtered_.clear();
      caret_time_ = 0;
      // The side is chosen for the whole list, with the query cleared.
      const float h = list_height_for(items_.size());
      open_upward_ = opens_upward(bounds_, h, ctx.viewport.height);
      // The overlay is requested for the whole list, since a query only takes rows away.
      request_popup_overlay(ctx, popup_overlay_rect(bounds_, h, open_upward_));
    }
    return EventResult::Handled;
  }
  if (!open_) return EventResult::Ignored;
  const Rect area = dropdown_rect();
  // A press outside the open list closes it and is used up by that.
  if (!area.contains(p.x, p.y)) {
    close_list(ctx);
    return EventResult::Handled;
  }
  const float rows_top = area.y + search_height();
  if (p.y < rows_top) return EventResult::Handled;  // the search row
  // One and a half rows below `rows_top` in a list scrolled by two rows gives floor(3.5), row 3.
  // The early return above and the wheel's lower limit of 0 keep the value from going negative
  // before the cast.
  const std::size_t k = static_cast<std::size_t>(std::floor((p.y - rows_top + list_scroll_) / kPopupRowHeight));
  const std::vector<std::size_t> shown = display_indices();
  // The list can be taller than its rows, so `k` may name none. Disabled items swallow the press,
  // and the list stays open for further choices.
  if (k < shown.size() && !items_[shown[k]].disabled) toggle_selection(shown[k]);
  return EventResult::Handled;
}

// Branches that change something set `result` and reach the repaint request at the end; the early
// returns skip it, so a pointer move that alters nothing costs no redraw.
EventResult MultiselectElement::handle(const ev::Event& event, EventContext& ctx) {
  EventResult result = EventResult::Ignored;
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    if (hit_test(p.x, p.y)) {
      ctx.cursor = core::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (!open_) return EventResult::Ignored;
    const Rect area = dropdown_rect();
    if (!area.contains(p.x, p.y)) return EventResult::Ignored;
    ctx.cursor = core::CursorKind::Pointer;
    const float rows_top = area.y + search_height();
    if (p.y < rows_top) return EventResult::Handled;
    const std::size_t k = static_cast<std::size_t>(std::floor((p.y - rows_top + list_scroll_) / kPopupRowHeight));
    if (highlighted_ == k) return EventResult::Handled;
    // `k` may lie past the last row; `draw_list` compares it only with rows it draws, so nothing
    // lights up then.
    highlighted_ = k;
    result = EventResult::Handled;
  } else if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    result = press(*down, ctx);
  } else if (const auto* wheel = std::get_if<ev::MouseWheel>(&event)) {
    if (!open_ || !dropdown_rect().contains(wheel->position.x, wheel->position.y)) return EventResult::Ignored;
    const std::size_t n = row_count();
    const float top = popup_max_scroll(search_height() + kPopupRowHeight * static_cast<float>(n), list_height_for(n));
    // A positive delta scrolls towards the start. From an offset of 10, a delta of 40 gives -30,
    // which is held at 0.
    list_scroll_ = std::min(top, std::max(0.0f, list_scroll_ - wheel->delta));
    result = EventResult::Handled;
  } else if (const auto* k = std::get_if<ev::KeyDown>(&event)) {
    if (k->key.name == ev::Key::Escape && open_) {
      close_list(ctx);
      result = EventResult::Handled;
    } else if (k->key.name == ev::Key::Backspace && open_ && searchable_) {
      // Cuts at the last character boundary, so a two-byte Cyrillic letter goes as a whole and the
      // query stays valid UTF-8.
      if (!query_.empty()) query_.erase(support::utf8::prev_boundary(query_, query_.size()));
      update_filter();
      // Restarts the blink in its visible half, so the caret shows right after a key.
      caret_time_ = 0;
      result = EventResult::Handled;
    }
  } else if (const auto* typed = std::get_if<ev::CharInput>(&event)) {
    if (!open_ || !searchable_ || !ev::is_char_input(typed->ch)) return EventResult::Ignored;
    support::utf8::append(query_, typed->ch);
    update_filter();
    caret_time_ = 0;
    result = EventResult::Handled;
  }
  if (result != EventResult::Ignored) ctx.dirty |= widget::kDirtyRender;
  return result;
}

// Time advances only while the search caret is on screen; a closed or unsearchable list asks for
// no repaints.
bool MultiselectElement::animate(widget::TickDuration dt) {
  if (!open_ || !searchable_) return false;
  caret_time_ += std::chrono::duration<float>(dt).count();
  mark_dirty(widget::kDirtyRender);
  return true;
}

void MultiselectElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [background, text, border, accent, muted] = FieldPalette::of(fields, "#1F2937");
  const float x = bounds_.x;
  const float y = bounds_.y;
  const float w = bounds_.width;
  const float h = bounds_.height;

  list.push_rect_bordered(bounds_, background, all(kRadius), open_ ? dl::Border{accent, 2} : dl::Border{border, 1});
  if (!selected_.empty()) {
    // Ends 32 px before the right edge, which keeps chips off the glyph drawn at 28 px from it.
    list.push_clip({x, y, w - 32, h});
    // `chips` marks the badge but does not return its number, so the count is fetched separately.
    std::size_t hidden = 0;
    (void)visible_chip_items(hidden);
    for (const Chip& chip : chips()) {
      const Rect& r = chip.rect;
      if (chip.item) {
        list.push_rect_bordered(r, with_alpha(accent, 0.15f), all(13), dl::Border{with_alpha(accent, 0.3f), 1});
        list.push_text(items_[*chip.item].label, {r.x + 8, r.y + 7.5f, r.width - 24, 12}, text, kChipFont);
        list.push_text("\u2715", {r.x + r.width - 16, r.y + 8, 10, 10}, muted, 9);
      } else {
        list.push_rect(r, with_alpha(text, 0.15f), all(13));
        list.push_text_centered("+" + std::to_string(hidden), r, muted, kChipFont);
      }
    }
    list.pop_clip();
  } else {
    list.push_text(placeholder_, {x + 12, y + (h - 14) / 2, w - 40, 16}, muted, 14);
  }
  list.push_text(open_ ? "\uE5CE" : "\uE5CF", {x + w - 28, y + (h - 10) / 2, 16, 12}, muted, 14);
  if (open_) draw_list(list);
}

void MultiselectElement::draw_list(render::DisplayList& list) {
  const FieldPalette field = FieldPalette::of(fields, "#1F2937");
  // Each popup colour falls back to the field's own; the hover shade derives from the background
  // resolved here, so it follows a styled popup.
  const core::Color background = popup_.color(PopupColor::Background).value_or(field.background);
  const core::Color text = popup_.color(PopupColor::Color).value_or(field.text);
  const core::Color accent = popup_.color(PopupColor::Accent).value_or(field.accent);
  const core::Color border = popup_.color(PopupColor::Border).value_or(field.border);
  const core::Color hover = popup_.color(PopupColor::HoverBackground).value_or(shaded(background, 0.95f));
  const core::Color muted = with_alpha(text, 0.5f);
  const float x = bounds_.x;
  const float w = bounds_.width;
  const Rect area = dropdown_rect();
  const float bottom = area.y + area.height;
  const float rows_top = area.y + search_height();

  list.begin_overlay();
  list.push_shadow(area, core::Color{0, 0, 0, 0.12f}, 12, 0, 4, all(kRadius));
  list.push_rect_bordered(area, background, all(kRadius), dl::Border{border, 1});
  // Inset by the 1 px border so that rows do not paint over it. The clip and the overlay must be
  // closed in reverse order at the end.
  list.push_clip({area.x + 1, area.y + 1, std::max(0.0f, w - 2), std::max(0.0f, area.height - 2)});
  if (searchable_) {
    list.push_rect_bordered({x + 8, area.y + 4, w - 16, 32}, background, all(6), dl::Border{accent, 1.5f});
    list.push_text("\uE8B6", {x + 16, area.y + 13, 14, 14}, muted, 14);
    if (query_.empty()) {
      list.push_text("Поиск...", {x + 36, area.y + 13, w - 52, 16}, muted, 13);
    } else {
      list.push_text(query_, {x + 36, area.y + 13, w - 52, 16}, text, 13);
    }
    // Shown the first half of every second.
    if (std::fmod(2 * caret_time_, 2.0f) < 1) {
      // The caret position is estimated at 7.5 px a character, not measured: after four characters
      // it stands 30 px into the text.
      const float chars = static_cast<float>(support::utf8::char_count(query_));
      list.push_rect({x + 36 + 7.5f * chars, area.y + 13, 1.5f, 14}, accent, all(0));
    }
    list.push_rect({x + 8, area.y + 36, w - 16, 1}, with_alpha(border, 0.3f), all(0));
  }
  const std::vector<std::size_t> shown = display_indices();
  // Subtracting the scroll offset puts the first row above the visible area; only rows between
  // `rows_top` and `bottom` are then visited, however long the list is.
  const PopupRows rows{rows_top - list_scroll_, shown.size()};
  const PopupRows::Range visible = rows.visible(rows_top, bottom, true);
  for (std::size_t k = visible.first; k < visible.end; ++k) {
    const DropdownItem& item = items_[shown[k]];
    const float row_top = rows.row_top(k);
    // The clip includes the search row, so the highlight has to be cut here or a partly scrolled
    // row would cover it.
    const float top = std::max(row_top, rows_top);
    const Rect row{x + 1, top, std::max(0.0f, w - 2),
                   std::max(0.0f, std::min(row_top + kPopupRowHeight, bottom - 1) - top)};
    const bool first = k == visible.first;
    const bool last = k + 1 == visible.end;
    dl::Radii radii = all(0);
    // The radius of 7 is the list's 8 less its 1 px border. Below a search row the first row does
    // not touch the top corners and stays square there.
    if (first && !searchable_) {
      radii = last ? all(7) : dl::Radii{7, 7, 0, 0};
    } else if (last && !first) {
      radii = {0, 0, 7, 7};
    }
    const bool lit = highlighted_ == k;
    if (lit) list.push_rect(row, hover, radii);
    const bool chosen = std::find(selected_.begin(), selected_.end(), shown[k]) != selected_.end();
    const Rect square{x + 12, row_top + 10, 16, 16};
    if (chosen) {
      list.push_rect(square, accent, all(3));
      list.push_text("\uE5CA", {x + 14, row_top + 11, 12, 14}, core::Color{1, 1, 1, 1}, 11);
    } else {
      list.push_rect_bordered(square, background, all(3), dl::Border{border, 1});
    }
    core::Color colour = text;
    // Disabled takes precedence over the highlight, so such an item stays muted under the pointer.
    if (item.disabled) {
      colour = muted;
    } else if (lit) {
      colour = popup_.color(PopupColor::HoverColor).value_or(text);
    }
    list.push_text(item.label, {x + 36, row_top + 11, w - 48, 16}, colour, 14);
  }
  // Shown only for a query without matches; a list that has no items at all stays blank.
  if (searchable_ && !query_.empty() && shown.empty()) {
    list.push_text("Ничего не найдено", {x + 12, rows_top + 8, w - 24, 20}, muted, 13);
  }
  list.pop_clip();
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
