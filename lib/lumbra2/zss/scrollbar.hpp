#pragma once
// Scrollbar settings of a scrolling element.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lumbra2/core/color.hpp"

namespace lumbra2::zss {

// When the bar shows.
enum class ScrollbarPolicy : std::uint8_t { Auto, Always, Never };
inline constexpr std::size_t kScrollbarPolicyCount = 3;
// "auto", "always", "never".
std::string_view to_string(ScrollbarPolicy policy);

struct ScrollbarStyle {
  float width = 8;                // thickness of a bar and its thumb
  core::Color thumb_color;        // at rest
  core::Color thumb_hover_color;  // while hovered or dragged
  core::Color track_color;        // drawn only while hovered or dragged
  float radius = 4;               // all four corners of track and thumb
  float fade_delay = 1.5f;        // idle seconds before the bar fades
  float fade_rate = 3;            // opacity per second while fading
  float min_thumb_length = 30;
  ScrollbarPolicy policy = ScrollbarPolicy::Auto;

  // A bar drawn in the foreground's hue (its alpha is ignored): thumb at
  // alpha 0.4, 0.7 while hovered, an invisible track.
  static ScrollbarStyle with_foreground(const core::Color& foreground);

  friend bool operator==(const ScrollbarStyle&, const ScrollbarStyle&) = default;
};

}  // namespace lumbra2::zss
