/*
 * Animates style properties from an old value to a new one over time. A computed style yields the
 * transition specs and, through AnimatedPropertyMap, typed values that can be blended.
 * start_transition compares two such maps and queues one running transition for each property that
 * differs and has a spec; tick then moves them on and drops the finished ones, and the getters
 * read the blended value in between. The map keeps frequent names in typed slots, marked in
 * filled_, and other names in general_, sorted by name. The slot tables, the switch in slot_of and
 * the index constants must agree.
 */
#include "lumbra2/zss/animation/transition.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss::animation {

namespace {

// Drops the running transitions `pred` holds for, keeping the order.
template <class Pred>
void erase_where(TransitionState::Running& running, Pred pred) {
  // remove_if moves the kept elements to the front in order and returns the new end; the loop then
  // erases the leftovers from the back, one at a time. With five transitions of which two match,
  // the first three places are kept and two erases follow.
  auto* kept = std::remove_if(running.begin(), running.end(), pred);
  while (running.end() != kept) running.erase(running.end() - 1);
}

// One easing keyword and the curve it stands for.
struct Named {
  std::string_view name;
  Easing easing;
};

// Searched from top to bottom by exact name, so the order here is free, unlike in kAnimatable
// below.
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

// Indexed by the numeric value of AnimatedKind, so the order must follow the enum. The assertion
// after it checks the number of names but not their order.
constexpr std::string_view kKindNames[] = {"Color", "Float", "Shadows", "FilterChain", "None"};
static_assert(std::size(kKindNames) == kAnimatedKindCount);
// The value variant needs one alternative per kind, the empty one included.
static_assert(std::variant_size_v<AnimatedValue::Kind> == kAnimatedKindCount);

// Pairs a property name with the kind of value that it animates as.
struct Classified {
  std::string_view name;
  AnimatedKind kind;
};

// Sorted by name for the binary search.
constexpr Classified kAnimatable[] = {
    {"accent-color", AnimatedKind::Color},
    {"backdrop-filter", AnimatedKind::FilterChain},
    {"background", AnimatedKind::Color},
    {"background-color", AnimatedKind::Color},
    {"border-color", AnimatedKind::Color},
    {"border-radius", AnimatedKind::Float},
    {"border-width", AnimatedKind::Float},
    {"box-shadow", AnimatedKind::Shadows},
    {"color", AnimatedKind::Color},
    {"color-tint", AnimatedKind::Color},
    {"filter", AnimatedKind::FilterChain},
    {"font-size", AnimatedKind::Float},
    {"gap", AnimatedKind::Float},
    {"glow", AnimatedKind::Shadows},
    {"height", AnimatedKind::Float},
    {"icon-size", AnimatedKind::Float},
    {"letter-spacing", AnimatedKind::Float},
    {"margin", AnimatedKind::Float},
    {"margin-bottom", AnimatedKind::Float},
    {"margin-left", AnimatedKind::Float},
    {"margin-right", AnimatedKind::Float},
    {"margin-top", AnimatedKind::Float},
    {"max-height", AnimatedKind::Float},
    {"max-width", AnimatedKind::Float},
    {"min-height", AnimatedKind::Float},
    {"min-width", AnimatedKind::Float},
    {"noise", AnimatedKind::Float},
    {"opacity", AnimatedKind::Float},
    {"outline-color", AnimatedKind::Color},
    {"outline-offset", AnimatedKind::Float},
    {"outline-width", AnimatedKind::Float},
    {"padding", AnimatedKind::Float},
    {"padding-bottom", AnimatedKind::Float},
    {"padding-left", AnimatedKind::Float},
    {"padding-right", AnimatedKind::Float},
    {"padding-top", AnimatedKind::Float},
    {"rotate", AnimatedKind::Float},
    {"scale", AnimatedKind::Float},
    {"scale-x", AnimatedKind::Float},
    {"scale-y", AnimatedKind::Float},
    {"translate-x", AnimatedKind::Float},
    {"translate-y", AnimatedKind::Float},
    {"vignette", AnimatedKind::Float},
    {"width", AnimatedKind::Float},
};
// classify_property uses a binary search, which would miss names if the table were out of order. A
// name sorts before its own extensions, as "color" does before "color-tint".
static_assert(std::ranges::is_sorted(kAnimatable, {}, &Classified::name));
// The count by kind: 7 colours, 33 floats, 2 shadow lists and 2 filter chains, 44 in all. Adding a
// property means updating the matching number.
static_assert(std::size(kAnimatable) == 7 + 33 + 2 + 2);

// A property with a fixed place in AnimatedPropertyMap, and the one kind of value that this place
// can hold.
struct Slot {
  std::string_view name;
  AnimatedKind kind;
};

// The position in this table is the slot number. Entries are grouped by kind because the map turns
// a slot into an array index by subtracting the first slot of its group: colours are 0 to 3,
// floats 4 to 13, shadows 14 and 15, and the filter is 16. Moving an entry also means changing the
// numbers in slot_of and the transform constant further down.
constexpr Slot kSlots[] = {
    {"background-color", AnimatedKind::Color},
    {"color", AnimatedKind::Color},
    {"border-color", AnimatedKind::Color},
    {"outline-color", AnimatedKind::Color},
    {"opacity", AnimatedKind::Float},
    {"border-width", AnimatedKind::Float},
    {"outline-width", AnimatedKind::Float},
    {"outline-offset", AnimatedKind::Float},
    {"translate-x", AnimatedKind::Float},
    {"translate-y", AnimatedKind::Float},
    {"rotate", AnimatedKind::Float},
    {"scale", AnimatedKind::Float},
    {"scale-x", AnimatedKind::Float},
    {"scale-y", AnimatedKind::Float},
    {"box-shadow", AnimatedKind::Shadows},
    {"glow", AnimatedKind::Shadows},
    {"filter", AnimatedKind::FilterChain},
};
static_assert(std::size(kSlots) == AnimatedPropertyMap::kSlotCount);
// These checks pin the group borders to the constants in the class. If a colour were added without
// moving kFirstFloatSlot, the subtraction in the accessors would reach the wrong element.
static_assert(kSlots[AnimatedPropertyMap::kFirstFloatSlot - 1].kind == AnimatedKind::Color);
static_assert(kSlots[AnimatedPropertyMap::kFirstFloatSlot].kind == AnimatedKind::Float);
static_assert(kSlots[AnimatedPropertyMap::kFirstShadowSlot - 1].kind == AnimatedKind::Float);
static_assert(kSlots[AnimatedPropertyMap::kFirstShadowSlot].name == "box-shadow");
static_assert(kSlots[AnimatedPropertyMap::kFirstShadowSlot + 1].name == "glow");
static_assert(kSlots[AnimatedPropertyMap::kFilterSlot].name == "filter");

// One past the last slot, so it cannot be mistaken for a real one. Callers must test for it before
// using the result as an index or a shift.
constexpr std::size_t kNoSlot = AnimatedPropertyMap::kSlotCount;

// Slot lookups run for every value an animation writes each frame, so
// only the names of the same length are compared.
std::size_t slot_of(std::string_view name) {
  // Compares the name with the few slots listed and gives kNoSlot when none of them matches.
  auto pick = [&](std::initializer_list<std::size_t> slots) {
    for (std::size_t s : slots)
      if (kSlots[s].name == name) return s;
    return kNoSlot;
  };
  // The numbers are positions in kSlots whose names have exactly this length. For "scale", length
  // 5, the candidates are 1 ("color") and 11 ("scale"), and the result is 11. A slotted name left
  // out here would never be found and would end up in general_.
  switch (name.size()) {
    case 4: return pick({15});
    case 5: return pick({1, 11});
    case 6: return pick({10, 16});
    case 7: return pick({4, 12, 13});
    // "background" has no row of its own in kSlots and is an alias for slot 0, "background-color".
    case 10: return name == "background" ? 0 : pick({14});
    case 11: return pick({8, 9});
    case 12: return pick({2, 5});
    case 13: return pick({3, 6});
    case 14: return pick({7});
    case 16: return pick({0});
    default: return kNoSlot;
  }
}

// Removes every trailing `suffix`.
std::string_view strip_all(std::string_view text, std::string_view suffix) {
  // The condition does the work: strip_suffix shortens the text and reports whether it did, so the
  // body is empty. "12pxpx" becomes "12".
  while (core::strip_suffix(text, suffix)) {
  }
  return text;
}

}  // namespace

