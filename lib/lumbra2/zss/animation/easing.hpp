#pragma once
// Easing curves: a linear progress 0..1 to an eased progress.
#include <cstdint>
#include <string_view>

namespace lumbra2::zss::animation {

enum class EasingKind : std::uint8_t {
  Linear,
  EaseInSine,
  EaseOutSine,
  EaseInOutSine,
  EaseInQuad,
  EaseOutQuad,
  EaseInOutQuad,
  EaseInCubic,
  EaseOutCubic,
  EaseInOutCubic,
  EaseInQuart,
  EaseOutQuart,
  EaseInOutQuart,
  EaseInQuint,
  EaseOutQuint,
  EaseInOutQuint,
  EaseInExpo,
  EaseOutExpo,
  EaseInOutExpo,
  EaseInCirc,
  EaseOutCirc,
  EaseInOutCirc,
  EaseInBack,
  EaseOutBack,
  EaseInOutBack,
  EaseInElastic,
  EaseOutElastic,
  EaseInOutElastic,
  EaseInBounce,
  EaseOutBounce,
  EaseInOutBounce,
  CubicBezier,
  Steps,
};
inline constexpr std::size_t kEasingKindCount = 33;

// "EaseInQuart", "CubicBezier", "Steps".
std::string_view to_string(EasingKind kind);

struct Easing {
  EasingKind kind = EasingKind::Linear;
  // CubicBezier only: x1, y1, x2, y2.
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Steps only.
  std::uint32_t steps = 0;

  static constexpr Easing of(EasingKind k) { return Easing{k}; }
  static constexpr Easing cubic_bezier(float ax, float ay, float bx, float by) {
    return Easing{EasingKind::CubicBezier, ax, ay, bx, by, 0};
  }
  static constexpr Easing step_count(std::uint32_t n) { return Easing{EasingKind::Steps, 0, 0, 0, 0, n}; }
  // The style language's keyword curves.
  static constexpr Easing ease() { return cubic_bezier(0.25f, 0.1f, 0.25f, 1.0f); }
  static constexpr Easing ease_in() { return cubic_bezier(0.42f, 0.0f, 1.0f, 1.0f); }
  static constexpr Easing ease_out() { return cubic_bezier(0.0f, 0.0f, 0.58f, 1.0f); }
  static constexpr Easing ease_in_out() { return cubic_bezier(0.42f, 0.0f, 0.58f, 1.0f); }

  // Progress is clamped to 0..1 first. Allocation-free; a cubic Bézier
  // takes at most 8 Newton steps.
  float apply(float progress) const;

  friend bool operator==(const Easing&, const Easing&) = default;
};

}  // namespace lumbra2::zss::animation
