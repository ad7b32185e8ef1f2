/*
 * Builds, places, paints and runs a modal box with a row of buttons. The box and button rectangles
 * are computed afresh from the viewport, the width and the content, and both painting and hit
 * testing use them, so a click lands where a button was drawn. The viewport is therefore the key
 * shared state: layout, drawing and incoming events each refresh it before the geometry is read.
 * The open signal decides whether the element requests an overlay, paints and consumes input.
 */
#include "lumbra2/widgets/overlay/dialog.hpp"

#include <algorithm>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::overlay {

namespace {

namespace dl = render::display_list;

constexpr float kButtonWidth = 80;
constexpr float kButtonHeight = 36;
constexpr float kButtonGap = 8;
// Buttons start 8 below the top of this strip, so 8 + 36 leaves 12 beneath them.
constexpr float kFooter = 56;

// Alpha is left alone, so a hovered button darkens without turning more transparent.
core::Color scaled(const core::Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

Dialog Dialog::content(std::string content) && {
  props.content = std::move(content);
  return std::move(*this);
}
Dialog Dialog::icon(std::string icon) && {
  props.icon = std::move(icon);
  return std::move(*this);
}
Dialog Dialog::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}
Dialog Dialog::open(signal::RwSignal<bool> open) && {
  props.open = open;
  return std::move(*this);
}
Dialog Dialog::action(DialogAction action) && {
  props.actions.push_back(std::move(action));
  return std::move(*this);
}

std::unique_ptr<widget::Element> Dialog::create_element() const { return std::make_unique<DialogElement>(*this); }
bool Dialog::can_update(const widget::Element& element) const {
  return dynamic_cast<const DialogElement*>(&element) != nullptr;
}

Dialog ConfirmDialog::make(std::string title, std::string message, signal::RwSignal<bool> open,
                           SharedCallback<bool> on_result) {
  // One holder for both buttons: a result callback that failed once is
  // skipped by either.
  return Dialog(std::move(title))
      .content(std::move(message))
      .width(zss::Dimension::px(400))
      .open(open)
      .action(DialogAction("Cancel",
                           [open, on_result] {
                             open.set(false);
                             on_result.call(false);
                           }))
      .action(DialogAction(
          "OK",
          [open, on_result] {
            open.set(false);
            on_result.call(true);
          },
          true));
}

DialogElement::DialogElement(const Dialog& dialog)
    : title_(dialog.props.title),
      content_(dialog.props.content),
      actions_(dialog.props.actions),
      icon_(dialog.props.icon),
      width_(dialog.props.width) {
  // These two are inherited members, which a derived constructor's initializer list cannot name,
  // hence the assignments here. A property added to the dialog has to be copied both here and in
  // update.
  open = dialog.props.open;
  on_close = dialog.props.on_close;
}

void DialogElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Dialog* next = widget::downcast_widget<Dialog>(widget);
  if (!next) return;
  title_ = next->props.title;
  content_ = next->props.content;
  actions_ = next->props.actions;
  icon_ = next->props.icon;
  width_ = next->props.width;
  open = next->props.open;
  on_close = next->props.on_close;
  // A repaint is enough: layout reports a zero size whatever the text, and the box is recomputed
  // from these fields when it is drawn.
  mark_dirty(widget::kDirtyRender);
}

void DialogElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (fields.width) width_ = *fields.width;
}

Size DialogElement::layout(const layout::Constraints& constraints) {
  (void)OverlayElement::layout(constraints);
  // The laid-out bounds serve as the viewport until drawing or an event supplies the window's own.
  set_content_size(bounds_.width, bounds_.height);
  // The zero size keeps the dialog from taking room among its siblings; the box is painted in an
  // overlay instead.
  return {0, 0};
}

void DialogElement::set_content_size(float width, float height) {
  // An empty size is ignored and the earlier viewport stays, so the box is never centred in a
  // zero-sized area.
  if (width > 0 && height > 0) viewport = {width, height};
}

float DialogElement::box_width() const {
  // The style is consulted again here because update resets width_ to the widget's value. A
  // percentage is taken of the viewport: 50% of 1280 is 640.
  return resolve_against(fields.width ? *fields.width : width_, viewport.width);
}

Rect DialogElement::box() const {
  const float w = box_width();
  // With a message and buttons this is 56 + 108 + 16 = 180; with neither it is 48 + 16 = 64. The
  // text is not measured, so a long message does not make the box taller.
  const float h = (actions_.empty() ? 0 : kFooter) + (content_.empty() ? 48 : 108) + 16;
  return {(viewport.width - w) / 2, (viewport.height - h) / 2, w, h};
}

std::vector<Rect> DialogElement::action_rects() const {
  std::vector<Rect> out;
  if (actions_.empty()) return out;
  const Rect b = box();
  const auto n = static_cast<float>(actions_.size());
  // The row is aligned to the right, 16 inside the box. For a box at x 440, 400 wide, with two
  // buttons, the row is 168 wide and starts at 840 - 16 - 168 = 656; the second button starts at
  // 744. The early return above keeps n at 1 or more.
  const float first = b.x + b.width - 16 - (kButtonWidth * n + kButtonGap * (n - 1));
  const float y = b.y + b.height - kFooter + 8;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    out.push_back({first + (kButtonWidth + kButtonGap) * static_cast<float>(i), y, kButtonWidth, kButtonHeight});
  }
  return out;
}

