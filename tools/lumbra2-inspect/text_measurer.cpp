#include "text_measurer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

// Every character the same width, whatever the size.
class FixedMeasure final : public text::TextMeasure {
 public:
  explicit FixedMeasure(float advance) : advance_(advance) {}
  float measure_text_width(std::string_view text, float size, std::size_t max_chars) override {
    return measure_text_width_styled(text, size, max_chars, false, std::nullopt);
  }
  float measure_text_width_styled(std::string_view text, float, std::size_t max_chars, bool,
                                  std::optional<std::string_view>) override {
    return advance_ * static_cast<float>(std::min(max_chars, support::utf8::char_count(text)));
  }
  std::size_t hit_test_char(std::string_view text, float size, float x) override {
    return hit_test_char_styled(text, size, x, std::nullopt);
  }
  std::size_t hit_test_char_styled(std::string_view text, float, float x, std::optional<std::string_view>) override {
    const std::size_t n = support::utf8::char_count(text);
    if (!(x > 0) || advance_ <= 0) return x > 0 ? n : 0;
    return std::min(n, static_cast<std::size_t>(std::round(x / advance_)));
  }

 private:
  float advance_;
};

}  // namespace

std::shared_ptr<text::TextMeasure> make_measure(std::string_view m, std::string& error) {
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
