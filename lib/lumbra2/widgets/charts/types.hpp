#pragma once
// What charts of every kind share: the series palette, the tooltip colours
// and the text width used while no measurer is at hand.
#include <cstddef>
#include <memory>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/text/text_measure.hpp"

namespace lumbra2::widgets::charts {

// Entry `index` mod 10 of the built-in series palette.
[[nodiscard]] core::Color palette_color(std::size_t index);

struct TooltipColors {
  core::Color background = core::Color::from_hex("#1e293b");
  core::Color border = core::Color::from_hex("#334155");
  core::Color text = core::Color::from_hex("#f1f5f9");
  float font_size = 12;
};

// The measurer's width of the whole text; without one, characters (not
// bytes) x size x 0.6.
[[nodiscard]] float estimate_text_width(std::string_view text, float font_size,
                                        const std::shared_ptr<text::TextMeasure>& measure);

}  // namespace lumbra2::widgets::charts
