/*
 * Sizes and paints an icon button with an optional label, and turns pointer and key input into
 * clicks. Pointer events go to the shared handle_pointer, which gets change to store the hover and
 * press flags and a lambda to run the click callbacks; Enter and Space take their own path and
 * also flip the active flag. colors derives fill and ink from those flags, the props and the style
 * record, and build_display_list asks it on each paint.
 */
#include "lumbra2/widgets/buttons/tool_button.hpp"

#include <algorithm>
#include <cstdint>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::buttons {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

constexpr core::Color kClear{0, 0, 0, 0};

}  // namespace

std::unique_ptr<widget::Element> ToolButton::create_element() const {
  return std::make_unique<ToolButtonElement>(*this);
}

bool ToolButton::can_update(const widget::Element& element) const {
  return dynamic_cast<const ToolButtonElement*>(&element) != nullptr;
}

ToolButtonElement::ToolButtonElement(const ToolButton& button) : props_(button.props) { disabled = props_.disabled; }

void ToolButtonElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const ToolButton* button = widget::downcast_widget<ToolButton>(widget);
  if (!button) return;
  props_ = button->props;
  disabled = props_.disabled;
  mark_dirty(widget::kDirtyRender);
}

// The box is the icon side plus 8 in both directions, so size 32 gives 40 by 40. A label adds its
// width and a gap of 6: with 50 of text the width is 96. Both sides are capped by the constraints'
// maximum, while the minimum is not consulted.
Size ToolButtonElement::layout(const layout::Constraints& c) {
  const float size = props_.size;
  float width = size;
  if (props_.label) {
    const bool bold = fields.font_weight.value_or(400) > 699;
    // Without a text measurer each character is taken as 8 wide, counted as UTF-8 characters
    // rather than bytes, so accented letters do not widen the button.
    const float text = text_measure ? label_width(text_measure.get(), *props_.label, label_font_size(), bold,
                                                  fields.font_family, 0, false)
                                    : 8 * static_cast<float>(support::utf8::char_count(*props_.label));
    width = 6 + size + text;
  }
  return store_size({std::min(width + 8, c.max_width), std::min(size + 8, c.max_height)});
}

std::pair<core::Color, core::Color> ToolButtonElement::colors() const {
  const core::Color base_fill = fields.background_color.value_or(core::Color::from_hex("#F3F4F6"));
  core::Color foreground = fields.color.value_or(core::Color::from_hex("#374151"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  // One state map is enough to hand the colours over to the style record; the built-in rules
  // further down are then skipped.
  const bool state_styles = fields.hover_props.has_value() || fields.active_props.has_value() ||
                            fields.focus_props.has_value() || fields.selected_props.has_value();
  if (state_styles) {
    // An empty map to point at when there are no base props. Being static, it outlives the
    // pointer.
    static const zss::animation::AnimatedPropertyMap kNone;
    const zss::animation::AnimatedPropertyMap* state = fields.base_props.has_value() ? &*fields.base_props : &kNone;
    // Press beats hover. A pressed button without active props falls through to the hover map if
    // it is hovered, otherwise to the base.
    if (pressed && fields.active_props.has_value()) {
      state = &*fields.active_props;
    } else if (hovered && fields.hover_props.has_value()) {
      state = &*fields.hover_props;
    }
    return {fields.effective_bg(*state, kClear), fields.effective_fg(*state, foreground)};
  }
  const core::Color ink = props_.active ? accent : foreground;
  if (disabled) {
    foreground.a = 0.4f;
    return {kClear, foreground};
  }
  // Pressing darkens the fill by 5 percent, so a channel of 0.8 becomes 0.76; alpha is kept.
  if (pressed) return {{base_fill.r * 0.95f, base_fill.g * 0.95f, base_fill.b * 0.95f, base_fill.a}, ink};
  if (hovered || props_.active) return {base_fill, ink};
  // Reached only when neither pressed, hovered nor active, so the plain foreground is the right
  // ink.
  return {kClear, foreground};
}

void ToolButtonElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [fill, ink] = colors();
  const float r = corner_radius(fields, bounds_, 6);
  if (fill.a > 0) list.push_rect(bounds_, fill, {r, r, r, r});
  const float size = props_.size;
  if (!props_.label) {
    list.push_text_centered(props_.icon, bounds_, ink, 0.7f * size);
    return;
  }
  // The icon sits 10 left of centre to make room for the label. In a width of 96 with size 32 it
  // starts at 22, and the label at 22 + 32 + 6 = 60.
  const Rect icon{bounds_.x + (bounds_.width - size) / 2 - 10, bounds_.y + (bounds_.height - size) / 2, size, size};
  list.push_text_centered(props_.icon, icon, ink, 0.7f * size);
  // As computed: with a long label it runs past the right edge.
  list.push_text_styled(*props_.label, {icon.x + size + 6, icon.y + 4, bounds_.width - size - 16, size - 8}, ink,
                        label_font_size(), TextAlign::make(TextAlign::kLeft, TextAlign::kMiddle),
                        TextDecoration::None, fields.font_weight.value_or(400), fields.font_family);
}

// Stores both flags before starting the transition, which is given the new values. It returns
// Handled even if neither flag changed.
EventResult ToolButtonElement::change(bool h, bool p, EventContext& ctx) {
  hovered = h;
  pressed = p;
  fields.start_transition_to(hovered, pressed, false, false);
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult ToolButtonElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const auto clicked = [&](lumbra2::input::Point at) { click(props_.on_click, props_.on_click_at, at); };
  if (auto pointer = handle_pointer(
          *this, event, ctx, [&](bool h, bool p) { return change(h, p, ctx); }, clicked)) {
    return *pointer;
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (!focused || (key->key != lumbra2::input::Key::Enter && key->key != lumbra2::input::Key::Space))
      return EventResult::Ignored;
    // Flipped before the callbacks run, so one that reads active() sees the new state. The
    // pointer's click lambda does not touch the flag.
    props_.active = !props_.active;
    // A key has no position, so the callbacks get the centre of the button.
    clicked(centre(bounds_));
    // Passes the flags on unchanged, for the repaint and the Handled result.
    return change(hovered, pressed, ctx);
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event) ||
      std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    focused = std::holds_alternative<lumbra2::input::FocusGained>(event);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

std::optional<widget::AccessibilityInfo> ToolButtonElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  // The first one present wins: accessible label, then label, then the icon string. Presence is
  // what counts, so an empty accessible label still hides the others.
  info.label = props_.accessible_label ? *props_.accessible_label : props_.label ? *props_.label : props_.icon;
  info.role = widget::A11yRole::Button;
  info.disabled = disabled;
  info.focused = focused;
  info.pressed = pressed;
  return info;
}

}  // namespace lumbra2::widgets::buttons
