/*
 * Draws a field with a scrolling pop-up list of items, lets the pointer or the keyboard choose
 * one, and fits the field to its widest text when no width is given. Events enter through handle,
 * which passes presses and keys on; from there open_list, close_list and choose change the open
 * state. selection_ holds the chosen item's value, and the field's label and the marked row are
 * found by comparing items with it. Hit testing and drawing share list_rect and rows, which depend
 * on open_upward_ and list_scroll_.
 */
#include "lumbra2/widgets/input/dropdown.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/unicode.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace dl = render::display_list;

constexpr float kFieldHeight = 40;
constexpr std::string_view kTextColour = "#111827";
constexpr float kTextInset = 12;
constexpr float kArrowWidth = 32;
constexpr float kAutoWidthExtra = 44;
// Equals kUnmeasuredLabel + kAutoWidthExtra, 112 + 44, so with and without an icon the unmeasured
// widths differ by just the icon's share.
constexpr float kUnmeasuredWidth = 156;
constexpr float kUnmeasuredLabel = 112;
constexpr PopupColor kReadColours[] = {
    PopupColor::Background,      PopupColor::Color,           PopupColor::Accent,
    PopupColor::Border,          PopupColor::HoverBackground, PopupColor::HoverColor,
    PopupColor::SelectedBackground, PopupColor::SelectedColor,
};

constexpr dl::TextAlign kLeftMiddle = dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle);

// Whatever is not in pixels is taken as a percentage. A share of an unbounded space has no size
// and gives 0, which keeps infinity out of the layout.
float of_available(const zss::Dimension& d, float available) {
  if (d.unit == zss::Dimension::Unit::Px) return d.value;
  return std::isfinite(available) ? d.value * available / 100 : 0;
}

}  // namespace

// Keeps one entry per item in the same order, so an index into the result is an index into the
// items.
std::vector<std::string> lowered_labels(const std::vector<DropdownItem>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const DropdownItem& item : items) out.push_back(support::unicode::to_lower(item.label));
  return out;
}

// The query must already be lowered, since the comparison is exact. The indexes come back in
// ascending order: "ap" in {"apple", "banana", "grape"} gives 0 and 2. An empty query is found in
// every label and returns them all.
std::vector<std::size_t> labels_containing(const std::vector<std::string>& lowered, std::string_view lowered_query) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (lowered[i].find(lowered_query) != std::string::npos) out.push_back(i);
  }
  return out;
}

Dropdown Dropdown::with_items(std::vector<DropdownItem> items) { return Dropdown().items(std::move(items)); }

Dropdown Dropdown::items(std::vector<DropdownItem> items) && {
  props.items = std::move(items);
  return std::move(*this);
}
// Takes an item's value, not its label, and does not check that such an item exists.
Dropdown Dropdown::selected(std::string_view value) && {
  props.selection.set(std::string(value));
  return std::move(*this);
}
Dropdown Dropdown::placeholder(std::string text) && {
  props.placeholder = std::move(text);
  return std::move(*this);
}
Dropdown Dropdown::icon(std::string glyph) && {
  props.icon = std::move(glyph);
  return std::move(*this);
}
Dropdown Dropdown::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}
Dropdown Dropdown::max_height(float height) && {
  props.max_list_height = height;
  return std::move(*this);
}
Dropdown Dropdown::disabled(bool disabled) && {
  props.disabled = disabled;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Dropdown::create_element() const { return std::make_unique<DropdownElement>(*this); }

bool Dropdown::can_update(const widget::Element& element) const {
  return dynamic_cast<const DropdownElement*>(&element) != nullptr;
}

DropdownElement::DropdownElement(const Dropdown& d)
    : items_(d.props.items),
      placeholder_(d.props.placeholder),
      icon_(d.props.icon),
      width_(d.props.width),
      selection_(d.props.selection),
      on_change_(d.props.on_change),
      max_list_height_(d.props.max_list_height) {
  disabled = d.props.disabled;
}

void DropdownElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Dropdown* d = widget::downcast_widget<Dropdown>(widget);
  if (!d) return;
  // Compares with the old members, so it has to come before the assignments below. Only these
  // three decide the automatic width at a given font size; a new selection or callback keeps the
  // cached one.
  if (items_ != d->props.items || placeholder_ != d->props.placeholder || icon_ != d->props.icon) auto_width_.reset();
  // The open state, the highlight and the scroll offset outlive the change of items, so
  // highlighted_ can point past the end of a shorter list; key checks for that before using it.
  items_ = d->props.items;
  selection_ = d->props.selection;
  placeholder_ = d->props.placeholder;
  disabled = d->props.disabled;
  width_ = d->props.width;
  max_list_height_ = d->props.max_list_height;
  on_change_ = d->props.on_change;
  icon_ = d->props.icon;
  mark_dirty(widget::kDirtyRender);
}

