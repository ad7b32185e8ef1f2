/*
 * Translates key codes and scancodes into `Key`, and scripted code names back into numbers. Both
 * mappings try the contiguous runs first, then share `map_function_key` and `map_named_scancode`,
 * and fall back to `Key::unknown` with the number they were given. In the other direction
 * `scancode_of_code` turns a name into a position, and `us_keycode` turns that position into a key
 * code that `map_key_code` accepts. Nothing here keeps state, but the tables must agree on which
 * keys have a character code.
 */
#include "lumbra2/input/key_mapping.hpp"

#include <charconv>
#include <utility>

namespace lumbra2::input {

namespace {

// The key `offset` places after `first` in the name order (A..Z, Num0..Num9,
// F1..F12 are runs).
Key shifted(Key::Name first, std::uint32_t offset) {
  // Relies on the enumerators of a run being consecutive, and the caller must keep `offset` inside
  // the run: 'q' - 'a' is 16, and 16 places after A is Q.
  return static_cast<Key::Name>(std::to_underlying(first) + offset);
}

// The keys both tables name the same way once letters, digits and function
// keys are handled: they differ only in how the code is written.
Key map_named_scancode(std::uint32_t sc) {
  namespace s = scancode;
  // Expects a bare scancode, with the mask bit already removed.
  switch (sc) {
    case s::kReturn:
      return Key::Enter;
    case s::kEscape:
      return Key::Escape;
    case s::kBackspace:
      return Key::Backspace;
    case s::kTab:
      return Key::Tab;
    case s::kSpace:
      return Key::Space;
    case s::kInsert:
      return Key::Insert;
    case s::kHome:
      return Key::Home;
    case s::kPageUp:
      return Key::PageUp;
    case s::kDelete:
      return Key::Delete;
    case s::kEnd:
      return Key::End;
    case s::kPageDown:
      return Key::PageDown;
    case s::kRight:
      return Key::Right;
    case s::kLeft:
      return Key::Left;
    case s::kDown:
      return Key::Down;
    case s::kUp:
      return Key::Up;
    // Both sides of a modifier give the same key, so the side is lost from here on.
    case s::kLeftCtrl:
    case s::kRightCtrl:
      return Key::Ctrl;
    case s::kLeftShift:
    case s::kRightShift:
      return Key::Shift;
    case s::kLeftAlt:
    case s::kRightAlt:
      return Key::Alt;
    case s::kLeftMeta:
    case s::kRightMeta:
      return Key::Meta;
    default:
      // Only signals "no match": its code is 0, so callers test the name and build the final
      // Unknown with the real number.
      return Key::Unknown;
  }
}

Key map_function_key(std::uint32_t sc) {
  // Both ends are inclusive: 69 - 58 = 11 places after F1 is F12.
  if (sc >= scancode::kF1 && sc <= scancode::kF12) {
    return shifted(Key::F1, sc - scancode::kF1);
  }
  return Key::Unknown;
}

}  // namespace

Key map_key_code(std::uint32_t code) {
  namespace k = keycode;
  // Lower case only; 'A' (65) matches nothing below and ends as Unknown(65).
  if (code >= k::kA && code <= k::kZ) return shifted(Key::A, code - k::kA);
  if (code >= k::kDigit0 && code <= k::kDigit9) return shifted(Key::Num0, code - k::kDigit0);
  switch (code) {
    case k::kReturn:
      return Key::Enter;
    case k::kEscape:
      return Key::Escape;
    case k::kBackspace:
      return Key::Backspace;
    case k::kTab:
      return Key::Tab;
    case k::kSpace:
      return Key::Space;
    case k::kDelete:
      return Key::Delete;
    default:
      break;
  }
  // Bit 30 marks a scancode in disguise: 1073741898 is 2^30 + 74, which becomes Home once the bit
  // is cleared. Letters and digits are not looked up in this form, so a masked letter position
  // stays Unknown.
  if ((code & k::kScancodeMask) != 0) {
    const std::uint32_t sc = code & ~k::kScancodeMask;
    // Keys with a character code never arrive in the masked form.
    if (sc != scancode::kReturn && sc != scancode::kEscape && sc != scancode::kBackspace &&
        sc != scancode::kTab && sc != scancode::kSpace && sc != scancode::kDelete) {
      Key key = map_function_key(sc);
      if (key.name == Key::Unknown) key = map_named_scancode(sc);
      if (key.name != Key::Unknown) return key;
    }
  }
  // Carries the code as received, mask bit included, so keypad Enter gives Unknown(1073741912) and
  // not Unknown(88).
  return Key::unknown(code);
}

Key map_scancode(std::uint32_t code) {
  if (code >= scancode::kA && code <= scancode::kZ) return shifted(Key::A, code - scancode::kA);
  // Positions run 1 to 9 and then 0, unlike the characters, so 30 is Num1, 38 is Num9 and 39 needs
  // its own test.
  if (code >= scancode::kDigit1 && code <= scancode::kDigit9) {
    return shifted(Key::Num1, code - scancode::kDigit1);
  }
  if (code == scancode::kDigit0) return Key::Num0;
  Key key = map_function_key(code);
  if (key.name == Key::Unknown) key = map_named_scancode(code);
  if (key.name != Key::Unknown) return key;
  return Key::unknown(code);
}

namespace {

// W3C UI Events code names and their USB HID positions.
struct CodeName {
  std::string_view name;
  std::uint32_t scancode;
};
// Letters, digits and F1 to F12 are computed in `scancode_of_code` and have no row here. Rows may
// name positions without a `Key` name, such as Minus; `map_scancode` then reports those as
// Unknown.
constexpr CodeName kCodes[] = {
    {"Enter", 40},        {"Escape", 41},      {"Backspace", 42},     {"Tab", 43},         {"Space", 44},
    {"Minus", 45},        {"Equal", 46},       {"BracketLeft", 47},   {"BracketRight", 48}, {"Backslash", 49},
    {"Semicolon", 51},    {"Quote", 52},       {"Backquote", 53},     {"Comma", 54},       {"Period", 55},
    {"Slash", 56},        {"CapsLock", 57},    {"Insert", 73},        {"Home", 74},        {"PageUp", 75},
    {"Delete", 76},       {"End", 77},         {"PageDown", 78},      {"ArrowRight", 79},  {"ArrowLeft", 80},
    {"ArrowDown", 81},    {"ArrowUp", 82},     {"NumpadEnter", 88},   {"Numpad5", 93},     {"F13", 104},
    {"ControlLeft", 224}, {"ShiftLeft", 225},  {"AltLeft", 226},      {"MetaLeft", 227},   {"ControlRight", 228},
    {"ShiftRight", 229},  {"AltRight", 230},   {"MetaRight", 231},    {"BrowserBack", 270},
};

}  // namespace

// Names match exactly, case included; an empty or unlisted name gives no value.
std::optional<std::uint32_t> scancode_of_code(std::string_view code) {
  // "KeyQ" gives 4 + 16 = 20.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return scancode::kA + static_cast<std::uint32_t>(code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // "Digit5" gives 30 + 4 = 34, while "Digit0" sits after 9 at 39.
    return code[5] == '0' ? scancode::kDigit0 : scancode::kDigit1 + (code[5] - '1');
  }
  if (code.size() >= 2 && code[0] == 'F' && code != "F13") {
    int n = 0;
    const auto [p, ec] = std::from_chars(code.data() + 1, code.data() + code.size(), n);
    // The parse must use up the whole rest of the name, so "F5x" is refused, and so are "F0" and
    // "F-1" by the range. A refused name still goes through the table.
    if (ec == std::errc() && p == code.data() + code.size() && n >= 1 && n <= 12) {
      return scancode::kF1 + static_cast<std::uint32_t>(n - 1);
    }
  }
  for (const CodeName& c : kCodes) {
    if (c.name == code) return c.scancode;
  }
  return std::nullopt;
}

std::uint32_t us_keycode(std::uint32_t sc) {
  namespace s = scancode;
  namespace k = keycode;
  // Undoes the scancode step for letters: 20 becomes 'a' + 16, which is 'q'.
  if (sc >= s::kA && sc <= s::kZ) return k::kA + (sc - s::kA);
  if (sc >= s::kDigit1 && sc <= s::kDigit9) return '1' + (sc - s::kDigit1);
  switch (sc) {
    // The keys from Return to Delete below are the ones `map_key_code` refuses in masked form.
    // Letting one of them reach the default would turn it into Unknown on the way back, so the two
    // lists must change together.
    case s::kDigit0: return k::kDigit0;
    case s::kReturn: return k::kReturn;
    case s::kEscape: return k::kEscape;
    case s::kBackspace: return k::kBackspace;
    case s::kTab: return k::kTab;
    case s::kSpace: return k::kSpace;
    case s::kDelete: return k::kDelete;
    default: return k::from_scancode(sc);
  }
}

}  // namespace lumbra2::input
