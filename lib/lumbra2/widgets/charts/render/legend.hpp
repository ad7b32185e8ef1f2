#pragma once
// The one-row chart legend: a round swatch and a label per entry, centred
// in its area and never wrapped; hidden entries are dimmed.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/text/text_measure.hpp"

namespace lumbra2::render::display_list {
class DisplayList;
}

namespace lumbra2::widgets::charts::render {

// Draws one entry per label (a missing colour is "#888888", a missing
// visibility 1) and returns each entry's hit rectangle, in order; nothing
// without labels or in an area narrower than 1 px.
std::vector<core::Rect> render_legend_items(lumbra2::render::display_list::DisplayList& list, const core::Rect& area,
                                            std::span<const std::string> labels,
                                            std::span<const core::Color> colors,
                                            std::span<const float> visibility, float font_size,
                                            const core::Color& text_color,
                                            const std::shared_ptr<text::TextMeasure>& measure);

}  // namespace lumbra2::widgets::charts::render
