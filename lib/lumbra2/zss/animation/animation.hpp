#pragma once
// A small animation of one float that widgets drive themselves (animated
// sizes, scrolling, the map's fly-to): a spring, a tween, a sequence or a
// fixed value.
#include <chrono>
#include <cstddef>
#include <variant>
#include <vector>

#include "lumbra2/zss/animation/easing.hpp"

namespace lumbra2::zss::animation {

class Animation {
 public:
  struct Spring {
    float stiffness = 0;
    float damping = 0;
    float mass = 1;
    float target = 0;
    float position = 0;
    float velocity = 0;
  };
  struct Tween {
    float from = 0;
    float to = 0;
    Easing easing;
    std::chrono::nanoseconds duration{0};
    std::chrono::nanoseconds elapsed{0};
    std::chrono::nanoseconds delay{0};
  };
  struct Sequence {
    std::vector<Animation> children;
    std::size_t index = 0;
  };
  struct Static {
    float value = 0;
  };

  Animation(Spring s) : kind_(s) {}
  Animation(Tween t) : kind_(t) {}
  Animation(Sequence s) : kind_(std::move(s)) {}
  Animation(Static s) : kind_(s) {}

  static Animation spring(float stiffness, float damping, float mass, float from, float target);
  static Animation tween(float from, float to, std::chrono::nanoseconds duration, Easing easing,
                         std::chrono::nanoseconds delay = {});

  // Advances by the frame's elapsed time; true while still running.
  bool tick(std::chrono::nanoseconds dt);
  float current_value() const;
  bool is_complete() const;

  const std::variant<Spring, Tween, Sequence, Static>& kind() const { return kind_; }

 private:
  std::variant<Spring, Tween, Sequence, Static> kind_;
};

}  // namespace lumbra2::zss::animation
