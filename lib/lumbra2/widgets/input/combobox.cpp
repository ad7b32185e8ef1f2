/*
 * Runs an editable text field with a filtered suggestion list that is drawn as an overlay below or
 * above it. Events enter through handle, which passes presses to press and keys to key. An edit
 * changes text_, refilters, lets after_edit claim the overlay area and then reports the new text.
 * The filter yields positions in items_, so whatever replaces the items must refilter before a row
 * is read. Caret offsets are bytes of UTF-8 and are snapped to a character boundary before they
 * cut the text.
 */
#include "lumbra2/widgets/input/combobox.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace dl = render::display_list;

// Inset and font size serve both the drawing and the mapping of a press to a caret offset, so the
// two uses must stay equal.
constexpr float kTextInset = 12;
constexpr float kFontSize = 14;
constexpr float kRadius = 8;
constexpr PopupColor kReadColours[] = {PopupColor::Background, PopupColor::Color, PopupColor::Border,
                                       PopupColor::HoverBackground, PopupColor::HoverColor};

}  // namespace

// The setters work on an rvalue and move the whole widget on, so calls chain from a temporary; a
// named Combobox needs std::move first.
Combobox Combobox::items(std::vector<DropdownItem> items) && {
  props.items = std::move(items);
  return std::move(*this);
}
Combobox Combobox::text(std::string text) && {
  props.text = std::move(text);
  return std::move(*this);
}
Combobox Combobox::placeholder(std::string text) && {
  props.placeholder = std::move(text);
  return std::move(*this);
}
Combobox Combobox::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Combobox::create_element() const { return std::make_unique<ComboboxElement>(*this); }

bool Combobox::can_update(const widget::Element& element) const {
  return dynamic_cast<const ComboboxElement*>(&element) != nullptr;
}

// The caret starts behind the last byte. filtered_ stays empty here; opening the list or an update
// fills it.
ComboboxElement::ComboboxElement(const Combobox& c)
    : text_(c.props.text),
      placeholder_(c.props.placeholder),
      width_(c.props.width),
      on_change_(c.props.on_change),
      caret_(c.props.text.size()) {
  take_items(c.props.items);
}

// Keeps lowered_ index for index beside items_. When the items change, filtered_ still refers to
// the old ones until update_filter runs.
void ComboboxElement::take_items(const std::vector<DropdownItem>& items) {
  // An equal list, as a rebuilt widget often carries, costs no copy and no new lower-casing.
  if (items == items_) return;
  items_ = items;
  lowered_ = lowered_labels(items_);
}

// Takes over the widget's properties but keeps the element's own state: caret, focus, highlight,
// scroll offset and whether the list is open.
void ComboboxElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Combobox* c = widget::downcast_widget<Combobox>(widget);
  if (!c) return;
  take_items(c->props.items);
  text_ = c->props.text;  // the caret stays; its uses snap it
  placeholder_ = c->props.placeholder;
  on_change_ = c->props.on_change;
  width_ = c->props.width;
  // Must follow both the items and the text: old positions could point past the end of a shorter
  // items_.
  update_filter();
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

void ComboboxElement::style_applied(const zss::ComputedStyle& style) { popup_.apply(style, kReadColours); }

Size ComboboxElement::layout(const layout::Constraints& c) {
  return store_size({field_width(width_, c.max_width), kHeight});
}

widget::ExplicitDimensions ComboboxElement::explicit_dimensions(float /*parent_width*/, float /*parent_height*/) const {
  return {reported_size(width_), kHeight};
}

// Only the query is lower-cased here, since the labels were done in take_items. An empty text
// matches every label.
void ComboboxElement::update_filter() {
  filtered_ = labels_containing(lowered_, support::unicode::to_lower(text_));
}

// A caret past the end gives the text's size, and one inside a character gives that character's
// start: in a text of two 2-byte characters, caret 3 gives 2. caret_ itself is not changed.
std::size_t ComboboxElement::char_boundary_pos() const {
  if (caret_ == 0 || text_.empty()) return 0;
  if (caret_ >= text_.size()) return text_.size();
  return support::utf8::floor_boundary(text_, caret_);
}

// The popup style has a say in the result, so a minimum height can give the list an area even with
// no rows.
float ComboboxElement::list_height() const {
  return popup_.list_height(kPopupRowHeight * static_cast<float>(filtered_.size()), kPopupMaxHeight);
}