void DropdownElement::mount(widget::ElementTree& tree) {
  WidgetElement::mount(tree);
  // The cached width remembers its font size but not whether text could be measured, so a width
  // from before mounting is dropped and the next layout works it out again.
  auto_width_.reset();
}

void DropdownElement::style_applied(const zss::ComputedStyle& style) { popup_.apply(style, kReadColours); }

// Takes the widest of the placeholder and all labels, not just the selected one, so choosing
// another item does not resize the field. With a widest text of 100 and no icon it is 100 + 12 +
// 44 = 156; an icon at font size 14 adds 22.
float DropdownElement::automatic_width() {
  const float f = font_size();
  // Exact comparison of floats is enough, because auto_width_font_ is a plain copy of an earlier
  // font_size().
  if (auto_width_ && auto_width_font_ == f) return *auto_width_;
  const float icon = icon_ ? f + 8 : 0;
  float w;
  if (text_measure) {
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    float widest = text_measure->measure_text_width(placeholder_, f, kAll);
    for (const DropdownItem& item : items_) widest = std::max(widest, text_measure->measure_text_width(item.label, f, kAll));
    w = widest + kTextInset + icon + kAutoWidthExtra;
  } else {
    // Without a way to measure, the labels do not count: an icon at font size 14 gives 22 + 112 +
    // 44 = 178 whatever the items say.
    w = icon_ ? f + 8 + kUnmeasuredLabel + kAutoWidthExtra : kUnmeasuredWidth;
  }
  auto_width_ = w;
  auto_width_font_ = f;
  return w;
}

Size DropdownElement::layout(const layout::Constraints& c) {
  const float maxw = c.max_width;
  const float limit = fields.max_width ? of_available(*fields.max_width, maxw) : maxw;
  const std::optional<zss::Dimension> requested = fields.width ? fields.width : width_;
  const float wanted = requested ? of_available(*requested, maxw) : automatic_width();
  // The wish gives way to both the style's maximum and the space at hand: 50% of 400 with a
  // maximum of 150 pixels ends at 150.
  const float w = std::min(std::min(wanted, limit), maxw);
  const float h = fields.height ? of_available(*fields.height, c.max_height) : kFieldHeight;
  return store_size({w, h});
}

widget::ExplicitDimensions DropdownElement::explicit_dimensions(float /*parent_width*/, float /*parent_height*/) const {
  return {reported_size(fields.width ? fields.width : width_), reported_size(fields.height)};
}

// Gives nothing both when no value is selected and when no item carries the selected value; the
// field shows its placeholder in either case. Among items with equal values the first one supplies
// the label.
std::optional<std::string> DropdownElement::get_selected_label() const {
  const std::optional<std::string> value = selection_.get();
  if (!value) return std::nullopt;
  for (const DropdownItem& item : items_) {
    if (item.value == *value) return item.label;
  }
  return std::nullopt;
}

float DropdownElement::corner_radius() const {
  if (!fields.border_radius) return 6;
  // Only the first of the style's radii is used, for all four corners. A percentage refers to the
  // shorter side: 50% on a field of 200 by 40 is 20.
  return of_available((*fields.border_radius)[0], std::min(bounds_.width, bounds_.height));
}

float DropdownElement::list_height() const {
  return popup_.list_height(kPopupRowHeight * static_cast<float>(items_.size()), max_list_height_);
}

Rect DropdownElement::list_rect() const { return popup_list_rect(bounds_, list_height(), open_upward_); }

// Scrolling moves the origin of the rows up, so row 0 starts above the list by list_scroll_ and
// hit testing and drawing need no further correction.
PopupRows DropdownElement::rows() const { return {list_rect().y - list_scroll_, items_.size()}; }

