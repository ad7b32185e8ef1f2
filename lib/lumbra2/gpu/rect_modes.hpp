#pragma once
// The Rect program's modes and the runs of a Rect batch that draw with a
// program of one mode. Software GL runs every branch of a fragment program
// for every fragment, so a plain fill through the general program pays for
// borders, rings and rounded corners it never shows; a program of one mode
// only does its own work. Each mode's program computes exactly what the
// general one computes for that mode.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lumbra2/render/vertex.hpp"

namespace lumbra2::gpu {

enum class RectMode : std::uint8_t {
  // The general program: it picks the mode per fragment.
  Any,
  // No border and square corners: the vertex colour.
  Fill,
  // A fill whose vertices are all opaque: drawn without blending, which
  // gives the same pixels (source x 1 + destination x 0) and lets software
  // GL skip what it covers. Outside a rounded clip only.
  OpaqueFill,
  // Sharp per-side borders.
  SharpSides,
  // A uniform border with square corners.
  SquareBorder,
  // Rounded corners, with or without a uniform border.
  Rounded,
};

struct RectModeInfo {
  RectMode mode;
  // Part of the program's labels: "Rect Fill Shader", "Rect Fill Pipeline".
  std::string_view label;
  // The value of RECT_MODE in the program's source.
  int define;
};
inline constexpr RectModeInfo kRectModes[] = {
    {RectMode::Any, "Rect", 0},
    {RectMode::Fill, "Rect Fill", 1},
    {RectMode::OpaqueFill, "Rect Opaque Fill", 1},
    {RectMode::SharpSides, "Rect Sharp Sides", 2},
    {RectMode::SquareBorder, "Rect Square Border", 3},
    {RectMode::Rounded, "Rect Rounded", 4},
};
static_assert(std::size(kRectModes) == 6);
constexpr const RectModeInfo& rect_mode_info(RectMode mode) { return kRectModes[static_cast<std::size_t>(mode)]; }

// The mode the general program takes for a fragment of this vertex's data
// and data2 (Fill, never OpaqueFill: that needs the whole triangle's
// colours); Any where another mode's program would do (the outline ring,
// rounded per-side borders) or where a value sits so near a threshold, or
// is NaN, that interpolation could tip the choice.
[[nodiscard]] RectMode rect_mode(const render::Vertex& vertex);

// Device pixels [x0, x1) x [y0, y1).
struct PixelRect {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Indices [first_index, first_index + index_count) drawn with one mode,
// only inside `area` when it has one (besides the batch's own scissor).
struct RectRun {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  RectMode mode = RectMode::Any;
  std::optional<PixelRect> area;
  friend bool operator==(const RectRun&, const RectRun&) = default;
};

// A Rect batch's indices cut into runs in draw order, neighbours of one
// mode joined. A triangle takes its vertices' mode when all three carry the
// same data and data2 bit for bit (what every fragment then sees), else Any,
// as does a triangle with an index past the vertices and an incomplete last
// triangle; a Fill triangle whose three alphas are exactly 1 is OpaqueFill.
// No indices give no runs.
[[nodiscard]] std::vector<RectRun> rect_runs(std::span<const render::Vertex> vertices,
                                             std::span<const std::uint32_t> indices);

// The batch's triangles put in an order whose runs of one mode are fewer:
// a triangle moves before earlier ones of another mode only when their
// position boxes, each widened by `margin` logical pixels (more than the
// program's vertex shift and the rasteriser's rounding), do not meet, so
// every pixel is drawn by the same triangles in the same order. Striped
// rows whose separators blend over opaque stripes then take two runs, not
// two a row: software GL copies its whole shader state at each change of
// program. The runs are those of `rect_runs` over the new indices. None
// when nothing would join, or for a batch `rect_runs` gives no single mode
// per triangle (an incomplete last triangle, an index past the vertices)
// or with a position that is not finite.
struct GroupedRuns {
  std::vector<std::uint32_t> indices;
  std::vector<RectRun> runs;
};
[[nodiscard]] std::optional<GroupedRuns> group_rect_runs(std::span<const render::Vertex> vertices,
                                                         std::span<const std::uint32_t> indices, float margin);

// A batch without the fill quads (Fill or OpaqueFill, axis-aligned) that
// hold no pixel centre, such as a chart's bars thinner than a pixel that
// fall between two: they draw nothing, yet software GL would still set up
// and bin their triangles and the buffers would carry them. The vertices
// left are numbered anew in the order the indices first name them.
// `scale_x` and `scale_y` are device per logical pixel across and down,
// `shift` the Rect program's vertex shift in logical pixels. None when no
// quad goes, when all would (a batch keeps something to draw), or when an
// index lies past the vertices.
struct KeptFills {
  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
};
// The batch without the quads whose indices start at these offsets
// (ascending, each a quad as the batcher emits one), its vertices numbered
// anew in the order the indices first name them. None when an index lies
// past the vertices.
[[nodiscard]] std::optional<KeptFills> drop_quads(std::span<const render::Vertex> vertices,
                                                  std::span<const std::uint32_t> indices,
                                                  std::span<const std::uint32_t> firsts);
[[nodiscard]] std::optional<KeptFills> drop_empty_fills(std::span<const render::Vertex> vertices,
                                                        std::span<const std::uint32_t> indices, float scale_x,
                                                        float scale_y, float shift);

// The smallest inside, in device pixels each way, worth a quad of its own.
inline constexpr std::int64_t kLargeBoxInside = 32;

// Cuts each large box in the runs (a Rounded or SquareBorder quad of one
// colour, axis-aligned, its size in data2) in two: the quad itself drawn
// only in four bands along its edges, where corners, borders and edge
// anti-aliasing lie, and its inside, where the program gives the vertex
// colour itself, as a fill quad appended to the vertices and indices,
// drawn there alone; nothing there for a transparent box (the program
// leaves those pixels as they are). Software GL then works out distances
// only near the edges. Not for a batch with a rounded clip, whose clip
// step reads the interpolated position. `scale` is device per logical
// pixel. `painted` are device pixels that opaque draws after the batch
// paint over: the inside's rows that one of them crosses from side to
// side get no fill (a list's background under its opaque stripes).
struct CutBoxes {
  std::vector<RectRun> runs;
  // To be appended: the vertices numbered after the batch's, the indices
  // after its indices.
  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
};
// None when no box is large enough.
[[nodiscard]] std::optional<CutBoxes> cut_large_boxes(std::span<const RectRun> runs,
                                                      std::span<const render::Vertex> vertices,
                                                      std::span<const std::uint32_t> indices, float scale,
                                                      std::span<const PixelRect> painted = {});

}  // namespace lumbra2::gpu
