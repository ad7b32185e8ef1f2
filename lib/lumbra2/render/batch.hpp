#pragma once
// What the batcher hands the renderer: indexed triangle-list draws keyed by
// pipeline, texture and clip, and the effect-layer brackets between them.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "lumbra2/core/types.hpp"
#include "lumbra2/render/clip.hpp"
#include "lumbra2/render/display_list/effect.hpp"
#include "lumbra2/render/vertex.hpp"

namespace lumbra2::render {

enum class PipelineKind : std::uint8_t { Rect, Text, Shadow, InnerShadow, Image, Line, Glow };

struct PipelineKindInfo {
  PipelineKind kind;
  std::string_view name;
  std::uint8_t priority;  // lower is drawn first within a group
};
inline constexpr PipelineKindInfo kPipelineKinds[] = {
    {PipelineKind::Rect, "Rect", 2},   {PipelineKind::Text, "Text", 5},   {PipelineKind::Shadow, "Shadow", 0},
    {PipelineKind::InnerShadow, "InnerShadow", 1}, {PipelineKind::Image, "Image", 4},
    {PipelineKind::Line, "Line", 3},   {PipelineKind::Glow, "Glow", 6},
};
static_assert(std::size(kPipelineKinds) == 7);
constexpr const PipelineKindInfo& pipeline_info(PipelineKind kind) {
  return kPipelineKinds[static_cast<std::size_t>(kind)];
}
constexpr std::uint8_t pipeline_priority(PipelineKind kind) { return pipeline_info(kind).priority; }
constexpr std::string_view to_string(PipelineKind kind) { return pipeline_info(kind).name; }

// The pipeline's own texture, or an image of the renderer (id 0 is the map
// tile atlas). No texture orders before every image; images by id.
struct TextureId {
  std::optional<std::uint32_t> image;

  static constexpr TextureId none() { return {}; }
  static constexpr TextureId image_id(std::uint32_t id) { return {id}; }
  friend constexpr auto operator<=>(const TextureId&, const TextureId&) = default;
};
static_assert(sizeof(TextureId) == 8);

// One indexed draw; indices count from 0 within its own vertices, and it
// never has more than 65,536 vertices. A `Line` draw holds its segments in
// `lines` instead, one instance each, and no vertices.
struct Draw {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  TextureId texture;
  ClipRect clip;
  PipelineKind pipeline = PipelineKind::Rect;
  std::vector<LineInstance> lines;

  bool empty() const { return vertices.empty() && lines.empty(); }
};
// The operations up to the matching EndEffect draw into an effect layer.
struct BeginEffect {
  display_list::Effect effect;
  core::Rect bounds;  // logical pixels, window space
};
struct EndEffect {};

using RenderOp = std::variant<Draw, BeginEffect, EndEffect>;

}  // namespace lumbra2::render
