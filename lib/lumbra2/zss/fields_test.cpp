#include "lumbra2/zss/fields.hpp"

#include <gtest/gtest.h>

namespace {

using lumbra2::core::Color;
using lumbra2::zss::TextShadow;

TEST(TextShadowParse, BareNumbersAndColour) {
  struct Case {
    const char* text;
    std::optional<TextShadow> want;
  };
  const Case cases[] = {
      {"0 1 2 rgba(0, 0, 0, 0.2)", TextShadow{Color{0, 0, 0, 51.0f / 255.0f}, 0, 1, 2}},
      {"1 2", TextShadow{Color{0, 0, 0, 0.5f}, 1, 2, 0}},
      {" -1.5 .5 ", TextShadow{Color{0, 0, 0, 0.5f}, -1.5f, 0.5f, 0}},
      // Channels are divided by 255, not decoded.
      {"1 2 #0a0a0a", TextShadow{Color{10.0f / 255, 10.0f / 255, 10.0f / 255, 1}, 1, 2, 0}},
      {"1 2 3 red", TextShadow{Color{1, 0, 0, 1}, 1, 2, 3}},
      {"1", std::nullopt},
      {"1px 2px", std::nullopt},
      {"1 2 nocolor", std::nullopt},
      {"1 2 3 4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TextShadow::parse(c.text), c.want) << c.text;
}

}  // namespace