// Copied from kSlots so that the public list of names cannot drift from the slot numbers.
const std::array<std::string_view, AnimatedPropertyMap::kSlotCount> kAnimatedSlotNames = [] {
  std::array<std::string_view, AnimatedPropertyMap::kSlotCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSlots[i].name;
  return names;
}();

// The match is exact after trimming, so letter case matters here. Unknown text gives the "ease"
// curve, and that includes any function form such as cubic-bezier(...), as the table holds plain
// names only.
Easing easing_from_str(std::string_view text) {
  text = core::trim(text);
  for (const auto& n : kNamed)
    if (n.name == text) return n.easing;
  return Easing::ease();
}

std::string_view to_string(AnimatedKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// The search finds the first name not less than the property, which may be a neighbour, so
// equality is checked as well. "colour" lands on "filter" and is turned down. None tells callers
// that the property cannot be animated from text and has no default.
AnimatedKind classify_property(std::string_view property) {
  auto it = std::ranges::lower_bound(kAnimatable, property, {}, &Classified::name);
  if (it != std::end(kAnimatable) && it->name == property) return it->kind;
  return AnimatedKind::None;
}

// The colour channels are passed on as they are, while alpha goes from 0..255 to 0..1, so 255
// becomes 1. The cast to float comes first, since an integer division would give 0 for everything
// below 255.
core::Color zss_color_to_core(const zss::Color& color) {
  return core::Color::from_srgb(color.r, color.g, color.b, static_cast<float>(color.a) / 255.0f);
}

// ---------------------------------------------------------------------------
// AnimatedValue

AnimatedValue AnimatedValue::from_style_value(const zss::StyleValue& value, std::string_view property) {
  using zss::StyleValue;
  // A value that already has a type decides its own kind, and the property name is not looked at.
  // The name matters only for text, further down.
  if (const auto* c = std::get_if<zss::Color>(&value.value)) return zss_color_to_core(*c);
  if (const auto* l = std::get_if<StyleValue::Length>(&value.value)) {
    // Only pixel lengths turn into a number here; a length in another unit gives none.
    if (l->unit == zss::LengthUnit::Px) return l->value;
    return {};
  }
  if (const auto* n = std::get_if<float>(&value.value)) return *n;
  const auto* s = std::get_if<std::string>(&value.value);
  if (!s) return {};
  // Text alone does not say what it is, so the property decides which parser reads it. Text that
  // the parser refuses gives none, and so does text for a property that is not in kAnimatable.
  switch (classify_property(property)) {
    case AnimatedKind::Color:
      if (auto c = zss::Color::parse(*s)) return zss_color_to_core(*c);
      return {};
    case AnimatedKind::Float: {
      // The unit is cut off before the number is read, so "12px" gives 12.
      std::string_view text = strip_all(strip_all(core::trim(*s), "px"), "%");
      if (auto f = support::parse_f32_text(text)) return *f;
      return {};
    }
    case AnimatedKind::Shadows:
      if (auto list = core::Shadows::parse(*s)) return std::move(*list);
      return {};
    case AnimatedKind::FilterChain: {
      FilterChain chain = effects::parse_filter_chain(*s);
      // An empty chain is reported as none, which AnimatedPropertyMap::set treats as "not set".
      if (chain.empty()) return {};
      return chain;
    }
    case AnimatedKind::None:
      break;
  }
  return {};
}

// The value a property is taken to have when one side of a transition does not set it. A property
// without a known kind gets none, and start_transition then skips it.
AnimatedValue AnimatedValue::default_for_property(std::string_view property) {
  switch (classify_property(property)) {
    case AnimatedKind::Color:
      return core::Color{0, 0, 0, 0};
    case AnimatedKind::Float:
      // Opacity and the scales rest at 1, so an element that gains an opacity of 0.5 fades from
      // fully visible and not from 0. Other numbers rest at 0.
      return property == "scale" || property == "scale-x" || property == "scale-y" || property == "opacity" ? 1.0f
                                                                                                            : 0.0f;
    case AnimatedKind::Shadows:
      return core::Shadows{};
    case AnimatedKind::FilterChain:
      return FilterChain{};
    case AnimatedKind::None:
      break;
  }
  return {};
}

// Blends two values of the same kind. The float formula does not clamp t, so a curve that
// overshoots carries through: from 10 to 20, t = 0.25 gives 12.5 and t = 1.1 gives 21.
AnimatedValue AnimatedValue::lerp(const AnimatedValue& a, const AnimatedValue& b, float t) {
  // Equal indexes mean equal kinds, which is why the pointers taken from b below can be used
  // without a check. Values of different kinds cannot be mixed, so b is returned at once, whatever
  // t is.
  if (a.value.index() == b.value.index()) {
    if (const float* x = a.number()) return *x + (*b.number() - *x) * t;
    if (const core::Color* c = a.color()) return core::Color::lerp(*c, *b.color(), t);
    if (const core::Shadows* s = a.shadows()) return core::Shadows::lerp(*s, *b.shadows(), t);
    if (const FilterChain* f = a.filter_chain()) return effects::lerp_filter_chains(*f, *b.filter_chain(), t);
  }
  return b;
}

// ---------------------------------------------------------------------------
// AnimatedPropertyMap

const AnimatedValue* AnimatedPropertyMap::find_general(std::string_view name) const {
  // Relies on general_ being sorted by name, which set keeps up. The pointer returned leads into
  // general_, so it must not be held across a call to set or remove.
  auto it = std::ranges::lower_bound(general_, name, {}, [](const auto& e) { return std::string_view(e.first); });
  if (it != general_.end() && it->first == name) return &it->second;
  return nullptr;
}

// Finds the group by testing the borders in rising order, then subtracts the group's first slot:
// slot 11, "scale", is floats_[7]. It does not look at filled_, so the caller has to ask has(slot)
// first.
AnimatedValue AnimatedPropertyMap::slot_value(std::size_t slot) const {
  if (slot < kFirstFloatSlot) return colors_[slot];
  if (slot < kFirstShadowSlot) return floats_[slot - kFirstFloatSlot];
  if (slot < kFilterSlot) return shadows_[slot - kFirstShadowSlot];
  return filter_;
}

// Clears the mark and also resets the stored value, so an emptied slot does not hold on to an old
// shadow list or filter chain.
void AnimatedPropertyMap::clear_slot(std::size_t slot) {
  filled_ &= ~(1u << slot);
  if (slot < kFirstFloatSlot) {
    colors_[slot] = {};
  } else if (slot < kFirstShadowSlot) {
    floats_[slot - kFirstFloatSlot] = 0;
  } else if (slot < kFilterSlot) {
    shadows_[slot - kFirstShadowSlot] = {};
  } else {
    filter_ = {};
  }
}

// The result is a copy, and none stands for a name that is not set, so callers test is_none()
// instead of a pointer.
AnimatedValue AnimatedPropertyMap::get(std::string_view name) const {
  std::size_t slot = slot_of(name);
  if (slot != kNoSlot) return has(slot) ? slot_value(slot) : AnimatedValue();
  const AnimatedValue* v = find_general(name);
  return v ? *v : AnimatedValue();
}

void AnimatedPropertyMap::set(std::string_view name, AnimatedValue value) {
  // Storing none is the same as removing the name, so none is not kept as an entry in either
  // place.
  if (value.is_none()) {
    remove(name);
    return;
  }
  std::size_t slot = slot_of(name);
  // A slot can hold one kind only, because its storage is a typed array. A value of another kind,
  // such as a colour for "opacity", goes to general_ instead.
  if (slot != kNoSlot && kSlots[slot].kind == value.kind()) {
    filled_ |= 1u << slot;
    // The kinds were compared above, so the slot is known to lie in the group of the branch taken
    // and the subtraction cannot go below zero. The last branch is left with the filter chain, the
    // one slotted kind not yet tested.
    if (const core::Color* c = value.color()) {
      colors_[slot] = *c;
    } else if (const float* f = value.number()) {
      floats_[slot - kFirstFloatSlot] = *f;
    } else if (auto* list = std::get_if<core::Shadows>(&value.value)) {
      shadows_[slot - kFirstShadowSlot] = std::move(*list);
    } else {
      filter_ = std::move(std::get<FilterChain>(value.value));
    }
    return;
  }
  // lower_bound gives either the existing entry or the place where the name belongs, so inserting
  // there keeps general_ sorted for the next search.
  auto it = std::ranges::lower_bound(general_, name, {}, [](const auto& e) { return std::string_view(e.first); });
  if (it != general_.end() && it->first == name) {
    it->second = std::move(value);
  } else {
    general_.emplace(it, std::string(name), std::move(value));
  }
}

// Removing a name that is not set changes nothing. Because of the alias in slot_of, removing
// "background" also clears "background-color".
void AnimatedPropertyMap::remove(std::string_view name) {
  std::size_t slot = slot_of(name);
  if (slot != kNoSlot) clear_slot(slot);
  // A slotted name given a value of another kind lives in the general map;
  // removing the name removes that too.
  auto it = std::ranges::lower_bound(general_, name, {}, [](const auto& e) { return std::string_view(e.first); });
  if (it != general_.end() && it->first == name) general_.erase(it);
}

AnimatedPropertyMap AnimatedPropertyMap::from_style(const zss::ComputedStyle& style) {
  AnimatedPropertyMap m;
  // Points into the style's own properties and is used once the loop is over, so the style must
  // stay unchanged until then.
  const zss::StyleValue* background = nullptr;
  for (const auto& [name, value] : style.properties()) {
    if (name == "background") {
      background = &value;
      continue;
    }
    m.set(name, AnimatedValue::from_style_value(value, name));
  }
  // "background" and "background-color" share a slot; "background" wins, as
  // it does for the style's own background colour, whatever the map's order.
  if (background) m.set("background", AnimatedValue::from_style_value(*background, "background"));
  return m;
}

// Makes a copy of every name and value, so the result stays usable after the map changes. for_each
// avoids those copies where a visit is enough.
std::vector<std::pair<std::string, AnimatedValue>> AnimatedPropertyMap::iter() const {
  std::vector<std::pair<std::string, AnimatedValue>> out;
  for_each([&](std::string_view name, const AnimatedValue& v) { out.emplace_back(std::string(name), v); });
  return out;
}

std::vector<std::string> AnimatedPropertyMap::keys() const {
  std::vector<std::string> out;
  for_each([&](std::string_view name, const AnimatedValue&) { out.emplace_back(name); });
  return out;
}

// For a slotted name the slot's group gives the kind, so a float name such as "opacity" yields
// nothing here without a look at the stored value.
std::optional<core::Color> AnimatedPropertyMap::get_color(std::string_view name) const {
  std::size_t slot = slot_of(name);
  if (slot != kNoSlot) {
    if (slot < kFirstFloatSlot && has(slot)) return colors_[slot];
    return std::nullopt;
  }
  const AnimatedValue* v = find_general(name);
  if (const core::Color* c = v ? v->color() : nullptr) return *c;
  return std::nullopt;
}

// Float slots sit between the colours and the shadows, so both borders are tested before the
// subtraction; a slot below kFirstFloatSlot would otherwise wrap around to a huge index.
std::optional<float> AnimatedPropertyMap::get_float(std::string_view name) const {
  std::size_t slot = slot_of(name);
  if (slot != kNoSlot) {
    if (slot >= kFirstFloatSlot && slot < kFirstShadowSlot && has(slot)) return floats_[slot - kFirstFloatSlot];
    return std::nullopt;
  }
  const AnimatedValue* v = find_general(name);
  if (const float* f = v ? v->number() : nullptr) return *f;
  return std::nullopt;
}

// The transform components are six float slots in a row.
constexpr std::size_t kFirstTransformSlot = 8;
// read_transform walks these six slots by position, so their order is part of its result.
// Reordering them in kSlots stops the build here instead of swapping, say, rotate and scale.
static_assert(kSlots[kFirstTransformSlot].name == "translate-x" && kSlots[kFirstTransformSlot + 1].name == "translate-y" &&
              kSlots[kFirstTransformSlot + 2].name == "rotate" && kSlots[kFirstTransformSlot + 3].name == "scale" &&
              kSlots[kFirstTransformSlot + 4].name == "scale-x" && kSlots[kFirstTransformSlot + 5].name == "scale-y");

// Fills the array in the order translate-x, translate-y, rotate, scale, scale-x, scale-y.
// Components that are not set are left as the caller had them, so the caller must put starting
// values in first. Returns whether at least one was written.
bool AnimatedPropertyMap::read_transform(std::array<float, 6>& into) const {
  bool any = false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (!has(kFirstTransformSlot + i)) continue;
    // The first subtraction-free part is the slot number and the rest turns it into a float index:
    // for i = 3, slot 11 becomes floats_[7].
    into[i] = floats_[kFirstTransformSlot + i - kFirstFloatSlot];
    any = true;
  }
  return any;
}

