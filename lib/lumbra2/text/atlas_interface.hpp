#pragma once
// What the batcher needs of the glyph atlas: shaping a run and measuring a
// prefix. The font atlas implements it; tests use a small fake.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumbra2::text {

// One positioned glyph of a shaped run. Positions and sizes are device
// pixels; `x`, `y` are the quad's top-left relative to the run's origin
// (the top-left of the first line). `uv` is origin and extent in the atlas.
struct ShapedGlyph {
  float x = 0;
  float y = 0;
  std::array<float, 4> uv{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float bearing_x = 0;
  float bearing_y = 0;
  float advance = 0;
  bool is_color = false;
  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

class GlyphShaper {
 public:
  virtual ~GlyphShaper() = default;

  // Lays a run out at `size_px`, wrapping at `max_width` (<= 0: no wrap),
  // adding `letter_spacing` after every character. Glyphs without a bitmap
  // are left out.
  virtual std::vector<ShapedGlyph> shape_text_spaced(std::string_view text, std::uint16_t size_px, float max_width,
                                                     bool bold, std::optional<std::string_view> family,
                                                     float letter_spacing) = 0;

  // Sum of the advances of the first `char_limit` characters, without
  // letter spacing.
  virtual float measure_text_width_styled(std::string_view text, std::uint16_t size_px, std::size_t char_limit,
                                          bool bold, std::optional<std::string_view> family) = 0;

  // Changes whenever previously shaped runs become invalid (the atlas was
  // reset); callers holding shaped runs drop them when it moves.
  virtual std::uint64_t generation() const = 0;
};

}  // namespace lumbra2::text
