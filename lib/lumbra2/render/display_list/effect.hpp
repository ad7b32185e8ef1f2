#pragma once
// Effect layers: the kinds with their parameter counts, an effect with its
// parameters or chained members, and the post-process program's block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace lumbra2::render::display_list {

// Kind numbers are fixed; 3, 4, 33 and 34 are reserved (nothing makes them).
enum class EffectKind : std::uint8_t {
  None = 0,
  Blur = 1,
  BackdropBlur = 2,
  Reserved3 = 3,
  Reserved4 = 4,
  Grayscale = 5,
  Sepia = 6,
  Invert = 7,
  HsbAdjust = 8,
  Brightness = 9,
  Contrast = 10,
  Pixelate = 11,
  EdgeDetect = 12,
  ChromaticAberration = 13,
  Wave = 14,
  Crt = 15,
  Vignette = 16,
  Noise = 17,
  Glitch = 18,
  Dissolve = 19,
  Swirl = 20,
  Bulge = 21,
  GradientMap = 22,
  Duotone = 23,
  Silhouette = 24,
  HeatHaze = 25,
  DirectionalBlur = 26,
  ZoomBlur = 27,
  ColorGrade = 28,
  Hologram = 29,
  Refraction = 30,
  LensFlare = 31,
  MaskReveal = 32,
  Reserved33 = 33,
  Reserved34 = 34,
  Chain = 35,
};
inline constexpr std::size_t kEffectKindCount = 36;

struct EffectKindInfo {
  EffectKind kind;
  std::string_view name;
  // How many of p1..p8 the kind uses.
  std::uint8_t params;
};
const EffectKindInfo& effect_kind_info(EffectKind kind);
std::string_view to_string(EffectKind kind);

// The parameter block of the post-process program; the renderer adds the
// resolution, time and layer bounds.
struct PostProcessParams {
  std::array<float, 4> params{};
  float effect_type = 0;
  float intensity = 1.0f;
  std::array<float, 4> params2{};
  friend bool operator==(const PostProcessParams&, const PostProcessParams&) = default;
};

// One effect layer: p1..p8 are p[0]..p[7]; a Chain owns its members in
// `chain` and uses no parameters.
struct Effect {
  EffectKind kind = EffectKind::None;
  std::array<float, 8> p{};
  std::vector<Effect> chain;

  static Effect make(EffectKind kind, std::initializer_list<float> params);
  static Effect make_chain(std::vector<Effect> members);

  // True when drawing through the effect changes nothing (NaN parameters
  // never count as identity).
  bool is_identity() const;
  // The post-process block, or nullopt for kinds the post-process program
  // does not draw (blurs, none, chains, reserved).
  std::optional<PostProcessParams> postprocess_type() const;

  friend bool operator==(const Effect&, const Effect&) = default;
};

}  // namespace lumbra2::render::display_list
