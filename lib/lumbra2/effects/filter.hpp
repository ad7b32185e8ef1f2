#pragma once
// Filter functions of the style language ("blur(4px) grayscale(50%)"),
// their interpolation, and their conversion into display-list effects.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/render/display_list/effect.hpp"

namespace lumbra2::effects {

enum class FilterKind : std::uint32_t {
  Blur = 0,
  Grayscale = 1,
  Sepia = 2,
  Invert = 3,
  Brightness = 4,
  Contrast = 5,
  HueRotate = 6,
  Saturate = 7,
  Pixelate = 8,
  EdgeDetect = 9,
  ChromaticAberration = 10,
  Wave = 11,
  Crt = 12,
  Vignette = 13,
  Noise = 14,
  Glitch = 15,
  Dissolve = 16,
  Swirl = 17,
  Bulge = 18,
  GradientMap = 19,
  Duotone = 20,
  Silhouette = 21,
  HeatHaze = 22,
  DirectionalBlur = 23,
  MotionBlur = 24,
  ZoomBlur = 25,
  ColorGrade = 26,
  Hologram = 27,
  Refraction = 28,
  LensFlare = 29,
  MaskReveal = 30,
};
inline constexpr std::size_t kFilterKindCount = 31;

std::string_view to_string(FilterKind kind);
// How many of p1..p6 the kind uses (and interpolates).
std::size_t used_params(FilterKind kind);

// One filter function: p1..p6 are p[0]..p[5]; angles the effect wants in
// radians are stored in radians, hue-rotate keeps degrees.
struct FilterEffect {
  FilterKind kind = FilterKind::Blur;
  std::array<float, 6> p{};

  // "name(arguments)"; nullopt for an unknown name (case-sensitive), a
  // missing required argument or an unreadable one.
  static std::optional<FilterEffect> parse(std::string_view text);
  // Parameter by parameter, t not clamped; nullopt when the kinds differ.
  static std::optional<FilterEffect> lerp(const FilterEffect& from, const FilterEffect& to, float t);
  // The filter that changes nothing, of `kind`.
  static FilterEffect neutral(FilterKind kind);
  render::display_list::Effect to_effect() const;

  friend bool operator==(const FilterEffect&, const FilterEffect&) = default;
};

// The functions of a filter value in order; unknown or unreadable ones and
// bare words ("none") contribute nothing. Never fails.
std::vector<FilterEffect> parse_filter_chain(std::string_view value);

// Entry by entry; a missing entry interpolates from or to its neutral
// filter, entries of different kinds switch at t = 0.5.
std::vector<FilterEffect> lerp_filter_chains(const std::vector<FilterEffect>& from,
                                             const std::vector<FilterEffect>& to, float t);

// "#RRGGBB" (leading "#"s optional, later characters ignored) as byte/255
// fractions without sRGB decoding.
std::optional<std::array<float, 3>> parse_hex_rgb(std::string_view text);

}  // namespace lumbra2::effects
