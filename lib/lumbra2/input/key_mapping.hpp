#pragma once
// Mapping of the windowing library's key codes onto `Key`. Pure tables on the
// library's numeric values; the library itself is not needed here.
#include <cstdint>
#include <optional>
#include <string_view>

#include "lumbra2/input/keyboard.hpp"

namespace lumbra2::input {

// Physical key positions (USB HID keyboard usage ids), as the windowing
// library reports them in a key event's scancode.
namespace scancode {
inline constexpr std::uint32_t kA = 4;  // … kZ = 29
inline constexpr std::uint32_t kZ = 29;
inline constexpr std::uint32_t kDigit1 = 30;  // … 9 = 38
inline constexpr std::uint32_t kDigit9 = 38;
inline constexpr std::uint32_t kDigit0 = 39;
inline constexpr std::uint32_t kReturn = 40;
inline constexpr std::uint32_t kEscape = 41;
inline constexpr std::uint32_t kBackspace = 42;
inline constexpr std::uint32_t kTab = 43;
inline constexpr std::uint32_t kSpace = 44;
inline constexpr std::uint32_t kF1 = 58;  // … F12 = 69
inline constexpr std::uint32_t kF12 = 69;
inline constexpr std::uint32_t kInsert = 73;
inline constexpr std::uint32_t kHome = 74;
inline constexpr std::uint32_t kPageUp = 75;
inline constexpr std::uint32_t kDelete = 76;
inline constexpr std::uint32_t kEnd = 77;
inline constexpr std::uint32_t kPageDown = 78;
inline constexpr std::uint32_t kRight = 79;
inline constexpr std::uint32_t kLeft = 80;
inline constexpr std::uint32_t kDown = 81;
inline constexpr std::uint32_t kUp = 82;
inline constexpr std::uint32_t kKeypad5 = 93;
inline constexpr std::uint32_t kKeypadEnter = 88;
inline constexpr std::uint32_t kF13 = 104;
inline constexpr std::uint32_t kLeftCtrl = 224;
inline constexpr std::uint32_t kLeftShift = 225;
inline constexpr std::uint32_t kLeftAlt = 226;
inline constexpr std::uint32_t kLeftMeta = 227;
inline constexpr std::uint32_t kRightCtrl = 228;
inline constexpr std::uint32_t kRightShift = 229;
inline constexpr std::uint32_t kRightAlt = 230;
inline constexpr std::uint32_t kRightMeta = 231;
}  // namespace scancode

// The windowing library's key codes: printable keys are their ASCII
// character (letters lower case), other keys are their scancode with bit 30.
namespace keycode {
inline constexpr std::uint32_t kScancodeMask = 1u << 30;
constexpr std::uint32_t from_scancode(std::uint32_t sc) { return sc | kScancodeMask; }

inline constexpr std::uint32_t kReturn = '\r';
inline constexpr std::uint32_t kEscape = 0x1B;
inline constexpr std::uint32_t kBackspace = '\b';
inline constexpr std::uint32_t kTab = '\t';
inline constexpr std::uint32_t kSpace = ' ';
inline constexpr std::uint32_t kDelete = 0x7F;
inline constexpr std::uint32_t kDigit0 = '0';
inline constexpr std::uint32_t kDigit9 = '9';
inline constexpr std::uint32_t kA = 'a';
inline constexpr std::uint32_t kZ = 'z';
inline constexpr std::uint32_t kF1 = from_scancode(scancode::kF1);
inline constexpr std::uint32_t kF12 = from_scancode(scancode::kF12);
inline constexpr std::uint32_t kInsert = from_scancode(scancode::kInsert);
inline constexpr std::uint32_t kHome = from_scancode(scancode::kHome);
inline constexpr std::uint32_t kPageUp = from_scancode(scancode::kPageUp);
inline constexpr std::uint32_t kEnd = from_scancode(scancode::kEnd);
inline constexpr std::uint32_t kPageDown = from_scancode(scancode::kPageDown);
inline constexpr std::uint32_t kRight = from_scancode(scancode::kRight);
inline constexpr std::uint32_t kLeft = from_scancode(scancode::kLeft);
inline constexpr std::uint32_t kDown = from_scancode(scancode::kDown);
inline constexpr std::uint32_t kUp = from_scancode(scancode::kUp);
inline constexpr std::uint32_t kKeypad5 = from_scancode(scancode::kKeypad5);
inline constexpr std::uint32_t kKeypadEnter = from_scancode(scancode::kKeypadEnter);
inline constexpr std::uint32_t kF13 = from_scancode(scancode::kF13);
inline constexpr std::uint32_t kLeftCtrl = from_scancode(scancode::kLeftCtrl);
inline constexpr std::uint32_t kLeftShift = from_scancode(scancode::kLeftShift);
inline constexpr std::uint32_t kLeftAlt = from_scancode(scancode::kLeftAlt);
inline constexpr std::uint32_t kLeftMeta = from_scancode(scancode::kLeftMeta);
inline constexpr std::uint32_t kRightCtrl = from_scancode(scancode::kRightCtrl);
inline constexpr std::uint32_t kRightShift = from_scancode(scancode::kRightShift);
inline constexpr std::uint32_t kRightAlt = from_scancode(scancode::kRightAlt);
inline constexpr std::uint32_t kRightMeta = from_scancode(scancode::kRightMeta);
}  // namespace keycode

// Key code → Key. Left and right modifiers are not told apart; the keypad,
// F13 and above, punctuation and every other code become Unknown(code).
// Key codes follow the active layout; for the physical position use
// map_scancode.
[[nodiscard]] Key map_key_code(std::uint32_t code);

// Scancode (physical position) → Key, the same table by position: the key at
// the US layout's Q is Q whatever it types. Unknown carries the scancode.
[[nodiscard]] Key map_scancode(std::uint32_t code);

// The position of a W3C UI Events code name (`KeyA`, `Digit1`, `F5`,
// `Enter`, `ArrowDown`, `ShiftLeft`…), for scripted input.
[[nodiscard]] std::optional<std::uint32_t> scancode_of_code(std::string_view code);
// The key code a US layout gives the position.
[[nodiscard]] std::uint32_t us_keycode(std::uint32_t scancode);

}  // namespace lumbra2::input
