#include "lumbra2/app/luminance.hpp"

#include "lumbra2/core/text.hpp"

namespace lumbra2::app {

bool theme_background_is_dark(std::string_view theme_text) {
  constexpr std::string_view kVariable = "--bg:";
  const std::size_t at = theme_text.find(kVariable);
  if (at == std::string_view::npos) return false;
  std::string_view value = core::trim_start(theme_text.substr(at + kVariable.size()));
  value = core::trim(value.substr(0, value.find(';')));
  if (value.size() < 7 || value[0] != '#') return false;
  const int r = core::hex_pair(value, 1);
  const int g = core::hex_pair(value, 3);
  const int b = core::hex_pair(value, 5);
  if (r < 0 || g < 0 || b < 0) return false;
  const float luminance = 0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) +
                          0.114f * static_cast<float>(b);
  return luminance < 128.0f;
}

}  // namespace lumbra2::app
