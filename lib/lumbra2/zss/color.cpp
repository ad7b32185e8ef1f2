/*
 * Reads colours from style text into four bytes and gives an empty optional for text it cannot
 * read. `Color::parse` trims the text and picks a reader by how it starts: hex digits, an rgb
 * form, or else a name. The rgb and name readers each have a quick path for plain input and a
 * slower one that starts again from the whole text. `parse_color_function` is a separate entry
 * that parses its base colour through `Color::parse` and then shifts the channels.
 */
#include "lumbra2/zss/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

struct NamedColor {
  std::string_view name;
  Color color;
};
// Names must be lower-case, as only the searched text is folded. A name shorter than 3 or longer
// than 11 letters would also need the length check in `Color::parse` changed.
constexpr NamedColor kNames[] = {
    {"red", {255, 0, 0, 255}},       {"green", {0, 128, 0, 255}},       {"blue", {0, 0, 255, 255}},
    {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},   {"transparent", {0, 0, 0, 0}},
};

// Drops the fraction, so an alpha of 0.5 gives 127.5 and then 127. Clamping does not remove a NaN,
// so the rgb readers turn a NaN alpha into 0 before calling this.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::optional<Color> parse_hex(std::string_view digits) {
  // Every digit's value ORed together is negative when one is no digit.
  const auto v = [&](std::size_t i) { return core::hex_value(digits[i]); };
  const auto byte = [](int hi, int lo) { return static_cast<std::uint8_t>(hi * 16 + lo); };
  switch (digits.size()) {
    case 3: {
      const int r = v(0), g = v(1), b = v(2);
      if ((r | g | b) < 0) return std::nullopt;
      // Each short digit is doubled, so "8" stands for 88, which is 8 * 16 + 8 = 136.
      return Color{byte(r, r), byte(g, g), byte(b, b), 255};
    }
    case 6: {
      const int r0 = v(0), r1 = v(1), g0 = v(2), g1 = v(3), b0 = v(4), b1 = v(5);
      if ((r0 | r1 | g0 | g1 | b0 | b1) < 0) return std::nullopt;
      return Color{byte(r0, r1), byte(g0, g1), byte(b0, b1), 255};
    }
    case 8: {
      const int r0 = v(0), r1 = v(1), g0 = v(2), g1 = v(3), b0 = v(4), b1 = v(5), a0 = v(6), a1 = v(7);
      if ((r0 | r1 | g0 | g1 | b0 | b1 | a0 | a1) < 0) return std::nullopt;
      return Color{byte(r0, r1), byte(g0, g1), byte(b0, b1), byte(a0, a1)};
    }
    default:
      return std::nullopt;
  }
}

