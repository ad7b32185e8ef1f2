/*
 * Reads box shadows from style text and blends lists of them. A list is cut at its outer commas,
 * each entry into words, and one word becomes the colour while the others are tried as numbers.
 * Failure travels up as an absent value: a bad colour or too few numbers drops the entry, and a
 * list with no entry left is itself absent.
 */
#include "lumbra2/core/shadow.hpp"

#include <algorithm>
#include <cstdint>

#include "lumbra2/core/text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::core {

namespace {

// Strips the prefix and the closing brackets as often as they repeat, so "rgba(rgba(0,0,0,1)))"
// reads like "rgba(0,0,0,1)". Parts beyond the needed count are ignored, and alpha is passed on
// unclamped.
std::optional<Color> parse_rgb_function(std::string_view token, std::string_view prefix, bool with_alpha) {
  while (token.starts_with(prefix)) token.remove_prefix(prefix.size());
  while (token.ends_with(')')) token.remove_suffix(1);
  auto parts = split_top_level(token, ',');
  std::size_t needed = with_alpha ? 4 : 3;
  if (parts.size() < needed) return std::nullopt;
  std::uint8_t ch[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = parse_channel_byte(trim(parts[i]));
    if (!v) return std::nullopt;
    ch[i] = *v;
  }
  float alpha = 1.0f;
  if (with_alpha) {
    auto a = support::parse_f32_text(trim(parts[3]));
    if (!a) return std::nullopt;
    alpha = *a;
  }
  return Color::from_srgb(ch[0], ch[1], ch[2], alpha);
}

}  // namespace

std::optional<Color> Shadow::parse_color(std::string_view token) {
  token = trim(token);
  if (token.starts_with('#')) {
    std::string_view hex = token.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour; eight overwrite it, as 80 does
    // with 128 / 255.
    int px[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i * 2 < hex.size(); ++i) {
      px[i] = hex_pair(hex, i * 2);
      if (px[i] < 0) return std::nullopt;
    }
    return Color::from_srgb(static_cast<std::uint8_t>(px[0]), static_cast<std::uint8_t>(px[1]),
                            static_cast<std::uint8_t>(px[2]), static_cast<float>(px[3]) / 255.0f);
  }
  if (token.starts_with("rgba(")) return parse_rgb_function(token, "rgba(", true);
  if (token.starts_with("rgb(")) return parse_rgb_function(token, "rgb(", false);
  return std::nullopt;
}

std::optional<Shadow> Shadow::parse(std::string_view text) {
  auto tokens = split_words_top_level(trim(text));
  if (tokens.size() < 3) return std::nullopt;
  Shadow s;
  // Has to run before the colour search, because color_at is an index into the tokens that remain.
  std::erase_if(tokens, [&](std::string_view t) {
    if (t != "inset") return false;
    s.inset = true;
    return true;
  });
  std::size_t color_at = tokens.size();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    auto t = tokens[i];
    if (!t.starts_with('#') && !t.starts_with("rgb(") && !t.starts_with("rgba(")) continue;
    // A token that looks like a colour but does not read is passed over, and a later one may still
    // serve.
    if (auto c = parse_color(t)) {
      s.color = *c;
      color_at = i;
      break;
    }
  }
  if (color_at == tokens.size()) return std::nullopt;
  // Blur and spread stay 0 when the text gives only two numbers.
  float numbers[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i == color_at) continue;
    std::string_view t = trim(tokens[i]);
    strip_suffix(t, "px");
    auto v = support::parse_f32_text(t);
    if (!v) continue;
    // Numbers fill x, y, blur and spread in the order they appear, wherever the colour stands. A
    // fifth is counted but dropped: "#000000 1 2 3 4 5" ends with spread 4.
    if (count < 4) numbers[count] = *v;
    ++count;
  }
  if (count < 2) return std::nullopt;
  s.offset_x = numbers[0];
  s.offset_y = numbers[1];
  s.blur = numbers[2];
  s.spread = numbers[3];
  return s;
}

std::optional<Shadows> Shadows::parse(std::string_view text) {
  Shadows list;
  // Only outer commas separate entries, so those inside rgba() stay with their colour.
  for (auto entry : split_top_level(text, ',')) {
    if (trim(entry).empty()) continue;
    if (auto s = Shadow::parse(entry)) list.items.push_back(*s);
  }
  if (list.items.empty()) return std::nullopt;
  return list;
}

Shadows Shadows::lerp(const Shadows& from, const Shadows& to, float t) {
  Shadows out;
  std::size_t n = std::max(from.size(), to.size());
  out.items.reserve(n);
  // Stands in for entries past the end of the shorter list, so extra shadows grow from nothing or
  // shrink to it.
  const Shadow zero{};
  for (std::size_t i = 0; i < n; ++i) {
    const Shadow& a = i < from.size() ? from[i] : zero;
    const Shadow& b = i < to.size() ? to[i] : zero;
    Shadow s;
    s.color = Color::lerp(a.color, b.color, t);
    s.offset_x = a.offset_x + (b.offset_x - a.offset_x) * t;
    s.offset_y = a.offset_y + (b.offset_y - a.offset_y) * t;
    s.blur = a.blur + (b.blur - a.blur) * t;
    s.spread = a.spread + (b.spread - a.spread) * t;
    // A flag has no halfway value, so it takes the target's side from the start of the transition.
    s.inset = i < to.size() && to[i].inset;
    out.items.push_back(s);
  }
  return out;
}

}  // namespace lumbra2::core
