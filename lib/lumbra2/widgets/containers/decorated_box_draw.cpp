// The two halves of a decorated box's drawing. Each value is taken from the
// first source that has it: a running keyframe animation, a running
// transition, the values of the current state, the resolved style.
#include <cstddef>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"

namespace lumbra2::widgets::containers {
namespace {

using zss::animation::AnimatedPropertyMap;
using render::display_list::Border;
using render::display_list::Effect;
using render::display_list::EffectKind;
using render::display_list::SideBorders;

// Goes in as the fill of the per-side border commands. They are drawn after the child, so a
// visible fill would cover it.
constexpr core::Color kClear{0, 0, 0, 0};
// Used when neither a transition, the current state nor the style gives an outline colour.
constexpr core::Color kOutline{0.0955f, 0.3005f, 0.913f, 1.0f};

// Chained calls keep the earliest source that has a value. Both arguments are evaluated before the
// call, so a fallback is looked up even when it is not used.
template <class T>
std::optional<T> first_of(std::optional<T> a, std::optional<T> b) {
  return a ? a : b;
}

// Zeroes alpha alone and keeps red, green and blue, which gives the uniform border a fill that
// does not hide the child.
core::Color transparent(core::Color c) {
  c.a = 0;
  return c;
}

}  // namespace

// Hover values replace the base values as a whole and are not merged: a property missing from the
// hover map is not looked up in the base map here. The static empty map lets callers hold a
// reference even when the element has neither.
const AnimatedPropertyMap& DecoratedBoxElement::state_values() const {
  static const AnimatedPropertyMap kNone;
  if (hovered && fields.hover_props.has_value()) return *fields.hover_props;
  if (fields.base_props.has_value()) return *fields.base_props;
  return kNone;
}

// An empty optional means no source names a filter. The state or the style may still hand back a
// present but empty list, so the caller tests for both.
std::optional<std::vector<effects::FilterEffect>> DecoratedBoxElement::active_filter(
    const AnimatedPropertyMap& state) const {
  if (keyframe_running()) {
    if (auto list = fields.keyframe_animation->current_values().filter()) return list;
  }
  if (auto running = fields.transitions.filter_chain()) {
    // A running transition with an empty chain means no filter at this moment. Returning here
    // stops the state's or the style's filter from showing through.
    if (running->empty()) return std::nullopt;
    return running;
  }
  if (auto list = state.filter()) return list;
  return fields.filter;
}

// True when one filled rectangle is the whole look. Both halves ask it, and the second returns at
// once on true, so a new visual property has to be added to this test or a box that sets only that
// property will not draw it. The background colour and radii are absent because the short path
// draws them itself.
bool DecoratedBoxElement::plain() const {
  const bool sides = uniform_.present || std::any_of(sides_.begin(), sides_.end(), [](const BoxBorder& s) {
                       return s.present;
                     });
  return !fields.keyframe_animation.has_value() && !fields.has_state_visuals && !fields.transitions.is_running() &&
         !sides && !fields.box_shadow && !fields.filter && !fields.backdrop_filter && !fields.glow &&
         !fields.outline_width && !fields.noise && !fields.vignette && !fields.color_tint &&
         !fields.background_gradient && !fields.opacity;
}

// Nesting runs from the outside in: opacity, outer shadows and glow, backdrop blur, filter, then
// background, tint and inset shadows. The layers opened here stay open while the child draws, and
// open_ tells post_build_display_list which of them to close.
void DecoratedBoxElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  open_ = {};
  const std::array<float, 4> r = radii();
  if (plain()) {
    list.push_rect(bounds_, background_, r);
    return;
  }
  const AnimatedPropertyMap& state = state_values();
  const bool keyframes = keyframe_running();
  // A copy of the current frame, left empty when no animation runs. Reads of it are guarded by
  // keyframes.
  const AnimatedPropertyMap frame = keyframes ? fields.keyframe_animation->current_values() : AnimatedPropertyMap();

  std::optional<float> opacity = keyframes ? frame.get_float("opacity") : std::nullopt;
  opacity = first_of(opacity, fields.transitions.opacity());
  opacity = first_of(opacity, state.get_float("opacity"));
  opacity = first_of(opacity, fields.opacity);
  if (opacity) {
    list.push_opacity(*opacity);
    open_.opacity = true;
  }

  const std::optional<core::Color> animated_bg = fields.transitions.background_color();
  const std::optional<core::Color> state_bg = state.get_color("background-color");
  const core::Color background = animated_bg ? *animated_bg : state_bg.value_or(background_);

  // Runs the same search for box shadows and glow, with the getters passed in. The first list
  // found is used whole; lists from different sources are not combined.
  const auto shadows_of = [&](auto from_frame, auto from_transition, auto from_state,
                              const std::optional<core::Shadows>& own) {
    std::optional<core::Shadows> s = keyframes ? from_frame(frame) : std::nullopt;
    s = first_of(s, from_transition());
    s = first_of(s, from_state(state));
    return first_of(s, own);
  };
  const std::optional<core::Shadows> box_shadow =
      shadows_of([](const AnimatedPropertyMap& m) { return m.box_shadow(); },
                 [&] { return fields.transitions.box_shadow(); },
                 [](const AnimatedPropertyMap& m) { return m.box_shadow(); }, fields.box_shadow);
  const std::optional<core::Shadows> glow = shadows_of([](const AnimatedPropertyMap& m) { return m.glow(); },
                                                       [&] { return fields.transitions.glow(); },
                                                       [](const AnimatedPropertyMap& m) { return m.glow(); },
                                                       fields.glow);
  if (box_shadow) {
    for (const core::Shadow& s : box_shadow->items) {
      // Inset shadows wait until the background and tint are down, since those fills would cover
      // them. The spread is not passed on.
      if (!s.inset) list.push_shadow(bounds_, s.color, s.blur, s.offset_x, s.offset_y, r);
    }
  }
  if (glow) {
    for (const core::Shadow& s : glow->items) {
      list.push_glow_shadow(bounds_, s.color, s.blur, s.offset_x, s.offset_y, r);
    }
  }

