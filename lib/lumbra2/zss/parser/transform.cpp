/*
 * Turns the text of a transform value into separate translate, rotate and scale entries, and reads
 * transform origins as an x and a y axis. For a transform, the text is first cut into function
 * calls, each call's arguments go through the reader for their unit, and the results are folded
 * into running totals from which the entries are written. For an origin, the words are classed by
 * the side they name and then put in x, y order. Both paths report text they can't read as
 * nullopt, and one bad argument rejects the whole value.
 */
#include "lumbra2/zss/parser/transform.hpp"

#include <cmath>
#include <limits>
#include <tuple>

#include "lumbra2/core/text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss::parser {

namespace {

using core::trim;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// `args` is a view into the text given to split_calls, so a Call must not outlive that text. Only
// the name is lowered; the arguments keep their case.
struct Call {
  std::string name;  // lower case
  std::string_view args;
};

// "scale(2) rotate(45deg), translateX(1px)" into calls; nullopt when a
// name is empty or a parenthesis is missing.
std::optional<std::vector<Call>> split_calls(std::string_view text) {
  std::vector<Call> calls;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (is_space(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    std::size_t name_start = i;
    while (i < text.size() && !is_space(text[i]) && text[i] != '(') ++i;
    std::string_view name = text.substr(name_start, i - name_start);
    while (i < text.size() && is_space(text[i])) ++i;
    // White space between the name and its "(" is accepted, but a bare word such as "scale" with
    // no "(" fails the whole text.
    if (name.empty() || i >= text.size() || text[i] != '(') return std::nullopt;
    std::size_t open = ++i;
    int depth = 1;
    // Counts nested parentheses, so a call ends at its own ")" and not at the first one inside its
    // arguments.
    while (i < text.size() && depth > 0) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')') --depth;
      ++i;
    }
    if (depth != 0) return std::nullopt;
    // `i` is already one past the closing ")", hence the extra 1: for "scale(2)" open is 6 and i
    // is 8, which leaves one character, "2".
    calls.push_back({core::to_lower(name), text.substr(open, i - 1 - open)});
  }
  return calls;
}

// A factor as a number or a percentage: "50%" gives 0.5, the same as "0.5".
std::optional<float> scale_arg(std::string_view a) {
  a = trim(a);
  if (a.ends_with('%')) {
    auto v = support::parse_f32_text(a.substr(0, a.size() - 1));
    if (!v) return std::nullopt;
    return *v / 100.0f;
  }
  return support::parse_f32_text(a);
}

std::optional<float> translate_arg(std::string_view a) {
  a = trim(a);
  core::strip_suffix(a, "px");
  return support::parse_f32_text(trim(a));
}

// The angle in degrees: "0.5turn" gives 180. Without a unit only zero is accepted, so "45" is
// nullopt.
std::optional<float> rotate_arg(std::string_view a) {
  a = trim(a);
  auto scaled = [&](std::size_t suffix, float factor) -> std::optional<float> {
    auto v = support::parse_f32_text(trim(a.substr(0, a.size() - suffix)));
    if (!v) return std::nullopt;
    return *v * factor;
  };
  if (a.ends_with("deg")) return scaled(3, 1.0f);
  if (a.ends_with("rad")) return scaled(3, 57.29578f);
  if (a.size() > 3 && a.ends_with("turn")) return scaled(4, 360.0f);
  auto v = support::parse_f32_text(a);
  if (!v || *v != 0.0f) return std::nullopt;
  return 0.0f;
}

