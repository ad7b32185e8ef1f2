#pragma once
// The font file the text benchmarks share with their peers, and our glyph
// atlas's measurer on it (made once per program).
#include <memory>
#include <utility>

#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "lumbra2/widget/context.hpp"

namespace bench_font {

inline constexpr const char* kPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::shared_ptr<lumbra2::widget::TextMeasure> font_measure() {
  namespace text = lumbra2::text;
  static const std::shared_ptr<lumbra2::widget::TextMeasure> measure = [] {
    auto atlas = std::make_unique<text::FontAtlas>(*text::load_font_file(kPath), text::FontData{}, text::FontData{});
    return std::make_shared<text::FontTextMeasure>(std::make_shared<text::SharedFontAtlas>(std::move(atlas)));
  }();
  return measure;
}

}  // namespace bench_font
