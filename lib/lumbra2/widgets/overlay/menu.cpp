/*
 * Turns a builder-style description of a popup menu into an element that sizes, places, paints and
 * operates it. The builder gathers entries and signals in its props; the element copies them, and
 * its signals stay shared with the page, so writing one moves, opens or closes the menu. One
 * computed rectangle serves both painting and hit testing, so the two agree. The window size has
 * to be known before an overlay is requested, and it may come from layout, a drawn frame or an
 * event. Choosing an entry calls the handler first and then clears the open flag.
 */
#include "lumbra2/widgets/overlay/menu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::overlay {

namespace {

namespace dl = render::display_list;

constexpr float kEntryHeight = 32;
constexpr float kSeparatorHeight = 9;
constexpr float kPadding = 4;

// menu_rect and entry_at take row heights from here, while build_display_list advances by the two
// constants directly. Change them together or clicks will miss the painted rows.
float entry_height(const MenuItem& item) { return item.separator ? kSeparatorHeight : kEntryHeight; }

core::Color with_alpha(core::Color c, float a) {
  c.a = a;
  return c;
}

// A missing variable and one that holds something other than a colour both give nullopt, so the
// caller's fallback applies. The result is in linear colour.
std::optional<core::Color> style_color(const zss::ComputedStyle& style, std::string_view name) {
  const zss::StyleValue* value = style.get(name);
  if (!value) return std::nullopt;
  const auto* color = std::get_if<zss::Color>(&value->value);
  if (!color) return std::nullopt;
  return color->to_linear();
}

template <class T>
std::optional<T> first_of(std::optional<T> a, std::optional<T> b) {
  return a ? a : b;
}

}  // namespace

// The setters work on an rvalue and move the whole menu into the result, so calls chain on a
// temporary and a named menu needs std::move first.
PopupMenu PopupMenu::items(std::vector<MenuItem> items) && {
  props.items = std::move(items);
  return std::move(*this);
}
PopupMenu PopupMenu::open(signal::RwSignal<bool> open) && {
  props.open = open;
  return std::move(*this);
}
PopupMenu PopupMenu::anchor(signal::RwSignal<Rect> anchor) && {
  props.anchor = anchor;
  return std::move(*this);
}
PopupMenu PopupMenu::position(signal::RwSignal<lumbra2::input::Point> position) && {
  props.position = position;
  return std::move(*this);
}
PopupMenu PopupMenu::placement(MenuPlacement placement) && {
  props.placement = placement;
  return std::move(*this);
}
PopupMenu PopupMenu::min_width(float width) && {
  props.min_width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> PopupMenu::create_element() const {
  return std::make_unique<PopupMenuElement>(*this);
}
bool PopupMenu::can_update(const widget::Element& element) const {
  return dynamic_cast<const PopupMenuElement*>(&element) != nullptr;
}

// `open` belongs to the base class, so it is assigned in the body rather than in the initialiser
// list.
PopupMenuElement::PopupMenuElement(const PopupMenu& menu)
    : items_(menu.props.items),
      position_(menu.props.position),
      anchor_(menu.props.anchor),
      on_select_(menu.props.on_select),
      min_width_(menu.props.min_width),
      placement_(menu.props.placement) {
  open = menu.props.open;
}

// The highlighted index survives an update, and highlighted() hides it if the new list is too
// short. Both cached sizes depend on the entries and must be dropped here; position and anchor are
// read afresh by menu_rect and need no reset.
void PopupMenuElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const PopupMenu* next = widget::downcast_widget<PopupMenu>(widget);
  if (!next) return;
  items_ = next->props.items;
  position_ = next->props.position;
  anchor_ = next->props.anchor;
  open = next->props.open;
  placement_ = next->props.placement;
  on_select_ = next->props.on_select;
  min_width_ = next->props.min_width;
  cached_width_.reset();
  cached_height_.reset();
  mark_dirty(widget::kDirtyRender);
}

