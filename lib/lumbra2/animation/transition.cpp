/*
 * Turns an easing name into its curve by a linear search of a constant table, after trimming white
 * space around the name. The match is on exact bytes, so callers that accept any case lower the
 * text first, as AnimationShorthand::parse does.
 */
#include "lumbra2/animation/transition.hpp"

#include "lumbra2/core/text.hpp"

namespace lumbra2::animation {

namespace {

struct Named {
  std::string_view name;
  Easing easing;
};

// The table is built at compile time, so each factory used in it must be constexpr. The names are
// distinct, so the order of the rows does not affect the result; a new name needs only a new row.
constexpr Named kNamed[] = {
    {"linear", Easing::of(EasingKind::Linear)},
    {"ease", Easing::ease()},
    {"ease-in", Easing::ease_in()},
    {"ease-out", Easing::ease_out()},
    {"ease-in-out", Easing::ease_in_out()},
    {"ease-in-sine", Easing::of(EasingKind::EaseInSine)},
    {"ease-out-sine", Easing::of(EasingKind::EaseOutSine)},
    {"ease-in-out-sine", Easing::of(EasingKind::EaseInOutSine)},
    {"ease-in-quad", Easing::of(EasingKind::EaseInQuad)},
    {"ease-out-quad", Easing::of(EasingKind::EaseOutQuad)},
    {"ease-in-out-quad", Easing::of(EasingKind::EaseInOutQuad)},
    {"ease-in-cubic", Easing::of(EasingKind::EaseInCubic)},
    {"ease-out-cubic", Easing::of(EasingKind::EaseOutCubic)},
    {"ease-in-out-cubic", Easing::of(EasingKind::EaseInOutCubic)},
    {"ease-in-back", Easing::of(EasingKind::EaseInBack)},
    {"ease-out-back", Easing::of(EasingKind::EaseOutBack)},
    {"ease-in-out-back", Easing::of(EasingKind::EaseInOutBack)},
    {"ease-in-elastic", Easing::of(EasingKind::EaseInElastic)},
    {"ease-out-elastic", Easing::of(EasingKind::EaseOutElastic)},
    {"ease-in-out-elastic", Easing::of(EasingKind::EaseInOutElastic)},
    {"ease-in-bounce", Easing::of(EasingKind::EaseInBounce)},
    {"ease-out-bounce", Easing::of(EasingKind::EaseOutBounce)},
    {"ease-in-out-bounce", Easing::of(EasingKind::EaseInOutBounce)},
};

}  // namespace

Easing easing_from_str(std::string_view text) {
  text = core::trim(text);
  // " ease-in " finds its row after the trim, while "Ease-In" matches none and takes the fallback.
  for (const auto& n : kNamed)
    if (n.name == text) return n.easing;
  return Easing::ease();
}

}  // namespace lumbra2::animation
