#pragma once
// Animated style values, the property maps elements animate, and the
// transitions of one element between its styles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/effects/filter.hpp"
#include "lumbra2/zss/property_name.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "support/inline_vector.hpp"

namespace lumbra2::zss {
class ComputedStyle;
}  // namespace lumbra2::zss

namespace lumbra2::zss::animation {

// The style language's easing names (exact, case-sensitive); anything
// else is the "ease" curve.
Easing easing_from_str(std::string_view text);

using FilterChain = std::vector<effects::FilterEffect>;

// What a property animates as; `None` also marks names that cannot animate.
enum class AnimatedKind : std::uint8_t { Color, Float, Shadows, FilterChain, None };
inline constexpr std::size_t kAnimatedKindCount = 5;
// "Color", "Float", "Shadows", "FilterChain", "None".
std::string_view to_string(AnimatedKind kind);

// By the name alone (exact, case-sensitive).
AnimatedKind classify_property(std::string_view property);

// sRGB-decoded channels, alpha / 255.
core::Color zss_color_to_core(const zss::Color& color);

class AnimatedValue {
 public:
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  // Alternatives in AnimatedKind order.
  using Kind = std::variant<core::Color, float, core::Shadows, FilterChain, None>;

  AnimatedValue() = default;
  AnimatedValue(core::Color c) : value(c) {}
  AnimatedValue(float f) : value(f) {}
  AnimatedValue(core::Shadows s) : value(std::move(s)) {}
  AnimatedValue(FilterChain f) : value(std::move(f)) {}

  AnimatedKind kind() const { return static_cast<AnimatedKind>(value.index()); }
  bool is_none() const { return std::holds_alternative<None>(value); }
  const core::Color* color() const { return std::get_if<core::Color>(&value); }
  const float* number() const { return std::get_if<float>(&value); }
  const core::Shadows* shadows() const { return std::get_if<core::Shadows>(&value); }
  const FilterChain* filter_chain() const { return std::get_if<FilterChain>(&value); }

  // `None` when the value cannot animate as the property.
  static AnimatedValue from_style_value(const zss::StyleValue& value, std::string_view property);
  // The value a property animates from or to when a style does not set it.
  static AnimatedValue default_for_property(std::string_view property);
  // Floats unclamped; colours, shadows and filter chains by their own
  // interpolation; any other pair gives `b`.
  static AnimatedValue lerp(const AnimatedValue& a, const AnimatedValue& b, float t);

  // Same kind and equal payload (NaN never equal).
  friend bool operator==(const AnimatedValue&, const AnimatedValue&) = default;

  Kind value{None{}};
};

// The animatable values of one element: seventeen properties in typed
// slots, every other name in a general map. Copies are deep.
class AnimatedPropertyMap {
 public:
  AnimatedPropertyMap() = default;
  // Every property of the style that animates.
  static AnimatedPropertyMap from_style(const zss::ComputedStyle& style);

  // `None` when the map does not hold the name. A slotted name answers
  // from its slot only.
  [[nodiscard]] AnimatedValue get(std::string_view name) const;
  // A `None` value removes the name.
  void set(std::string_view name, AnimatedValue value);
  void remove(std::string_view name);

  // Slots first in their fixed order ("background" reported as
  // "background-color"), then the general map by name.
  [[nodiscard]] std::vector<std::pair<std::string, AnimatedValue>> iter() const;
  [[nodiscard]] std::vector<std::string> keys() const;
  // Calls f(std::string_view name, const AnimatedValue&) in iter order.
  template <typename F>
  void for_each(F&& f) const;
  // Calls f(std::string_view name) in iter order, without copying values.
  template <typename F>
  void for_each_name(F&& f) const;
  // Calls f(std::string_view name) once for each name `a` or `b` holds: the
  // slots in their order, then the general names in name order.
  template <typename F>
  static void for_each_name_of_either(const AnimatedPropertyMap& a, const AnimatedPropertyMap& b, F&& f);
  bool empty() const { return filled_ == 0 && general_.empty(); }