std::optional<std::size_t> DropdownElement::row_under(float x, float y) const {
  // Rows scrolled out of the list are not there to be hit.
  if (!list_rect().contains(x, y)) return std::nullopt;
  return rows().at(y);
}

// Settles the direction once per opening, before the overlay is requested with it; list_rect
// relies on it until the next opening. The highlight is left alone because key sets it just before
// calling this.
void DropdownElement::open_list(EventContext& ctx) {
  const float h = list_height();
  open_ = true;
  open_upward_ = opens_upward(bounds_, h, ctx.viewport.height);
  request_popup_overlay(ctx, popup_overlay_rect(bounds_, h, open_upward_));
}

void DropdownElement::close_list(EventContext& ctx) {
  open_ = false;
  close_popup_overlay(ctx);
}

// The index must be in range and its item enabled; both callers check that first. Choosing the
// item that is already selected calls the callback again.
void DropdownElement::choose(std::size_t index, EventContext& ctx) {
  // A copy, because the callback gets a view of it, and that view must hold even if items_ is
  // replaced while the callback runs.
  const std::string value = items_[index].value;
  selection_.set(value);
  // The cell is released before the callback runs.
  call_if_set(on_change_, std::string_view(value));
  // The list closes after the callback, so open_ is still true while that runs.
  close_list(ctx);
}

EventResult DropdownElement::press(const ev::MouseDown& down, EventContext& ctx) {
  if (down.button != ev::MouseButton::Left) return EventResult::Ignored;
  const ev::Point p = down.position;
  if (hit_test(p.x, p.y)) {
    if (open_) {
      close_list(ctx);
    } else {
      open_list(ctx);
    }
    return EventResult::Handled;
  }
  if (!open_) return EventResult::Ignored;
  const std::optional<std::size_t> row = row_under(p.x, p.y);
  // A press on a disabled row is treated like one outside the list: it closes the list, leaves the
  // selection as it is and is still consumed.
  if (row && !items_[*row].disabled) {
    choose(*row, ctx);
  } else {
    close_list(ctx);
  }
  return EventResult::Handled;
}

// An open list takes keys without asking for focus; a closed one opens only when focused. Up and
// Down stop at the ends and do not wrap, and they can rest on a disabled item, which Enter then
// refuses.
EventResult DropdownElement::key(ev::Key::Name key, EventContext& ctx) {
  const std::size_t n = items_.size();
  if (open_) {
    switch (key) {
      case ev::Key::Escape:
        close_list(ctx);
        return EventResult::Handled;
      case ev::Key::Enter:
        // The range check covers a highlight left over from a longer list, and the 0 that Down
        // sets when opening an empty one.
        if (!highlighted_ || *highlighted_ >= n || items_[*highlighted_].disabled) return EventResult::Ignored;
        choose(*highlighted_, ctx);
        return EventResult::Handled;
      case ev::Key::Up:
        // With no highlight yet, Up starts at the first row just as Down does.
        if (!highlighted_) {
          if (n > 0) highlighted_ = 0;
        } else if (*highlighted_ > 0) {
          --*highlighted_;
        }
        return EventResult::Handled;
      case ev::Key::Down:
        if (!highlighted_) {
          if (n > 0) highlighted_ = 0;
        } else if (*highlighted_ + 1 < n) {
          ++*highlighted_;
        }
        return EventResult::Handled;
      default:
        return EventResult::Ignored;
    }
  }
  if (!focused) return EventResult::Ignored;
  switch (key) {
    case ev::Key::Enter:
    case ev::Key::Space:
      break;
    case ev::Key::Up:
      // Up opens with the last row highlighted and Down with the first. Enter and Space keep
      // whatever highlight the last opening left.
      if (n > 0) highlighted_ = n - 1;
      break;
    case ev::Key::Down:
      highlighted_ = 0;
      break;
    default:
      return EventResult::Ignored;
  }
  open_list(ctx);
  return EventResult::Handled;
}