void PopupMenuElement::style_applied(const zss::ComputedStyle& style) {
  // A variable once set keeps its value when a later style lacks it.
  popup_background_ = first_of(style_color(style, "--popup-background"), popup_background_);
  popup_color_ = first_of(style_color(style, "--popup-color"), popup_color_);
  popup_border_ = first_of(style_color(style, "--popup-border"), popup_border_);
  popup_hover_background_ = first_of(style_color(style, "--popup-hover-background"), popup_hover_background_);
  popup_hover_color_ = first_of(style_color(style, "--popup-hover-color"), popup_hover_color_);
}

// The base records the offered maxima in bounds_, which then serve as the window size. The
// returned zero size keeps the menu from taking room among its siblings.
Size PopupMenuElement::layout(const layout::Constraints& constraints) {
  (void)OverlayElement::layout(constraints);
  set_content_size(bounds_.width, bounds_.height);
  return {0, 0};
}

// A size with a zero side is ignored, so a parent that offers no height does not erase a viewport
// learnt from a frame or an event.
void PopupMenuElement::set_content_size(float width, float height) {
  if (width > 0 && height > 0) viewport = {width, height};
}

// Without a text measurer a character counts as 0.6 of the font size: four characters at 13 give
// 31.2.
float PopupMenuElement::estimate_text_width(std::string_view text, float font_size) const {
  if (text_measure) return text_measure->measure_text_width(text, font_size, support::utf8::char_count(text));
  return static_cast<float>(support::utf8::char_count(text)) * font_size * 0.6f;
}

float PopupMenuElement::menu_width() const {
  if (cached_width_) return *cached_width_;
  float widest = std::max(min_width_, 0.0f);
  for (const MenuItem& item : items_) {
    if (item.separator) continue;
    // The extras match the insets used in painting: 16 + 8 is 12 on either side, and 40 + 8 is the
    // label's 36 after an icon plus 12 on the right. The font sizes 13 and 12 must also match
    // those in build_display_list.
    float w = estimate_text_width(item.label, 13) + (item.icon ? 40 : 16) + 8;
    if (item.shortcut) w += estimate_text_width(*item.shortcut, 12) + 16;
    widest = std::max(widest, w);
  }
  cached_width_ = std::ceil(widest);
  return *cached_width_;
}

// The height is the padding plus the rows: entry, separator, entry gives 8 + 32 + 9 + 32 = 81. The
// signals are read on every call, so only the size is cached, not the place.
Rect PopupMenuElement::menu_rect() const {
  if (!cached_height_) {
    float sum = 2 * kPadding;
    for (const MenuItem& item : items_) sum += entry_height(item);
    cached_height_ = sum;
  }
  const float h = *cached_height_;
  const float w = menu_width();
  const Rect anchor = anchor_.get_untracked();
  lumbra2::input::Point at = position_.get_untracked();
  if (placement_ == MenuPlacement::BelowLeft) at = {anchor.x, anchor.y + anchor.height};
  if (placement_ == MenuPlacement::BelowRight) at = {anchor.x + anchor.width - w, anchor.y + anchor.height};
  // The inner maximum keeps the upper limit from going negative, so a menu wider than the window
  // starts at 0. In a window 1280 wide, a menu of 180 starts at 1100 at most.
  if (viewport.width > 0) at.x = std::min(std::max(at.x, 0.0f), std::max(viewport.width - w, 0.0f));
  // The menu flips above the anchor only if it overflows the bottom and fits above. With height
  // 81, window height 800 and an anchor at y 750, height 30: 780 + 81 passes 800, so y becomes 750
  // - 81 = 669.
  if (viewport.height > 0 && at.y + h > viewport.height && anchor.y - h >= 0) at.y = anchor.y - h;
  return {at.x, std::max(at.y, 0.0f), w, h};
}

std::optional<std::size_t> PopupMenuElement::highlighted() const {
  if (highlighted_ && *highlighted_ < items_.size()) return highlighted_;
  return std::nullopt;
}

bool PopupMenuElement::selectable(std::size_t i) const {
  return i < items_.size() && !items_[i].separator && !items_[i].disabled;
}