// Goes through set, so a name without a colour slot still works and is stored in general_.
void AnimatedPropertyMap::set_color(std::string_view name, core::Color color) { set(name, AnimatedValue(color)); }

void AnimatedPropertyMap::set_float(std::string_view name, float value) { set(name, AnimatedValue(value)); }

// ---------------------------------------------------------------------------
// Transitions

float PropertyTransition::progress() const {
  // During the delay the progress is 0, which shows the start value.
  if (elapsed < delay) return 0;
  // With no duration the end is reached as soon as the delay is over, and the division below would
  // be by zero.
  if (duration == 0) return 1;
  // With a delay of 0.1 and a duration of 0.2, elapsed 0.2 gives 0.5. The clamp holds the result
  // at 1 if the time has run past the end.
  return std::clamp((elapsed - delay) / duration, 0.0f, 1.0f);
}

// The linear progress goes through the easing curve first, and its result is the blend factor.
AnimatedValue PropertyTransition::current_value() const {
  return AnimatedValue::lerp(from, to, easing.apply(progress()));
}

// Gives seconds. The "ms" ending has to be tested before "s", since every text ending in "ms" also
// ends in "s". "150ms" gives 0.15 and "0.3s" gives 0.3.
std::optional<float> TransitionState::parse_duration_secs(std::string_view text) {
  // Reads only finite numbers: "nan" or "infs" would give a transition
  // that never ends.
  if (text.ends_with("ms")) {
    auto v = support::parse_f32_text(strip_all(text, "ms"));
    if (!v) return std::nullopt;
    return *v / 1000.0f;
  }
  if (text.ends_with("s")) return support::parse_f32_text(strip_all(text, "s"));
  // A number without a unit counts as milliseconds, so "200" gives 0.2.
  auto v = support::parse_f32_text(text);
  if (!v) return std::nullopt;
  return *v / 1000.0f;
}