Rect DialogElement::title_rect() const {
  const Rect b = box();
  // An icon moves the title 32 to the right and takes the same 32 off its width, so the right edge
  // stays put.
  const float s = icon_ ? 32 : 0;
  return {b.x + 24 + s, b.y + 8, b.width - 48 - s, 40};
}

std::optional<std::size_t> DialogElement::action_at(lumbra2::input::Point p) const {
  const std::vector<Rect> rects = action_rects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // The rectangles are in the order of actions_, so the index found here can be used on that
    // vector directly.
    if (rects[i].contains(p.x, p.y)) return i;
  }
  return std::nullopt;
}

void DialogElement::close(EventContext& ctx) { close_overlay(ctx); }

std::optional<widget::OverlayRequest> DialogElement::overlay_request() const {
  if (!is_open()) return std::nullopt;
  // The request spans the whole viewport rather than just the box, so presses on the dimmed area
  // also reach the dialog.
  return widget::OverlayRequest{{0, 0}, viewport, true};
}

EventResult DialogElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  // The viewport must be taken over before any hit test; otherwise an event that arrives before
  // the first frame would be compared with a box in the wrong place.
  adopt_viewport(ctx);
  // A closed dialog stops here and lets the event pass on to others.
  if (!sync_registration(ctx, {0, 0, viewport.width, viewport.height}, true, widget::kDirtyRender)) {
    return EventResult::Ignored;
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (key->key == lumbra2::input::Key::Escape) close(ctx);
  } else if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button == lumbra2::input::MouseButton::Left) {
      if (const std::optional<std::size_t> i = action_at(down->position)) {
        // The button's own callback runs while the dialog is still open.
        const SharedCallback<> callback = actions_[*i].callback;
        // The callback is a local copy, so it outlives a change to actions_ made while it runs.
        // With ConfirmDialog the open signal is already false when close follows.
        callback.call();
        close(ctx);
      } else if (!box().contains(down->position.x, down->position.y)) {
        close(ctx);
      }
    }
  } else if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const std::optional<std::size_t> i = action_at(move->position);
    if (i) ctx.cursor = core::CursorKind::Pointer;
    if (i != hovered_action_) {
      hovered_action_ = i;
      // The flag is added with |= so that one already set by the registration above is kept.
      ctx.dirty |= widget::kDirtyRender;
    }
  }
  // Nothing behind an open dialog receives input.
  return EventResult::Handled;
}

void DialogElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Also while closed: the page opens it into a known window.
  take_viewport(list);
  if (!is_open()) return;
  list.begin_overlay();
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color text = fields.color.value_or(core::Color::from_hex("#111827"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const Rect b = box();

  // Later commands cover earlier ones, so the order is backdrop, shadow, box, then its contents.
  list.push_rect({0, 0, viewport.width, viewport.height}, core::Color{0, 0, 0, 0.4f}, {0, 0, 0, 0});
  list.push_shadow(b, core::Color{0, 0, 0, 0.2f}, 24, 0, 8, {12, 12, 12, 12});
  list.push_rect_bordered(b, background, {12, 12, 12, 12}, dl::Border{border, 1});
  if (icon_) list.push_text_centered(*icon_, {b.x + 24, b.y + 13, 22, 22}, text, 22);
  list.push_text(title_, title_rect(), text, 18);
  if (!content_.empty()) {
    list.push_text(content_, {b.x + 24, b.y + 52, b.width - 48, 48}, core::Color{text.r, text.g, text.b, 0.7f}, 14);
  }
  const std::vector<Rect> rects = action_rects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const DialogAction& a = actions_[i];
    // An empty hovered_action_ equals no index, so without a hover no button is tinted.
    const bool hovered = hovered_action_ == i;
    const core::Color fill = a.primary ? (hovered ? scaled(accent, 0.9f) : accent)
                                       : (hovered ? scaled(background, 0.95f) : background);
    const core::Color edge = a.primary ? accent : border;
    const core::Color label = a.primary ? core::Color{1, 1, 1, 1} : core::Color{text.r, text.g, text.b, 0.7f};
    list.push_rect_bordered(rects[i], fill, {6, 6, 6, 6}, dl::Border{edge, 1});
    list.push_text_centered(a.label, rects[i], label, 14);
  }
  list.end_overlay();
}

std::optional<widget::AccessibilityInfo> DialogElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = title_;
  if (!content_.empty()) info.description = content_;
  info.role = widget::A11yRole::Group;
  // A closed dialog still returns its information, marked as hidden, instead of returning nothing.
  info.hidden = !is_open();
  return info;
}

}  // namespace lumbra2::widgets::overlay