EventResult DropdownElement::handle(const ev::Event& event, EventContext& ctx) {
  EventResult result = EventResult::Ignored;
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    // The hover state is compared before it is overwritten; a move that changes neither it nor the
    // highlighted row stays Ignored and causes no repaint.
    const bool hover_changed = inside != hovered;
    hovered = inside;
    if (inside) ctx.cursor = core::CursorKind::Pointer;
    if (open_) {
      const std::optional<std::size_t> row = row_under(move->position.x, move->position.y);
      // Leaving the rows gives an empty row, so a pointer move outside the list also clears a
      // highlight set by the keyboard.
      if (row != highlighted_) {
        highlighted_ = row;
        result = EventResult::Handled;
      }
    }
    if (hover_changed) result = EventResult::Handled;
  } else if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    result = press(*down, ctx);
  } else if (const auto* wheel = std::get_if<ev::MouseWheel>(&event)) {
    if (!open_) return EventResult::Ignored;
    const float top = popup_max_scroll(kPopupRowHeight * static_cast<float>(items_.size()), list_height());
    // A negative delta scrolls towards the end: from 0, a delta of -40 gives 40 if the content
    // reaches that far. At either end the clamp returns the old offset and the event is passed on
    // as Ignored.
    const float scroll = std::clamp(list_scroll_ - wheel->delta, 0.0f, top);
    if (scroll == list_scroll_) return EventResult::Ignored;
    list_scroll_ = scroll;
    result = EventResult::Handled;
  } else if (const auto* k = std::get_if<ev::KeyDown>(&event)) {
    result = key(k->key.name, ctx);
  } else if (std::holds_alternative<ev::FocusGained>(event)) {
    focused = true;
    result = EventResult::Handled;
  } else if (std::holds_alternative<ev::FocusLost>(event)) {
    focused = false;
    // Without focus the list could no longer be worked from the field, so it closes as well.
    if (open_) close_list(ctx);
    result = EventResult::Handled;
  }
  // The one place that asks for a repaint, so a branch that changes something visible must set
  // result to Handled.
  if (result != EventResult::Ignored) ctx.dirty |= widget::kDirtyRender;
  return result;
}

std::optional<widget::AccessibilityInfo> DropdownElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::ComboBox;
  info.value = get_selected_label();
  // An empty placeholder is left out instead of being reported as empty text.
  if (!placeholder_.empty()) info.placeholder = placeholder_;
  info.disabled = disabled;
  info.focused = focused;
  info.expanded = open_;
  return info;
}

void DropdownElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [background, text, border, accent, muted] = FieldPalette::of(fields, kTextColour);
  const float f = font_size();
  const float r = corner_radius();
  const float b = fields.border_width.value_or(1);
  const bool lit = hovered || open_;

  const core::Color fill = disabled ? shaded(background, 0.95f) : background;
  const core::Color edge = !disabled && lit ? accent : border;
  // A hovered or open field gets an edge of at least 2, while a thicker styled border keeps its
  // width.
  const float edge_width = lit ? std::max(b, 2.0f) : b;
  list.push_rect_bordered(bounds_, fill, {r, r, r, r}, dl::Border{edge, edge_width});

  float tx = bounds_.x + kTextInset;
  if (icon_) {
    list.push_text_centered(*icon_, {tx, bounds_.y, f + 6, bounds_.height}, disabled ? muted : with_alpha(text, 0.6f),
                            f + 2);
    tx += f + 8;
  }
  const std::optional<std::string> label = get_selected_label();
  const core::Color label_colour = disabled ? muted : label ? text : muted;
  // The text runs from tx to the arrow's strip: in a field 200 wide without an icon that is 200 -
  // 32 - 12 = 156. With an icon at font size 14, tx has moved by 22 and 134 remain.
  list.push_text_styled(label ? *label : placeholder_,
                        {tx, bounds_.y, bounds_.x + bounds_.width - kArrowWidth - tx, bounds_.height}, label_colour, f,
                        kLeftMiddle, dl::TextDecoration::None, fields.font_weight.value_or(400), fields.font_family);
  list.push_text_centered(open_ ? "\uE5CE" : "\uE5CF",
                          {bounds_.x + bounds_.width - kArrowWidth, bounds_.y, 24, bounds_.height}, muted, 18);
  if (open_) draw_list(list);
}