Rect ComboboxElement::dropdown_rect() const {
  return popup_list_rect({bounds_.x, bounds_.y, bounds_.width, kHeight}, list_height(), open_upward_);
}

// Counts rows from the scrolled top: with the list at 44, rows of 36 and no scroll, y = 121 gives
// 77 / 36 = 2.1, hence row 2. The result can lie past the last row, so check it before using it as
// an index. Offsets of zero or less give 0, as converting a negative float to an unsigned type is
// undefined.
std::size_t ComboboxElement::row_at(float y) const {
  const float offset = (y - dropdown_rect().y + list_scroll_) / kPopupRowHeight;
  return offset > 0 ? static_cast<std::size_t>(std::floor(offset)) : 0;
}

// The callback gets a view into text_, not a copy, so a receiver that wants to keep the text must
// copy it.
void ComboboxElement::fire_change() { call_if_set(on_change_, std::string_view(text_)); }

// Gives up the overlay claim together with the open flag. Focus and highlight stay, so a reopened
// list can still have its old highlight.
void ComboboxElement::close_list(EventContext& ctx) {
  open_ = false;
  close_popup_overlay(ctx);
}

// old_height must be measured before the edit refilters, because list_height reads filtered_. It
// is ignored when the list was closed.
void ComboboxElement::after_edit(EventContext& ctx, bool was_open, float old_height) {
  const Rect field{bounds_.x, bounds_.y, bounds_.width, kHeight};
  const float h = list_height();
  if (!was_open) {
    // The side is chosen only on opening; while the list stays open, edits resize it on the same
    // side.
    open_upward_ = opens_upward(field, h, ctx.viewport.height);
  } else if (h == old_height) {
    return;
  }
  request_popup_overlay(ctx, popup_overlay_rect(field, h, open_upward_));
}

// Takes a position in filtered_, not in items_, and does not check it. Callers make sure that the
// row exists and is enabled, and they report the change and close the list. filtered_ still
// matches the old text afterwards.
void ComboboxElement::choose(std::size_t position) {
  text_ = items_[filtered_[position]].label;
  caret_ = text_.size();
}

// Tests the field first, then the open list, then everything else. A press outside an open list
// closes it and counts as Handled; with the list closed it is Ignored.
EventResult ComboboxElement::press(const ev::MouseDown& down, EventContext& ctx) {
  if (down.button != ev::MouseButton::Left) return EventResult::Ignored;
  const ev::Point p = down.position;
  if (hit_test(p.x, p.y)) {
    focused = true;
    // The end of the text is the fallback when hit_test_char has no answer.
    caret_ = text_.size();
    // A press in the inset left of the text would give a negative offset, so it is clamped to 0.
    if (const std::optional<std::size_t> index =
            ctx.hit_test_char(text_, kFontSize, std::max(0.0f, p.x - (bounds_.x + kTextInset)))) {
      std::size_t byte = 0;
      // The index counts characters while caret_ counts bytes, so this steps over whole
      // characters: index 1 in "ёж" becomes byte 2.
      for (std::size_t i = 0; i < *index && byte < text_.size(); ++i) byte = support::utf8::next_boundary(text_, byte);
      caret_ = byte;
    }
    if (open_) {
      close_list(ctx);
    } else {
      // Choosing a row changes the text without refiltering, so the list is brought up to date
      // before it opens.
      update_filter();
      open_ = true;
      after_edit(ctx, false, 0);
    }
    return EventResult::Handled;
  }
  if (!open_) {
    if (focused) {
      focused = false;
      ctx.dirty |= widget::kDirtyRender;
    }
    return EventResult::Ignored;
  }
  if (dropdown_rect().contains(p.x, p.y)) {
    const std::size_t row = row_at(p.y);
    // A disabled row, or space below the last row, takes the press but leaves the list open and
    // the text alone.
    if (row < filtered_.size() && !items_[filtered_[row]].disabled) {
      choose(row);
      close_list(ctx);
      fire_change();
    }
    return EventResult::Handled;
  }
  open_ = false;
  focused = false;
  close_popup_overlay(ctx);
  return EventResult::Handled;
}

