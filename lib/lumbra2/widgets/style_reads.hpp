#pragma once
// Small reads of style values that several widget families share.
#include <optional>
#include <variant>

#include "lumbra2/core/color.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets {

// A size given as a plain number or a pixel length; other forms are none.
[[nodiscard]] inline std::optional<float> pixels_of(const zss::StyleValue* value) {
  if (!value) return std::nullopt;
  if (const float* n = std::get_if<float>(&value->value)) return *n;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&value->value); l && l->unit == zss::LengthUnit::Px) {
    return l->value;
  }
  return std::nullopt;
}

[[nodiscard]] inline core::Color with_alpha(core::Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace lumbra2::widgets
