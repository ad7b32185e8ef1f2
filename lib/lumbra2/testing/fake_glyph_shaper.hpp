#pragma once
// A glyph shaper for batcher tests: every character but a space is one
// glyph of `advance` pixels wide and `size_px` high, on one line; calls are
// counted and the generation can be bumped by hand.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/text/atlas_interface.hpp"

namespace lumbra2::testing {

class FakeGlyphShaper : public text::GlyphShaper {
 public:
  explicit FakeGlyphShaper(float advance = 8) : advance_(advance) {}

  std::vector<text::ShapedGlyph> shape_text_spaced(std::string_view text, std::uint16_t size_px, float /*max_width*/,
                                                   bool /*bold*/, std::optional<std::string_view> /*family*/,
                                                   float letter_spacing) override {
    ++shape_calls;
    std::vector<text::ShapedGlyph> out;
    float pen = 0;
    for (char c : text) {
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // UTF-8 continuation byte
      if (c != ' ') {
        text::ShapedGlyph g;
        g.x = pen;
        g.y = 0;
        g.uv = {0, 0, 0.01f, 0.01f};
        g.width = static_cast<std::uint32_t>(advance_);
        g.height = size_px;
        g.advance = advance_;
        out.push_back(g);
      }
      pen += advance_ + letter_spacing;
    }
    return out;
  }

  float measure_text_width_styled(std::string_view text, std::uint16_t /*size_px*/, std::size_t char_limit,
                                  bool /*bold*/, std::optional<std::string_view> /*family*/) override {
    ++measure_calls;
    std::size_t chars = 0;
    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return advance_ * static_cast<float>(chars < char_limit ? chars : char_limit);
  }

  std::uint64_t generation() const override { return generation_; }
  void reset_atlas() { ++generation_; }

  int shape_calls = 0;
  int measure_calls = 0;

 private:
  float advance_;
  std::uint64_t generation_ = 0;
};

}  // namespace lumbra2::testing
