#pragma once
// What the date, time and colour pickers share: the field's width rule,
// colour tweaks of the style's colours, the popup's frame and the overlay
// request that claims the field and its popup.
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::widgets::input::picker {

// Pixels as given, a percentage of `max_width` (0 when that is not finite),
// `automatic` when absent; never wider than `max_width`.
[[nodiscard]] float field_width(const std::optional<zss::Dimension>& width, float max_width, float automatic);

// Red, green and blue multiplied by `factor`, alpha kept.
[[nodiscard]] core::Color scale_rgb(core::Color c, float factor);
[[nodiscard]] core::Color with_alpha(core::Color c, float alpha);

// The popup's shadow, then its rounded body with a 1-pixel border.
void draw_popup_frame(render::DisplayList& list, const core::Rect& rect, const core::Color& fill,
                      const core::Color& border);

// The closed field of the date and time pickers: a rounded box (accent
// border while open), the value or the placeholder, and the glyph at the
// right, in the style's colours or the defaults.
void draw_field(render::DisplayList& list, const zss::ZssFields& fields, const core::Rect& bounds, bool open,
                const std::optional<std::string>& value_text, std::string_view placeholder, std::string_view glyph);

// Claims `area` (field and popup) as a non-modal overlay.
void request_overlay(widget::EventContext& ctx, const core::Rect& area);

// A tick's length in seconds.
[[nodiscard]] float seconds(widget::TickDuration dt);

}  // namespace lumbra2::widgets::input::picker
