#pragma once
// The frame-rate box in the top right corner of the main window: frame
// rates and times from the last 120 loop intervals and the counts of the
// last rendered frame. No input; the application handler drives it.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::debug {

// What the box shows, computed from the samples (seconds).
struct OverlayFigures {
  float fps = 0;      // over the newest 30
  float avg_fps = 0;  // over all
  float frame_ms = 0;
  float avg_ms = 0;
  float min_ms = 0;  // +inf without a sample
  float max_ms = 0;
};

struct DebugOverlay {
  std::deque<float> frame_times;  // seconds, oldest first
  std::size_t max_samples = 120;
  std::uint64_t draw_calls = 0;
  std::uint64_t vertices = 0;
  std::uint64_t elements = 0;
  std::uint64_t glyphs = 0;
  std::uint64_t atlas_kb = 0;
  std::uint64_t dl_commands = 0;

  static DebugOverlay new_() { return {}; }

  // The oldest sample goes once max_samples are held.
  void record_frame(float seconds);
  [[nodiscard]] OverlayFigures figures() const;
  // One absolute overlay layer; nothing in a frame of no logical size.
  void build_display_list(render::display_list::DisplayList& list) const;
};

}  // namespace lumbra2::debug
