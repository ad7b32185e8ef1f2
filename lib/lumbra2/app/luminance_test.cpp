#include "lumbra2/app/luminance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbra2::app {
namespace {

TEST(ThemeLuminance, DarkOnlyForASixDigitColourBelowTheThreshold) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"--bg: #101010;", true},
      {"--bg:#F5F6FA;", false},
      {"--bg: #1E1E2E;", true},
      {"--bg: #fff;", false},
      {"--fg: #000000;", false},
      {"", false},
      {"--bg: \t #10101080 ;", true},       // alpha ignored
      {"--bg: #808080;", false},            // 128 is not below 128
      {"--bg: #7F7F7F", true},              // up to the end without ";"
      {"--bg: #1\xC3\xA9" "0101;", false},  // non-ASCII among the first seven bytes
      {"--bg: #GG1010;", false},
      {"--bg: #000000 x;", true},           // what follows the seventh byte is ignored
      {"--bg: ;--bg: #000000;", false},     // the first occurrence decides
      {":root { --bg: #0A0A0A; --bg2: #FFFFFF; }", true},
  };
  for (const auto& [text, dark] : cases) EXPECT_EQ(theme_background_is_dark(text), dark) << text;
}

}  // namespace
}  // namespace lumbra2::app
