#include "lumbra2/zss/parser/value.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/parser/gradient.hpp"
#include "lumbra2/zss/parser/transform.hpp"
#include "support/number_text.hpp"
#include "support/unicode.hpp"

namespace lumbra2::zss::parser {

namespace {

constexpr bool is_identifier_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  return support::unicode::is_alphabetic(c) || support::unicode::is_numeric(c);
}

// The ASCII identifier bytes.
constexpr auto kIdentifierBytes = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 0x80; ++c) t[c] = is_identifier_char(c);
  return t;
}();

// The end of the run of ASCII identifier bytes from `pos`.
std::size_t ascii_identifier_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && kIdentifierBytes[static_cast<unsigned char>(text[pos])]) ++pos;
  return pos;
}

// The bytes the value scan of parse_value acts on.
constexpr auto kValueStops = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("()[]{};\n")) t[c] = true;
  return t;
}();

// The length of the run of digits, points and minus signs a length or a
// number starts with.
std::size_t number_prefix(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.' || t[i] == '-')) ++i;
  return i;
}

std::optional<StyleValue::Length> read_length(std::string_view t, std::size_t prefix) {
  auto unit = parse_length_unit(t.substr(prefix));
  if (!unit) return std::nullopt;
  auto number = parse_number(t.substr(0, prefix));
  if (!number) return std::nullopt;
  return StyleValue::Length{*number, *unit};
}

// What classify_value gives for text that starts with neither a letter, nor
// "#", nor white space or a byte past ASCII: a length, a number or text.
StyleValue classify_numeric(std::string_view t) {
  // A length or a number holds no space, and neither reads past the run
  // of digits, points and signs unless the rest is a unit or an exponent.
  const std::size_t prefix = number_prefix(t);
  if (prefix == t.size() || t[prefix] != ' ') {
    if (auto l = read_length(t, prefix)) return StyleValue{*l};
    if (auto n = parse_number(t)) return StyleValue{*n};
  }
  return StyleValue{std::string(t)};
}

