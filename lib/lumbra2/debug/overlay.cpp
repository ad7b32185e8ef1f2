/*
 * Keeps a bounded queue of frame durations and draws a box of figures computed from it. Drawing
 * recomputes the figures from the queue on every call, picks the colour of the first line from the
 * short-window rate, and puts one background rectangle and nine lines into an overlay layer. The
 * counters are printed as the owner last set them.
 */
#include "lumbra2/debug/overlay.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace lumbra2::debug {

namespace {

constexpr std::size_t kFpsWindow = 30;

// Averages the last `newest` samples. `newest` must lie in 1..values.size(): 0 divides by zero,
// and a larger count wraps the unsigned start index.
float mean(const std::deque<float>& values, std::size_t newest) {
  float sum = 0;
  for (std::size_t i = values.size() - newest; i < values.size(); ++i) sum += values[i];
  return sum / static_cast<float>(newest);
}

float rate(float mean_seconds) { return mean_seconds > 0 ? 1.0f / mean_seconds : 0; }

}  // namespace

// Room is made before the push, so even a max_samples of 0 leaves the newest sample in the queue.
void DebugOverlay::record_frame(float seconds) {
  while (!frame_times.empty() && frame_times.size() >= max_samples) frame_times.pop_front();
  frame_times.push_back(seconds);
}

OverlayFigures DebugOverlay::figures() const {
  OverlayFigures f;
  f.min_ms = std::numeric_limits<float>::infinity();
  const std::size_t n = frame_times.size();
  if (n == 0) return f;
  f.fps = rate(mean(frame_times, std::min(n, kFpsWindow)));
  const float all = mean(frame_times, n);
  // The rate comes from the mean duration, not from a mean of rates: 0.01 s and 0.03 s average
  // 0.02 s, which gives 50.
  f.avg_fps = rate(all);
  f.frame_ms = frame_times.back() * 1000;
  f.avg_ms = all * 1000;
  f.min_ms = *std::min_element(frame_times.begin(), frame_times.end()) * 1000;
  f.max_ms = *std::max_element(frame_times.begin(), frame_times.end()) * 1000;
  return f;
}

void DebugOverlay::build_display_list(render::display_list::DisplayList& list) const {
  const float w = list.viewport_width();
  // The negated comparisons also turn away a NaN size.
  if (!(w > 0) || !(list.viewport_height() > 0)) return;
  const OverlayFigures f = figures();
  list.begin_overlay_absolute();
  list.push_rect({w - 250, 10, 240, 160}, {0, 0, 0, 0.75f}, {6, 6, 6, 6});
  core::Color fps_color{1, 0.3f, 0.3f, 1};
  if (f.fps >= 50) {
    fps_color = {0, 1, 0, 1};
  } else if (f.fps >= 30) {
    fps_color = {1, 1, 0, 1};
  }
  constexpr core::Color kGrey{0.85f, 0.85f, 0.85f, 1};
  const std::string lines[] = {
      fmt::format("FPS: {:.0f}", f.fps),
      fmt::format("Avg FPS: {:.0f}", f.avg_fps),
      fmt::format("Frame: {:.2f} ms", f.frame_ms),
      fmt::format("Avg: {:.2f} ms", f.avg_ms),
      fmt::format("Min/Max: {:.2f}/{:.2f} ms", f.min_ms, f.max_ms),
      fmt::format("Draw calls: {}", draw_calls),
      fmt::format("Verts: {}  Elems: {}", vertices, elements),
      fmt::format("Glyphs: {}  Atlas: {} KB", glyphs, atlas_kb),
      fmt::format("DL Commands: {}", dl_commands),
  };
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    list.push_text(lines[i], {w - 242, 18 + 16 * static_cast<float>(i), 224, 16}, i == 0 ? fps_color : kGrey, 12);
  }
  list.end_overlay();
}

}  // namespace lumbra2::debug
