// chart: the chart toolkit on its own: palette entries, the text width
// estimate, a legend row drawn and hit-tested, and a series animation
// driven by a script of ticks.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "draw_form.hpp"
#include "inspect.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/charts/animation.hpp"
#include "lumbra2/widgets/charts/render/legend.hpp"
#include "lumbra2/widgets/charts/types.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {
namespace {

namespace charts = lumbra2::widgets::charts;
using lumbra2::core::Color;
using lumbra2::core::Rect;
using support::format_f32;

constexpr std::string_view kUsage =
    "chart palette I...\n"
    "chart text-width SIZE TEXT\n"
    "chart legend --area X,Y,W,H --size F --text COLOR ENTRY...   (ENTRY: LABEL[:VISIBILITY[:#RRGGBB]])\n"
    "chart animate [--duration S] [--speed V] [--count N] < SCRIPT   (start, tick S, show I, hide I, hover I, "
    "unhover, count N)";

// A linear colour as the "#rrggbb" of its sRGB encoding.
std::string hex_form(const Color& c) {
  // Clamps to 0..1, applies the sRGB curve (a straight line near black, a power above it) and
  // scales to a byte. For example 0.5 becomes about 0.735 and then 188, or "bc". fmax returns its
  // other argument for a NaN, so a NaN comes out as 0.
  const auto encode = [](float v) {
    v = std::fmin(std::fmax(v, 0.0f), 1.0f);
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
    return static_cast<unsigned>(std::lround(s * 255));
  };
  // Room for '#', six digits and the terminator. The clamping in `encode` keeps each channel at
  // two digits, so the text fits exactly.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", encode(c.r), encode(c.g), encode(c.b));
  return buffer;
}

// Run on user text before Color::from_hex, so that a malformed colour becomes an error message
// that names the option or entry.
bool is_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char ch : text.substr(1)) {
    // isxdigit is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

// Cuts one number off the front per round. The first three need a comma after them, so "1,2,3"
// fails on its third number; the fourth takes all that is left, so in "1,2,3,4,5" it is "4,5" that
// goes to the number parser.
std::optional<Rect> parse_rect(std::string_view text) {
  float v[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<float> n = support::parse_f32_text(text.substr(0, comma));
    if (!n) return std::nullopt;
    v[i] = *n;
    // After the last number there is no comma to step over, and substr past the end would throw.
    text = comma < text.size() ? text.substr(comma + 1) : std::string_view{};
  }
  return Rect{v[0], v[1], v[2], v[3]};
}

std::string rect_form(const Rect& r) {
  return format_f32(r.x) + "," + format_f32(r.y) + "," + format_f32(r.width) + "," + format_f32(r.height);
}

// Collects the colours first and prints them after the loop, so one bad index gives an error and
// no partial list.
int palette(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("chart");
  std::vector<std::string> lines;
  for (std::string_view a : args) {
    const std::optional<std::uint64_t> i = support::parse_u64(a);
    if (!i) return fail("not an index: " + std::string(a));
    lines.push_back(hex_form(charts::palette_color(*i)));
  }
  for (const std::string& line : lines) out(line);
  return 0;
}

// Takes exactly two arguments, so a text with spaces must be quoted in the shell. No font source
// is handed over, only a null pointer, in keeping with the result being an estimate.
int text_width(std::span<const std::string_view> args) {
  if (args.size() != 2) return usage_error("chart");
  const std::optional<float> size = support::parse_f32_text(args[0]);
  if (!size) return fail("not a size: " + std::string(args[0]));
  out(format_f32(charts::estimate_text_width(args[1], *size, nullptr)));
  return 0;
}

// Checks the three required options, splits the entries into parallel lists, draws the row into a
// display list and prints that list followed by the hit rectangles.
int legend(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {{"--area", true}, {"--size", true}, {"--text", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("chart", error);
  const auto area_text = parsed->value("--area");
  const auto size_text = parsed->value("--size");
  const auto text_color = parsed->value("--text");
  if (!area_text || !size_text || !text_color) return usage_error("chart", "legend needs --area, --size and --text");
  const std::optional<Rect> area = parse_rect(*area_text);
  if (!area) return fail("--area takes X,Y,W,H");
  const std::optional<float> size = support::parse_f32_text(*size_text);
  if (!size) return fail("--size takes a number");
  if (!is_hex_color(*text_color)) return fail("--text takes #RRGGBB");
  std::vector<std::string> labels;
  std::vector<Color> colors;
  std::vector<float> visibility;
  for (std::string_view entry : parsed->positional()) {
    std::string_view rest = entry;
    const std::size_t first = rest.find(':');
    // Without a colon `first` is npos and substr takes the whole entry. The label ends at the
    // first colon, so it cannot contain one itself.
    labels.emplace_back(rest.substr(0, first));
    // The defaults for parts left out: "CPU" is fully visible and grey, "CPU:0.5" is half visible
    // and grey, and "CPU:0.5:#ff0000" is half visible and red.
    float v = 1;
    Color color = Color::from_hex("#888888");
    if (first != std::string_view::npos) {
      rest = rest.substr(first + 1);
      const std::size_t second = rest.find(':');
      // As with the label, npos for `second` takes the rest of the entry. A colour can only follow
      // a visibility, so it needs both colons.
      const std::optional<float> n = support::parse_f32_text(rest.substr(0, second));
      if (!n) return fail("not a visibility in " + std::string(entry));
      v = *n;
      if (second != std::string_view::npos) {
        const std::string_view hex = rest.substr(second + 1);
        if (!is_hex_color(hex)) return fail("not a #RRGGBB colour in " + std::string(entry));
        color = Color::from_hex(hex);
      }
    }
    // Pushed together with the label above, so index i means the same entry in all three lists.
    visibility.push_back(v);
    colors.push_back(color);
  }
  lumbra2::render::display_list::DisplayList list;
  const std::vector<Rect> hits = charts::render::render_legend_items(list, *area, labels, colors, visibility, *size,
                                                                     Color::from_hex(*text_color), nullptr);
  print_display_list(list);
  for (const Rect& r : hits) out("hit " + rect_form(r));
  return 0;
}

// For example 1 and 0.5 give "[1,0.5]", and no values give "[]".
std::string floats_form(const std::vector<float>& values) {
  std::string s = "[";
  for (std::size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + format_f32(values[i]);
  return s + "]";
}

// Runs a script from stdin against one animation state. Most commands only change the state; a
// line of output comes from `tick` alone, which advances the time and then shows every value. To
// see what `hide 0` does, a script has to tick afterwards.
int animate(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {{"--duration", true}, {"--speed", true}, {"--count", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("chart", error);
  if (!parsed->positional().empty()) return usage_error("chart");
  charts::ChartAnimationState state;
  std::uint64_t count = 1;
  if (const auto d = parsed->value("--duration")) {
    const std::optional<float> n = support::parse_f32_text(*d);
    // Written as a negated comparison so that a NaN is refused too.
    if (!n || !(*n > 0)) return fail("--duration takes seconds above 0");
    state.duration = *n;
  }
  if (const auto s = parsed->value("--speed")) {
    const std::optional<float> n = support::parse_f32_text(*s);
    if (!n) return fail("--speed takes a number");
    state.speed = *n;
  }
  if (const auto c = parsed->value("--count")) {
    const std::optional<std::uint64_t> n = support::parse_u64(*c);
    if (!n) return fail("--count takes a whole number");
    count = *n;
  }
  // Sizes the per-series lists before the script runs, so its first line can already show or hide
  // an item.
  state.ensure_series_count(count);
  std::istringstream script(read_stdin());
  std::string line;
  // Output is held back until the whole script has been accepted; a bad line ends the command with
  // its error alone.
  std::vector<std::string> lines;
  for (std::size_t number = 1; std::getline(script, line); ++number) {
    std::istringstream words(line);
    std::string verb, value;
    // A missing word leaves its string empty, which the checks below handle. Words after the
    // second are not looked at.
    words >> verb;
    words >> value;
    const std::string where = "line " + std::to_string(number) + ": ";
    // Reads `value` by reference when called, so only the commands that take an index or a count
    // parse it as one.
    const auto index = [&]() -> std::optional<std::size_t> {
      const std::optional<std::uint64_t> i = support::parse_u64(value);
      if (!i) return std::nullopt;
      return static_cast<std::size_t>(*i);
    };
    // Blank lines are skipped but still counted, so the number in an error matches the script.
    if (verb.empty()) continue;
    if (verb == "start") {
      state.started = true;
    } else if (verb == "tick") {
      const std::optional<double> s = support::parse_f64(value);
      if (!s || *s < 0) return fail(where + "tick takes seconds");
      // The state takes whole nanoseconds: `tick 0.016` passes 16000000. Rounding keeps a decimal
      // that a double holds slightly too low from losing a nanosecond.
      const bool moved = state.tick(std::chrono::nanoseconds(std::llround(*s * 1e9)));
      lines.push_back(std::string("moved=") + (moved ? "true" : "false") + " progress=" + format_f32(state.progress) +
                      " eased=" + format_f32(state.eased) + " visibility=" + floats_form(state.visibility) +
                      " hover=" + format_f32(state.hover_amount) + " tooltip=" + format_f32(state.tooltip_amount));
    } else if (verb == "show" || verb == "hide") {
      const std::optional<std::size_t> i = index();
      // Checked against the list's present size, since a `count` command earlier in the script can
      // have changed it.
      if (!i || *i >= state.visible.size()) return fail(where + "no item " + value);
      // Sets only the target flag; the visibility that is printed is worked out by the next tick.
      state.visible[*i] = verb == "show";
    } else if (verb == "hover") {
      const std::optional<std::size_t> i = index();
      if (!i) return fail(where + "hover takes an index");
      state.hovered = *i;
    } else if (verb == "unhover") {
      state.hovered.reset();
    } else if (verb == "count") {
      const std::optional<std::size_t> n = index();
      if (!n) return fail(where + "count takes a whole number");
      state.ensure_series_count(*n);
    } else {
      return fail(where + "unknown command " + verb);
    }
  }
  for (const std::string& l : lines) out(l);
  return 0;
}

// Passes on the arguments after the subcommand's name; each subcommand checks its own.
int run(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("chart");
  const std::string_view sub = args[0];
  const auto rest = args.subspan(1);
  if (sub == "palette") return palette(rest);
  if (sub == "text-width") return text_width(rest);
  if (sub == "legend") return legend(rest);
  if (sub == "animate") return animate(rest);
  return usage_error("chart", "unknown subcommand " + std::string(sub));
}

const GroupRegistration kRegistration("chart", kUsage, run);

}  // namespace
}  // namespace lumbra2_inspect
