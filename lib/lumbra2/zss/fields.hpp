#pragma once
// The typed style record every styled element holds: the properties drawing
// code reads, converted once per restyle (linear colours, pixels, parsed
// shadow and filter lists), and the state behind the element's transitions
// and keyframe animation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/zss/animation/keyframe.hpp"
#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/core/gradient.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/effects/filter.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "lumbra2/zss/parser/transform.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/scrollbar.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "lumbra2/zss/text_shadow.hpp"

namespace lumbra2::zss {

class StyleEngine;

// A line height as written: a bare factor, or pixels.
struct LineHeight {
  enum class Kind : std::uint8_t { Number, Px };
  Kind kind = Kind::Number;
  float value = 0;

  static constexpr LineHeight number(float v) { return {Kind::Number, v}; }
  static constexpr LineHeight px(float v) { return {Kind::Px, v}; }
  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

enum class TextTransform : std::uint8_t { None, Uppercase, Lowercase, Capitalize };
inline constexpr std::size_t kTextTransformCount = 4;
// "none", "uppercase", "lowercase", "capitalize".
std::string_view to_string(TextTransform transform);
// Exact words only.
std::optional<TextTransform> parse_text_transform(std::string_view text);

enum class BlendMode : std::uint8_t {
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
};
inline constexpr std::size_t kBlendModeCount = 11;
// "multiply", "screen", ... "exclusion".
std::string_view to_string(BlendMode mode);
// Exact words only; "normal" is no blend mode.
std::optional<BlendMode> parse_blend_mode(std::string_view text);

// "auto", "always", "never"; "none" and "hidden" also mean never.
std::optional<ScrollbarPolicy> parse_scrollbar_policy(std::string_view text);

// The style half of the record: one optional field per property drawing code
// reads. Empty means the style does not set it and the widget uses its own
// default. Colours are linear, lengths pixels.
struct StyleFields {
  std::optional<core::Color> background_color;
  std::optional<core::Gradient> background_gradient;
  std::optional<core::Color> color;
  std::optional<core::Color> border_color;
  std::optional<core::Color> accent_color;
  std::optional<float> border_width;                  // set only from four equal sides
  std::optional<std::array<float, 4>> border_widths;  // left, top, right, bottom
  std::optional<std::array<Dimension, 4>> border_radius;  // tl, tr, br, bl
  std::optional<Dimension> width;
  std::optional<Dimension> height;
  std::optional<Dimension> min_width;
  std::optional<Dimension> max_width;
  std::optional<Dimension> min_height;
  std::optional<Dimension> max_height;
  std::optional<float> padding_left;
  std::optional<float> padding_right;
  std::optional<float> padding_top;
  std::optional<float> padding_bottom;
  std::optional<float> font_size;
  std::optional<std::uint16_t> font_weight;
  std::optional<std::string> font_family;
  std::optional<LineHeight> line_height;
  std::optional<float> letter_spacing;
  std::optional<render::display_list::TextAlign> text_align;
  std::optional<render::display_list::TextDecoration> text_decoration;
  std::optional<TextTransform> text_transform;
  std::optional<TextShadow> text_shadow;
  std::optional<float> icon_size;
  std::optional<core::Color> icon_color;
  std::optional<core::Color> icon_color_selected;
  std::optional<core::Color> icon_color_hover;
  std::optional<core::Color> icon_color_disabled;
  std::optional<float> icon_opacity;  // 0..1
  std::optional<core::Color> selection_color;
  std::optional<core::Color> caret_color;
  std::optional<core::Color> gutter_color;
  std::optional<float> opacity;
  std::optional<core::CursorKind> cursor;
  std::optional<Overflow> overflow;
  std::optional<core::Shadows> box_shadow;
  std::optional<core::Shadows> glow;
  std::optional<std::vector<effects::FilterEffect>> filter;
  std::optional<std::vector<effects::FilterEffect>> backdrop_filter;
  std::optional<BlendMode> mix_blend_mode;
  std::optional<core::Color> color_tint;
  std::optional<float> noise;     // 0..1
  std::optional<float> vignette;  // 0..1
  std::optional<float> outline_width;
  std::optional<core::Color> outline_color;
  std::optional<float> outline_offset;
  std::optional<parser::TransformOrigin> transform_origin;
  std::optional<float> gap;
  std::optional<float> flex_grow;          // >= 0
  std::optional<float> divider_thickness;  // >= 0
  std::optional<float> scrollbar_width;    // >= 0
  std::optional<core::Color> scrollbar_color;
  std::optional<core::Color> scrollbar_thumb_hover_color;
  std::optional<core::Color> scrollbar_track_color;
  std::optional<float> scrollbar_radius;  // >= 0
  std::optional<ScrollbarPolicy> scrollbar_policy;
  std::optional<float> scrollbar_fade_delay;  // >= 0
  std::optional<std::string> animation_name;