void DropdownElement::draw_list(render::DisplayList& list) {
  const FieldPalette field = FieldPalette::of(fields, kTextColour);
  // Each colour comes from the popup's style, else from the field's palette. The hover and
  // selected fills are derived from the colours settled just above them, so restyling only the
  // popup's background also shifts its hover shade.
  const core::Color background = popup_.color(PopupColor::Background).value_or(field.background);
  const core::Color text = popup_.color(PopupColor::Color).value_or(field.text);
  const core::Color accent = popup_.color(PopupColor::Accent).value_or(field.accent);
  const core::Color border = popup_.color(PopupColor::Border).value_or(field.border);
  const core::Color hover = popup_.color(PopupColor::HoverBackground).value_or(shaded(background, 0.94f));
  const core::Color chosen = popup_.color(PopupColor::SelectedBackground).value_or(with_alpha(accent, 0.1f));
  const float f = font_size();
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const float r = corner_radius();
  const float b = fields.border_width.value_or(1);
  // The fills lie inside the border, so their corners need the outer radius less the border: 6 - 1
  // = 5. A border thicker than the radius gives square corners.
  const float ri = std::max(0.0f, r - b);
  const Rect area = list_rect();

  list.begin_overlay();
  // Shadow and frame come before the clip, which would otherwise cut them off at the inner edge.
  list.push_shadow(area, core::Color{0, 0, 0, 0.15f}, 12, 0, 4, {r, r, r, r});
  list.push_rect_bordered(area, background, {r, r, r, r}, dl::Border{border, b});
  list.push_clip({area.x + b, area.y + b, std::max(0.0f, area.width - 2 * b), std::max(0.0f, area.height - 2 * b)});

  const std::optional<std::string> value = selection_.get();
  const PopupRows rows = this->rows();
  // Only the rows that show in the list are drawn; end is one past the last of them.
  const PopupRows::Range visible = rows.visible(area.y, area.y + area.height);
  const float inner_x = area.x + b;
  const float inner_w = area.width - 2 * b;
  for (std::size_t i = visible.first; i < visible.end; ++i) {
    const DropdownItem& item = items_[i];
    const float row_top = rows.row_top(i);
    // The fill of a partly scrolled row is cut to the inside of the border, so its rounded corners
    // follow the list's edge. With the list at y 44, a border of 1 and a scroll of 10, row 0
    // starts at 34 but its fill at 45.
    const float top = std::max(row_top, area.y + b);
    const float height = std::max(0.0f, std::min(row_top + kPopupRowHeight, area.y + area.height - b) - top);
    // Only the first and last visible rows are rounded; a single visible row is both and gets all
    // four corners.
    const float top_r = i == visible.first ? ri : 0;
    const float bottom_r = i + 1 == visible.end ? ri : 0;
    const bool is_selected = value && item.value == *value;
    const bool is_highlighted = highlighted_ == i;
    std::optional<core::Color> fill;
    // Disabled goes before selected and selected before highlighted, here and in the label's
    // colour below.
    if (item.disabled) {
      fill = shaded(background, 0.95f);
    } else if (is_selected) {
      fill = chosen;
    } else if (is_highlighted) {
      fill = hover;
    }
    if (fill) list.push_rect({inner_x, top, inner_w, height}, *fill, {top_r, top_r, bottom_r, bottom_r});

    float label_x = area.x + b + kTextInset;
    if (item.icon) {
      // Icon and label are placed by row_top, not by the cut fill, so they slide out under the
      // clip instead of being squeezed into the visible part.
      list.push_text_centered(*item.icon, {label_x, row_top, 20, kPopupRowHeight},
                              with_alpha(text, item.disabled ? 0.5f : 0.6f), f);
      label_x += 24;
    }
    core::Color colour = text;
    if (item.disabled) {
      colour = with_alpha(text, 0.5f);
    } else if (is_selected) {
      colour = popup_.color(PopupColor::SelectedColor).value_or(accent);
    } else if (is_highlighted) {
      colour = popup_.color(PopupColor::HoverColor).value_or(text);
    }
    // Keeps 32 free at the right end, selected or not, so the label does not run into the check
    // mark drawn in the last 28.
    list.push_text_styled(item.label, {label_x, row_top, inner_w - (label_x - inner_x) - 32, kPopupRowHeight}, colour, f,
                          kLeftMiddle, dl::TextDecoration::None, weight, fields.font_family);
    if (is_selected) {
      list.push_text_centered("\uE5CA", {inner_x + inner_w - 28, row_top, 20, kPopupRowHeight}, accent, f);
    }
  }
  list.pop_clip();
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
