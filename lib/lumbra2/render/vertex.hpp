#pragma once
// The one vertex record of every drawing pipeline. The renderer binds the
// five attributes as locations 0 to 4 with a 64-byte stride, so the layout
// is fixed here.
#include <array>
#include <cstddef>
#include <type_traits>

namespace lumbra2::render {

struct Vertex {
  std::array<float, 2> position{};  // logical pixels
  std::array<float, 2> uv{};        // shape or texture coordinates, per pipeline
  std::array<float, 4> color{};     // linear RGB, straight alpha
  std::array<float, 4> data{};      // per pipeline
  std::array<float, 4> data2{};     // per pipeline
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

static_assert(sizeof(Vertex) == 64);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, uv) == 8);
static_assert(offsetof(Vertex, color) == 16);
static_assert(offsetof(Vertex, data) == 32);
static_assert(offsetof(Vertex, data2) == 48);
static_assert(std::is_trivially_copyable_v<Vertex>);
static_assert(std::is_standard_layout_v<Vertex>);

// One segment of a line, drawn as an instance of a shared quad whose corners
// the line program builds from its two ends: a tenth of the bytes of four
// vertices, for charts of 100,000 points. The renderer binds the three
// fields as locations 0 to 2 with a 36-byte stride.
struct LineInstance {
  std::array<float, 4> ends{};   // A.x, A.y, B.x, B.y: logical pixels, transformed
  std::array<float, 4> color{};  // linear RGB, straight alpha
  float width = 0;
  friend bool operator==(const LineInstance&, const LineInstance&) = default;
};

static_assert(sizeof(LineInstance) == 36);
static_assert(offsetof(LineInstance, color) == 16);
static_assert(offsetof(LineInstance, width) == 32);
static_assert(std::is_trivially_copyable_v<LineInstance>);

}  // namespace lumbra2::render