  friend bool operator==(const StyleFields&, const StyleFields&) = default;
};

// A style field's name and member pointer.
template <class M>
struct StyleMember {
  std::string_view name;
  M StyleFields::*member;
};
template <class M>
StyleMember(const char*, M StyleFields::*) -> StyleMember<M>;

// Every style field, in the order of the table above.
inline constexpr auto kStyleMembers = std::tuple{
    StyleMember{"background_color", &StyleFields::background_color},
    StyleMember{"background_gradient", &StyleFields::background_gradient},
    StyleMember{"color", &StyleFields::color},
    StyleMember{"border_color", &StyleFields::border_color},
    StyleMember{"accent_color", &StyleFields::accent_color},
    StyleMember{"border_width", &StyleFields::border_width},
    StyleMember{"border_widths", &StyleFields::border_widths},
    StyleMember{"border_radius", &StyleFields::border_radius},
    StyleMember{"width", &StyleFields::width},
    StyleMember{"height", &StyleFields::height},
    StyleMember{"min_width", &StyleFields::min_width},
    StyleMember{"max_width", &StyleFields::max_width},
    StyleMember{"min_height", &StyleFields::min_height},
    StyleMember{"max_height", &StyleFields::max_height},
    StyleMember{"padding_left", &StyleFields::padding_left},
    StyleMember{"padding_right", &StyleFields::padding_right},
    StyleMember{"padding_top", &StyleFields::padding_top},
    StyleMember{"padding_bottom", &StyleFields::padding_bottom},
    StyleMember{"font_size", &StyleFields::font_size},
    StyleMember{"font_weight", &StyleFields::font_weight},
    StyleMember{"font_family", &StyleFields::font_family},
    StyleMember{"line_height", &StyleFields::line_height},
    StyleMember{"letter_spacing", &StyleFields::letter_spacing},
    StyleMember{"text_align", &StyleFields::text_align},
    StyleMember{"text_decoration", &StyleFields::text_decoration},
    StyleMember{"text_transform", &StyleFields::text_transform},
    StyleMember{"text_shadow", &StyleFields::text_shadow},
    StyleMember{"icon_size", &StyleFields::icon_size},
    StyleMember{"icon_color", &StyleFields::icon_color},
    StyleMember{"icon_color_selected", &StyleFields::icon_color_selected},
    StyleMember{"icon_color_hover", &StyleFields::icon_color_hover},
    StyleMember{"icon_color_disabled", &StyleFields::icon_color_disabled},
    StyleMember{"icon_opacity", &StyleFields::icon_opacity},
    StyleMember{"selection_color", &StyleFields::selection_color},
    StyleMember{"caret_color", &StyleFields::caret_color},
    StyleMember{"gutter_color", &StyleFields::gutter_color},
    StyleMember{"opacity", &StyleFields::opacity},
    StyleMember{"cursor", &StyleFields::cursor},
    StyleMember{"overflow", &StyleFields::overflow},
    StyleMember{"box_shadow", &StyleFields::box_shadow},
    StyleMember{"glow", &StyleFields::glow},
    StyleMember{"filter", &StyleFields::filter},
    StyleMember{"backdrop_filter", &StyleFields::backdrop_filter},
    StyleMember{"mix_blend_mode", &StyleFields::mix_blend_mode},
    StyleMember{"color_tint", &StyleFields::color_tint},
    StyleMember{"noise", &StyleFields::noise},
    StyleMember{"vignette", &StyleFields::vignette},
    StyleMember{"outline_width", &StyleFields::outline_width},
    StyleMember{"outline_color", &StyleFields::outline_color},
    StyleMember{"outline_offset", &StyleFields::outline_offset},
    StyleMember{"transform_origin", &StyleFields::transform_origin},
    StyleMember{"gap", &StyleFields::gap},
    StyleMember{"flex_grow", &StyleFields::flex_grow},
    StyleMember{"divider_thickness", &StyleFields::divider_thickness},
    StyleMember{"scrollbar_width", &StyleFields::scrollbar_width},
    StyleMember{"scrollbar_color", &StyleFields::scrollbar_color},
    StyleMember{"scrollbar_thumb_hover_color", &StyleFields::scrollbar_thumb_hover_color},
    StyleMember{"scrollbar_track_color", &StyleFields::scrollbar_track_color},
    StyleMember{"scrollbar_radius", &StyleFields::scrollbar_radius},
    StyleMember{"scrollbar_policy", &StyleFields::scrollbar_policy},
    StyleMember{"scrollbar_fade_delay", &StyleFields::scrollbar_fade_delay},
    StyleMember{"animation_name", &StyleFields::animation_name},
};
inline constexpr std::size_t kStyleFieldCount = std::tuple_size_v<std::remove_const_t<decltype(kStyleMembers)>>;

// Calls f(name, member) with a pointer to each style field, in the order
// of the table above.
template <class F>
constexpr void for_each_style_member(F&& f) {
  std::apply([&](const auto&... m) { (f(m.name, m.member), ...); }, kStyleMembers);
}

// The bit of `member` in masks over the style fields: bit i for the i-th
// field of for_each_style_member.
template <class M>
std::uint64_t style_field_bit(M StyleFields::*member) {
  std::uint64_t bit = 0;
  std::size_t i = 0;
  for_each_style_member([&](std::string_view, auto m) {
    if constexpr (std::is_same_v<decltype(m), M StyleFields::*>)
      if (m == member) bit = std::uint64_t{1} << i;
    ++i;
  });
  return bit;
}

// Calls f(name, field) for every style field, in the order of the table
// above; for dumps and tests.
template <class F>
void for_each_style_field(const StyleFields& s, F&& f) {
  for_each_style_member([&](std::string_view name, auto member) { f(name, s.*member); });
}

// An optional value kept on the heap, with std::optional's value
// semantics (copies are deep). The record holds many values most elements
// never set; boxed, they keep it small, so a frame's pass over many records
// reads less memory.
template <class T>
class HeapOptional {
 public:
  HeapOptional() = default;
  HeapOptional(std::nullopt_t) {}
  HeapOptional(const T& value) : p_(std::make_unique<T>(value)) {}
  HeapOptional(T&& value) : p_(std::make_unique<T>(std::move(value))) {}
  HeapOptional(std::optional<T> value) {
    if (value) p_ = std::make_unique<T>(std::move(*value));
  }
  HeapOptional(const HeapOptional& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  HeapOptional(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(const HeapOptional& other) {
    if (this == &other) return *this;
    if (other.p_) assign(*other.p_);
    else p_.reset();
    return *this;
  }
  HeapOptional& operator=(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  HeapOptional& operator=(const T& value) {
    assign(value);
    return *this;
  }
  HeapOptional& operator=(T&& value) {
    assign(std::move(value));
    return *this;
  }
  HeapOptional& operator=(std::optional<T> value) {
    if (value) assign(std::move(*value));
    else p_.reset();
    return *this;
  }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  bool has_value() const noexcept { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  void reset() noexcept { p_.reset(); }
  std::optional<T> to_optional() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

  friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
    return a.p_ ? b.p_ && *a.p_ == *b.p_ : !b.p_;
  }
  friend bool operator==(const HeapOptional& a, const T& b) { return a.p_ && *a.p_ == b; }
  friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.p_; }

 private:
  template <class U>
  void assign(U&& value) {
    if (p_) *p_ = std::forward<U>(value);
    else p_ = std::make_unique<T>(std::forward<U>(value));
  }

  std::unique_ptr<T> p_;
};

// An optional value that cannot change once set, shared by every holder:
// copies share it, so records restyled alike hold one map of a style's
// values instead of a copy each. Assigning a value makes a new one.
template <class T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}
  SharedOptional(const T& value) : p_(std::make_shared<const T>(value)) {}
  SharedOptional(std::shared_ptr<const T> value) : p_(std::move(value)) {}
  SharedOptional& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  SharedOptional& operator=(const T& value) {
    p_ = std::make_shared<const T>(value);
    return *this;
  }
  SharedOptional& operator=(std::shared_ptr<const T> value) {
    p_ = std::move(value);
    return *this;
  }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  bool has_value() const noexcept { return p_ != nullptr; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  void reset() noexcept { p_.reset(); }
  [[nodiscard]] const std::shared_ptr<const T>& shared() const { return p_; }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    return a.p_ == b.p_ || (a.p_ ? b.p_ && *a.p_ == *b.p_ : !b.p_);
  }
  friend bool operator==(const SharedOptional& a, const T& b) { return a.p_ && *a.p_ == b; }
  friend bool operator==(const HeapOptional<T>& a, const SharedOptional& b) { return a ? b && *a == *b : !b; }

