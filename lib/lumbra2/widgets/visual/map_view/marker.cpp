/*
 * Derives a marker's scale, opacity and activity purely from its stored times and the given
 * instant, so calls may come in any order.
 */
#include "lumbra2/widgets/visual/map_view/marker.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbra2::widgets::visual::map_view {

namespace {

// Seconds from `from` to `now`, 0 while `now` is earlier.
float seconds_since(Instant from, Instant now) {
  return now < from ? 0.0f : std::chrono::duration<float>(now - from).count();
}

// A sine of period 1.5 s: 1.1 after 0.375 s, 0.9 after 1.125 s.
float pulse_factor(Instant from, Instant now) {
  return 1.0f + 0.1f * std::sin(2.0f * std::numbers::pi_v<float> * seconds_since(from, now) / 1.5f);
}

}  // namespace

bool MapMarker::is_expired(Instant now) const {
  return expires_at && seconds_since(*expires_at, now) >= std::chrono::duration<float>(duration).count();
}

bool MapMarker::is_animating(Instant now) const {
  if (is_expired(now)) return false;
  if (pulse) return true;
  const float d = std::chrono::duration<float>(duration).count();
  if (created_at && seconds_since(*created_at, now) < d) return true;
  // Before expiry seconds_since() is 0, so without the first comparison a future expiry would
  // count as fading.
  return expires_at && now >= *expires_at && seconds_since(*expires_at, now) < d;
}

namespace {

// Needs created_at to be set. The 0.001 floor avoids dividing by a zero duration.
float appear(const MapMarker& m, Instant now) {
  const float d = std::max(std::chrono::duration<float>(m.duration).count(), 0.001f);
  return std::min(seconds_since(*m.created_at, now) / d, 1.0f);
}

float cube(float v) { return v * v * v; }

}  // namespace

float MapMarker::current_scale(Instant now) const {
  if (!created_at) {
    if (!pulse) return 1.0f;
    return pulse_factor(expires_at.value_or(now), now);
  }
  // Grows from half size, fast then slow: halfway, 0.5 + 0.5 * 0.875 = 0.9375.
  const float base = 0.5f + 0.5f * (1.0f - cube(1.0f - appear(*this, now)));
  return pulse ? base * pulse_factor(*created_at, now) : base;
}

float MapMarker::current_opacity(Instant now) const {
  float opacity = created_at ? std::min(1.0f, 1.0f - cube(1.0f - appear(*this, now))) : 1.0f;
  if (expires_at && now >= *expires_at) {
    const float d = std::max(std::chrono::duration<float>(duration).count(), 0.001f);
    const float f = 1.0f - std::min(seconds_since(*expires_at, now) / d, 1.0f);
    // Halfway through the fade f * f is 0.25; the minimum keeps a marker still appearing from
    // brightening.
    opacity = std::min(opacity, f * f);
  }
  return opacity;
}

}  // namespace lumbra2::widgets::visual::map_view
