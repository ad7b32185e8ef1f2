/*
 * Turns a queue of frame timings, oldest first, into the Profiler tab's commands. The newest entry
 * supplies the figures at the top and the memory rows at the bottom, while the chart and averages
 * read back through the queue. Vertical positions are fixed offsets from the content top, so
 * adding a row means moving the sections after it. Nothing is kept between calls.
 */
#include "lumbra2/devtools/profiler.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "lumbra2/devtools/panel.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

namespace {

constexpr core::Color kLayoutColor{0.337f, 0.612f, 0.839f, 0.8f};
constexpr core::Color kDisplayListColor{0.71f, 0.808f, 0.659f, 0.8f};
constexpr core::Color kRenderColor{0.808f, 0.596f, 0.4f, 0.8f};
constexpr core::Color kFpsLineColor{0.298f, 0.686f, 0.314f, 0.5f};
constexpr std::size_t kChartSlots = 240;

// Converts to float before dividing, so fractions survive: 1500 us becomes 1.5 ms.
float ms(std::uint64_t us) { return static_cast<float>(us) / 1000.0f; }

std::string ms_text(float v) { return fmt::format("{:.2f} ms", v); }

// The value starts 94 px in, after the 90 px label, and its width of w - 98 leaves 4 px free at
// the right.
void value_row(dl::DisplayList& list, float x, float top, float w, std::string_view label, const std::string& value,
               const core::Color& color) {
  list.push_text(label, {x + 4, top + 2, 90, 14}, kDimColor, 12);
  list.push_text(value, {x + 94, top + 2, w - 98, 14}, color, 12);
}

}  // namespace

// Averages the frame times and inverts the mean instead of averaging rates, so slow frames weigh
// in by their duration: ten frames of 100 ms and thirty of 10 ms average 32.5 ms, about 30.8 fps.
float profiler_fps(const std::deque<FrameTiming>& timings, bool newest) {
  const std::size_t n = newest ? std::min<std::size_t>(timings.size(), 30) : timings.size();
  if (n == 0) return 0;
  float sum = 0;
  // n never exceeds the size, so the unsigned subtraction cannot wrap.
  for (std::size_t i = timings.size() - n; i < timings.size(); ++i) sum += ms(timings[i].total_us);
  const float mean = sum / static_cast<float>(n);
  return mean > 0 ? 1000.0f / mean : 0;
}

core::Color profiler_fps_color(float fps) {
  if (fps >= 50) return {0.298f, 0.686f, 0.314f, 1};
  if (fps >= 30) return {1, 0.757f, 0.027f, 1};
  return {0.898f, 0.224f, 0.208f, 1};
}

