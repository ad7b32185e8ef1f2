#pragma once
// Scrollbar settings of a scrolling element.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"

namespace lumbra2::render::display_list {
class DisplayList;
}

namespace lumbra2::zss {

// The axes along which content may scroll.
enum class ScrollDirection : std::uint8_t { Vertical, Horizontal, Both };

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

// What the drawing functions are told of a bar; they read only `hovered`
// and `dragging`, the opacity is passed on its own.
struct ScrollbarState {
  float opacity = 0;
  float idle_time = 0;
  bool hovered = false;
  bool dragging = false;
};

// A bar at the right edge of the viewport: nothing at opacity <= 0 or when
// the content is not longer than the viewport by more than half a pixel;
// the track only while hovered or dragged, then the thumb.
void render_vertical(render::display_list::DisplayList& list, const core::Rect& viewport, float content_height,
                     float offset, const ScrollbarStyle& style, const ScrollbarState& state, float opacity);
// The same at the bottom edge, along x.
void render_horizontal(render::display_list::DisplayList& list, const core::Rect& viewport, float content_width,
                       float offset, const ScrollbarStyle& style, const ScrollbarState& state, float opacity);
// The drawn vertical thumb, for containers that hit-test it.
[[nodiscard]] core::Rect vertical_thumb_rect(const core::Rect& viewport, float content_height, float offset,
                                             const ScrollbarStyle& style);

// The length of a scroller's own, grabbable thumb: viewport^2 / content
// within min(20, viewport)..viewport; 0 for an empty or degenerate side.
[[nodiscard]] float own_thumb_length(float viewport, float content);
// How far along its track a thumb lies for an offset, 0..1.
[[nodiscard]] float thumb_fraction(float offset, float max_offset);
// The fade of a scroller's bars under `Auto`: shown on activity, held while
// hovered or dragged, fading at 3 per second once idle past the delay.
struct BarFade {
  float opacity = 0;
  float idle_time = 0;

  void show() {
    opacity = 1;
    idle_time = 0;
  }
  // One frame of dt seconds; true when a fade step was taken.
  bool step(float dt, bool held, float delay);
};

// The content translation for a scroll offset, whole device pixels at the
// scale (taken as at least 1), toward zero.
[[nodiscard]] float snapped_translation(float offset, float scale);

}  // namespace lumbra2::zss