  // Only the first entry counts, and only if it is a blur. With "grayscale(1)" no layer opens, yet
  // the field still makes plain() false, so the box takes the long path.
  if (fields.backdrop_filter && !fields.backdrop_filter->empty() &&
      fields.backdrop_filter->front().kind == effects::FilterKind::Blur) {
    list.push_effect_layer(Effect::make(EffectKind::BackdropBlur, {fields.backdrop_filter->front().p[0]}), bounds_);
    open_.backdrop = true;
  }

  const std::optional<std::vector<effects::FilterEffect>> filter = active_filter(state);
  // The layer opens as soon as a filter, noise or vignette is present, even if every effect is
  // then dropped. For "grayscale(0)" kept stays empty and the default Effect is pushed, which
  // still needs its matching pop.
  if ((filter && !filter->empty()) || fields.noise || fields.vignette) {
    std::vector<Effect> kept;
    if (filter) {
      for (const effects::FilterEffect& f : *filter) {
        Effect e = f.to_effect();
        if (!e.is_identity()) kept.push_back(std::move(e));
      }
    }
    if (fields.noise && *fields.noise > 0) kept.push_back(Effect::make(EffectKind::Noise, {*fields.noise}));
    if (fields.vignette && *fields.vignette > 0) {
      kept.push_back(Effect::make(EffectKind::Vignette, {*fields.vignette, 0.3f}));
    }
    Effect effect;
    // A single effect goes in directly, and a chain is built only for two or more. Filters come
    // first, then noise, then vignette.
    if (kept.size() == 1) effect = std::move(kept.front());
    if (kept.size() > 1) effect = Effect::make_chain(std::move(kept));
    list.push_effect_layer(std::move(effect), bounds_);
    open_.filter = true;
  }

  // A colour from a transition or from the state displaces the gradient; the style's own
  // background_ does not.
  if (fields.background_gradient && !animated_bg && !state_bg) {
    list.push_gradient_rect(bounds_, *fields.background_gradient, r);
  } else {
    list.push_rect(bounds_, background, r);
  }
  if (fields.color_tint) list.push_rect(bounds_, *fields.color_tint, r);
  if (box_shadow) {
    for (const core::Shadow& s : box_shadow->items) {
      if (s.inset) list.push_inner_shadow(bounds_, s.color, s.blur, s.offset_x, s.offset_y, r);
    }
  }
}

// Draws borders over the child and inside the filter layer, then closes the effect layers. The
// outline comes after that, so filters leave it alone while the opacity still covers it.
void DecoratedBoxElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (plain()) return;
  const std::array<float, 4> r = radii();
  const AnimatedPropertyMap& state = state_values();
  const bool keyframes = keyframe_running();
  const bool any_side = std::any_of(sides_.begin(), sides_.end(), [](const BoxBorder& s) { return s.present; });

  std::optional<core::Color> moving = keyframes ? fields.keyframe_animation->current_values().get_color("border-color")
                                                : std::nullopt;
  moving = first_of(moving, fields.transitions.border_color());
  moving = first_of(moving, state.get_color("border-color"));
  if (uniform_.present || any_side || moving || keyframes) {
    const core::Color color = moving.value_or(uniform_.color);
    const float width = uniform_.present ? uniform_.width : 0;
    // A moving colour issues this command even without a uniform border, and the width is then 0.
    if (uniform_.present || moving) list.push_rect_bordered(bounds_, transparent(color), r, Border{color, width});
    if (any_side) {
      // One command per colour, in the order each colour first appears.
      std::vector<SideBorders> groups;
      for (std::size_t i = 0; i < sides_.size(); ++i) {
        if (!sides_[i].present) continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const SideBorders& g) { return g.color == sides_[i].color; });
        // insert returns the position of the new group, so the iterator stays usable even if the
        // vector has moved its storage. Widths start at 0: red left and right at 3 with blue top
        // at 2 give {3,0,3,0} and {0,2,0,0}.
        if (group == groups.end()) group = groups.insert(groups.end(), SideBorders{{}, sides_[i].color});
        group->widths[i] = sides_[i].width;
      }
      for (const SideBorders& g : groups) list.push_rect_per_side_border(bounds_, kClear, r, std::nullopt, g);
    }
  }

  // Layers close in the reverse of the order they opened, one pop for each flag set.
  if (open_.filter) list.pop_effect_layer();
  if (open_.backdrop) list.pop_effect_layer();

  std::optional<float> outline = fields.transitions.outline_width();
  outline = first_of(outline, state.get_float("outline-width"));
  outline = first_of(outline, fields.outline_width);
  // The comparison is strict, so a width of exactly 0.01 draws nothing.
  if (outline && *outline > 0.01f) {
    std::optional<core::Color> color = fields.transitions.outline_color();
    color = first_of(color, state.get_color("outline-color"));
    color = first_of(color, fields.outline_color);
    list.push_outline(bounds_, color.value_or(kOutline), *outline, fields.outline_offset.value_or(2), r);
  }

  if (open_.opacity) list.pop_opacity();
  // Clears the flags so that the pops cannot be repeated for layers already closed.
  open_ = {};
}

}  // namespace lumbra2::widgets::containers
