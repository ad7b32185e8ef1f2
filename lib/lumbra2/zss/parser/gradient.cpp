/*
 * Reads the text of a linear, radial or conic gradient into a style value. The kind comes from the
 * prefix, the rest is split at commas outside parentheses, and the first argument is either a
 * direction, shape or angle or already the first stop. The remaining arguments become colour stops
 * in linear colour. The common linear form is tried first in a single pass without splitting; what
 * it declines goes through the general path, so both have to agree on every text the first
 * accepts. A colour that does not read fails the gradient, while a position or centre that does
 * not read falls back to a default.
 */
#include "lumbra2/zss/parser/gradient.hpp"

#include <array>
#include <cstring>
#include <tuple>

#include "lumbra2/core/text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss::parser {

namespace {

using core::trim;

struct Direction {
  std::string_view words;
  float angle;
};
// Angles are in degrees, clockwise from the top. Each corner is listed in both word orders because
// the lookup compares the whole text.
constexpr Direction kDirections[] = {
    {"to top", 0},           {"to right", 90},         {"to bottom", 180},       {"to left", 270},
    {"to top right", 45},    {"to right top", 45},     {"to bottom right", 135}, {"to right bottom", 135},
    {"to bottom left", 225}, {"to left bottom", 225},  {"to top left", 315},     {"to left top", 315},
};

// The direction `words` names exactly, or null.
const Direction* direction_of(std::string_view words) {
  // Turns away most colours and angles before the table is searched. The match is exact, so upper
  // case or doubled spaces find nothing.
  if (!words.starts_with("to ")) return nullptr;
  for (const auto& d : kDirections) {
    if (words == d.words) return &d;
  }
  return nullptr;
}

// The suffix is a length in bytes and must not exceed the text, or the subtraction wraps. Callers
// have already tested the ending. Trimming lets "45 deg" read like "45deg".
std::optional<float> number_before(std::string_view text, std::size_t suffix) {
  return parse_number(trim(text.substr(0, text.size() - suffix)));
}

// "circle at top left" -> "top left"; nullopt without "at ".
std::optional<std::string_view> after_at(std::string_view lowered) {
  std::size_t at = lowered.find("at ");
  if (at == std::string_view::npos) return std::nullopt;
  return trim(lowered.substr(at + 3));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

enum class Side { Horizontal, Vertical, Either };

// Either covers "center", percentages and lengths, which can serve on both axes.
Side side_of(std::string_view word) {
  if (word == "left" || word == "right") return Side::Horizontal;
  if (word == "top" || word == "bottom") return Side::Vertical;
  return Side::Either;
}

}  // namespace

// The result is in degrees whatever the unit: "0.25turn" and "100grad" both give 90, and a bare
// number is taken as degrees.
std::optional<float> parse_angle_value(std::string_view text) {
  text = trim(text);
  if (text.ends_with("deg")) return number_before(text, 3);
  if (text.size() > 3 && text.ends_with("turn")) {
    auto v = number_before(text, 4);
    if (!v) return std::nullopt;
    return *v * 360.0f;
  }
  // Has to come before "rad", because "grad" ends with those letters too and would leave "100g" as
  // the number.
  if (text.size() > 3 && text.ends_with("grad")) {
    auto v = number_before(text, 4);
    if (!v) return std::nullopt;
    return *v * 360.0f / 400.0f;
  }
  if (text.ends_with("rad")) {
    auto v = number_before(text, 3);
    if (!v) return std::nullopt;
    return *v * 57.29578f;
  }
  return parse_number(text);
}

// One empty piece at the end is dropped, so a trailing comma does no harm; empty pieces elsewhere
// stay and are skipped when the stops are read. The pieces are views into the text.
std::vector<std::string_view> split_gradient_args(std::string_view text) {
  auto parts = core::split_top_level(text, ',');
  for (auto& p : parts) p = trim(p);
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

namespace {

// The offset of the next "(", ")" or "," from `from`, or the size.
std::size_t next_arg_stop(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '(' && text[from] != ')' && text[from] != ',') ++from;
  return from;
}

// split_gradient_args into `small` while it has room (a gradient has a
// handful of arguments), else into `large`.
std::span<const std::string_view> gradient_args(std::string_view text, std::array<std::string_view, 8>& small,
                                                std::vector<std::string_view>& large) {
  // The result points into one of the two buffers, so both must outlive it. The pieces have to
  // equal those of split_gradient_args, since the number of arguments decides which of the two is
  // used.
  std::size_t n = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = next_arg_stop(text, 0);; i = next_arg_stop(text, i + 1)) {
    // The end of the text closes the last piece at any depth, so an unclosed "(" still yields an
    // argument.
    const bool end = i == text.size();
    if (!end) {
      const char c = text[i];
      if (c == '(') ++depth;
      // A stray ")" does not take the depth below zero, so later commas still split.
      if (c == ')' && depth > 0) --depth;
      if (c != ',' || depth != 0) continue;
    }
    // A ninth piece starts the split again in the vector. Eight arguments with a trailing comma
    // come here too, the empty piece being the ninth.
    if (n == small.size()) {
      large = split_gradient_args(text);
      return large;
    }
    // The space after a comma is skipped here: the general trim is for
    // other white space.
    while (start < i && text[start] == ' ') ++start;
    small[n++] = trim(text.substr(start, i - start));
    start = i + 1;
    if (end) break;
  }
  // The last piece is always stored, so n is at least 1 here. "a, b," stores three pieces and
  // returns two; an empty text returns none.
  if (small[n - 1].empty()) --n;
  return {small.data(), n};
}

}  // namespace