// Reads one or two arguments with `read`.
template <typename Read>
std::optional<std::vector<float>> args_of(std::string_view args, Read read, std::size_t min, std::size_t max) {
  auto parts = core::split_top_level(args, ',');
  if (parts.size() < min || parts.size() > max) return std::nullopt;
  std::vector<float> out;
  for (auto p : parts) {
    auto v = read(p);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

}  // namespace

// nullopt means the value is not a string or can't be read; an empty Expansion means it was read
// but leaves nothing to set, as for "none", for functions skipped here, or for calls that cancel
// out.
std::optional<Expansion> expand_transform_shorthand(const StyleValue& value) {
  const auto* str = std::get_if<std::string>(&value.value);
  if (!str) return std::nullopt;
  std::string_view text = trim(*str);
  if (text.empty() || core::to_lower(text) == "none") return Expansion{};
  auto calls = split_calls(text);
  if (!calls) return std::nullopt;
  // Totals over all calls: offsets and angles add up, scales multiply, so they start at 0 and 1.
  // The order of the calls has no effect on the result.
  float tx = 0, ty = 0, rotation = 0, sx = 1, sy = 1;
  bool any = false;
  for (const auto& call : *calls) {
    const std::string& n = call.name;
    if (n == "scale") {
      auto a = args_of(call.args, scale_arg, 1, 2);
      if (!a) return std::nullopt;
      sx *= (*a)[0];
      // A single argument scales both axes, whereas a single translate argument moves x only.
      sy *= a->size() == 2 ? (*a)[1] : (*a)[0];
    } else if (n == "scalex" || n == "scaley") {
      auto a = args_of(call.args, scale_arg, 1, 1);
      if (!a) return std::nullopt;
      (n == "scalex" ? sx : sy) *= (*a)[0];
    } else if (n == "translate") {
      auto a = args_of(call.args, translate_arg, 1, 2);
      if (!a) return std::nullopt;
      tx += (*a)[0];
      if (a->size() == 2) ty += (*a)[1];
    } else if (n == "translatex" || n == "translatey") {
      auto a = translate_arg(call.args);
      if (!a) return std::nullopt;
      (n == "translatex" ? tx : ty) += *a;
    } else if (n == "rotate") {
      auto a = rotate_arg(call.args);
      if (!a) return std::nullopt;
      rotation += *a;
    } else {
      continue;  // matrix, skew, 3D functions: not animated here
    }
    any = true;
  }
  Expansion out;
  if (!any) return out;
  // Each value is built where it is kept: moving a whole StyleValue in
  // makes GCC warn about the alternatives it does not hold.
  const auto add = [&out](const char* name, auto v) {
    // `v` is taken by value, so decltype(v) is the plain type and picks the alternative to hold: a
    // Length for the offsets, a float for the angle and scales.
    out.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple())
        .second.value.template emplace<decltype(v)>(v);
  };
  if (tx != 0) add("translate-x", StyleValue::Length{tx, LengthUnit::Px});
  if (ty != 0) add("translate-y", StyleValue::Length{ty, LengthUnit::Px});
  if (rotation != 0) add("rotate", rotation);
  // If either axis differs from 1, both are written: "scale(2) scaleX(0.5)" gives scale-x 1 and
  // scale-y 2. Equal axes become one "scale".
  if (std::fabs(sx - 1) > kEpsilon || std::fabs(sy - 1) > kEpsilon) {
    if (std::fabs(sx - sy) <= kEpsilon) {
      add("scale", sx);
    } else {
      add("scale-x", sx);
      add("scale-y", sy);
    }
  }
  return out;
}

// A percentage becomes a fraction, "25%" giving 0.25; a number with or without "px" is a pixel
// offset.
std::optional<OriginAxis> parse_origin_axis(std::string_view text) {
  text = trim(text);
  if (text.ends_with('%')) {
    auto v = support::parse_f32_text(trim(text.substr(0, text.size() - 1)));
    if (!v) return std::nullopt;
    return OriginAxis::fraction(*v / 100.0f);
  }
  if (text.ends_with("px")) text = trim(text.substr(0, text.size() - 2));
  auto v = support::parse_f32_text(text);
  if (!v) return std::nullopt;
  return OriginAxis::px(*v);
}

std::optional<OriginWord> classify_origin_word(std::string_view word) {
  std::string w = core::to_lower(word);
  if (w == "left") return OriginWord{OriginSide::Horizontal, OriginAxis::fraction(0)};
  if (w == "right") return OriginWord{OriginSide::Horizontal, OriginAxis::fraction(1)};
  if (w == "top") return OriginWord{OriginSide::Vertical, OriginAxis::fraction(0)};
  if (w == "bottom") return OriginWord{OriginSide::Vertical, OriginAxis::fraction(1)};
  if (w == "center") return OriginWord{OriginSide::Either, OriginAxis::fraction(0.5f)};
  auto axis = parse_origin_axis(word);
  if (!axis) return std::nullopt;
  // A number or percentage names no side, so it takes whichever axis the other word leaves free.
  return OriginWord{OriginSide::Either, *axis};
}

std::optional<TransformOrigin> TransformOrigin::parse(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  if (words.size() == 1) {
    std::string w = core::to_lower(words[0]);
    if (w == "top") return TransformOrigin{OriginAxis::fraction(0.5f), OriginAxis::fraction(0)};
    if (w == "bottom") return TransformOrigin{OriginAxis::fraction(0.5f), OriginAxis::fraction(1)};
    if (w == "left") return TransformOrigin{OriginAxis::fraction(0), OriginAxis::fraction(0.5f)};
    if (w == "right") return TransformOrigin{OriginAxis::fraction(1), OriginAxis::fraction(0.5f)};
    if (w == "center") return TransformOrigin{};
    // A lone length or percentage is x, with y at the middle.
    auto x = parse_origin_axis(words[0]);
    if (!x) return std::nullopt;
    return TransformOrigin{*x, OriginAxis::fraction(0.5f)};
  }
  if (words.size() != 2) return std::nullopt;
  auto a = classify_origin_word(words[0]);
  auto b = classify_origin_word(words[1]);
  if (!a || !b) return std::nullopt;
  // Two words for one side, such as "left right", would leave the other axis without a value.
  if (a->side != OriginSide::Either && a->side == b->side) return std::nullopt;
  // The horizontal word gives x and the vertical word y, in either order.
  if (a->side == OriginSide::Vertical || b->side == OriginSide::Horizontal) std::swap(a, b);
  // "top 10px" has been swapped by now and gives x 10px, y 0; "10px 20%" names no side and keeps
  // its written order.
  return TransformOrigin{a->axis, b->axis};
}

}  // namespace lumbra2::zss::parser
