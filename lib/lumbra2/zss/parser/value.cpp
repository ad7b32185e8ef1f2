#include "lumbra2/zss/parser/value.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/parser/gradient.hpp"
#include "lumbra2/zss/parser/transform.hpp"
#include "support/number_text.hpp"
#include "support/unicode.hpp"

namespace lumbra2::zss::parser {

namespace {

bool is_identifier_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  return support::unicode::is_alphabetic(c) || support::unicode::is_numeric(c);
}

// The bytes the value scan of parse_value acts on.
constexpr auto kValueStops = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("()[]{};\n")) t[c] = true;
  return t;
}();

// Up to seven digits with an optional "-": exactly the float the general
// reader gives.
std::optional<float> small_integer(std::string_view t) {
  const bool negative = !t.empty() && t.front() == '-';
  std::string_view digits = t.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  std::int32_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  const float f = static_cast<float>(v);
  return negative ? -f : f;
}

std::optional<StyleValue> read_length(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.' || t[i] == '-')) ++i;
  auto unit = parse_length_unit(t.substr(i));
  if (!unit) return std::nullopt;
  auto number = small_integer(t.substr(0, i));
  if (!number) number = support::parse_f32_text(t.substr(0, i));
  if (!number) return std::nullopt;
  return StyleValue{StyleValue::Length{*number, *unit}};
}

// A token of a shorthand read on its own cursor; nullopt when it errs.
std::optional<StyleValue> read_token(std::string_view token) {
  ParserCursor c(token);
  auto v = parse_value(c);
  if (!v) return std::nullopt;
  return std::move(*v);
}

constexpr std::string_view kShorthandSpaces = " \t\n\f\r";

// Hands each longhand to `put(name, value)`, nothing when the value does
// not expand.
template <typename Put>
bool expand_four_into(const std::array<std::string_view, 4>& names, const StyleValue& value, Put&& put) {
  if (std::holds_alternative<StyleValue::Length>(value.value) || std::holds_alternative<float>(value.value) ||
      std::holds_alternative<StyleValue::Var>(value.value)) {
    for (std::string_view name : names) put(name, value);
    return true;
  }
  std::array<StyleValue, 4> read;
  std::size_t count = 0;
  if (const auto* text = std::get_if<std::string>(&value.value)) {
    // At most four tokens, each a value of its own.
    bool ok = core::for_each_word_top_level(*text, kShorthandSpaces, [&](std::string_view token) {
      if (count == 4) return false;
      auto v = read_token(token);
      if (!v) return false;
      read[count++] = std::move(*v);
      return true;
    });
    if (!ok || count == 0) return false;
  } else {
    return false;
  }
  // Top, right, bottom, left from 1, 2, 3 or 4 values.
  static constexpr std::size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  for (std::size_t i = 0; i < 4; ++i) put(names[i], read[kPick[count - 1][i]]);
  return true;
}

std::optional<Expansion> collect(auto&& expand) {
  Expansion out;
  out.reserve(4);
  if (!expand([&](std::string_view name, StyleValue v) { out.emplace_back(std::string(name), std::move(v)); })) {
    return std::nullopt;
  }
  return out;
}

constexpr std::string_view kBorderStyles[] = {"none",  "solid", "dashed", "dotted", "double",
                                              "groove", "ridge", "inset",  "outset", "hidden"};

bool is_border_style(std::string_view t) {
  for (auto s : kBorderStyles)
    if (s == t) return true;
  return false;
}

constexpr std::array<std::string_view, 4> kMargin = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
constexpr std::array<std::string_view, 4> kPadding = {"padding-top", "padding-right", "padding-bottom",
                                                      "padding-left"};
constexpr std::array<std::string_view, 4> kBorderWidth = {"border-top-width", "border-right-width",
                                                          "border-bottom-width", "border-left-width"};
constexpr std::array<std::string_view, 4> kRadius = {"border-top-left-radius", "border-top-right-radius",
                                                     "border-bottom-right-radius", "border-bottom-left-radius"};

}  // namespace

