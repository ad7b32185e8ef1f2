/*
 * Lays the legend out in two passes over the labels. The first measures them and sums the row,
 * which fixes the starting x. The second walks x along the row, pushing a swatch and then its
 * text, and records a hit rectangle under the label's own index.
 */
#include "lumbra2/widgets/charts/render/legend.hpp"

#include <algorithm>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/charts/types.hpp"

namespace lumbra2::widgets::charts::render {

std::vector<core::Rect> render_legend_items(lumbra2::render::display_list::DisplayList& list, const core::Rect& area,
                                            std::span<const std::string> labels,
                                            std::span<const core::Color> colors,
                                            std::span<const float> visibility, float font_size,
                                            const core::Color& text_color,
                                            const std::shared_ptr<text::TextMeasure>& measure) {
  std::vector<core::Rect> hits;
  // Leaving here also keeps labels.size() - 1 below from wrapping round, since the count is
  // unsigned.
  if (labels.empty() || area.width < 1) return hits;
  const float b = 0.8f * font_size;
  const float g = b + 4;
  std::vector<float> widths;
  widths.reserve(labels.size());
  float total = 0;
  for (const std::string& label : labels) {
    widths.push_back(estimate_text_width(label, font_size, measure));
    total += widths.back() + g;
  }
  total += 16 * static_cast<float>(labels.size() - 1);
  // A row wider than the area starts at the area's left edge and runs past its right one: 84 wide
  // in 20 gives max(-64, 0) / 2 = 0.
  float x = area.x + std::max(area.width - total, 0.0f) / 2;
  const float s = area.y + (area.height - b) / 2;
  hits.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float v = i < visibility.size() ? visibility[i] : 1.0f;
    core::Color swatch = i < colors.size() ? colors[i] : core::Color::from_hex("#888888");
    swatch.a = std::max(v, 0.3f);
    list.push_rect({x, s, b, b}, swatch, {b / 2, b / 2, b / 2, b / 2});
    core::Color text = text_color;
    if (v <= 0.5f) text.a = 0.4f;
    list.push_text(labels[i], {x + g, s - 1, widths[i], font_size + 2}, text, font_size);
    // Reaches 4 px past the text, so 12 of the 16 px between two entries belong to neither.
    hits.push_back({x, s - 2, g + widths[i] + 4, font_size + 6});
    x += g + widths[i] + 16;
  }
  return hits;
}

}  // namespace lumbra2::widgets::charts::render
