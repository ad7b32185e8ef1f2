/*
 * Sizes, paints and drives a row of segments that share one bar. layout measures each segment and
 * stores the scaled results in widths_; painting and the lookup from pointer position to segment
 * both read that vector, so layout has to come first for the two to agree. Pointer events move
 * hovered_ and pressed_, and a release or a key goes through select, which stores the new index
 * and reports it. The tint, accent and disabled colours are worked out afresh on each paint from
 * those fields and the style record.
 */
#include "lumbra2/widgets/buttons/segmented_button.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/buttons/button.hpp"

namespace lumbra2::widgets::buttons {
namespace {

using render::display_list::Radii;
using render::display_list::TextAlign;
using render::display_list::TextDecoration;

// Lightens a dark background, darkens a light one.
core::Color hover_tint(core::Color c) {
  // The plain mean of the three channels decides, and alpha is left alone. A channel of 0.2 on a
  // dark colour becomes 0.2 + 0.8 * 0.12 = 0.296, and 0.9 on a light one becomes 0.828, so values
  // within 0 to 1 stay there.
  const bool dark = (c.r + c.g + c.b) / 3 < 0.5f;
  for (float* channel : {&c.r, &c.g, &c.b}) *channel = dark ? *channel + (1 - *channel) * 0.12f : *channel * 0.92f;
  return c;
}

core::Color with_alpha(core::Color c, float a) {
  c.a = a;
  return c;
}

}  // namespace

std::unique_ptr<widget::Element> SegmentedButton::create_element() const {
  return std::make_unique<SegmentedButtonElement>(*this);
}

// Only the element's type counts; differing segments or callbacks are taken over by update.
bool SegmentedButton::can_update(const widget::Element& element) const {
  return dynamic_cast<const SegmentedButtonElement*>(&element) != nullptr;
}

SegmentedButtonElement::SegmentedButtonElement(const SegmentedButton& button) : props_(button.props) {
  disabled = props_.disabled;
}

// Replaces the props as a whole but keeps hovered_ and pressed_, so a rebuild between press and
// release does not drop the press.
void SegmentedButtonElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const SegmentedButton* button = widget::downcast_widget<SegmentedButton>(widget);
  if (!button) return;
  props_ = button->props;
  disabled = props_.disabled;
  mark_dirty(widget::kDirtyRender);
}

// Accepts a bare number or a px length. With another unit, or without the property,
// segment_padding_ keeps its value. The padding is the total for a segment, not per side: as the
// content is centred, 16 gives 8 left and right.
void SegmentedButtonElement::style_applied(const zss::ComputedStyle& style) {
  const zss::StyleValue* v = style.get("segment-padding");
  if (!v) return;
  if (const float* n = std::get_if<float>(&v->value)) segment_padding_ = *n;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&v->value); l && l->unit == zss::LengthUnit::Px) {
    segment_padding_ = l->value;
  }
}

float SegmentedButtonElement::text_width(const Segment& segment) const {
  const float fs = fields.font_size.value_or(14);
  const bool bold = fields.font_weight.value_or(400) >= 700;
  return label_width(text_measure.get(), segment.label, fs, bold, fields.font_family, 0.6f, false);
}

Size SegmentedButtonElement::layout(const layout::Constraints& c) {
  float height = 36;
  if (fields.height) {
    // A height that is not in px counts as a percentage of max_height: 50 of 200 gives 100. Under
    // an unbounded height there is nothing to take a share of, so it becomes 0.
    height = fields.height->unit == zss::Dimension::Unit::Px
                 ? fields.height->value
                 : (std::isfinite(c.max_height) ? fields.height->value * c.max_height / 100 : 0);
  }
  const float fs = fields.font_size.value_or(14);
  widths_.clear();
  float total = 0;
  for (const Segment& s : props_.segments) {
    // The icon's share, 1.2 times the font size plus a gap of 6, must match t and the gap in
    // build_display_list. At font size 14 it is 22.8.
    const float natural = text_width(s) + (s.icon ? fs * 1.2f + 6 : 0) + segment_padding_;
    widths_.push_back(natural);
    total += natural;
  }
  // Fills a bounded width completely; only an unbounded one falls back to the natural total,
  // raised to min_width if need be.
  const float width = std::isfinite(c.max_width) ? c.max_width : std::max(c.min_width, total);
  // Stretches or shrinks in proportion: naturals of 60 and 40 in a width of 200 become 120 and 80.
  // If all are zero the width is split evenly, and with no segments the loop body never runs, so
  // nothing divides by zero.
  for (float& w : widths_) w = total > 0 ? w * (width / total) : width / static_cast<float>(widths_.size());
  return store_size({width, height});
}