// The "transition" text, when there is one, decides alone: the separate duration, property and
// easing values are read only if it is missing or is not text.
TransitionState TransitionState::parse_from_style(const zss::ComputedStyle& style) {
  TransitionState state;
  const zss::StyleValue* transition = style.get("transition");
  if (const auto* text = transition ? std::get_if<std::string>(&transition->value) : nullptr) {
    // Only commas outside parentheses separate the pieces, so a function with arguments stays in
    // one piece.
    for (std::string_view piece : core::split_top_level(*text, ',')) {
      auto words = core::split_words_top_level(piece, " \t\n\r\f\v");
      if (words.empty()) continue;
      // Words are read by position: property, duration, easing, delay. "opacity 300ms ease-in
      // 100ms" gives 0.3 and 0.1 seconds, while a bare "color" keeps 0.2 seconds, "ease" and no
      // delay. A time that cannot be read falls back to the same defaults.
      TransitionSpec spec{PropertyName(words[0]), Easing::ease(), 0.2f, 0.0f};
      if (words.size() > 1) spec.duration = parse_duration_secs(words[1]).value_or(0.2f);
      if (words.size() > 2) spec.easing = easing_from_str(words[2]);
      if (words.size() > 3) spec.delay = parse_duration_secs(words[3]).value_or(0.0f);
      state.specs_.push_back(std::move(spec));
    }
    return state;
  }
  // Without the shorthand a duration is required for there to be a spec at all. A missing property
  // means "all", and there is no delay in this form.
  if (auto ms = style.transition_duration_ms()) {
    auto easing = style.transition_easing();
    state.specs_.push_back({PropertyName(style.transition_property().value_or("all")),
                            easing ? easing_from_str(*easing) : Easing::ease(), static_cast<float>(*ms) / 1000.0f,
                            0.0f});
  }
  return state;
}