 private:
  std::shared_ptr<const T> p_;
};

// The states an icon is drawn in.
enum class IconState : std::uint8_t { Normal = 0, Hovered = 1, Selected = 2, Disabled = 3 };
inline constexpr std::size_t kIconStateCount = 4;
// "normal", "hovered", "selected", "disabled".
std::string_view to_string(IconState state);
std::optional<IconState> parse_icon_state(std::string_view text);

struct ZssFields : StyleFields {
  // --- Transition half ---------------------------------------------------
  // The running @keyframes animation. It, the resting transform and the
  // count of running transitions come first and share one cache line: the
  // per-frame transform test of an element with nothing running reads only
  // these.
  alignas(64) HeapOptional<animation::KeyframeAnimation> keyframe_animation;

 private:
  // The transform components of transition_target (translate-x,
  // translate-y, rotate, scale, scale-x, scale-y), so that a frame reads no
  // map when nothing moves.
  struct Resting {
    bool any = false;
    std::array<float, 6> values{0, 0, 0, 1, 1, 1};
  };
  Resting resting_;

 public:
  // Specs of the base style and the running property transitions.
  animation::TransitionState transitions;

  // Animatable values of the base style and of each state style (absent
  // without that state style): the style's own map, shared by every record
  // the style was applied to.
  SharedOptional<animation::AnimatedPropertyMap> base_props;
  SharedOptional<animation::AnimatedPropertyMap> hover_props;
  SharedOptional<animation::AnimatedPropertyMap> active_props;
  SharedOptional<animation::AnimatedPropertyMap> focus_props;
  SharedOptional<animation::AnimatedPropertyMap> selected_props;
  // The latest target of the property transitions; its transform entries
  // are the resting values of compute_active_transform. Write it through
  // set_transition_target, which also keeps those entries at hand.
  SharedOptional<animation::AnimatedPropertyMap> transition_target;
  // Only the hover style changes filter, box shadow and glow.
  HeapOptional<animation::FilterChain> base_filter;
  HeapOptional<animation::FilterChain> hover_filter;
  HeapOptional<core::Shadows> base_box_shadow;
  HeapOptional<core::Shadows> hover_box_shadow;
  HeapOptional<core::Shadows> base_glow;
  HeapOptional<core::Shadows> hover_glow;
  bool has_state_visuals = false;

