// zss: the style language's value readers.
#include <algorithm>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/zss/fields.hpp"
#include "lumbra2/zss/parser/transform.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

// parse, selector, match and resolve (zss_sheet.cpp); nullopt for another
// subcommand.
std::optional<int> zss_sheet_main(std::string_view sub, std::span<const std::string_view> args);

namespace {

using namespace lumbra2;

// Runs the zss command group, which reads style values from the command line or standard input and
// prints them in a fixed text form for comparison. zss_main parses the options, then picks a
// handler by the first word; words it doesn't know go to zss_sheet_main, and a nullopt from there
// becomes a usage error. The handlers share text_arg for their input and read_value for parsing.
// Color, origin and text-shadow report unreadable text as "none" with exit code 0, while value and
// expand print the parser's error and return 1.
constexpr std::string_view kUsage =
    "zss color [--linear] TEXT\n"
    "zss value TEXT\n"
    "zss expand PROPERTY VALUE\n"
    "zss origin TEXT\n"
    "zss text-shadow TEXT\n"
    "zss ease EASING T...\n"
    "zss parse < SHEET\n"
    "zss selector TEXT\n"
    "zss match SELECTOR < TREE\n"
    "zss resolve VALUE < SHEET";

// The single text argument, or stdin (one trailing line feed dropped).
std::optional<std::string> text_arg(const ParsedArgs& a) {
  // One argument wins over standard input, two or more give nullopt, which callers turn into a
  // usage error. An empty argument still counts as one, so it doesn't cause a read of standard
  // input.
  if (a.positional().size() == 1) return std::string(a.positional()[0]);
  if (!a.positional().empty()) return std::nullopt;
  std::string s = read_stdin();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int color(const ParsedArgs& a) {
  auto text = text_arg(a);
  if (!text) return usage_error("zss");
  // The function notation is tried first and the general parser is asked if that gives nothing, so
  // either reader may supply the color.
  auto c = zss::Color::parse_color_function(*text);
  if (!c) c = zss::Color::parse(*text);
  if (!c) {
    out("none");
  } else if (a.has("--linear")) {
    out(color_floats(c->to_linear()));
  } else {
    out(std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b) + "," + std::to_string(c->a));
  }
  return 0;
}

// Prints the error itself and sets rc on failure; on success rc is untouched, so callers start it
// at 0.
std::optional<zss::StyleValue> read_value(std::string_view text, int* rc) {
  zss::parser::ParserCursor cursor(text);
  auto v = zss::parser::parse_value(cursor);
  if (!v) {
    out(v.error().to_string());
    *rc = 1;
    return std::nullopt;
  }
  return std::move(*v);
}

int value(const ParsedArgs& a) {
  auto text = text_arg(a);
  if (!text) return usage_error("zss");
  int rc = 0;
  auto v = read_value(*text, &rc);
  if (v) out(value_form(*v));
  return rc;
}

int expand(const ParsedArgs& a) {
  // Both words must be arguments here, unlike the handlers that fall back to standard input.
  if (a.positional().size() != 2) return usage_error("zss");
  int rc = 0;
  auto v = read_value(a.positional()[1], &rc);
  if (!v) return rc;
  zss::Declarations d;
  zss::parser::insert_with_shorthand_expansion(d, std::string(a.positional()[0]), std::move(*v));
  std::vector<std::string> lines;
  for (const auto& [name, val] : d) lines.push_back(name + " " + value_form(val));
  // Sorting makes the output independent of the order in which the declarations are iterated; one
  // shorthand can yield several lines.
  std::sort(lines.begin(), lines.end());
  if (lines.empty()) out("(empty)");
  for (const auto& l : lines) out(l);
  return 0;
}

std::string axis_form(const zss::parser::OriginAxis& axis) {
  return (axis.unit == zss::parser::OriginAxis::Unit::Px ? "Px(" : "Fraction(") + f32(axis.value) + ")";
}

int origin(const ParsedArgs& a) {
  auto text = text_arg(a);
  if (!text) return usage_error("zss");
  auto o = zss::parser::TransformOrigin::parse(*text);
  out(o ? axis_form(o->x) + " " + axis_form(o->y) : "none");
  return 0;
}

int text_shadow(const ParsedArgs& a) {
  auto text = text_arg(a);
  if (!text) return usage_error("zss");
  auto s = zss::parse_text_shadow(*text);
  out(s ? f32(s->offset_x) + " " + f32(s->offset_y) + " " + f32(s->blur) + " " + color_floats(s->color) : "none");
  return 0;
}

// A kind as printed ("EaseInQuart", "CubicBezier(0.42,0,1,1)", "Steps(3)"),
// else the style language's name.
std::optional<zss::animation::Easing> read_easing(std::string_view text) {
  using zss::animation::Easing;
  using zss::animation::EasingKind;
  // Without a parenthesis open is npos, and substr(0, open) then yields the whole text as the
  // name.
  std::size_t open = text.find('(');
  std::string_view name = text.substr(0, open);
  for (std::size_t i = 0; i < zss::animation::kEasingKindCount; ++i) {
    auto kind = static_cast<EasingKind>(i);
    if (to_string(kind) != name) continue;
    bool takes_args = kind == EasingKind::CubicBezier || kind == EasingKind::Steps;
    // A kind without parameters is refused if a parenthesis follows, and isn't offered to
    // easing_from_str: once a kind's name matches, the answer is settled inside this loop.
    if (!takes_args) return open == std::string_view::npos ? std::optional(Easing::of(kind)) : std::nullopt;
    if (open == std::string_view::npos || !text.ends_with(')')) return std::nullopt;
    // Takes what lies between the parentheses: in "Steps(3)" open is 5 and the size 8, so one
    // character from index 6, "3". The check for a closing ')' above keeps the length from going
    // below 0.
    std::string_view args = text.substr(open + 1, text.size() - open - 2);
    if (kind == EasingKind::Steps) {
      auto n = support::parse_u64(args);
      // The count is read as 64 bits and limited before the cast, which would otherwise drop the
      // high bits and turn 4294967297 into 1.
      if (!n || *n > 0xFFFFFFFFu) return std::nullopt;
      return Easing::step_count(static_cast<std::uint32_t>(*n));
    }
    float v[4];
    for (int k = 0; k < 4; ++k) {
      std::size_t comma = args.find(',');
      auto x = support::parse_f32_text(args.substr(0, comma));
      // The first three numbers must be followed by a comma and the fourth must not. "0.42,0,1"
      // fails at k = 2 for want of a comma, and a fifth number fails at k = 3 because one is
      // found.
      if (!x || (k < 3) == (comma == std::string_view::npos)) return std::nullopt;
      v[k] = *x;
      args = comma == std::string_view::npos ? std::string_view{} : args.substr(comma + 1);
    }
    return Easing::cubic_bezier(v[0], v[1], v[2], v[3]);
  }
  // The full text is passed on, parentheses included, since no printed kind name matched the part
  // before them.
  return zss::animation::easing_from_str(text);
}

int ease(const ParsedArgs& a) {
  if (a.positional().empty()) return usage_error("zss");
  auto e = read_easing(a.positional()[0]);
  if (!e) return fail("unreadable easing " + std::string(a.positional()[0]));
  std::vector<float> ts;
  // All times are read before the first line is printed, so a bad number leaves no partial output.
  // With no times, the easing alone is printed.
  for (std::size_t i = 1; i < a.positional().size(); ++i) {
    auto t = support::parse_f32_text(a.positional()[i]);
    if (!t) return fail("not a number: " + std::string(a.positional()[i]));
    ts.push_back(*t);
  }
  out(easing_form(*e));
  for (float t : ts) out(f32(t) + " " + f32(e->apply(t)));
  return 0;
}

int zss_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("zss");
  std::string_view sub = args[0];
  static constexpr OptionSpec kColorOptions[] = {{"--linear", false}};
  // Stays empty for subcommands other than color, so --linear is declared for color alone.
  std::span<const OptionSpec> specs;
  if (sub == "color") specs = kColorOptions;
  std::string error;
  auto parsed = parse_args(args.subspan(1), specs, &error);
  if (!parsed) return usage_error("zss", error);
  if (sub == "color") return color(*parsed);
  if (sub == "value") return value(*parsed);
  if (sub == "expand") return expand(*parsed);
  if (sub == "origin") return origin(*parsed);
  if (sub == "text-shadow") return text_shadow(*parsed);
  if (sub == "ease") return ease(*parsed);
  // The subcommand's name is passed separately from its arguments. An empty optional means "not
  // mine", which differs from an exit code of 0.
  if (auto rc = zss_sheet_main(sub, parsed->positional())) return *rc;
  return usage_error("zss", "unknown subcommand " + std::string(sub));
}

const GroupRegistration kZss("zss", kUsage, zss_main);

}  // namespace
}  // namespace lumbra2_inspect
