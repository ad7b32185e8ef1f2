/*
 * Advances the chart's animated amounts by one frame and reports whether something moved: an
 * entrance with a cubic ease-out, then linear moves toward targets read from `visible` and
 * `hovered`, which are set between frames.
 */
#include "lumbra2/widgets/charts/animation.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumbra2::widgets::charts {
namespace {

// Moves `value` toward `target` by at most `step`; within 0.001 it lands
// exactly. True when it moved by a step.
bool approach(float& value, float target, float step) {
  // Without this branch NaN would stay NaN, since neither the landing test nor std::max replaces
  // it.
  if (std::isnan(value)) {
    value = target;
    return true;
  }
  if (std::abs(value - target) <= 0.001f) {
    value = target;
    return false;
  }
  value = value < target ? std::min(value + step, target) : std::max(value - step, target);
  return true;
}

}  // namespace

bool ChartAnimationState::tick(widget::TickDuration tick) {
  const float dt = std::chrono::duration<float>(tick).count();
  bool moved = false;
  if (started && progress < 1) {
    // With duration 0.8, a 0.2 s frame adds 0.25, which eases to 1 - 0.75^3, about 0.58.
    progress = std::min(progress + dt / duration, 1.0f);
    const float p = std::clamp(progress, 0.0f, 1.0f);
    eased = 1 - (1 - p) * (1 - p) * (1 - p);
    moved = true;
  }
  for (std::size_t i = 0; i < visibility.size(); ++i) {
    const float target = i < visible.size() && visible[i] ? 1.0f : 0.0f;
    moved |= approach(visibility[i], target, speed * dt);
  }
  const float h = hovered ? 1.0f : 0.0f;
  moved |= approach(hover_amount, h, speed * dt * 1.5f);
  moved |= approach(tooltip_amount, h, speed * dt * 2);
  return moved;
}

void ChartAnimationState::ensure_series_count(std::size_t n) {
  visibility.resize(n, 1.0f);
  visible.resize(n, true);
}

}  // namespace lumbra2::widgets::charts