StyleValue classify_value(std::string_view t) {
  // Keywords, gradients, colour functions and colour names all start with
  // a letter and a hex colour with "#": text that starts with any other
  // visible ASCII character (a digit, a sign, a dot) can only be a length,
  // a number or text.
  const auto first = t.empty() ? 0u : static_cast<unsigned char>(t.front());
  const bool letter_or_other = first <= ' ' || first >= 0x80 || ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
  if (letter_or_other) {
    if (t == "inherit") return StyleValue{StyleValue::Inherit{}};
    if (t == "initial") return StyleValue{StyleValue::Initial{}};
    if (t == "unset") return StyleValue{StyleValue::Unset{}};
    if (auto g = parse_gradient(t)) return std::move(*g);
    if (auto c = Color::parse_color_function(t)) return StyleValue{*c};
    if (auto c = Color::parse(t)) return StyleValue{*c};
  } else if (first == '#') {
    if (auto c = Color::parse(t)) return StyleValue{*c};
  }
  if (t.find(' ') == std::string_view::npos) {
    if (auto l = read_length(t)) return std::move(*l);
    if (auto n = support::parse_f32_text(t)) return StyleValue{*n};
  }
  return StyleValue{std::string(t)};
}

std::expected<StyleValue, ParseError> parse_value(ParserCursor& cursor) {
  cursor.skip_whitespace();
  if (cursor.starts_with("var(")) {
    cursor.consume("var(");
    cursor.skip_whitespace();
    if (!cursor.starts_with("--")) {
      return std::unexpected(ParseError::invalid_value("var()", "Expected --variable", cursor.line));
    }
    auto name = parse_variable_name(cursor);
    if (!name) return std::unexpected(std::move(name.error()));
    cursor.skip_whitespace();
    if (cursor.peek() != U')') {
      return std::unexpected(
          ParseError::unexpected_token("Expected ')', got " + debug_optional_char(cursor.peek()), cursor.line));
    }
    cursor.advance();
    return StyleValue{StyleValue::Var{std::move(*name)}};
  }
  // Every delimiter is ASCII, so a byte walk stops on character
  // boundaries.
  const std::string_view text = cursor.text;
  const std::size_t start = cursor.pos;
  std::size_t p = start;
  int depth = 0;
  for (; p < text.size(); ++p) {
    char c = text[p];
    if (!kValueStops[static_cast<unsigned char>(c)]) continue;
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (c == '}') {
      if (depth == 0) break;
      --depth;
    } else if (c == ';') {
      if (depth == 0) break;
    } else if (c == '\n') {
      ++cursor.line;
    }
  }
  cursor.pos = p;
  std::string_view value = core::trim(text.substr(start, p - start));
  if (value.empty()) return std::unexpected(ParseError::invalid_value("empty", "value expected", cursor.line));
  return classify_value(value);
}

std::expected<std::string, ParseError> parse_identifier(ParserCursor& cursor) {
  auto name = parse_identifier_view(cursor);
  if (!name) return std::unexpected(std::move(name.error()));
  return std::string(*name);
}

std::expected<std::string_view, ParseError> parse_identifier_view(ParserCursor& cursor) {
  std::size_t start = cursor.pos;
  // ASCII identifier characters by byte; others through the cursor.
  while (cursor.pos < cursor.text.size()) {
    auto b = static_cast<unsigned char>(cursor.text[cursor.pos]);
    if (b >= 0x80 || !is_identifier_char(b)) break;
    ++cursor.pos;
  }
  // Past a character of another script, every character goes through the
  // cursor.
  if (cursor.pos < cursor.text.size() && static_cast<unsigned char>(cursor.text[cursor.pos]) >= 0x80) {
    while (true) {
      auto c = cursor.peek();
      if (!c || !is_identifier_char(*c)) break;
      cursor.advance();
    }
  }
  if (cursor.pos == start) return std::unexpected(ParseError::unexpected_token("Expected identifier", cursor.line));
  return cursor.text.substr(start, cursor.pos - start);
}

std::expected<std::string, ParseError> parse_variable_name(ParserCursor& cursor) {
  if (!cursor.starts_with("--")) {
    return std::unexpected(ParseError::invalid_property("Expected CSS variable (--name)", cursor.line));
  }
  cursor.consume("--");
  auto ident = parse_identifier(cursor);
  if (!ident) return std::unexpected(std::move(ident.error()));
  return "--" + *ident;
}