// Applies only when the style gave no spec, so it must be called after parsing. A duration of 200
// is stored as 0.2 seconds.
void TransitionState::add_default_specs(std::uint32_t duration_ms) {
  if (!specs_.empty()) return;
  specs_.push_back({"all", Easing::ease(), static_cast<float>(duration_ms) / 1000.0f, 0.0f});
}

// Looks for the property's own name, then for a related name, then for "all". Null means that the
// property is not to be animated. The pointer leads into specs_ and must not outlive a change to
// that list.
const TransitionSpec* TransitionState::spec_for(std::string_view property) const {
  // When a name is listed twice, the earlier spec is the one used.
  auto first = [&](std::string_view name) -> const TransitionSpec* {
    for (const auto& s : specs_)
      if (s.property == name) return &s;
    return nullptr;
  };
  if (const auto* s = first(property)) return s;
  const TransitionSpec* fallback = nullptr;
  // The six transform components can be covered by a single spec for "transform". The two
  // background names stand in for each other, as they share a slot.
  if (property == "scale" || property == "scale-x" || property == "scale-y" || property == "rotate" ||
      property == "translate-x" || property == "translate-y") {
    fallback = first("transform");
  } else if (property == "background") {
    fallback = first("background-color");
  } else if (property == "background-color") {
    fallback = first("background");
  }
  if (fallback) return fallback;
  return first("all");
}