  // Sets one style field outside apply(), such as a widget's own default,
  // so that reset() empties it with the others.
  template <class T, class V>
  void set_style_field(std::optional<T> StyleFields::*member, V&& value) {
    this->*member = std::forward<V>(value);
    style_set_ |= style_field_bit(member);
  }

  // Fills the style fields from the element's base style; each property
  // either keeps the field when the style does not give it, or assigns it
  // (empty when unreadable). Warns once per process about each property
  // name no element reads.
  void apply(const ComputedStyle& style);
  // Empties the style fields, the base and hover filter, shadow and glow
  // lists and the flag before a new style. Running transitions and the
  // property maps stay; a running keyframe animation is set aside for
  // setup_keyframe_animation to take back when the style keeps its name.
  void reset();

  // Takes in the base style and the state styles (null when absent). A
  // restyle animates from the previous base values when specs exist.
  void apply_transitions(const ComputedStyle& base, const ComputedStyle* hover, const ComputedStyle* active,
                         const ComputedStyle* focus, const ComputedStyle* selected);
  // Retargets the transitions to the new interaction state, starting from
  // the values shown now.
  void start_transition_to(bool hovered, bool active, bool focused, bool selected);
  // Creates, keeps or replaces the @keyframes animation animation_name
  // names; a running one of the same name goes on.
  void setup_keyframe_animation(const ComputedStyle& base, const StyleEngine& engine);
  // The element's 2D transform now (keyframe, else running transition,
  // else resting value of each component), about transform_origin or the
  // centre of `rect`; absent when it would be the identity.
  std::optional<core::Transform> compute_active_transform(const core::Rect& rect) const;
  // False when that has nothing to give: no keyframe animation, no running
  // transition, no transform set. Inline, for the draw walk's test of each
  // element with children.
  [[nodiscard]] bool may_transform() const {
    return keyframe_animation.has_value() || transitions.is_running() || resting_.any;
  }

