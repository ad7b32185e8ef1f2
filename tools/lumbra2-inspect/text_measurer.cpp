/*
 * Turns a measurer name into a shared text measurer. The name is tested form by form, and a form
 * that fails returns null with a message in the caller's error string. Both font forms only fill
 * in a glyph atlas, and the last statement wraps it the same way for each.
 */
#include "text_measurer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

using testing::FixedMeasure;

}  // namespace

std::shared_ptr<text::TextMeasure> make_measure(std::string_view m, std::string& error) {
  // Leaves error untouched, so the caller must pass it in empty to tell this null from a failure.
  if (m == "none") return nullptr;
  if (m.starts_with("fixed:")) {
    const auto px = support::parse_f32_text(m.substr(6));
    if (!px || *px < 0) {
      error = "not a measurer: " + std::string(m);
      return nullptr;
    }
    return std::make_shared<FixedMeasure>(*px);
  }
  std::unique_ptr<text::FontAtlas> atlas;
  if (m == "font") {
    atlas = text::FontAtlas::with_config(std::nullopt);
  } else if (m.starts_with("font:")) {
    auto data = text::load_font_file(std::string(m.substr(5)));
    if (!data || data->empty()) {
      error = "cannot read font " + std::string(m.substr(5));
      return nullptr;
    }
    atlas = std::make_unique<text::FontAtlas>(std::move(*data), text::FontData{}, text::FontData{});
  } else {
    error = "not a measurer: " + std::string(m);
    return nullptr;
  }
  return std::make_shared<text::FontTextMeasure>(std::make_shared<text::SharedFontAtlas>(std::move(atlas)));
}

}  // namespace lumbra2_inspect