// Any rgb() or rgba() form: repeated prefixes and closing parentheses,
// "+" signs, White_Space of every kind.
[[gnu::noinline, gnu::cold]] std::optional<Color> parse_rgb_general(std::string_view text) {
  while (text.starts_with("rgb(")) text.remove_prefix(4);
  while (text.starts_with("rgba(")) text.remove_prefix(5);
  while (text.ends_with(')')) text.remove_suffix(1);
  // The pieces between commas outside parentheses; past the fourth none
  // is read.
  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  int depth = 0;
  std::size_t start = 0;
  // Ends once four pieces are found, so in "1,2,3,0.5,9" the text after the fourth comma is
  // ignored.
  for (std::size_t i = 0; i < text.size() && count < parts.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ")" must not take the depth below zero, or later commas would no longer split.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      parts[count++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  // The last piece has no comma after it and is added here: "1,2,3" has two commas but three
  // pieces.
  if (count < parts.size()) parts[count++] = text.substr(start);
  if (count < 3) return std::nullopt;
  auto r = core::parse_channel_byte(core::trim(parts[0]));
  auto g = core::parse_channel_byte(core::trim(parts[1]));
  auto b = core::parse_channel_byte(core::trim(parts[2]));
  if (!r || !g || !b) return std::nullopt;
  Color c{*r, *g, *b, 255};
  if (count == 4) {
    auto alpha = parse_number(core::trim(parts[3]));
    if (!alpha) return std::nullopt;
    c.a = std::isnan(*alpha) ? 0 : to_byte(*alpha * 255.0f);
  }
  return c;
}

// The usual form, "rgb(r, g, b)" or "rgba(r, g, b, alpha)": one prefix,
// channels of one to three digits, plain spaces, one ")" at the very end.
// Any other text goes to the general reader, which reads this form the
// same way.
std::optional<Color> parse_rgb(std::string_view text) {
  // The caller has matched "rgb(" or "rgba(", so the fourth character exists and tells the two
  // apart.
  const char* p = text.data() + (text[3] == 'a' ? 5 : 4);
  const char* const end = text.data() + text.size();
  const auto skip_spaces = [&] {
    while (p != end && *p == ' ') ++p;
  };
  std::uint8_t channels[3];
  for (std::size_t k = 0; k < 3; ++k) {
    skip_spaces();
    unsigned v = 0;
    const char* const first = p;
    while (p != end && p - first < 3 && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + static_cast<unsigned>(*p++ - '0');
    // No digit, or a value such as 300, leaves the decision to the general reader, which gets the
    // whole text again.
    if (p == first || v > 255) return parse_rgb_general(text);
    channels[k] = static_cast<std::uint8_t>(v);
    skip_spaces();
    // A comma may follow any channel, but ")" only the third.
    if (p == end || !(*p == ',' || (k == 2 && *p == ')'))) return parse_rgb_general(text);
    ++p;
  }
  Color c{channels[0], channels[1], channels[2], 255};
  // Looks at the delimiter just consumed. A comma after the third channel means an alpha follows,
  // whichever prefix was used.
  if (p[-1] == ',') {
    skip_spaces();
    const char* const first = p;
    while (p != end && (static_cast<unsigned>(*p - '0') < 10 || *p == '.' || *p == '-')) ++p;
    const std::string_view number(first, static_cast<std::size_t>(p - first));
    skip_spaces();
    if (p == end || *p != ')') return parse_rgb_general(text);
    ++p;
    auto alpha = parse_number(number);
    if (!alpha) return parse_rgb_general(text);
    c.a = std::isnan(*alpha) ? 0 : to_byte(*alpha * 255.0f);
  }
  // Text after the closing parenthesis, such as a second ")", is left to the general reader.
  if (p != end) return parse_rgb_general(text);
  return c;
}

// `name` is lower-case ASCII.
bool equal_ascii_nocase(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

// Other scripts can lower-case into a name (the Kelvin sign gives "k").
[[gnu::noinline, gnu::cold]] std::optional<Color> parse_unicode_name(std::string_view text) {
  // The names are compared after full lower-casing, so "blac" followed by the Kelvin sign is found
  // as "black".
  std::string lowered = core::to_lower(text);
  for (const auto& n : kNames)
    if (n.name == lowered) return n.color;
  return std::nullopt;
}

}  // namespace

std::optional<Color> Color::parse(std::string_view text) {
  text = core::trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parse_hex(text.substr(1));
  if (text.starts_with("rgb(") || text.starts_with("rgba(")) return parse_rgb(text);
  bool letters = true;
  // Keeps going after a non-letter, since a later byte outside ASCII must still send the text to
  // the Unicode reader. In the letter test, characters below "a" wrap to large unsigned numbers
  // and fail the comparison.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return parse_unicode_name(text);
    letters &= static_cast<unsigned>((c | 0x20) - 'a') < 26;
  }
  // Names are 3 to 11 letters.
  if (!letters || text.size() < 3 || text.size() > 11) return std::nullopt;
  for (const auto& n : kNames)
    if (equal_ascii_nocase(text, n.name)) return n.color;
  return std::nullopt;
}

std::optional<Color> Color::parse_color_function(std::string_view text) {
  text = core::trim(text);
  bool darken = text.starts_with("darken(");
  if ((!darken && !text.starts_with("lighten(")) || !text.ends_with(')')) return std::nullopt;
  std::size_t open = text.find('(');
  // Drops the name with its parenthesis and the final ")". For "darken(#fff, 0.2)" that is 17 - 6
  // - 2 = 9 characters, "#fff, 0.2".
  std::string_view inner = text.substr(open + 1, text.size() - open - 2);
  // Splits only at outer commas, so a base such as "rgb(1, 2, 3)" stays in one piece.
  auto args = core::split_top_level(inner, ',');
  auto base = Color::parse(core::trim(args[0]));
  if (!base) return std::nullopt;
  float amount = 0.1f;
  if (args.size() >= 2) {
    auto v = support::parse_f32_text(core::trim(args[1]));
    if (!v) return std::nullopt;
    amount = std::clamp(*v, 0.0f, 1.0f);
  }
  // Darkening scales towards 0 and lightening towards 255: by 0.5, a channel of 200 becomes 100 or
  // 200 + 55 * 0.5 = 227.5, stored as 227. Alpha is left alone.
  auto shift = [&](std::uint8_t c) {
    float f = c;
    return to_byte(darken ? f * (1.0f - amount) : f + (255.0f - f) * amount);
  };
  return Color{shift(base->r), shift(base->g), shift(base->b), base->a};
}

core::Color Color::to_linear() const { return core::Color::from_srgb(r, g, b, static_cast<float>(a) / 255.0f); }

}  // namespace lumbra2::zss