namespace {

// Skipped lets reading go on without a stop, while Bad ends the whole gradient.
enum class StopRead { Skipped, Read, Bad };

// One "colour [position]" argument; an empty one is skipped.
StopRead read_stop(std::string_view raw, core::ColorStop& stop) {
  std::string_view arg = trim(raw);
  if (arg.empty()) return StopRead::Skipped;
  std::string_view color_text = arg;
  std::string_view position_text;
  // These colours may hold spaces themselves, so the split is at the ")" and not at the last
  // space: "rgba(1, 2, 3, 0.5) 25%" gives the colour up to the bracket and "25%".
  if (arg.starts_with("rgb(") || arg.starts_with("rgba(")) {
    std::size_t close = arg.find(')');
    if (close != std::string_view::npos) {
      color_text = arg.substr(0, close + 1);
      position_text = trim(arg.substr(close + 1));
    }
  } else if (std::size_t space = arg.rfind(' '); space != std::string_view::npos) {
    std::string_view tail = trim(arg.substr(space + 1));
    // The last word is a position if it ends with "%" or reads as a number; otherwise the whole
    // argument is tried as a colour.
    if (tail.ends_with('%') || parse_number(tail)) {
      position_text = tail;
      color_text = trim(arg.substr(0, space));
    }
  }
  auto color = Color::parse(color_text);
  if (!color) return StopRead::Bad;
  // Sets the position back to none as well, which matters because read_stops uses one stop object
  // for all arguments.
  stop = {color->to_linear(), std::nullopt};
  if (!position_text.empty()) {
    if (position_text.ends_with('%')) {
      // A percentage that does not read leaves the stop without a position and does not reject it.
      if (auto v = number_before(position_text, 1)) stop.position = *v / 100.0f;
    } else {
      // A bare number is already a fraction: "0.25" means the same as "25%".
      stop.position = parse_number(position_text);
    }
  }
  return StopRead::Read;
}

// The stops read into `stops`; false when a colour does not read.
bool read_stops(std::span<const std::string_view> args, core::StopList& stops) {
  stops.reserve(args.size());
  core::ColorStop stop;
  for (auto raw : args) {
    const StopRead r = read_stop(raw, stop);
    if (r == StopRead::Bad) return false;
    if (r == StopRead::Read) stops.push_back(stop);
  }
  return true;
}

}  // namespace

// One stop is enough here, whereas parse_gradient asks for two. A single unreadable colour rejects
// the whole list.
std::optional<std::vector<core::ColorStop>> parse_color_stops(std::span<const std::string_view> args) {
  core::StopList stops;
  if (!read_stops(args, stops) || stops.empty()) return std::nullopt;
  return std::vector<core::ColorStop>(stops.begin(), stops.end());
}

// Percentages become fractions, but a number with or without "px" is returned as it stands: "20%"
// gives 0.2 and "20px" gives 20. Anything unreadable counts as the centre.
float parse_position_component(std::string_view word) {
  word = trim(word);
  if (word == "left" || word == "top") return 0.0f;
  if (word == "center") return 0.5f;
  if (word == "right" || word == "bottom") return 1.0f;
  if (word.ends_with('%')) {
    auto v = number_before(word, 1);
    return v ? *v / 100.0f : 0.5f;
  }
  core::strip_suffix(word, "px");
  return parse_number(word).value_or(0.5f);
}

