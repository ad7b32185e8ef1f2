#pragma once
// The display list's commands, carried to the batcher and the renderer: the
// drawing commands and the state commands (clips, transforms, opacity,
// effect layers, barriers), one variant whose index is the kind number.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/gradient.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/clip.hpp"
#include "lumbra2/render/display_list/border.hpp"
#include "lumbra2/render/display_list/effect.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "lumbra2/render/vertex.hpp"
#include "lumbra2/core/text_shadow.hpp"

namespace lumbra2::render::display_list {

// Geometry is in the element's coordinates (the batcher applies the
// transform); `clip` is the window-space clip that was current at the push.
struct RoundedRect {
  std::optional<Border> border;
  std::optional<SideBorders> side_borders;
  ClipRect clip;
  core::Rect rect;
  core::Color color;
  Radii corner_radii{};
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};
struct Text {
  std::optional<core::TextShadow> shadow;
  std::string text;
  std::optional<std::string> font_family;
  // Top-left of the text; a positive width wraps and aligns horizontally,
  // a positive height aligns vertically.
  core::Rect bounds;
  core::Color color;
  ClipRect clip;
  float font_size = 0;
  float letter_spacing = 0;
  std::uint16_t font_weight = 400;
  TextDecoration decoration = TextDecoration::None;
  TextAlign align;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Image {
  core::Rect rect;
  core::Rect uv_rect;  // texture coordinates 0..1
  core::Color tint;
  std::uint32_t texture_id = 0;  // 0: the map tile atlas
  ClipRect clip;
  friend bool operator==(const Image&, const Image&) = default;
};
struct Reserved3 {
  friend bool operator==(const Reserved3&, const Reserved3&) = default;
};
struct PushClip {
  core::Rect rect;  // window space, before snapping and intersection
  friend bool operator==(const PushClip&, const PushClip&) = default;
};
struct PopClip {
  friend bool operator==(const PopClip&, const PopClip&) = default;
};
struct Reserved6 {
  friend bool operator==(const Reserved6&, const Reserved6&) = default;
};
struct BoxShadow {
  core::Rect rect;  // already grown by any spread
  core::Color color;
  Radii corner_radii{};
  float offset_x = 0;
  float offset_y = 0;
  float blur = 0;
  ClipRect clip;
  bool inset = false;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};
struct GlowShadow {
  core::Rect rect;
  core::Color color;
  Radii corner_radii{};
  float offset_x = 0;
  float offset_y = 0;
  float blur = 0;
  ClipRect clip;
  friend bool operator==(const GlowShadow&, const GlowShadow&) = default;
};
struct Outline {
  core::Rect rect;  // the ring's outer edge
  core::Color color;
  Radii corner_radii{};
  float width = 0;
  ClipRect clip;
  friend bool operator==(const Outline&, const Outline&) = default;
};
struct PushEffectLayer {
  Effect effect;
  core::Rect bounds;  // window space
  friend bool operator==(const PushEffectLayer&, const PushEffectLayer&) = default;
};
struct PopEffectLayer {
  friend bool operator==(const PopEffectLayer&, const PopEffectLayer&) = default;
};
struct PushTransform {
  core::Transform transform;  // the local transform, not the composition
  friend bool operator==(const PushTransform&, const PushTransform&) = default;
};
struct PopTransform {
  friend bool operator==(const PopTransform&, const PopTransform&) = default;
};
struct PushOpacity {
  float opacity = 1;
  friend bool operator==(const PushOpacity&, const PushOpacity&) = default;
};
struct ZBarrier {
  friend bool operator==(const ZBarrier&, const ZBarrier&) = default;
};
struct TextCursor {
  core::Color color;
  std::size_t cursor = 0;  // byte offset; past the end means the end
  std::optional<std::string> font_family;
  std::string text;
  float x = 0;
  float y = 0;
  float height = 0;
  float font_size = 0;
  ClipRect clip;
  std::uint16_t font_weight = 400;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};
struct TextSelection {
  core::Color color;
  std::size_t start = 0;  // byte offsets, end exclusive
  std::size_t end = 0;
  std::optional<std::string> font_family;
  std::string text;
  float x = 0;
  float y = 0;
  float height = 0;
  float font_size = 0;
  ClipRect clip;
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};
struct PopOpacity {
  friend bool operator==(const PopOpacity&, const PopOpacity&) = default;
};
struct GradientRect {
  core::Gradient gradient;
  core::Rect rect;
  Radii corner_radii{};
  ClipRect clip;
  friend bool operator==(const GradientRect&, const GradientRect&) = default;
};
// Triangles made by the canvas tessellator: `indices` in groups of three.
struct Canvas {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  ClipRect clip;
  friend bool operator==(const Canvas&, const Canvas&) = default;
};
struct LineStrip {
  std::vector<core::Point> points;
  core::Color color;
  ClipRect clip;
  float width = 0;
  friend bool operator==(const LineStrip&, const LineStrip&) = default;
};

// The variant index is the command's kind number; 3 and 6 are reserved.
using DrawCommand =
    std::variant<RoundedRect, Text, Image, Reserved3, PushClip, PopClip, Reserved6, BoxShadow, GlowShadow, Outline,
                 PushEffectLayer, PopEffectLayer, PushTransform, PopTransform, PushOpacity, ZBarrier, TextCursor,
                 TextSelection, PopOpacity, GradientRect, Canvas, LineStrip>;

inline constexpr std::string_view kDrawCommandNames[] = {
    "RoundedRect", "Text",        "Image",      "Reserved3",      "PushClip",       "PopClip",
    "Reserved6",   "BoxShadow",   "GlowShadow", "Outline",        "PushEffectLayer", "PopEffectLayer",
    "PushTransform", "PopTransform", "PushOpacity", "ZBarrier",     "TextCursor",     "TextSelection",
    "PopOpacity",  "GradientRect", "Canvas",    "LineStrip"};
static_assert(std::size(kDrawCommandNames) == std::variant_size_v<DrawCommand>);
static_assert(std::variant_size_v<DrawCommand> == 22);

// The kind's name ("RoundedRect", "PushClip", ...).
inline std::string_view command_name(const DrawCommand& command) { return kDrawCommandNames[command.index()]; }
// The clip of a drawing command; none for the state commands.
const ClipRect* command_clip(const DrawCommand& command);

}  // namespace lumbra2::render::display_list