  void set_transition_target(std::optional<animation::AnimatedPropertyMap> target);
  void set_transition_target(const animation::AnimatedPropertyMap& target);
  void set_transition_target(std::shared_ptr<const animation::AnimatedPropertyMap> target);

  // Colours to draw now: a running transition, else the state map's slot,
  // else the base map's, else `fallback`.
  core::Color effective_bg(const animation::AnimatedPropertyMap& state, const core::Color& fallback) const;
  core::Color effective_fg(const animation::AnimatedPropertyMap& state, const core::Color& fallback) const;
  core::Color effective_border_color(const animation::AnimatedPropertyMap& state, const core::Color& fallback) const;
  // The map of the interaction state: active, selected, focus, hover, base,
  // by that priority; one shared empty map when none is present.
  const animation::AnimatedPropertyMap& target_props(bool hovered, bool active, bool focused, bool selected) const;

  // The four corners in pixels (tl, tr, br, bl); percentages of `reference`
  // (0 when it is not finite), `fallback` everywhere without a radius.
  std::array<float, 4> border_radius_resolved(float reference, float fallback) const;
  zss::ScrollbarStyle scrollbar_style(const core::Color& content) const;

 private:
  core::Color effective_color(std::string_view property, const animation::AnimatedPropertyMap& state,
                              const core::Color& fallback) const;

  void keep_resting_transform();

  // Stops when a field outside style_set_ holds a value; checked builds only.
  void check_style_set() const;

  // What reset() took from keyframe_animation.
  HeapOptional<animation::KeyframeAnimation> set_aside_animation_;
  // The style fields that may hold a value (by style_field_bit): reset() and apply() touch only these and the
  // ones the style gives, so a restyle reads a few of the record's cache
  // lines instead of all of them.
  std::uint64_t style_set_ = 0;
};

// The colour an icon is drawn with in `state`: the state's own icon colour,
// else the icon colour, else the text colour, else `fallback`; dimmed to
// 38 % when disabled without its own colour, then scaled by icon_opacity.
// (A free function: the record already has a field of this name.)
core::Color icon_color(const ZssFields& fields, IconState state, const core::Color& fallback);

}  // namespace lumbra2::zss