std::pair<float, float> parse_gradient_position(std::string_view text) {
  text = trim(text);
  // Single keywords are settled first, with the other axis centred. Further down a single word
  // fills both axes, which would turn "top" into (0, 0).
  if (text == "center") return {0.5f, 0.5f};
  if (text == "top") return {0.5f, 0.0f};
  if (text == "bottom") return {0.5f, 1.0f};
  if (text == "left") return {0.0f, 0.5f};
  if (text == "right") return {1.0f, 0.5f};
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  if (words.empty()) return {0.5f, 0.5f};
  // A lone value such as "30%" is used for both axes, giving (0.3, 0.3). Words after the second
  // are ignored.
  if (words.size() == 1) {
    float v = parse_position_component(words[0]);
    return {v, v};
  }
  // A horizontal word gives x and a vertical word y in either order
  // ("top right" is the top-right corner).
  Side first = side_of(words[0]);
  Side second = side_of(words[1]);
  // "top right" is swapped and gives (1, 0); "20% left" is swapped because its second word can
  // only be x, giving (0, 0.2). "left 20%" stays as it is.
  bool swap = (first == Side::Vertical && second != Side::Vertical) ||
              (second == Side::Horizontal && first != Side::Horizontal);
  if (swap) std::swap(words[0], words[1]);
  return {parse_position_component(words[0]), parse_position_component(words[1])};
}

namespace {

// Bytes below "0" wrap to large unsigned values, so one comparison tests both ends of the digits.
// A "+" or an exponent stops the run and leaves the text to the general reader.
bool is_number_byte(char c) { return static_cast<unsigned>(c - '0') < 10 || c == '.' || c == '-'; }

// A linear gradient's value built where it is returned: a variant in a
// variant in an optional, each moved and destroyed once more otherwise.
std::optional<StyleValue> linear_value(float angle, std::span<const core::ColorStop> stops) {
  std::optional<StyleValue> out(std::in_place);
  out->value.emplace<core::Gradient>(std::in_place_type<core::LinearGradient>, angle, core::StopList(stops));
  return out;
}

// The usual linear gradient in one pass: "linear-gradient(", an optional
// "to <side>" and ",", then stops separated by "," and spaces, each a hex
// or rgb()/rgba() colour and an optional " 25%" or " 0.25", up to the ")"
// that ends `text`. Gives what the general reader gives; nullopt for any
// other form, which the general reader then takes.
std::optional<StyleValue> read_usual_linear(std::string_view text) {
  // The caller has checked the prefix, 16 bytes long, and the final ")". That bracket also acts as
  // a stop mark: p never passes it, so reading *p is valid throughout.
  const char* p = text.data() + 16;
  const char* const close = text.data() + text.size() - 1;
  // Towards the bottom. It has to equal the angle a LinearGradient starts with, which the general
  // path keeps when no direction is given.
  float angle = 180;
  if (*p == 't') {
    const auto* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(close - p)));
    if (!comma) return std::nullopt;
    const Direction* d = direction_of({p, static_cast<std::size_t>(comma - p)});
    // A colour name such as "teal" also starts with "t" and ends up here, to be read by the
    // general path.
    if (!d) return std::nullopt;
    angle = d->angle;
    p = comma + 1;
    while (p < close && *p == ' ') ++p;
  }
  std::array<core::ColorStop, 8> read;
  std::size_t n = 0;
  while (true) {
    // A ninth stop does not fit, and the general path starts over from the beginning.
    if (n == read.size()) return std::nullopt;
    const char* const start = p;
    // The number of digits is not checked here; Color::parse decides whether it is a colour.
    if (*p == '#') {
      ++p;
      while (p < close && core::is_hex_digit(*p)) ++p;
    } else if (std::string_view(p, static_cast<std::size_t>(close - p)).starts_with("rgb")) {
      // Up to the first ")", with no other "(" before it.
      p += p[3] == 'a' ? 4 : 3;
      if (*p != '(') return std::nullopt;
      ++p;
      while (p < close && *p != ')' && *p != '(') ++p;
      // Reaching the last byte means the bracket found is the gradient's own and the colour is
      // unclosed, as in "linear-gradient(#fff, rgb(1,2,3)".
      if (p == close || *p != ')') return std::nullopt;
      ++p;
    } else {
      return std::nullopt;
    }
    const auto color = Color::parse({start, static_cast<std::size_t>(p - start)});
    if (!color) return std::nullopt;
    core::ColorStop& stop = read[n++];
    stop = {color->to_linear(), std::nullopt};
    if (*p == ' ') {
      const char* const number = ++p;
      while (p < close && is_number_byte(*p)) ++p;
      if (p == number) return std::nullopt;
      const auto v = parse_number({number, static_cast<std::size_t>(p - number)});
      if (*p == '%') {
        ++p;
        // As in read_stop, a percentage that does not read leaves the position unset, so both
        // paths give the same stop.
        if (v) stop.position = *v / 100.0f;
      } else {
        // A hex colour followed by no number is no stop of this form.
        if (!v) return std::nullopt;
        stop.position = *v;
      }
    }
    if (p == close) break;
    // A unit, a second position or a space before the comma leads to the general path.
    if (*p != ',') return std::nullopt;
    ++p;
    while (p < close && *p == ' ') ++p;
  }
  if (n < 2) return std::nullopt;
  return linear_value(angle, std::span<const core::ColorStop>(read.data(), n));
}

}  // namespace