// parse_length_unit of the n bytes at p, without a call: the units a
// token ends with are read where the token is read.
inline std::optional<LengthUnit> unit_at(const char* p, std::size_t n) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i])); };
  switch (n) {
    case 1:
      if (p[0] == '%') return LengthUnit::Percent;
      break;
    case 2:
      switch (byte(0) | byte(1) << 8) {
        case 'p' | 'x' << 8:
          return LengthUnit::Px;
        case 'e' | 'm' << 8:
          return LengthUnit::Em;
        case 'v' | 'w' << 8:
          return LengthUnit::Vw;
        case 'v' | 'h' << 8:
          return LengthUnit::Vh;
        default:
          break;
      }
      break;
    case 3:
      if (p[0] == 'r' && p[1] == 'e' && p[2] == 'm') return LengthUnit::Rem;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The usual form of a length or a number, "-"? digits ("." digits)? and a
// unit or nothing, with at most seven digits: parse_number's short path
// then reads it, so the same division gives the same float here. False
// for any other token.
inline bool read_short_number(std::string_view token, float& number, std::optional<LengthUnit>& unit) {
  static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  const char* p = token.data();
  const char* const end = p + token.size();
  const bool negative = *p == '-';
  p += negative;
  std::uint32_t m = 0;
  int digits = 0;
  int fraction = 0;
  for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (p != end && *p == '.') {
    for (++p; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits, ++fraction) {
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  // A second point or a sign would be part of the number's text.
  if (digits == 0 || digits > 7 || (p != end && (*p == '.' || *p == '-'))) return false;
  unit.reset();
  if (p != end) {
    unit = unit_at(p, static_cast<std::size_t>(end - p));
    if (!unit) return false;
  }
  const float v = static_cast<float>(m) / kTens[fraction];
  number = negative ? -v : v;
  return true;
}

bool starts_number(char first) { return (first >= '0' && first <= '9') || first == '.' || first == '-'; }

// plain_token_value of a token that is no short length or number.
[[gnu::noinline]] StyleValue plain_token_text(std::string_view token) {
  return starts_number(token.front()) ? classify_numeric(token) : classify_value(token);
}

// What parse_value gives for a token of visible ASCII without a delimiter.
// Most tokens are short lengths, read where the token is read.
[[gnu::always_inline]] inline StyleValue plain_token_value(std::string_view token) {
  float number;
  std::optional<LengthUnit> unit;
  if (starts_number(token.front()) && read_short_number(token, number, unit)) {
    return unit ? StyleValue{StyleValue::Length{number, *unit}} : StyleValue{number};
  }
  return plain_token_text(token);
}

// A token of a shorthand read on its own cursor into `slot`; false when it
// errs.
bool read_token(std::string_view token, std::optional<StyleValue>& slot) {
  // Trimmed, without a delimiter and not a reference: parse_value would
  // classify the whole token.
  const bool plain = !token.empty() && !token.starts_with("var(") &&
                     std::none_of(token.begin(), token.end(),
                                  [](char c) { return kValueStops[static_cast<unsigned char>(c)]; }) &&
                     core::trim(token).size() == token.size();
  if (plain) {
    slot.emplace(plain_token_value(token));
    return true;
  }
  ParserCursor c(token);
  auto v = parse_value(c);
  if (!v) return false;
  slot.emplace(std::move(*v));
  return true;
}

constexpr std::string_view kShorthandSpaceText = " \t\n\f\r";
constexpr core::ByteSet kShorthandSpaces(kShorthandSpaceText);

// Hands each longhand to `put(name, value)`, nothing when the value does
// not expand.
// Shorthand tokens: words split at white space outside parentheses.
template <typename F>
bool for_each_token(std::string_view text, F&& f) {
  return core::for_each_word_top_level(text, kShorthandSpaces, f);
}

// The value each of top, right, bottom, left takes from 1-4 values.
constexpr std::uint8_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};

// Top, right, bottom, left from `count` (1-4) values, `value(k)` the k-th.
template <typename Names, typename Value, typename Put>
void put_four(const Names& names, std::size_t count, Value&& value, Put&& put) {
  // The last side to use a value takes it.
  static constexpr bool kLast[4][4] = {{0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    StyleValue& v = value(kPick[count - 1][i]);
    if (kLast[count - 1][i]) {
      put(names[i], std::move(v));
    } else {
      put(names[i], std::as_const(v));
    }
  }
}

// Top, right, bottom, left from the 1-4 tokens of a text.
template <typename Names, typename Put>
bool expand_four_text(const Names& names, std::string_view text, Put&& put) {
  std::array<std::optional<StyleValue>, 4> read;
  std::size_t count = 0;
  // At most four tokens, each a value of its own.
  bool ok = for_each_token(text, [&](std::string_view token) {
    if (count == 4) return false;
    return read_token(token, read[count++]);
  });
  if (!ok || count == 0) return false;
  put_four(names, count, [&](std::size_t i) -> StyleValue& { return *read[i]; }, put);
  return true;
}

// Hands each longhand to `put(name, value)`, nothing when the value does
// not expand.
template <typename Names, typename Put>
bool expand_four_into(const Names& names, const StyleValue& value, Put&& put) {
  if (std::holds_alternative<StyleValue::Length>(value.value) || std::holds_alternative<float>(value.value) ||
      std::holds_alternative<StyleValue::Var>(value.value)) {
    for (const auto& name : names) put(name, value);
    return true;
  }
  if (const auto* text = std::get_if<std::string>(&value.value)) return expand_four_text(names, *text, put);
  return false;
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
  // a number or text. Text that starts with a letter is never a length or
  // a number, and only the readers whose forms start with that letter
  // are tried.
  const auto first = t.empty() ? 0u : static_cast<unsigned char>(t.front());
  const unsigned lower = first | 0x20;
  if (lower >= 'a' && lower <= 'z') {
    switch (lower) {
      case 'i':
        if (t == "inherit") return StyleValue{StyleValue::Inherit{}};
        if (t == "initial") return StyleValue{StyleValue::Initial{}};
        break;
      case 'u':
        if (t == "unset") return StyleValue{StyleValue::Unset{}};
        break;
      case 'c':
        if (auto g = parse_gradient(t)) return std::move(*g);
        break;
      case 'd':
        if (auto c = Color::parse_color_function(t)) return StyleValue{*c};
        break;
      case 'l':
        if (auto g = parse_gradient(t)) return std::move(*g);
        if (auto c = Color::parse_color_function(t)) return StyleValue{*c};
        break;
      case 'r':
        // rgb() and rgba() are no gradient.
        if (!t.starts_with("rgb")) {
          if (auto g = parse_gradient(t)) return std::move(*g);
        }
        if (auto c = Color::parse(t)) return StyleValue{*c};
        break;
      case 'g':
      case 'b':
      case 'w':
      case 't':
        if (auto c = Color::parse(t)) return StyleValue{*c};
        break;
      default:
        break;
    }
    return StyleValue{std::string(t)};
  }
  if (first <= ' ' || first >= 0x80) {
    if (t == "inherit") return StyleValue{StyleValue::Inherit{}};
    if (t == "initial") return StyleValue{StyleValue::Initial{}};
    if (t == "unset") return StyleValue{StyleValue::Unset{}};
    if (auto g = parse_gradient(t)) return std::move(*g);
    if (auto c = Color::parse_color_function(t)) return StyleValue{*c};
    if (auto c = Color::parse(t)) return StyleValue{*c};
  } else if (first == '#') {
    if (auto c = Color::parse(t)) return StyleValue{*c};
    return StyleValue{std::string(t)};
  }
  return classify_numeric(t);
}

namespace {

// Where the value from `p` ends: the first ";" or "}" outside brackets, or
// the end; counts the line feeds before it into `line`.
std::size_t value_end(std::string_view text, std::size_t p, std::uint32_t& line) {
  int depth = 0;
  // Acts on one byte the scan stops at; true where the value ends.
  auto ends_at = [&](char c) {
    switch (c) {
      case '(':
      case '[':
      case '{':
        ++depth;
        return false;
      case ')':
      case ']':
        if (depth > 0) --depth;
        return false;
      case '}':
        if (depth == 0) return true;
        --depth;
        return false;
      case ';':
        return depth == 0;
      case '\n':
        ++line;
        return false;
      default:
        return false;
    }
  };
  for (; p < text.size(); ++p) {
    if (kValueStops[static_cast<unsigned char>(text[p])] && ends_at(text[p])) return p;
  }
  return text.size();
}

// The text of a value that is no "var(" reference, trimmed; the cursor
// stops on the character that ended it.
std::expected<std::string_view, ParseError> scan_value(ParserCursor& cursor) {
  // Every delimiter is ASCII, so a byte walk stops on character
  // boundaries.
  const std::size_t start = cursor.pos;
  cursor.pos = value_end(cursor.text, start, cursor.line);
  std::string_view value = core::trim(cursor.text.substr(start, cursor.pos - start));
  if (value.empty()) return std::unexpected(ParseError::invalid_value("empty", "value expected", cursor.line));
  return value;
}

}  // namespace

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
  auto text = scan_value(cursor);
  if (!text) return std::unexpected(std::move(text.error()));
  return classify_value(*text);
}

std::expected<std::string, ParseError> parse_identifier(ParserCursor& cursor) {
  auto name = parse_identifier_view(cursor);
  if (!name) return std::unexpected(std::move(name.error()));
  return std::string(*name);
}

std::expected<std::string_view, ParseError> parse_identifier_view(ParserCursor& cursor) {
  std::size_t start = cursor.pos;
  // ASCII identifier characters by byte; others through the cursor.
  cursor.pos = ascii_identifier_end(cursor.text, cursor.pos);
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
  return core::split_words_top_level(text, kShorthandSpaceText);
}

namespace {

// "width [style] colour" as border-width and border-color.
template <typename Put>
bool expand_border_text(std::string_view text, Put&& put) {
  // The first three tokens and the count; the colour is usually one token.
  std::array<std::string_view, 3> tokens;
  std::size_t count = 0;
  for_each_token(text, [&](std::string_view token) {
    if (count < tokens.size()) tokens[count] = token;
    ++count;
    return true;
  });
  if (count < 2) return false;
  std::string_view width = tokens[0];
  if (!width.ends_with("px") && !parse_number(width)) return false;
  std::size_t color_from = 1;
  if (is_border_style(tokens[1])) {
    if (count == 2) return false;
    color_from = 2;
  }
  std::string joined;
  std::string_view color = tokens[color_from];
  if (count > color_from + 1) {
    auto all = tokenize_shorthand(text);
    for (std::size_t i = color_from; i < all.size(); ++i) {
      if (!joined.empty()) joined += ' ';
      joined += all[i];
    }
    color = joined;
  }
  std::optional<StyleValue> w, c;
  if (!read_token(width, w) || !read_token(color, c)) return false;
  put("border-width", std::move(*w));
  put("border-color", std::move(*c));
  return true;
}

template <typename Put>
bool expand_border_into(const StyleValue& value, Put&& put) {
  const auto* text = std::get_if<std::string>(&value.value);
  return text && expand_border_text(*text, put);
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

namespace {

using Longhands = std::array<PropertyName, 4>;

const Longhands& longhands(const std::array<std::string_view, 4>& names) {
  // Built once per list: a longhand stored is then a copy of a ready name.
  static constexpr auto make = [](const std::array<std::string_view, 4>& n) {
    return Longhands{PropertyName(n[0]), PropertyName(n[1]), PropertyName(n[2]), PropertyName(n[3])};
  };
  // One guard for all four lists.
  static const struct {
    Longhands margin, padding, border_width, radius;
  } all{make(kMargin), make(kPadding), make(kBorderWidth), make(kRadius)};
  if (&names == &kMargin) return all.margin;
  if (&names == &kPadding) return all.padding;
  if (&names == &kBorderWidth) return all.border_width;
  return all.radius;
}

enum class Shorthand { None, Border, Margin, Padding, BorderWidth, BorderRadius, Transform };

Shorthand shorthand_of(std::string_view name) {
  switch (name.size()) {
    case 6:
      if (name == "border") return Shorthand::Border;
      if (name == "margin") return Shorthand::Margin;
      break;
    case 7:
      if (name == "padding") return Shorthand::Padding;
      break;
    case 9:
      if (name == "transform") return Shorthand::Transform;
      break;
    case 12:
      if (name == "border-width") return Shorthand::BorderWidth;
      break;
    case 13:
      if (name == "border-radius") return Shorthand::BorderRadius;
      break;
    default:
      break;
  }
  return Shorthand::None;
}

void insert_expanded(Declarations& declarations, PropertyName&& name, StyleValue&& value);

// The sides and corners are longhands already.
auto side_put(Declarations& declarations) {
  return [&declarations](const PropertyName& longhand, auto&& v) {
    declarations.set(longhand, std::forward<decltype(v)>(v));
  };
}

bool expand_sides(Declarations& declarations, const std::array<std::string_view, 4>& names,
                  const StyleValue& value) {
  return expand_four_into(longhands(names), value, side_put(declarations));
}

// The border's width and colour, expanded again.
struct BorderNames {
  PropertyName width{"border-width"}, color{"border-color"};
};
const BorderNames& border_names() {
  static const BorderNames names;
  return names;
}

auto border_put(Declarations& declarations) {
  return [&declarations](std::string_view longhand, StyleValue&& v) {
    const BorderNames& names = border_names();
    insert_expanded(declarations, PropertyName(longhand == "border-width" ? names.width : names.color), std::move(v));
  };
}

const std::array<std::string_view, 4>& sides_of(Shorthand kind) {
  switch (kind) {
    case Shorthand::Margin:
      return kMargin;
    case Shorthand::Padding:
      return kPadding;
    case Shorthand::BorderWidth:
      return kBorderWidth;
    default:
      return kRadius;
  }
}

// Visible ASCII but the brackets and ";": a token of these bytes is one
// word of a shorthand as it stands and reads without a cursor.
constexpr auto kPlainTokenBytes = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0x21; c < 0x7F; ++c) t[c] = true;
  for (unsigned char c : std::string_view("()[]{};")) t[c] = false;
  return t;
}();

// The end of the run of plain token bytes from `i`.
std::size_t plain_token_end(std::string_view text, std::size_t i) {
  while (i < text.size() && kPlainTokenBytes[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

using Words = std::array<std::string_view, 4>;

// The 1-4 words of a text of plain tokens split at spaces only; false for
// any other text (the general reader takes it) or more words.
bool plain_tokens(std::string_view text, Words& tokens, std::size_t& count) {
  count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = plain_token_end(text, i);
    if (end == i || count == tokens.size()) return false;
    tokens[count++] = text.substr(i, end - i);
    i = end;
  }
  return count != 0;
}

// Up to four values built in place, without a default value first.
class FourValues {
 public:
  FourValues() = default;
  FourValues(const FourValues&) = delete;
  FourValues& operator=(const FourValues&) = delete;
  ~FourValues() {
    // Lengths and numbers (most values) leave nothing to destroy.
    for (std::size_t k = 0; k < count_; ++k) {
      const StyleValue& v = (*this)[k];
      if (!std::holds_alternative<StyleValue::Length>(v.value) && !std::holds_alternative<float>(v.value)) {
        (*this)[k].~StyleValue();
      }
    }
  }
  void push(std::string_view token) { ::new (slots_[count_++]) StyleValue(plain_token_value(token)); }
  StyleValue& operator[](std::size_t k) { return *std::launder(reinterpret_cast<StyleValue*>(slots_[k])); }
  std::size_t size() const { return count_; }

 private:
  alignas(StyleValue) unsigned char slots_[4][sizeof(StyleValue)];
  std::size_t count_ = 0;
};

// The words at the start of `text` from `start` when the value is 1 to
// `most` plain tokens split at spaces only: their count, with `stop` on
// the ";" or "}" after them, where the general scan stops; 0 for any other
// value.
std::size_t plain_words(std::string_view text, std::size_t start, std::size_t most, Words& words, std::size_t& stop) {
  std::size_t count = 0;
  for (std::size_t i = start;;) {
    const std::size_t end = plain_token_end(text, i);
    if (end == i) return 0;
    words[count++] = text.substr(i, end - i);
    std::size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next == text.size()) return 0;
    if (text[next] == ';' || text[next] == '}') {
      stop = next;
      return count;
    }
    if (next == end || count == most) return 0;
    i = next;
  }
}

// The sides from 1-4 plain tokens, stored straight.
void put_plain_sides(Declarations& declarations, const Longhands& names, const Words& tokens, std::size_t count) {
  FourValues read;
  for (std::size_t k = 0; k < count; ++k) read.push(tokens[k]);
  put_four(names, count, [&](std::size_t k) -> StyleValue& { return read[k]; }, side_put(declarations));
}

// "width [style] colour" of 1-4 plain tokens, the colour one token, stored
// as expand_border_text stores it; false for any other text.
bool put_plain_border(Declarations& declarations, const Words& tokens, std::size_t count) {
  if (count < 2) return false;
  const std::string_view width = tokens[0];
  if (!width.ends_with("px") && !parse_number(width)) return false;
  const std::size_t color_from = is_border_style(tokens[1]) ? 2 : 1;
  if (count != color_from + 1) return false;
  // border_put's storing, the width expanded again.
  const BorderNames& names = border_names();
  StyleValue w = plain_token_value(width);
  if (!expand_sides(declarations, kBorderWidth, w)) declarations.set(names.width, std::move(w));
  declarations.set(names.color, plain_token_value(tokens[color_from]));
  return true;
}

void insert_expanded(Declarations& declarations, PropertyName&& name, StyleValue&& value) {
  bool expanded = false;
  switch (shorthand_of(name)) {
    case Shorthand::None:
      break;
    case Shorthand::Border:
      expanded = expand_border_into(value, border_put(declarations));
      break;
    case Shorthand::Margin:
      expanded = expand_sides(declarations, kMargin, value);
      break;
    case Shorthand::Padding:
      expanded = expand_sides(declarations, kPadding, value);
      break;
    case Shorthand::BorderWidth:
      expanded = expand_sides(declarations, kBorderWidth, value);
      break;
    case Shorthand::BorderRadius:
      expanded = expand_sides(declarations, kRadius, value);
      break;
    case Shorthand::Transform:
      if (auto expansion = expand_transform_shorthand(value)) {
        for (auto& [longhand, v] : *expansion) insert_expanded(declarations, PropertyName(longhand), std::move(v));
        expanded = true;
      }
      break;
  }
  if (!expanded) declarations.set(std::move(name), std::move(value));
}

}  // namespace

void insert_with_shorthand_expansion(Declarations& declarations, PropertyName name, StyleValue value) {
  insert_expanded(declarations, std::move(name), std::move(value));
}

namespace {

// A shorthand's value stored as insert_expanded stores it, the name known
// to be `kind`'s (not a transform).
void store_shorthand(Declarations& declarations, Shorthand kind, std::string_view name, StyleValue&& value) {
  if (kind == Shorthand::Border) {
    insert_expanded(declarations, PropertyName(name), std::move(value));
  } else if (!expand_sides(declarations, sides_of(kind), value)) {
    declarations.set(PropertyName(name), std::move(value));
  }
}

// The plain words of a text of a border or side shorthand (the text starts
// with a digit, a sign or a dot and holds a space), stored as
// store_shorthand would store the text's value.
void store_shorthand_words(Declarations& declarations, Shorthand kind, std::string_view name, std::string_view text,
                           const Words& words, std::size_t count) {
  if (kind == Shorthand::Border) {
    if (put_plain_border(declarations, words, count)) return;
  } else {
    return put_plain_sides(declarations, longhands(sides_of(kind)), words, count);
  }
  // Its longhands from the text without a string made first.
  if (!expand_border_text(text, border_put(declarations))) {
    declarations.set(PropertyName(name), StyleValue{std::string(text)});
  }
}

}  // namespace

std::expected<void, ParseError> parse_declaration_into(ParserCursor& cursor, Declarations& declarations,
                                                       std::string_view name) {
  const Shorthand kind = shorthand_of(name);
  cursor.skip_whitespace();
  // A length, a number or a hex colour, one plain token up to the ";" or
  // "}" (most values), or the plain words of a border or side shorthand:
  // the general scan would stop at the same byte and cut out the same
  // text. Text that starts with a letter is mostly a function or several
  // words, which the general scan takes at once.
  const auto first = cursor.pos < cursor.text.size() ? static_cast<unsigned char>(cursor.text[cursor.pos]) : 0u;
  if (kind != Shorthand::Transform && ((first >= '0' && first <= '9') || first == '.' || first == '-' || first == '#')) {
    Words words;
    std::size_t stop = 0;
    const std::size_t most = kind == Shorthand::None || first == '#' ? 1 : words.size();
    const std::size_t count = plain_words(cursor.text, cursor.pos, most, words, stop);
    if (count > 1) {
      const std::string_view last = words[count - 1];
      const auto size = static_cast<std::size_t>(last.data() + last.size() - words[0].data());
      const std::string_view text(words[0].data(), size);
      cursor.pos = stop;
      store_shorthand_words(declarations, kind, name, text, words, count);
      return {};
    }
    if (count == 1) {
      cursor.pos = stop;
      const std::string_view token = words[0];
      if (kind == Shorthand::None) {
        if (first == '#') {
          // classify_value's reading of "#" text.
          declarations.set_made(name, [&] {
            auto c = Color::parse(token);
            return c ? StyleValue{*c} : StyleValue{std::string(token)};
          });
        } else {
          declarations.set_made(name, [&] { return plain_token_value(token); });
        }
      } else {
        store_shorthand(declarations, kind, name, plain_token_value(token));
      }
      return {};
    }
  }
  const bool reference = cursor.starts_with("var(");
  if (kind == Shorthand::None && !reference) {
    // parse_value without its result wrapped: the value is moved once.
    auto text = scan_value(cursor);
    if (!text) return std::unexpected(std::move(text.error()));
    declarations.set_made(name, [&] { return classify_value(*text); });
    return {};
  }
  if (kind == Shorthand::None || kind == Shorthand::Transform || reference) {
    auto value = parse_value(cursor);
    if (!value) return std::unexpected(std::move(value.error()));
    if (kind == Shorthand::None) {
      declarations.set(PropertyName(name), std::move(*value));
    } else {
      insert_expanded(declarations, PropertyName(name), std::move(*value));
    }
    return {};
  }
  auto text = scan_value(cursor);
  if (!text) return std::unexpected(std::move(text.error()));
  // Text that starts with a digit, a sign or a dot and holds a space reads
  // as text: its longhands come from the text without a string made first.
  const auto lead = static_cast<unsigned char>(text->front());
  const bool plain_text = lead > ' ' && lead < 0x80 && lead != '#' && !((lead | 0x20) >= 'a' && (lead | 0x20) <= 'z') &&
                          text->find(' ') != std::string_view::npos;
  if (!plain_text) {
    store_shorthand(declarations, kind, name, classify_value(*text));
    return {};
  }
  Words words;
  std::size_t count;
  if (plain_tokens(*text, words, count)) {
    store_shorthand_words(declarations, kind, name, *text, words, count);
    return {};
  }
  const bool expanded =
      kind == Shorthand::Border
          ? expand_border_text(*text, border_put(declarations))
          : expand_four_text(longhands(sides_of(kind)), *text, side_put(declarations));
  if (!expanded) declarations.set(PropertyName(name), StyleValue{std::string(*text)});
  return {};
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
