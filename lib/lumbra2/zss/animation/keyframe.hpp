#pragma once
// One @keyframes block of the active sheet running on one element.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::zss {
class ComputedStyle;
}  // namespace lumbra2::zss

namespace lumbra2::zss::animation {

enum class AnimationDirection : std::uint8_t { Normal = 0, Reverse = 1, Alternate = 2, AlternateReverse = 3 };
inline constexpr std::size_t kAnimationDirectionCount = 4;
enum class FillMode : std::uint8_t { None = 0, Forwards = 1, Backwards = 2, Both = 3 };
inline constexpr std::size_t kFillModeCount = 4;
enum class PlayState : std::uint8_t { Running = 0, Paused = 1 };
inline constexpr std::size_t kPlayStateCount = 2;

// The style language's words: "alternate-reverse", "backwards", "paused".
std::string_view to_string(AnimationDirection direction);
std::string_view to_string(FillMode mode);
std::string_view to_string(PlayState state);
// ASCII case-insensitive; nullopt for any other word.
std::optional<AnimationDirection> parse_direction(std::string_view word);
std::optional<FillMode> parse_fill_mode(std::string_view word);
std::optional<PlayState> parse_play_state(std::string_view word);

// What the "animation" shorthand sets; only its first animation is read.
struct AnimationShorthand {
  std::optional<std::string> name;
  std::optional<float> duration;  // seconds
  std::optional<float> delay;     // seconds
  std::optional<Easing> easing;
  std::optional<float> iteration_count;
  std::optional<AnimationDirection> direction;
  std::optional<FillMode> fill_mode;
  std::optional<PlayState> play_state;

  static AnimationShorthand parse(std::string_view text);
};

class KeyframeAnimation {
 public:
  std::string name;
  Easing easing = Easing::of(EasingKind::Linear);  // over a whole iteration
  float duration = 1;                              // seconds, at least 0.001
  float iteration_count = 1;                       // infinity for "infinite"
  float delay = 0;                                 // seconds, at least 0
  float elapsed = 0;                               // seconds since creation
  float current_iteration = 0;                     // whole iterations passed
  PlayState play_state = PlayState::Running;
  AnimationDirection direction = AnimationDirection::Normal;
  FillMode fill_mode = FillMode::None;

  // Nothing when the style names no animation or the sheet has no
  // @keyframes of that name.
  static std::optional<KeyframeAnimation> from_style(const zss::ComputedStyle& style, const zss::StyleSheet& sheet);

  // Advances by `dt` seconds (paused: not at all); true while it runs.
  bool tick(float dt);
  bool is_running() const;
  // The values at the elapsed time; empty when the animation shows
  // nothing now (before its delay or after its end without fill).
  [[nodiscard]] AnimatedPropertyMap current_values() const;
  // The iteration progress before easing, or nothing while it shows
  // nothing.
  [[nodiscard]] std::optional<float> progress() const;

  // Ascending offset, as the sheet stores them.
  const std::vector<zss::KeyframeStep>& steps() const { return steps_; }
  void set_steps(std::vector<zss::KeyframeStep> steps);

 private:
  // The animated values of each pair of neighbouring steps (the last step
  // paired with itself), converted once: the frame only blends them.
  struct Entry {
    std::string name;
    AnimatedValue from;
    AnimatedValue to;  // None: `from` throughout
  };
  std::vector<zss::KeyframeStep> steps_;
  std::vector<std::vector<Entry>> pairs_;
};

}  // namespace lumbra2::zss::animation