widget::ExplicitDimensions SegmentedButtonElement::explicit_dimensions(float /*width*/, float /*height*/) const {
  if (!fields.height) return {};
  return {std::nullopt, fields.height->unit == zss::Dimension::Unit::Px ? fields.height->value : 0};
}

// Looks at x only; callers test the y position through hit_test. Each segment owns its left edge
// but not its right: with widths 120 and 80, an offset of 119.9 is segment 0 and 120 is segment 1.
std::optional<std::size_t> SegmentedButtonElement::index_at_x(float x) const {
  const float dx = x - bounds_.x;
  if (dx < 0 || dx >= bounds_.width || props_.segments.empty()) return std::nullopt;
  float sum = 0;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    sum += widths_[i];
    if (sum > dx) return i;
  }
  // Also catches rounding, when the summed widths end a hair short of the bar's width.
  return props_.segments.size() - 1;
}

void SegmentedButtonElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const std::size_t count = props_.segments.size();
  if (count == 0) return;
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color text = fields.color.value_or(core::Color::from_hex("#374151"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const float fs = fields.font_size.value_or(14);
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const float t = 1.2f * fs;
  const float r = corner_radius(fields, bounds_, 8);
  const float b = fields.border_width.value_or(1);

  // The frame has a clear fill; the segments are painted afterwards, inside the border.
  if (b > 0) list.push_rect_bordered(bounds_, core::Color{0, 0, 0, 0}, {r, r, r, r}, {border, b});
  const float y0 = bounds_.y + b;
  const float iw = std::max(bounds_.width - 2 * b, 0.0f);
  const float ih = std::max(bounds_.height - 2 * b, 0.0f);
  // The inner corners follow the frame's curve: radius 8 with border 1 leaves 7. The clamp keeps a
  // thick border from making it negative.
  const float ir = std::max(r - b, 0.0f);
  const core::Color tinted = hover_tint(background);
  const auto n = static_cast<float>(count);

  float x = bounds_.x + b;
  for (std::size_t i = 0; i < count; ++i) {
    const Segment& segment = props_.segments[i];
    // The two side borders are taken evenly from all segments. With widths 120 and 80 and a border
    // of 1, they are drawn 119 and 79 wide, together the inner width of 198.
    const float v = i < widths_.size() ? widths_[i] - 2 * b / n : iw / n;
    const Rect rect{x, y0, v, ih};
    Radii radii{0, 0, 0, 0};
    // Only the ends of the bar are round: the first segment on its left, the last on its right, a
    // lone one on all corners.
    if (count == 1) radii = {ir, ir, ir, ir};
    else if (i == 0) radii = {ir, 0, 0, ir};
    else if (i == count - 1) radii = {0, ir, ir, 0};

    core::Color fill = background;
    core::Color ink = text;
    // The order sets the precedence: disabled beats selected, and selected beats hover and press,
    // so the selected segment never shows the tint.
    if (disabled) {
      fill = {background.r * 0.98f, background.g * 0.98f, background.b * 0.98f, background.a};
      ink = with_alpha(text, 0.4f);
    } else if (i == props_.selected_index) {
      fill = accent;
      ink = core::Color{1, 1, 1, 1};
    } else if (i == hovered_ || i == pressed_) {
      fill = tinted;
    }
    list.push_rect(rect, fill, radii);

    if (!segment.icon) {
      list.push_text_styled(segment.label, rect, ink, fs, TextAlign::make(TextAlign::kCenter, TextAlign::kMiddle),
                            TextDecoration::None, weight, fields.font_family);
    } else if (segment.label.empty()) {
      list.push_text_centered(*segment.icon, {x + (v - t) / 2, y0 + (ih - t) / 2, t, t}, ink, t);
    } else {
      // Centres icon, gap and label as one group. With v 100, t 16.8 and tw 30 the group is 52.8
      // wide and starts 23.6 into the segment.
      const float tw = text_width(segment);
      const float icon_x = x + (v - (t + 6 + tw)) / 2;
      list.push_text_centered(*segment.icon, {icon_x, y0 + (ih - t) / 2, t, t}, ink, t);
      list.push_text_styled(segment.label, {icon_x + t + 6, y0 + (ih - fs) / 2, tw, fs}, ink, fs,
                            TextAlign::make(TextAlign::kLeft, TextAlign::kTop), TextDecoration::None, weight,
                            fields.font_family);
    }
    x += v;
    // x already stands on the right edge here, so the line straddles the boundary. It is left out
    // on both sides of the selected segment, whose fill marks the edge, and after the last one.
    if (i + 1 < count && i != props_.selected_index && i + 1 != props_.selected_index) {
      list.push_rect({x - 0.5f, y0 + 4, 1, ih - 8}, with_alpha(border, border.a * 0.5f), {0, 0, 0, 0});
    }
  }
}

// Stores the index before the callback runs, and neither checks its range nor compares it with the
// old one; that is up to the callers.
EventResult SegmentedButtonElement::select(std::size_t index, EventContext& ctx) {
  props_.selected_index = index;
  call_if_set(props_.on_change, index);
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult SegmentedButtonElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    std::optional<std::size_t> next;
    if (inside) {
      ctx.cursor = widget::CursorKind::Pointer;
      next = index_at_x(move->position.x);
    }
    // Movement within one segment asks for no repaint. Outside the bar next stays empty, so
    // leaving clears the hover once and later moves are ignored.
    if (next == hovered_) return hovered_ ? EventResult::Handled : EventResult::Ignored;
    hovered_ = next;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    // A press only records the segment; the selection waits for the release.
    pressed_ = index_at_x(down->position.x);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left || !pressed_) return EventResult::Ignored;
    const std::size_t pressed = *pressed_;
    pressed_.reset();
    // Press and release must land on the same segment: pressing 1 and letting go over 2 selects
    // nothing, but still repaints to drop the press tint.
    if (hit_test(up->position.x, up->position.y) && index_at_x(up->position.x) == pressed &&
        pressed != props_.selected_index) {
      return select(pressed, ctx);
    }
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (!focused) return EventResult::Ignored;
    const std::size_t count = props_.segments.size();
    switch (key->key.name) {
      case lumbra2::input::Key::Enter:
      // Reports the current index again, although nothing changes.
      case lumbra2::input::Key::Space: return select(props_.selected_index, ctx);
      case lumbra2::input::Key::Left:
        if (count == 0) return EventResult::Ignored;
        // The ends do not wrap. Stopping at 0 also keeps the unsigned index from underflowing; the
        // key still counts as handled, without a callback.
        if (props_.selected_index == 0) return EventResult::Handled;
        return select(props_.selected_index - 1, ctx);
      case lumbra2::input::Key::Right:
        if (count == 0) return EventResult::Ignored;
        if (props_.selected_index + 1 >= count) return EventResult::Handled;
        return select(props_.selected_index + 1, ctx);
      default: return EventResult::Ignored;
    }
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event) ||
      std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    focused = std::holds_alternative<lumbra2::input::FocusGained>(event);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

std::optional<widget::AccessibilityInfo> SegmentedButtonElement::accessibility_info() const {
  std::string name = "Segmented button: ";
  // Segments labelled Day and Week read "Segmented button: Day, Week". Icons are not included.
  for (std::size_t i = 0; i < props_.segments.size(); ++i) name += (i ? ", " : "") + props_.segments[i].label;
  widget::AccessibilityInfo info;
  info.label = std::move(name);
  info.role = widget::A11yRole::RadioGroup;
  info.disabled = disabled;
  info.focused = focused;
  return info;
}

}  // namespace lumbra2::widgets::buttons
