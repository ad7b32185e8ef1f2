#pragma once
// Opaque draws and what they hide. A quad whose every pixel comes out with
// alpha 1 can be drawn without blending: source x 1 + destination x 0 is
// the source, and software GL then skips the destination and can drop what
// the quad covers. And a quad whose pixels all lie under such quads drawn
// later shows nothing: it need not be drawn at all. Both only where every
// batch draws into the scene's pixel grid and without a rounded clip.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lumbra2/gpu/rect_modes.hpp"
#include "lumbra2/render/vertex.hpp"

namespace lumbra2::gpu {

// Every pixel of these RGBA bytes has alpha 255.
[[nodiscard]] bool rgba_opaque(std::span<const std::uint8_t> rgba);

// What a texture's texels are known to be: all opaque (an opaque image,
// sampled clamped to its edges), opaque only in the tile atlas's slots set
// in a mask, or nothing known.
class TexelOpacity {
 public:
  static TexelOpacity none() { return {}; }
  static TexelOpacity whole() {
    TexelOpacity t;
    t.whole_ = true;
    return t;
  }
  static TexelOpacity tile_slots(std::uint64_t opaque_slots) {
    TexelOpacity t;
    t.slots_ = opaque_slots;
    return t;
  }
  [[nodiscard]] bool any() const { return whole_ || slots_ != 0; }
  // Texels [x0, x1) x [y0, y1), clamped to the texture as its sampler does.
  [[nodiscard]] bool opaque(const PixelRect& texels) const;

 private:
  bool whole_ = false;
  std::uint64_t slots_ = 0;
};

// Device pixels per logical pixel across and down.
struct DeviceScale {
  double x = 1;
  double y = 1;
};

// Whether the quad at `first` draws opaque (as image_runs says).
[[nodiscard]] bool opaque_image_quad(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                                     std::size_t first, const TexelOpacity& texels, std::uint32_t texture_width,
                                     std::uint32_t texture_height, DeviceScale scale);
// A fill quad of opaque colour (the Rect program's OpaqueFill quads).
[[nodiscard]] bool opaque_fill_quad(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                                    std::size_t first);

// An Image batch's indices in draw order, by whether they draw opaque.
struct ImageRun {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  bool opaque = false;
  friend bool operator==(const ImageRun&, const ImageRun&) = default;
};
// A quad is opaque when it is axis-aligned in place and in the texture, its
// four tints have alpha exactly 1 and every texel its linear samples weigh
// is opaque; anything else, quad or not, is not. Neighbours joined; no
// indices give no runs.
[[nodiscard]] std::vector<ImageRun> image_runs(std::span<const render::Vertex> vertices,
                                               std::span<const std::uint32_t> indices, const TexelOpacity& texels,
                                               std::uint32_t texture_width, std::uint32_t texture_height,
                                               DeviceScale scale);

// A quad the batcher emits (indices k, k+1, k+2, k, k+2, k+3 at `first`)
// that is axis-aligned: its corners in device pixels, after `shift`
// logical pixels (the program's vertex shift). None for anything else.
struct QuadBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const QuadBox&, const QuadBox&) = default;
};
[[nodiscard]] std::optional<QuadBox> axis_quad(std::span<const render::Vertex> vertices,
                                                std::span<const std::uint32_t> indices, std::size_t first,
                                                DeviceScale scale, float shift = 0);
[[nodiscard]] QuadBox intersect(const QuadBox& a, const QuadBox& b);
[[nodiscard]] inline bool empty(const QuadBox& b) { return !(b.x1 > b.x0 && b.y1 > b.y0); }

// The opaque quads drawn after the quads asked about: those drawn last are
// asked about first, and quads are added as the walk goes back. Each quad
// holds the pixel centres inside its box by the rasteriser's rule for
// centres on an edge; a box within the union of others holds no centre
// they do not, whatever that rule, as long as their edges were computed
// alike: a box is compared exactly with quads of the same vertex shift, or
// grown by a margin with all of them. Each is also cut to its scissor,
// whose edges lie between centres. Small quads are not kept (they seldom
// hide a whole one); past a bound of quads or of pieces, a quad counts as
// shown.
class Occluders {
 public:
  // Smallest area kept, in device pixels.
  static constexpr double kMinArea = 64 * 64;
  static constexpr std::size_t kMaxAreas = 256;

  // The quad's box after the vertex shift `shifted` says, and its scissor.
  void add(const QuadBox& box, bool shifted, const QuadBox& scissor);
  // Every centre the box holds inside its scissor lies under the quads
  // added so far; `shifted` none when it is not known which shift the quad
  // takes (then `box` spans both).
  [[nodiscard]] bool hide(const QuadBox& box, std::optional<bool> shifted, const QuadBox& scissor) const;
  [[nodiscard]] bool empty() const { return areas_.empty(); }
  // The pixels each quad added so far is sure to paint: those whose centres
  // lie inside its box (cut to its scissor) beyond the rasteriser's margin.
  [[nodiscard]] std::vector<PixelRect> painted() const;

 private:
  struct Area {
    QuadBox box;  // cut to its scissor
    bool shifted = false;
  };
  // Whether the quads (of that shift, or all) cover the box.
  bool cover(const QuadBox& box, std::optional<bool> shifted) const;

  std::vector<Area> areas_;
  QuadBox bounds_{};
};

}  // namespace lumbra2::gpu
