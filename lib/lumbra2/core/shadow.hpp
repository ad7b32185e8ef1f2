#pragma once
// Box shadows and their lists, read from style text and interpolated by
// transitions.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/core/color.hpp"

namespace lumbra2::core {

struct Shadow {
  Color color;
  float offset_x = 0;
  float offset_y = 0;
  float blur = 0;
  float spread = 0;
  bool inset = false;

  // "[inset] x y [blur [spread]] colour" in any order; the colour is the
  // first "#", "rgb(" or "rgba(" token that reads. Absent when no colour
  // reads or fewer than two numbers do.
  static std::optional<Shadow> parse(std::string_view text);
  // "#RRGGBB", "#RRGGBBAA", "rgb(r, g, b)" or "rgba(r, g, b, alpha)".
  static std::optional<Color> parse_color(std::string_view token);

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Shadows {
  std::vector<Shadow> items;

  // Comma-separated shadows; unreadable entries are skipped. Absent when
  // nothing reads.
  static std::optional<Shadows> parse(std::string_view text);
  // Entry by entry; a missing entry counts as an all-zero shadow. Colours
  // clamp t, the geometry does not (an overshooting easing overshoots it).
  static Shadows lerp(const Shadows& from, const Shadows& to, float t);

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  const Shadow& operator[](std::size_t i) const { return items[i]; }

  friend bool operator==(const Shadows&, const Shadows&) = default;
};

}  // namespace lumbra2::core