// The first match is enough, because start_transition removes a property's old transition before
// it adds a new one.
const PropertyTransition* TransitionState::find(std::string_view property) const {
  for (const auto& t : running_)
    if (t.property == property) return &t;
  return nullptr;
}

// Visits each name set in at least one of the maps, so a property that appears or disappears is
// animated too, with its default standing in for the missing side.
void TransitionState::start_transition(const AnimatedPropertyMap& current, const AnimatedPropertyMap& target) {
  AnimatedPropertyMap::for_each_name_of_either(current, target, [&](std::string_view name) {
    const TransitionSpec* spec = spec_for(name);
    if (!spec) return;
    AnimatedValue start = current.get(name);
    if (start.is_none()) start = AnimatedValue::default_for_property(name);
    AnimatedValue end = target.get(name);
    if (end.is_none()) end = AnimatedValue::default_for_property(name);
    // A property with no default that is set on one side only has nothing to blend with, so it is
    // skipped.
    if (start.is_none() || end.is_none()) return;
    auto same = [&](const PropertyTransition& t) { return t.property == name; };
    // Nothing is left to animate, so a transition still running for this property is dropped as
    // well.
    if (start == end) {
      erase_where(running_, same);
      return;
    }
    // A property caught in mid-flight goes on from the value now shown, which avoids a jump. If
    // opacity is halfway from 0 to 1 on a linear curve and the target turns back to 0, the new
    // transition starts at 0.5. This must be read before the erase below, since t points into
    // running_.
    if (const PropertyTransition* t = find(name)) start = t->current_value();
    erase_where(running_, same);
    // Elapsed starts at zero, so a redirected transition waits for its delay again and then takes
    // the full duration.
    running_.push_back({PropertyName(name), std::move(start), std::move(end), spec->easing, spec->duration, 0.0f,
                        spec->delay});
  });
}