void render_profiler(dl::DisplayList& list, const core::Rect& content, const std::deque<FrameTiming>& timings) {
  const float x = content.x;
  const float y = content.y;
  const float w = content.width;
  const std::size_t n = timings.size();
  // An empty queue has no back(), so a zeroed timing takes its place and the rows show zeros.
  const FrameTiming last = n ? timings.back() : FrameTiming{};
  // Paired with the pop_clip at the end; a return added in between would have to pop as well.
  list.push_clip(content);

  section_header(list, x, y, w, "Current Frame");
  const float fps = profiler_fps(timings, true);
  const float avg_fps = profiler_fps(timings, false);
  const std::pair<std::string_view, std::pair<std::string, core::Color>> rows[] = {
      {"FPS", {fmt::format("{:.0f}", fps), profiler_fps_color(fps)}},
      {"Avg FPS", {fmt::format("{:.0f}", avg_fps), profiler_fps_color(avg_fps)}},
      {"Layout", {ms_text(ms(last.layout_us)), {0.337f, 0.612f, 0.839f, 0.8f}}},
      {"DisplayList", {ms_text(ms(last.display_list_us)), {0.71f, 0.808f, 0.659f, 0.8f}}},
      {"Render", {ms_text(ms(last.render_us)), {0.808f, 0.596f, 0.4f, 0.8f}}},
      {"Total", {ms_text(ms(last.total_us)), kTextColor}},
      {"Elements", {std::to_string(last.element_count), kTextColor}},
      {"Draw calls", {std::to_string(last.draw_calls), kTextColor}},
      {"Vertices", {std::to_string(last.vertices), kTextColor}},
  };
  // The ninth row ends at y + 180, 8 px above the next header.
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    value_row(list, x, y + 18 * static_cast<float>(k + 1), w, rows[k].first, rows[k].second.first,
              rows[k].second.second);
  }

  section_header(list, x, y + 188, w, "Frame Timeline (last 240)");
  const core::Rect chart{x + 4, y + 210, w - 8, 120};
  fill(list, chart, {0.08f, 0.08f, 0.08f, 1}, 2);
  if (n > 0) {
    const float ly = chart.y + 19.98f;
    fill(list, {x + 4, ly, w - 8, 1}, kFpsLineColor);
    list.push_text("60fps", {x + 6, ly - 12, 60, 10}, kFpsLineColor, 10);
    const float bw = (w - 8) / static_cast<float>(kChartSlots);
    const std::size_t m = std::min(n, kChartSlots);
    const float bottom = chart.y + 120;
    for (std::size_t i = 0; i < m; ++i) {
      const FrameTiming& t = timings[n - m + i];
      // Right-aligns the bars: with three timings they take slots 237 to 239 and the slots to the
      // left stay empty.
      const float bx = x + 4 + static_cast<float>(kChartSlots - m + i) * bw;
      float top = bottom;
      // The caps use every height, drawn or not.
      const float hl = std::min(ms(t.layout_us) * 6, 120.0f);
      // Slivers of half a pixel or less, about 0.08 ms, are not drawn and do not raise top.
      if (hl > 0.5f) {
        top = bottom - hl;
        fill(list, {bx, top, bw - 1, hl}, kLayoutColor);
      }
      const float hd = std::min(ms(t.display_list_us) * 6, 120 - hl);
      if (hd > 0.5f) {
        top -= hd;
        fill(list, {bx, top, bw - 1, hd}, kDisplayListColor);
      }
      // Render gets only the room the other two leave: 0.05, 15 and 10 ms give 0.3, 90 and then
      // 29.7 px instead of 60.
      const float hr = std::min(ms(t.render_us) * 6, 120 - hl - hd);
      if (hr > 0.5f) {
        top -= hr;
        fill(list, {bx, top, bw - 1, hr}, kRenderColor);
      }
    }
  }

  // Starts 8 px below the chart, and its three 18 px rows end at y + 392.
  const float l0 = y + 338;
  const std::pair<core::Color, std::string_view> legend[] = {
      {kLayoutColor, "Layout"}, {kDisplayListColor, "DisplayList"}, {kRenderColor, "Render"}};
  for (std::size_t k = 0; k < std::size(legend); ++k) {
    const float step = 18 * static_cast<float>(k);
    fill(list, {x + 8, l0 + 4 + step, 10, 10}, legend[k].first, 2);
    list.push_text(legend[k].second, {x + 24, l0 + 2 + step, w - 28, 14}, kTextColor, 12);
  }

  // Memory takes the place of the averages until there are two timings; otherwise it follows them,
  // as a header and four rows end at y + 490.
  float memory_top = y + 400;
  if (n >= 2) {
    section_header(list, x, y + 400, w, "Averages");
    // The member pointer selects which time to sum over the whole queue, not just the charted
    // frames. The n >= 2 check above also keeps the divisor from being zero.
    const auto avg = [&](std::uint64_t FrameTiming::*field) {
      float sum = 0;
      for (const FrameTiming& t : timings) sum += static_cast<float>(t.*field);
      return ms_text(sum / static_cast<float>(n) / 1000.0f);
    };
    const std::pair<std::string_view, std::string> averages[] = {{"Avg Layout", avg(&FrameTiming::layout_us)},
                                                                 {"Avg DL", avg(&FrameTiming::display_list_us)},
                                                                 {"Avg Render", avg(&FrameTiming::render_us)},
                                                                 {"Avg Total", avg(&FrameTiming::total_us)}};
    for (std::size_t k = 0; k < std::size(averages); ++k) {
      value_row(list, x, y + 400 + 18 * static_cast<float>(k + 1), w, averages[k].first, averages[k].second,
                kTextColor);
    }
    memory_top = y + 498;
  }
  section_header(list, x, memory_top, w, "Memory");
  value_row(list, x, memory_top + 18, w, "Glyphs", std::to_string(last.glyphs), kTextColor);
  value_row(list, x, memory_top + 36, w, "Atlas Mem", std::to_string(last.atlas_kb) + " KB", kTextColor);
  value_row(list, x, memory_top + 54, w, "DL Commands", std::to_string(last.dl_commands), kTextColor);
  list.pop_clip();
}

}  // namespace lumbra2::devtools
