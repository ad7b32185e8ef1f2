#include "lumbra2/zss/fields.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lumbra2::zss {

namespace {

template <class E>
struct Word {
  E value;
  std::string_view text;
};

template <class E, std::size_t N>
constexpr bool words_in_order(const Word<E> (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].value) != i) return false;
  return true;
}

template <class E, std::size_t N>
std::optional<E> find_word(const Word<E> (&table)[N], std::string_view text) {
  for (const auto& w : table)
    if (w.text == text) return w.value;
  return std::nullopt;
}

constexpr Word<TextTransform> kTextTransforms[] = {
    {TextTransform::None, "none"},
    {TextTransform::Uppercase, "uppercase"},
    {TextTransform::Lowercase, "lowercase"},
    {TextTransform::Capitalize, "capitalize"},
};
static_assert(std::size(kTextTransforms) == kTextTransformCount && words_in_order(kTextTransforms));

constexpr Word<BlendMode> kBlendModes[] = {
    {BlendMode::Multiply, "multiply"},      {BlendMode::Screen, "screen"},
    {BlendMode::Overlay, "overlay"},        {BlendMode::Darken, "darken"},
    {BlendMode::Lighten, "lighten"},        {BlendMode::ColorDodge, "color-dodge"},
    {BlendMode::ColorBurn, "color-burn"},   {BlendMode::SoftLight, "soft-light"},
    {BlendMode::HardLight, "hard-light"},   {BlendMode::Difference, "difference"},
    {BlendMode::Exclusion, "exclusion"},
};
static_assert(std::size(kBlendModes) == kBlendModeCount && words_in_order(kBlendModes));

constexpr Word<IconState> kIconStates[] = {
    {IconState::Normal, "normal"},
    {IconState::Hovered, "hovered"},
    {IconState::Selected, "selected"},
    {IconState::Disabled, "disabled"},
};
static_assert(std::size(kIconStates) == kIconStateCount && words_in_order(kIconStates));

core::Color with_alpha(core::Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace

std::string_view to_string(TextTransform transform) {
  return kTextTransforms[static_cast<std::size_t>(transform)].text;
}
std::optional<TextTransform> parse_text_transform(std::string_view text) { return find_word(kTextTransforms, text); }

std::string_view to_string(BlendMode mode) { return kBlendModes[static_cast<std::size_t>(mode)].text; }
std::optional<BlendMode> parse_blend_mode(std::string_view text) { return find_word(kBlendModes, text); }

std::optional<ScrollbarPolicy> parse_scrollbar_policy(std::string_view text) {
  if (text == "auto") return ScrollbarPolicy::Auto;
  if (text == "always") return ScrollbarPolicy::Always;
  if (text == "never" || text == "none" || text == "hidden") return ScrollbarPolicy::Never;
  return std::nullopt;
}

std::string_view to_string(IconState state) { return kIconStates[static_cast<std::size_t>(state)].text; }
std::optional<IconState> parse_icon_state(std::string_view text) { return find_word(kIconStates, text); }

core::Color icon_color(const ZssFields& f, IconState state, const core::Color& fallback) {
  const std::optional<core::Color>* candidate = &f.icon_color;
  switch (state) {
    case IconState::Normal: break;
    case IconState::Hovered:
      if (f.icon_color_hover) candidate = &f.icon_color_hover;
      break;
    case IconState::Selected:
      if (f.icon_color_selected) candidate = &f.icon_color_selected;
      else if (f.accent_color) candidate = &f.accent_color;
      break;
    case IconState::Disabled:
      if (f.icon_color_disabled) candidate = &f.icon_color_disabled;
      break;
  }
  core::Color c = candidate->value_or(f.color.value_or(fallback));
  if (state == IconState::Disabled && !f.icon_color_disabled) c.a *= 0.38f;
  if (f.icon_opacity) c.a *= std::clamp(*f.icon_opacity, 0.0f, 1.0f);
  return c;
}

std::array<float, 4> ZssFields::border_radius_resolved(float reference, float fallback) const {
  if (!border_radius) return {fallback, fallback, fallback, fallback};
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Dimension& d = (*border_radius)[i];
    if (d.unit == Dimension::Unit::Px) out[i] = d.value;
    else out[i] = std::isfinite(reference) ? d.value * reference / 100.0f : 0.0f;
  }
  return out;
}

widgets::scroll::ScrollbarStyle ZssFields::scrollbar_style(const core::Color& content) const {
  auto s = widgets::scroll::ScrollbarStyle::with_foreground(content);
  float default_radius = s.radius;
  if (scrollbar_width) {
    s.width = *scrollbar_width;
    default_radius = *scrollbar_width / 2;
  }
  if (scrollbar_color) {
    s.thumb_color = *scrollbar_color;
    s.thumb_hover_color = scrollbar_thumb_hover_color
                              ? *scrollbar_thumb_hover_color
                              : with_alpha(*scrollbar_color, std::min(scrollbar_color->a * 1.7f, 1.0f));
  } else if (scrollbar_thumb_hover_color) {
    s.thumb_hover_color = *scrollbar_thumb_hover_color;
  }
  if (scrollbar_track_color) s.track_color = *scrollbar_track_color;
  s.radius = scrollbar_radius.value_or(default_radius);
  if (scrollbar_policy) s.policy = *scrollbar_policy;
  if (scrollbar_fade_delay) s.fade_delay = *scrollbar_fade_delay;
  return s;
}

}  // namespace lumbra2::zss