// handle calls this only while the element has focus. Edits and moves start from the snapped
// caret, because an update may have left caret_ inside a character or past the end.
EventResult ComboboxElement::key(ev::Key::Name key, EventContext& ctx) {
  const std::size_t at = char_boundary_pos();
  switch (key) {
    case ev::Key::Escape:
      focused = false;
      close_list(ctx);
      return EventResult::Handled;
    case ev::Key::Enter:
      if (!open_) return EventResult::Handled;
      // The highlight can outlive the filter it was set on, since Backspace and update keep it;
      // hence the range check. On a disabled row Enter just closes the list.
      if (highlighted_ && *highlighted_ < filtered_.size() && !items_[filtered_[*highlighted_]].disabled) {
        choose(*highlighted_);
        fire_change();
      }
      close_list(ctx);
      return EventResult::Handled;
    case ev::Key::Backspace: {
      if (caret_ == 0 || at == 0) return EventResult::Handled;
      const std::size_t start = support::utf8::prev_boundary(text_, at);
      const bool was_open = open_;
      // Measured before update_filter changes the number of rows.
      const float old_height = list_height();
      text_.erase(start, at - start);
      caret_ = start;
      update_filter();
      open_ = true;
      after_edit(ctx, was_open, old_height);
      fire_change();
      return EventResult::Handled;
    }
    case ev::Key::Left:
      if (caret_ == 0) return EventResult::Handled;
      caret_ = support::utf8::prev_boundary(text_, at);
      return EventResult::Handled;
    case ev::Key::Right:
      if (at >= text_.size()) return EventResult::Handled;
      caret_ = support::utf8::next_boundary(text_, at);
      return EventResult::Handled;
    case ev::Key::Up:
      if (!open_) return EventResult::Ignored;
      if (highlighted_ && *highlighted_ > 0) --*highlighted_;
      return EventResult::Handled;
    case ev::Key::Down:
      if (!open_) return EventResult::Ignored;
      // The first Down picks row 0, later ones stop at the last row. The empty filter has its own
      // branch because size() - 1 would wrap around to a huge value.
      if (!highlighted_) {
        highlighted_ = 0;
      } else if (filtered_.empty()) {
        highlighted_ = 0;
      } else {
        highlighted_ = std::min(*highlighted_ + 1, filtered_.size() - 1);
      }
      return EventResult::Handled;
    default:
      return EventResult::Ignored;
  }
}

EventResult ComboboxElement::handle(const ev::Event& event, EventContext& ctx) {
  EventResult result = EventResult::Ignored;
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    if (hit_test(p.x, p.y)) {
      ctx.cursor = core::CursorKind::Text;
      return EventResult::Handled;
    }
    if (!open_ || !dropdown_rect().contains(p.x, p.y)) return EventResult::Ignored;
    ctx.cursor = core::CursorKind::Pointer;
    const std::size_t row = row_at(p.y);
    // Moving within one row causes no redraw; this branch returns before the general dirty mark at
    // the end.
    if (highlighted_ != row) {
      highlighted_ = row;
      ctx.dirty |= widget::kDirtyRender;
    }
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    result = press(*down, ctx);
  } else if (const auto* wheel = std::get_if<ev::MouseWheel>(&event)) {
    if (!open_ || !dropdown_rect().contains(wheel->position.x, wheel->position.y)) return EventResult::Ignored;
    const float top = popup_max_scroll(kPopupRowHeight * static_cast<float>(filtered_.size()), list_height());
    // A positive delta scrolls back towards the first row.
    list_scroll_ = std::clamp(list_scroll_ - wheel->delta, 0.0f, top);
    result = EventResult::Handled;
  } else if (const auto* typed = std::get_if<ev::CharInput>(&event)) {
    if (!focused || !ev::is_char_input(typed->ch) || ctx.modifiers.ctrl) return EventResult::Ignored;
    const std::size_t at = char_boundary_pos();
    std::string piece;
    support::utf8::append(piece, typed->ch);
    const bool was_open = open_;
    const float old_height = list_height();
    text_.insert(at, piece);
    caret_ = at + piece.size();
    update_filter();
    open_ = true;
    // After refiltering, the same position may name another item, so Enter must not pick it.
    highlighted_.reset();
    after_edit(ctx, was_open, old_height);
    fire_change();
    result = EventResult::Handled;
  } else if (const auto* k = std::get_if<ev::KeyDown>(&event)) {
    if (!focused) return EventResult::Ignored;
    result = key(k->key.name, ctx);
  } else if (std::holds_alternative<ev::FocusGained>(event)) {
    focused = true;
    result = EventResult::Handled;
  } else if (std::holds_alternative<ev::FocusLost>(event)) {
    focused = false;
    if (open_) close_list(ctx);
    highlighted_.reset();
    result = EventResult::Handled;
  }
  // Every handled event that gets here asks for a redraw, even one that changed nothing, such as
  // Right at the end of the text.
  if (result != EventResult::Ignored) ctx.dirty |= widget::kDirtyRender;
  return result;
}