  // Typed reads without building an AnimatedValue.
  [[nodiscard]] std::optional<core::Color> get_color(std::string_view name) const;
  [[nodiscard]] std::optional<float> get_float(std::string_view name) const;
  // Writes the held components of translate-x, translate-y, rotate, scale,
  // scale-x and scale-y, in that order, into `into`; true when any is held.
  bool read_transform(std::array<float, 6>& into) const;
  std::optional<core::Shadows> box_shadow() const { return shadow_slot(0); }
  std::optional<core::Shadows> glow() const { return shadow_slot(1); }
  std::optional<FilterChain> filter() const {
    if (!has(kFilterSlot)) return std::nullopt;
    return filter_;
  }

  AnimatedPropertyMap with_color(std::string_view name, core::Color color) && {
    set_color(name, color);
    return std::move(*this);
  }
  void set_color(std::string_view name, core::Color color);
  void set_float(std::string_view name, float value);

  // Unfilled slots hold their zero value, so members compare directly.
  friend bool operator==(const AnimatedPropertyMap&, const AnimatedPropertyMap&) = default;

  static constexpr std::size_t kColorSlots = 4;
  static constexpr std::size_t kFloatSlots = 10;
  static constexpr std::size_t kShadowSlots = 2;
  static constexpr std::size_t kSlotCount = kColorSlots + kFloatSlots + kShadowSlots + 1;
  static constexpr std::size_t kFirstFloatSlot = kColorSlots;
  static constexpr std::size_t kFirstShadowSlot = kFirstFloatSlot + kFloatSlots;
  static constexpr std::size_t kFilterSlot = kFirstShadowSlot + kShadowSlots;

 private:
  bool has(std::size_t slot) const { return (filled_ >> slot) & 1u; }
  std::optional<core::Shadows> shadow_slot(std::size_t i) const {
    if (!has(kFirstShadowSlot + i)) return std::nullopt;
    return shadows_[i];
  }
  AnimatedValue slot_value(std::size_t slot) const;
  void clear_slot(std::size_t slot);
  const AnimatedValue* find_general(std::string_view name) const;

  // Typed slots, one bit each in `filled_`; elements build and drop these
  // maps every frame, so they hold no variant and allocate nothing.
  std::uint32_t filled_ = 0;
  std::array<core::Color, kColorSlots> colors_{};
  std::array<float, kFloatSlots> floats_{};
  std::array<core::Shadows, kShadowSlots> shadows_{};
  FilterChain filter_;
  // Sorted by name.
  std::vector<std::pair<std::string, AnimatedValue>> general_;
};

// One entry of an element's transition list.
struct TransitionSpec {
  // A name, or "all"; the name kept inline, so a record's specs and running
  // transitions allocate nothing for it and compare without reading more.
  PropertyName property;
  Easing easing = Easing::ease();
  float duration = 0;  // seconds
  float delay = 0;     // seconds
  friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

struct PropertyTransition {
  PropertyName property;
  AnimatedValue from;
  AnimatedValue to;
  Easing easing;
  float duration = 0;
  float elapsed = 0;
  float delay = 0;

  // 0 before the delay; then linear in 0..1 (a zero duration gives 1).
  float progress() const;
  // `from` to `to` at the eased progress.
  AnimatedValue current_value() const;
};

class TransitionState {
 public:
  // One transition inline: a restyle that starts one (a background colour
  // on each of many elements) allocates nothing and its element's record
  // holds it, not a block elsewhere.
  using Running = support::InlineVector<PropertyTransition, 1>;
  // Likewise the one spec most styles give, which each restyle compares.
  using Specs = support::InlineVector<TransitionSpec, 1>;

  TransitionState() = default;
  // The specs the style's transition settings give; nothing running.
  static TransitionState parse_from_style(const zss::ComputedStyle& style);
  // "0.3s", "300ms", a bare number of milliseconds; nullopt when the rest
  // is not a finite number.
  static std::optional<float> parse_duration_secs(std::string_view text);

  // Without any spec: one for "all" with the "ease" curve.
  void add_default_specs(std::uint32_t duration_ms);
  void add_spec(TransitionSpec spec) { specs_.push_back(std::move(spec)); }
  // Drops every running transition and takes the specs of `other`: as
  // assigning `other` when nothing runs there, keeping the lists' storage.
  void restart_with_specs_of(const TransitionState& other) {
    running_.clear();
    if (specs_ != other.specs_) specs_ = other.specs_;
  }

