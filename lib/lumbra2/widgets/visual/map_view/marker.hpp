#pragma once
// One marker of a map view: a disc at a place with an optional label above
// it, appearing with a grow-and-fade-in, fading out after `expires_at`, and
// optionally breathing. Times are instants of the element's clock.
#include <chrono>
#include <optional>
#include <string>

#include "lumbra2/core/color.hpp"

namespace lumbra2::widgets::visual::map_view {

using Instant = std::chrono::steady_clock::time_point;

struct MapMarker {
  MapMarker(double lat, double lon) : lat(lat), lon(lon) {}

  // The builder call "label" (a member may not share the field's name).
  MapMarker with_label(std::string text) && {
    label = std::move(text);
    return std::move(*this);
  }

  // `expires_at` set and at least `duration` past it.
  [[nodiscard]] bool is_expired(Instant now) const;
  // Pulsing, appearing or fading; never once expired.
  [[nodiscard]] bool is_animating(Instant now) const;
  [[nodiscard]] float current_scale(Instant now) const;
  [[nodiscard]] float current_opacity(Instant now) const;

  double lat = 0;
  double lon = 0;
  std::optional<std::string> label;
  core::Color color{0.9f, 0.2f, 0.2f, 1.0f};
  float size = 12;  // disc diameter before the animation's scale
  std::chrono::nanoseconds duration = std::chrono::milliseconds(400);
  std::optional<Instant> created_at;
  std::optional<Instant> expires_at;
  bool pulse = false;

  friend bool operator==(const MapMarker&, const MapMarker&) = default;
};

}  // namespace lumbra2::widgets::visual::map_view
