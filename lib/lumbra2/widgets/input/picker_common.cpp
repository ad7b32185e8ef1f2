/*
 * Supplies the pickers with sizing, colour and drawing helpers, plus the overlay request for an
 * open popup. The functions keep no state: results go back to the caller, into the display list or
 * into the event context.
 */
#include "lumbra2/widgets/input/picker_common.hpp"

#include <algorithm>
#include <cmath>

namespace lumbra2::widgets::input::picker {

float field_width(const std::optional<zss::Dimension>& width, float max_width, float automatic) {
  float w = automatic;
  if (width) {
    // Any unit other than pixels is taken as a percentage: 50 with a `max_width` of 400 gives 200.
    // An unbounded width has no usable percentage, hence 0 there.
    if (width->unit == zss::Dimension::Unit::Px) {
      w = width->value;
    } else {
      w = std::isfinite(max_width) ? width->value * max_width / 100 : 0;
    }
  }
  return std::min(w, max_width);
}

core::Color scale_rgb(core::Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

core::Color with_alpha(core::Color c, float alpha) {
  // Replaces the alpha instead of multiplying it, so a colour that was already translucent does
  // not get fainter still.
  c.a = alpha;
  return c;
}

void draw_popup_frame(render::DisplayList& list, const core::Rect& rect, const core::Color& fill,
                      const core::Color& border) {
  list.push_shadow(rect, core::Color{0, 0, 0, 0.15f}, 16, 0, 4, {12, 12, 12, 12});
  list.push_rect_bordered(rect, fill, {12, 12, 12, 12}, {border, 1});
}

void draw_field(render::DisplayList& list, const zss::ZssFields& fields, const core::Rect& b, bool open,
                const std::optional<std::string>& value_text, std::string_view placeholder, std::string_view glyph) {
  const core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  const core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  list.push_rect_bordered(b, background, {8, 8, 8, 8},
                          open ? render::display_list::Border{accent, 2} : render::display_list::Border{border, 1});
  // The text ends at width - 28, exactly where the glyph begins: in a 200-wide field it runs from
  // 12 to 172.
  const core::Rect text_rect{b.x + 12, b.y + 13, b.width - 40, 16};
  // A present but empty value still counts as a value and keeps the placeholder away.
  if (value_text) {
    list.push_text(*value_text, text_rect, text, 14);
  } else {
    list.push_text(placeholder, text_rect,
                   fields.color ? with_alpha(*fields.color, 0.5f) : core::Color::from_hex("#9CA3AF"), 14);
  }
  list.push_text(glyph, {b.x + b.width - 28, b.y + 13, 16, 14},
                 fields.color ? with_alpha(*fields.color, 0.6f) : core::Color::from_hex("#6B7280"), 14);
}

void request_overlay(widget::EventContext& ctx, const core::Rect& area) {
  // Having a value at all makes the request; false only says that the overlay is not modal.
  ctx.open_overlay = false;
  ctx.overlay_position = {area.x, area.y};
  ctx.overlay_size = {area.width, area.height};
}

// Divides as double because a float cannot hold every nanosecond count of this size; 600 ms is
// already 600,000,000.
float seconds(widget::TickDuration dt) { return static_cast<float>(static_cast<double>(dt.count()) / 1e9); }

}  // namespace lumbra2::widgets::input::picker
