/*
 * Turns a fraction into drawing commands: a rounded track, a fill over it, then an optional label.
 * The widget holds the settings; its element copies them at creation and in update(), takes its
 * size from the style and the constraints in layout(), and draws from the stored bounds_, so
 * layout comes before drawing. While the length of the work is unknown, animate() advances phase,
 * which places the moving segment at the next draw.
 */
#include "lumbra2/widgets/visual/progress_bar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/visual/style_length.hpp"

namespace lumbra2::widgets::visual {

ProgressBar ProgressBar::with_value(float value) {
  ProgressBar bar;
  // clamp() would let a NaN through, so it becomes 0 first.
  bar.props.value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  return bar;
}

std::unique_ptr<widget::Element> ProgressBar::create_element() const {
  return std::make_unique<ProgressBarElement>(*this);
}

bool ProgressBar::can_update(const widget::Element& element) const {
  return dynamic_cast<const ProgressBarElement*>(&element) != nullptr;
}

void ProgressBarElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const ProgressBar* bar = widget::downcast_widget<ProgressBar>(widget);
  if (!bar) return;
  props = bar->props;
  // The size depends on the style and the constraints, not on props, so a redraw is enough. phase
  // is left alone, and a moving segment keeps its place.
  mark_dirty(widget::kDirtyRender);
}

Size ProgressBarElement::layout(const layout::Constraints& c) {
  const std::optional<float> w = style_length(fields.width, c.max_width);
  const float width = w ? at_most(c.max_width, *w) : c.max_width;
  const float height = at_most(c.max_height, style_length(fields.height, c.max_height).value_or(8.0f));
  return store_size({width, height});
}

void ProgressBarElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const Rect& b = bounds_;
  const float r = b.height / 2;
  const render::display_list::Radii radii{r, r, r, r};
  list.push_rect(b, fields.background_color.value_or(core::Color::from_hex("#E5E7EB")), radii);
  const core::Color fill = fields.accent_color.value_or(fields.background_color.value_or(core::Color::from_hex("#3B82F6")));
  if (props.indeterminate) {
    // At phase 0.5 a 200-wide bar has its segment from 100 to 160. The value and the label play no
    // part in this mode.
    list.push_rect({b.x + b.width * phase, b.y, 0.3f * b.width, b.height}, fill, radii);
    return;
  }
  if (props.value > 0) list.push_rect({b.x, b.y, b.width * props.value, b.height}, fill, radii);
  if (props.show_label) {
    const float percent = std::trunc(props.value * 100);
    // Casting NaN to int is undefined, and props.value can be set without going through
    // with_value().
    const int whole = std::isnan(percent) ? 0 : static_cast<int>(percent);
    list.push_text_centered(std::to_string(whole) + "%", {b.x + (b.width - 40) / 2, b.y - 16, 40, 14},
                            fields.color.value_or(core::Color::from_hex("#374151")), 12);
  }
}

bool ProgressBarElement::animate(widget::TickDuration dt) {
  if (!props.indeterminate) return false;
  phase += 0.5f * std::chrono::duration<float>(dt).count();
  // -0.3 is minus the segment's own width, so it comes back in from just beyond the left edge.
  if (phase > 1) phase = -0.3f;
  return true;
}

std::optional<widget::AccessibilityInfo> ProgressBarElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.value = fmt::format("{:.0f}%", props.value * 100);
  info.role = widget::A11yRole::ProgressBar;
  return info;
}

}  // namespace lumbra2::widgets::visual