std::optional<widget::AccessibilityInfo> ComboboxElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::ComboBox;
  info.value = text_;
  return info;
}

void ComboboxElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [background, text, border, accent, muted] = FieldPalette::of(fields, "#1F2937");
  const float x = bounds_.x;
  const float y = bounds_.y;
  const float w = bounds_.width;

  list.push_rect_bordered(bounds_, background, {kRadius, kRadius, kRadius, kRadius},
                          focused ? dl::Border{accent, 2} : dl::Border{border, 1});
  // The text ends at 12 + (w - 40) = w - 28 from the left edge, exactly where the arrow starts.
  const Rect text_area{x + kTextInset, y + 13, w - 40, 16};
  if (text_.empty()) {
    list.push_text(placeholder_, text_area, muted, kFontSize);
  } else {
    list.push_text(text_, text_area, text, kFontSize);
  }
  if (focused) {
    const core::Color caret = fields.caret_color   ? *fields.caret_color
                              : fields.accent_color ? *fields.accent_color
                              : fields.color        ? *fields.color
                                                    : core::Color::from_hex("#3B82F6");
    list.push_text_cursor_styled(text_, char_boundary_pos(), x + kTextInset, y + 10, 20, kFontSize,
                                 fields.font_weight.value_or(400), caret, fields.font_family);
  }
  list.push_text(open_ ? "\uE5CE" : "\uE5CF", {x + w - 28, y + 15, 16, 12}, muted, kFontSize);
  // Leaves before the overlay and clip are begun, so their begin and end calls stay paired.
  if (!open_ || filtered_.empty()) return;

  const core::Color popup_background = popup_.color(PopupColor::Background).value_or(background);
  const core::Color popup_text = popup_.color(PopupColor::Color).value_or(text);
  const core::Color popup_border = popup_.color(PopupColor::Border).value_or(border);
  const core::Color hover = popup_.color(PopupColor::HoverBackground).value_or(shaded(popup_background, 0.95f));
  const Rect area = dropdown_rect();
  const float bottom = area.y + area.height;
  list.begin_overlay();
  list.push_shadow(area, core::Color{0, 0, 0, 0.12f}, 12, 0, 4, {kRadius, kRadius, kRadius, kRadius});
  list.push_rect_bordered(area, popup_background, {kRadius, kRadius, kRadius, kRadius}, dl::Border{popup_border, 1});
  // One pixel in on each side, so that scrolled rows don't paint over the border.
  list.push_clip({area.x + 1, area.y + 1, std::max(0.0f, area.width - 2), std::max(0.0f, area.height - 2)});
  const PopupRows rows{area.y - list_scroll_, filtered_.size()};
  const PopupRows::Range visible = rows.visible(area.y, bottom);
  for (std::size_t i = visible.first; i < visible.end; ++i) {
    const DropdownItem& item = items_[filtered_[i]];
    const float row_top = rows.row_top(i);
    const bool lit = highlighted_ == i;
    if (lit) {
      // The highlight is trimmed to the inside of the border: an unscrolled first row at 44..80 is
      // filled from 45, 35 high. Its outer corners use radius 7, the frame's 8 less the border's
      // 1.
      const float top = std::max(row_top, area.y + 1);
      const float height = std::max(0.0f, std::min(row_top + kPopupRowHeight, bottom - 1) - top);
      const float top_r = i == visible.first ? 7 : 0;
      const float bottom_r = i + 1 == visible.end ? 7 : 0;
      list.push_rect({x + 1, top, w - 2, height}, hover, {top_r, top_r, bottom_r, bottom_r});
    }
    core::Color colour = popup_text;
    // Disabled wins over highlighted, so such a row keeps its faded text under the pointer.
    if (item.disabled) {
      colour = with_alpha(popup_text, 0.5f);
    } else if (lit && popup_.color(PopupColor::HoverColor)) {
      colour = *popup_.color(PopupColor::HoverColor);
    }
    list.push_text(item.label, {x + kTextInset, row_top + 11, w - 24, 16}, colour, kFontSize);
  }
  list.pop_clip();
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