std::optional<StyleValue> parse_gradient(std::string_view text) {
  text = trim(text);
  enum class Kind { Linear, Radial, Conic } kind;
  std::size_t prefix = 0;
  if (text.starts_with("linear-gradient(")) {
    kind = Kind::Linear;
    prefix = 16;
  } else if (text.starts_with("radial-gradient(")) {
    kind = Kind::Radial;
    prefix = 16;
  } else if (text.starts_with("conic-gradient(")) {
    kind = Kind::Conic;
    prefix = 15;
  } else {
    return std::nullopt;
  }
  if (!text.ends_with(')')) return std::nullopt;
  if (kind == Kind::Linear) {
    // An empty result means that the form was not the usual one, not that the text is wrong, so
    // reading goes on below.
    if (auto usual = read_usual_linear(text)) return usual;
  }
  std::array<std::string_view, 8> small;
  std::vector<std::string_view> large;
  auto args = gradient_args(text.substr(prefix, text.size() - prefix - 1), small, large);
  // Direction and stops are counted together here; the stops alone are checked at the end.
  if (args.size() < 2) return std::nullopt;

  std::size_t stops_from = 0;
  core::Gradient gradient;
  // A linear gradient's first argument is mostly a direction in lower
  // case: then neither an angle nor a lowered copy is needed.
  const Direction* direction = nullptr;
  if (kind == Kind::Linear) direction = direction_of(args[0]);
  // The copy serves for finding keywords in any case. The stops are still read from the original
  // arguments.
  const std::string first = direction ? std::string() : core::to_lower(trim(args[0]));
  switch (kind) {
    case Kind::Linear: {
      core::LinearGradient g;
      if (direction) {
        g.angle = direction->angle;
        // Staying at 0 means that the first argument is itself a stop, as in
        // "linear-gradient(#f00, #00f)".
        stops_from = 1;
      } else if (auto angle = parse_angle_value(args[0])) {
        g.angle = *angle;
        stops_from = 1;
      } else if ((direction = direction_of(first))) {
        g.angle = direction->angle;
        stops_from = 1;
      }
      gradient = std::move(g);
      break;
    }
    case Kind::Radial: {
      core::RadialGradient g;
      g.shape = core::RadialShape::Ellipse;
      // Any of these words marks the first argument as shape and centre. A centre given without a
      // shape leaves the ellipse.
      if (contains(first, "circle") || contains(first, "ellipse") || first.starts_with("at ") ||
          contains(first, " at ")) {
        stops_from = 1;
        g.shape = contains(first, "circle") ? core::RadialShape::Circle : core::RadialShape::Ellipse;
        if (auto at = after_at(first)) std::tie(g.center_x, g.center_y) = parse_gradient_position(*at);
      }
      gradient = std::move(g);
      break;
    }
    case Kind::Conic: {
      core::ConicGradient g;
      if (first.starts_with("from ") || first.starts_with("at ") || contains(first, " at ")) {
        stops_from = 1;
        std::string_view f = first;
        if (std::size_t from = f.find("from "); from != std::string_view::npos) {
          std::string_view rest = f.substr(from + 5);
          std::size_t at = rest.find(" at ");
          // "from 90deg at top left" leaves "90deg at top left", cut at " at " to "90deg"; without
          // " at " the whole rest is the angle. An unreadable angle counts as 0.
          g.from_angle = parse_angle_value(rest.substr(0, at)).value_or(0.0f);
        }
        if (auto at = after_at(first)) std::tie(g.center_x, g.center_y) = parse_gradient_position(*at);
      }
      gradient = std::move(g);
      break;
    }
  }
  // The stops go straight into the gradient's own list.
  const bool read = std::visit([&](auto& g) { return read_stops(args.subspan(stops_from), g.stops); }, gradient);
  // Counts again because a direction and empty arguments are not stops: "linear-gradient(to right,
  // #f00)" has two arguments but one stop and is refused.
  if (!read || core::gradient_stops(gradient).size() < 2) return std::nullopt;
  return StyleValue{std::move(gradient)};
}

}  // namespace lumbra2::zss::parser