// Wraps both chains in one-entry maps, so the choice of spec and the handling of a running
// transition are those of start_transition.
void TransitionState::start_filter_transition(const FilterChain& current, const FilterChain& target) {
  AnimatedPropertyMap from;
  AnimatedPropertyMap to;
  // An empty chain is left out so the property's default applies.
  if (!current.empty()) from.set("filter", current);
  if (!target.empty()) to.set("filter", target);
  start_transition(from, to);
}

// As with the filter, an empty list is left out and the default, also an empty list, takes its
// place. That works for names classified as shadows; another name with one side empty has no
// default and starts nothing.
void TransitionState::start_shadow_transition(std::string_view property, const core::Shadows& current,
                                              const core::Shadows& target) {
  AnimatedPropertyMap from;
  AnimatedPropertyMap to;
  if (!current.empty()) from.set(property, current);
  if (!target.empty()) to.set(property, target);
  start_transition(from, to);
}

// Advances everything first and then drops what has run through both its delay and its duration:
// with 0.1 and 0.2 seconds, it goes once elapsed reaches 0.3. Returns true while something is
// still running, so the caller knows whether more ticks are needed.
bool TransitionState::tick(float dt) {
  for (auto& t : running_) t.elapsed += dt;
  erase_where(running_, [](const PropertyTransition& t) { return t.elapsed >= t.delay + t.duration; });
  return !running_.empty();
}

