#pragma once
// The Profiler tab: the newest frame's figures, a stacked chart of the last
// 240 frames against a 60 fps line, averages and the atlas and list sizes.
#include <cstdint>
#include <deque>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::devtools {

// One frame as the handler measured it; times in microseconds.
struct FrameTiming {
  std::uint64_t layout_us = 0;
  std::uint64_t display_list_us = 0;
  std::uint64_t render_us = 0;
  std::uint64_t total_us = 0;  // the three above, added
  std::uint64_t element_count = 0;
  std::uint64_t draw_calls = 0;
  std::uint64_t vertices = 0;
  std::uint64_t glyphs = 0;
  std::uint64_t atlas_kb = 0;
  std::uint64_t dl_commands = 0;  // the main list and every overlay layer

  friend bool operator==(const FrameTiming&, const FrameTiming&) = default;
};

// 1000 / the mean total in ms over the newest min(n, 30) timings (`newest`)
// or over all of them; 0 when that mean is not above 0.
[[nodiscard]] float profiler_fps(const std::deque<FrameTiming>& timings, bool newest);
// Green from 50, amber from 30, red below.
[[nodiscard]] core::Color profiler_fps_color(float fps);

void render_profiler(render::display_list::DisplayList& list, const core::Rect& content,
                     const std::deque<FrameTiming>& timings);

}  // namespace lumbra2::devtools
