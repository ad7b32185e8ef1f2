#pragma once
// The animation state of one chart's series: the entrance sweep, each
// item's visibility moving toward its target, and the hover and tooltip
// amounts.
#include <cstddef>
#include <optional>
#include <vector>

#include "lumbra2/widget/element.hpp"

namespace lumbra2::widgets::charts {

struct ChartAnimationState {
  std::optional<std::size_t> hovered;
  std::vector<float> visibility;  // drawn, 0..1
  std::vector<bool> visible;      // the targets of `visibility`
  float progress = 0;             // entrance, linear
  float eased = 0;                // 1 - (1 - progress)^3
  float hover_amount = 0;
  float tooltip_amount = 0;
  float duration = 0.8f;  // seconds
  float speed = 6;        // visibility per second
  bool started = false;

  // One frame of dt; true when anything moved.
  bool tick(widget::TickDuration dt);
  // Exactly n items; new ones visible at 1, surplus ones dropped.
  void ensure_series_count(std::size_t n);
};

}  // namespace lumbra2::widgets::charts