// Empty when nothing runs for the property, which is also the case right after its transition
// finishes; the caller then uses the style's own value.
std::optional<AnimatedValue> TransitionState::get_animated_value(std::string_view property) const {
  if (const PropertyTransition* t = find(property)) return t->current_value();
  return std::nullopt;
}

// Blends the colours directly, without building an AnimatedValue in between. The end value decides
// the kind: if it is not a colour, there is no result.
std::optional<core::Color> TransitionState::get_animated_color(std::string_view property) const {
  const PropertyTransition* t = find(property);
  if (!t) return std::nullopt;
  const core::Color* to = t->to.color();
  if (!to) return std::nullopt;
  // Different kinds show the end value.
  if (const core::Color* from = t->from.color()) return core::Color::lerp(*from, *to, t->easing.apply(t->progress()));
  return *to;
}

std::optional<float> TransitionState::get_animated_float(std::string_view property) const {
  const PropertyTransition* t = find(property);
  if (!t) return std::nullopt;
  const float* to = t->to.number();
  if (!to) return std::nullopt;
  // The same formula as in AnimatedValue::lerp, so both ways of reading a float agree.
  if (const float* from = t->from.number()) return *from + (*to - *from) * t->easing.apply(t->progress());
  return *to;
}

// The value was copied out of the transition, so its list can be moved into the result without
// disturbing what is running.
std::optional<core::Shadows> TransitionState::box_shadow() const {
  auto v = get_animated_value("box-shadow");
  if (!v || !v->shadows()) return std::nullopt;
  return std::move(std::get<core::Shadows>(v->value));
}

std::optional<core::Shadows> TransitionState::glow() const {
  auto v = get_animated_value("glow");
  if (!v || !v->shadows()) return std::nullopt;
  return std::move(std::get<core::Shadows>(v->value));
}

// Gives a chain only while a filter transition is running; an empty optional is different from an
// empty chain, which is a real blended result.
std::optional<FilterChain> TransitionState::filter_chain() const {
  auto v = get_animated_value("filter");
  if (!v || !v->filter_chain()) return std::nullopt;
  return std::move(std::get<FilterChain>(v->value));
}

}  // namespace lumbra2::zss::animation