std::vector<std::string_view> tokenize_shorthand(std::string_view text) {
  return core::split_words_top_level(text, kShorthandSpaces);
}

namespace {

// "width [style] colour" as border-width and border-color.
template <typename Put>
bool expand_border_into(const StyleValue& value, Put&& put) {
  const auto* text = std::get_if<std::string>(&value.value);
  if (!text) return false;
  // The first three tokens and the count; the colour is usually one token.
  std::array<std::string_view, 3> tokens;
  std::size_t count = 0;
  core::for_each_word_top_level(*text, kShorthandSpaces, [&](std::string_view token) {
    if (count < tokens.size()) tokens[count] = token;
    ++count;
    return true;
  });
  if (count < 2) return false;
  std::string_view width = tokens[0];
  if (!width.ends_with("px") && !support::parse_f32_text(width)) return false;
  std::size_t color_from = 1;
  if (is_border_style(tokens[1])) {
    if (count == 2) return false;
    color_from = 2;
  }
  std::string joined;
  std::string_view color = tokens[color_from];
  if (count > color_from + 1) {
    auto all = tokenize_shorthand(*text);
    for (std::size_t i = color_from; i < all.size(); ++i) {
      if (!joined.empty()) joined += ' ';
      joined += all[i];
    }
    color = joined;
  }
  auto w = read_token(width);
  auto c = read_token(color);
  if (!w || !c) return false;
  put("border-width", std::move(*w));
  put("border-color", std::move(*c));
  return true;
}

}  // namespace

std::optional<Expansion> expand_edge_shorthand(const std::array<std::string_view, 4>& names,
                                               const StyleValue& value) {
  return collect([&](auto&& put) { return expand_four_into(names, value, put); });
}

std::optional<Expansion> expand_border_radius_shorthand(const StyleValue& value) {
  return collect([&](auto&& put) { return expand_four_into(kRadius, value, put); });
}

std::optional<Expansion> expand_border_shorthand(const StyleValue& value) {
  return collect([&](auto&& put) { return expand_border_into(value, put); });
}

void insert_with_shorthand_expansion(Declarations& declarations, PropertyName name, StyleValue value) {
  auto put = [&](std::string_view longhand, StyleValue v) {
    insert_with_shorthand_expansion(declarations, PropertyName(longhand), std::move(v));
  };
  // The sides and corners are longhands already.
  auto put_longhand = [&](std::string_view longhand, const StyleValue& v) {
    declarations.insert_or_assign(longhand, v);
  };
  bool expanded = false;
  if (name == "border") {
    expanded = expand_border_into(value, put);
  } else if (name == "margin") {
    expanded = expand_four_into(kMargin, value, put_longhand);
  } else if (name == "padding") {
    expanded = expand_four_into(kPadding, value, put_longhand);
  } else if (name == "border-width") {
    expanded = expand_four_into(kBorderWidth, value, put_longhand);
  } else if (name == "border-radius") {
    expanded = expand_four_into(kRadius, value, put_longhand);
  } else if (name == "transform") {
    if (auto expansion = expand_transform_shorthand(value)) {
      for (auto& [longhand, v] : *expansion) put(longhand, std::move(v));
      expanded = true;
    }
  }
  if (!expanded) declarations.insert_or_assign(std::move(name), std::move(value));
}

std::string parse_selector_string(ParserCursor& cursor) {
  // Without a comment before the "{" the text is one slice of the source.
  const std::string_view rest = cursor.rest();
  const std::size_t brace = std::min(rest.find('{'), rest.size());
  const std::string_view head = rest.substr(0, brace);
  if (head.find("/*") == std::string_view::npos) {
    cursor.pos += brace;
    cursor.line += static_cast<std::uint32_t>(std::count(head.begin(), head.end(), '\n'));
    return std::string(core::trim(head));
  }
  std::string out;
  while (!cursor.at_end()) {
    if (cursor.starts_with("{")) break;
    if (cursor.starts_with("/*")) {
      cursor.skip_comment();
      continue;
    }
    std::size_t before = cursor.pos;
    cursor.advance();
    out.append(cursor.text.substr(before, cursor.pos - before));
  }
  return std::string(core::trim(out));
}

}  // namespace lumbra2::zss::parser