// Rows are half-open: with the menu at y 100 the first entry covers 104 up to but not including
// 136, so a shared edge belongs to the lower row. Padding, separators and disabled entries give
// nullopt.
std::optional<std::size_t> PopupMenuElement::entry_at(const Rect& menu, lumbra2::input::Point p) const {
  if (p.x < menu.x || p.x >= menu.x + menu.width) return std::nullopt;
  float y = menu.y + kPadding;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const float h = entry_height(items_[i]);
    if (p.y >= y && p.y < y + h) return selectable(i) ? std::optional<std::size_t>(i) : std::nullopt;
    y += h;
  }
  return std::nullopt;
}

// The request spans the whole viewport rather than the menu's rectangle, and handle turns a press
// outside the panel into a close. Once the open flag is false it yields nothing, so close needs no
// separate hide command.
std::optional<widget::OverlayRequest> PopupMenuElement::overlay_request() const {
  if (!is_open() || viewport.width <= 0 || viewport.height <= 0) return std::nullopt;
  return widget::OverlayRequest{{0, 0}, viewport, true};
}

void PopupMenuElement::close(EventContext& ctx) {
  open.set(false);
  highlighted_.reset();
  ctx.dirty |= widget::kDirtyRender;
}

void PopupMenuElement::choose(std::size_t i, EventContext& ctx) {
  // The handler still sees the menu open.
  if (on_select_) {
    // The copy keeps the id valid during the call even if the handler leads to items_ being
    // replaced.
    const std::string id = items_[i].id;
    on_select_->call(id);
  }
  close(ctx);
}

void PopupMenuElement::highlight(std::optional<std::size_t> i, EventContext& ctx) {
  // Comparing through highlighted() treats a stale index as none, and an unchanged entry asks for
  // no repaint, which matters for the stream of pointer moves.
  if (i == highlighted()) return;
  highlighted_ = i;
  ctx.dirty |= widget::kDirtyRender;
}

EventResult PopupMenuElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (!is_open()) return EventResult::Ignored;
  // This has to come before any menu_rect call below, since clamping and flipping are skipped
  // while the viewport is unknown.
  adopt_viewport(ctx);
  if (ctx.text_measure && !text_measure) {
    text_measure = ctx.text_measure;
    // A width cached so far came from the 0.6 estimate and must be measured again. The height does
    // not depend on text and stays.
    cached_width_.reset();
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    const std::optional<std::size_t> at = highlighted();
    switch (key->key.name) {
      case lumbra2::input::Key::Escape: close(ctx); break;
      case lumbra2::input::Key::Enter:
        // The entry is checked again because an update may have disabled it since it was
        // highlighted. Without a usable highlight, Enter is swallowed and the menu stays open.
        if (at && selectable(*at)) choose(*at, ctx);
        break;
      case lumbra2::input::Key::Up:
      case lumbra2::input::Key::Down: {
        const bool up = key->key == lumbra2::input::Key::Up;
        std::optional<std::size_t> next;
        if (!at) {
          // With nothing highlighted, Up and Down both start at the first selectable entry.
          for (std::size_t i = 0; i < items_.size() && !next; ++i) {
            if (selectable(i)) next = i;
          }
        } else if (up) {
          // The test runs before the decrement, so the search begins at the entry above and stops
          // at index 0 without wrapping.
          for (std::size_t i = *at; i-- > 0 && !next;) {
            if (selectable(i)) next = i;
          }
        } else {
          for (std::size_t i = *at + 1; i < items_.size() && !next; ++i) {
            if (selectable(i)) next = i;
          }
        }
        if (next) highlight(next, ctx);
        break;
      }
      default: break;
    }
  } else if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button == lumbra2::input::MouseButton::Left) {
      const Rect menu = menu_rect();
      if (const std::optional<std::size_t> i = entry_at(menu, down->position)) {
        choose(*i, ctx);
      } else if (!menu.contains(down->position.x, down->position.y)) {
        // A press inside the panel on padding, a separator or a disabled entry reaches neither
        // branch and leaves the menu open.
        close(ctx);
      }
    }
  } else if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    highlight(entry_at(menu_rect(), move->position), ctx);
  }
  return EventResult::Handled;
}

void PopupMenuElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Also while closed: the page opens it into a known window.
  take_viewport(list);
  if (!is_open()) return;
  list.begin_overlay();
  // Colours fall back from the popup variable to the element's own style field and then to a fixed
  // default.
  const core::Color background = popup_background_.value_or(fields.background_color.value_or(core::Color{1, 1, 1, 1}));
  const core::Color text = popup_color_.value_or(fields.color.value_or(core::Color::from_hex("#374151")));
  const core::Color border = popup_border_.value_or(fields.border_color.value_or(core::Color::from_hex("#E5E7EB")));
  const core::Color hover_background = popup_hover_background_.value_or(
      core::Color{background.r * 0.95f, background.g * 0.95f, background.b * 0.95f, background.a});
  const core::Color muted = with_alpha(text, 0.4f);
  const Rect menu = menu_rect();
  const dl::TextAlign centred = dl::TextAlign::make(dl::TextAlign::kCenter, dl::TextAlign::kMiddle);
  const dl::TextAlign left = dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle);

  // Later commands paint over earlier ones, so the order is shadow, panel, rows. A test also
  // expects the panel as the second command of the overlay.
  list.push_shadow(menu, core::Color{0, 0, 0, 0.12f}, 12, 0, 4, {8, 8, 8, 8});
  list.push_rect_bordered(menu, background, {8, 8, 8, 8}, dl::Border{border, 1});
  const std::optional<std::size_t> lit = highlighted();
  float y = menu.y + kPadding;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& item = items_[i];
    if (item.separator) {
      // The line sits in the middle of its band: 4 above, 1 thick, 4 below make the 9 of
      // kSeparatorHeight.
      list.push_rect({menu.x + 8, y + 4, menu.width - 16, 1}, border, {0, 0, 0, 0});
      y += kSeparatorHeight;
      continue;
    }
    // An update can disable the entry that is highlighted, so the flag is checked here as well.
    const bool on = lit == i && !item.disabled;
    if (on) list.push_rect({menu.x + 4, y, menu.width - 8, kEntryHeight}, hover_background, {4, 4, 4, 4});
    const core::Color label = item.disabled ? muted : on ? popup_hover_color_.value_or(text) : text;
    if (item.icon) {
      core::Color icon = fields.icon_color.value_or(fields.color.value_or(label));
      if (on && fields.icon_color_hover) icon = *fields.icon_color_hover;
      if (item.disabled) {
        if (fields.icon_color_disabled) {
          icon = *fields.icon_color_disabled;
        } else {
          icon.a *= 0.38f;
        }
      }
      // The opacity is applied last and scales whatever alpha the state left, so it dims normal,
      // hovered and disabled icons alike.
      if (fields.icon_opacity) icon.a *= std::clamp(*fields.icon_opacity, 0.0f, 1.0f);
      list.push_text_aligned(*item.icon, {menu.x + 12, y, 20, kEntryHeight}, icon, 14, centred,
                             dl::TextDecoration::None, 400);
    }
    float right = menu.x + menu.width - 12;
    if (item.shortcut) {
      const float w = std::ceil(estimate_text_width(*item.shortcut, 12));
      list.push_text_aligned(*item.shortcut, {right - w, y, w, kEntryHeight}, muted, 12, left,
                             dl::TextDecoration::None, 400);
      // The label ends 16 before the shortcut. For a menu at x 100, width 180, `right` starts at
      // 268; a shortcut 44 wide begins at 224 and the label must end by 208.
      right = right - w - 16;
    }
    const float x = menu.x + (item.icon ? 36 : 12);
    list.push_text_aligned(item.label, {x, y, std::max(right - x, 0.0f), kEntryHeight}, label, 13, left,
                           dl::TextDecoration::None, 400);
    y += kEntryHeight;
  }
  list.end_overlay();
}

std::optional<widget::AccessibilityInfo> PopupMenuElement::accessibility_info() const {
  // Disabled entries are counted, separators are not.
  const auto entries = std::count_if(items_.begin(), items_.end(), [](const MenuItem& m) { return !m.separator; });
  widget::AccessibilityInfo info;
  info.label = "Menu with " + std::to_string(entries) + " items";
  info.role = widget::A11yRole::Menu;
  info.hidden = !is_open();
  return info;
}

}  // namespace lumbra2::widgets::overlay
