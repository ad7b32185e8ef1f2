/*
 * Checks both mappings against fixed tables of named keys and of codes that must stay Unknown. A
 * final sweep over a range of codes then confirms that no key name has been left without a
 * mapping. `Key` equality includes the carried code, so the Unknown cases also prove that the
 * number survives unchanged.
 */
#include "lumbra2/input/key_mapping.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace lumbra2::input;
namespace kc = keycode;
namespace sc = scancode;

TEST(MapKeyCode, NamedKeys) {
  // Covers the edges of the character runs, the masked keys, and both sides of each modifier,
  // which must give the same key.
  const std::vector<std::pair<std::uint32_t, Key>> cases = {
      {'a', Key::A},
      {'q', Key::Q},
      {'z', Key::Z},
      {'0', Key::Num0},
      {'5', Key::Num5},
      {'9', Key::Num9},
      {kc::kF1, Key::F1},
      {kc::kF12, Key::F12},
      {kc::kEscape, Key::Escape},
      {kc::kReturn, Key::Enter},
      {kc::kTab, Key::Tab},
      {kc::kBackspace, Key::Backspace},
      {kc::kDelete, Key::Delete},
      {kc::kInsert, Key::Insert},
      {kc::kHome, Key::Home},
      {kc::kEnd, Key::End},
      {kc::kPageUp, Key::PageUp},
      {kc::kPageDown, Key::PageDown},
      {kc::kLeft, Key::Left},
      {kc::kRight, Key::Right},
      {kc::kUp, Key::Up},
      {kc::kDown, Key::Down},
      {kc::kLeftShift, Key::Shift},
      {kc::kRightShift, Key::Shift},
      {kc::kLeftCtrl, Key::Ctrl},
      {kc::kRightCtrl, Key::Ctrl},
      {kc::kLeftAlt, Key::Alt},
      {kc::kRightAlt, Key::Alt},
      {kc::kLeftMeta, Key::Meta},
      {kc::kRightMeta, Key::Meta},
      {kc::kSpace, Key::Space},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(map_key_code(code), key) << code;
}

TEST(MapKeyCode, EverythingElseIsUnknownWithItsCode) {
  // The last masked entries matter most: Return and the letter A do have names, but only through
  // their character codes, so their masked forms must not match.
  const std::vector<std::uint32_t> codes = {
      kc::kKeypadEnter,
      kc::kKeypad5,
      kc::kF13,
      ';',
      '-',
      'A',                             // punctuation; upper case is no key code
      kc::from_scancode(57),           // caps lock
      kc::from_scancode(70),           // print screen
      kc::from_scancode(101),          // application (context menu)
      kc::from_scancode(sc::kReturn),  // keys with a character code are not masked
      kc::from_scancode(sc::kA),
      0,
  };
  for (std::uint32_t code : codes) EXPECT_EQ(map_key_code(code), Key::unknown(code)) << code;
}

TEST(MapScancode, FollowsThePhysicalPosition) {
  // Digits need three entries because 0 follows 9 by position: 30 is Num1, 38 is Num9, 39 is Num0.
  const std::vector<std::pair<std::uint32_t, Key>> cases = {
      {sc::kA, Key::A},
      {20, Key::Q},  // the US layout's Q position
      {sc::kZ, Key::Z},
      {sc::kDigit1, Key::Num1},
      {sc::kDigit9, Key::Num9},
      {sc::kDigit0, Key::Num0},
      {sc::kReturn, Key::Enter},
      {sc::kEscape, Key::Escape},
      {sc::kF1, Key::F1},
      {sc::kF12, Key::F12},
      {sc::kRightMeta, Key::Meta},
      {sc::kSpace, Key::Space},
      {sc::kDelete, Key::Delete},
      {sc::kUp, Key::Up},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(map_scancode(code), key) << code;
  // Includes 57, inside the table's span but without a key name, and 300, beyond its highest
  // scancode of 231.
  for (std::uint32_t code : {sc::kKeypadEnter, sc::kKeypad5, sc::kF13, 57u, 0u, 300u}) {
    EXPECT_EQ(map_scancode(code), Key::unknown(code)) << code;
  }
}

TEST(KeyMapping, EveryNamedKeyIsReachable) {
  // Sets, because several codes lead to one name, as with left and right Shift.
  std::set<Key::Name> by_keycode, by_scancode;
  // 512 covers the ASCII codes and the highest scancode, 231. Each number is also tried with the
  // mask bit, which is how keys without a character are reached.
  for (std::uint32_t code = 0; code < 512; ++code) {
    for (std::uint32_t c : {code, kc::from_scancode(code)}) {
      Key k = map_key_code(c);
      if (k.name != Key::Unknown) by_keycode.insert(k.name);
    }
    Key k = map_scancode(code);
    if (k.name != Key::Unknown) by_scancode.insert(k.name);
  }
  // Minus one for Unknown, which is not inserted. A name added to `Key::Name` without an entry in
  // both mappings fails here.
  EXPECT_EQ(by_keycode.size(), kKeyVariantCount - 1);
  EXPECT_EQ(by_scancode.size(), kKeyVariantCount - 1);
}

}  // namespace