  // As assigning `other`, without copying specs equal to those held.
  void assign(const TransitionState& other) {
    running_ = other.running_;
    if (specs_ != other.specs_) specs_ = other.specs_;
  }

  // The TransitionSpec that governs `property`, with the transform and background
  // fallbacks, then "all"; null for none.
  const TransitionSpec* spec_for(std::string_view property) const;

  // Starts, retargets or cancels a transition for every name either map
  // holds; a running one continues from where it stands.
  void start_transition(const AnimatedPropertyMap& current, const AnimatedPropertyMap& target);
  void start_filter_transition(const FilterChain& current, const FilterChain& target);
  // `property` is "box-shadow" or "glow".
  void start_shadow_transition(std::string_view property, const core::Shadows& current,
                               const core::Shadows& target);

  // Advances by `dt` seconds and drops finished transitions; true while
  // any runs.
  bool tick(float dt);
  bool is_running() const { return !running_.empty(); }

  [[nodiscard]] std::optional<AnimatedValue> get_animated_value(std::string_view property) const;
  [[nodiscard]] std::optional<core::Color> get_animated_color(std::string_view property) const;
  [[nodiscard]] std::optional<float> get_animated_float(std::string_view property) const;

  std::optional<core::Color> color() const { return get_animated_color("color"); }
  std::optional<core::Color> background_color() const { return get_animated_color("background-color"); }
  std::optional<core::Color> border_color() const { return get_animated_color("border-color"); }
  std::optional<core::Color> outline_color() const { return get_animated_color("outline-color"); }
  std::optional<float> opacity() const { return get_animated_float("opacity"); }
  std::optional<float> scale() const { return get_animated_float("scale"); }
  std::optional<float> scale_x() const { return get_animated_float("scale-x"); }
  std::optional<float> scale_y() const { return get_animated_float("scale-y"); }
  std::optional<float> rotate() const { return get_animated_float("rotate"); }
  std::optional<float> translate_x() const { return get_animated_float("translate-x"); }
  std::optional<float> translate_y() const { return get_animated_float("translate-y"); }
  std::optional<float> border_width() const { return get_animated_float("border-width"); }
  std::optional<float> outline_width() const { return get_animated_float("outline-width"); }
  std::optional<core::Shadows> box_shadow() const;
  std::optional<core::Shadows> glow() const;
  std::optional<FilterChain> filter_chain() const;

  const Specs& specs() const { return specs_; }
  const Running& running() const { return running_; }

 private:
  const PropertyTransition* find(std::string_view property) const;

  // Running first: the per-frame transform test reads only that.
  Running running_;
  Specs specs_;
};

// ---------------------------------------------------------------------------

// The slot names in iter order.
extern const std::array<std::string_view, AnimatedPropertyMap::kSlotCount> kAnimatedSlotNames;

template <typename F>
void AnimatedPropertyMap::for_each(F&& f) const {
  for (std::size_t i = 0; i < kSlotCount; ++i)
    if (has(i)) f(kAnimatedSlotNames[i], slot_value(i));
  for (const auto& [name, value] : general_) f(std::string_view(name), value);
}

template <typename F>
void AnimatedPropertyMap::for_each_name(F&& f) const {
  for (std::size_t i = 0; i < kSlotCount; ++i)
    if (has(i)) f(kAnimatedSlotNames[i]);
  for (const auto& entry : general_) f(std::string_view(entry.first));
}

template <typename F>
void AnimatedPropertyMap::for_each_name_of_either(const AnimatedPropertyMap& a, const AnimatedPropertyMap& b, F&& f) {
  const std::uint32_t filled = a.filled_ | b.filled_;
  for (std::size_t i = 0; i < kSlotCount; ++i)
    if ((filled >> i) & 1u) f(kAnimatedSlotNames[i]);
  auto x = a.general_.begin();
  auto y = b.general_.begin();
  while (x != a.general_.end() || y != b.general_.end()) {
    if (y == b.general_.end() || (x != a.general_.end() && x->first < y->first)) {
      f(std::string_view(x->first));
      ++x;
    } else if (x == a.general_.end() || y->first < x->first) {
      f(std::string_view(y->first));
      ++y;
    } else {
      f(std::string_view(x->first));
      ++x;
      ++y;
    }
  }
}

}  // namespace lumbra2::zss::animation
