// style fields|animate: the typed style record of the last element of a
// path, filled by the cascade, and its transitions and transform over time.
// Reached through the style group (style.cpp forwards these two).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/core/text.hpp"
#include "lumbra2/testing/styled_element.hpp"
#include "lumbra2/zss/fields.hpp"
#include "lumbra2/zss/parser.hpp"
#include "style_group.hpp"
#include "support/log.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

namespace {

using namespace lumbra2;
using testing::StyledElement;
using testing::StyleRecorder;

// --- printed forms ---------------------------------------------------------

// "color-dodge" -> "ColorDodge".
std::string enum_name(std::string_view word) {
  std::string out;
  bool upper = true;
  for (char c : word) {
    if (c == '-') {
      upper = true;
      // A hyphen is dropped and only raises the next letter, so "se-resize" gives "SeResize" and a
      // word without hyphens just gets a capital first letter.
      continue;
    }
    // std::toupper is undefined for negative values other than EOF, so the char goes through
    // unsigned char first.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string form(float v) { return f32(v); }
std::string form(std::uint16_t v) { return std::to_string(v); }
std::string form(const std::string& t) { return support::debug_quote(t); }
std::string form(const core::Color& c) { return color_floats(c); }
std::string form(const core::Gradient& g) { return gradient_form(g); }
// A unit other than Px is printed as Percent, so a third unit would need its own case here.
std::string form(const zss::Dimension& d) {
  return (d.unit == zss::Dimension::Unit::Px ? "Px(" : "Percent(") + f32(d.value) + ")";
}
std::string form(const std::array<float, 4>& a) { return floats(a.data(), a.size()); }
std::string form(const std::array<zss::Dimension, 4>& d) {
  return form(d[0]) + "," + form(d[1]) + "," + form(d[2]) + "," + form(d[3]);
}
std::string form(const zss::LineHeight& h) {
  return (h.kind == zss::LineHeight::Kind::Number ? "Number(" : "Px(") + f32(h.value) + ")";
}
std::string form(const render::display_list::TextAlign& a) {
  // The fourth entry gives an index of 3 something to print, since the accessors' results go into
  // the tables without a check.
  static constexpr std::string_view kH[] = {"Left", "Center", "Right", "?"};
  static constexpr std::string_view kV[] = {"Top", "Center", "Bottom", "?"};
  return "TextAlign(" + std::string(kH[a.horizontal()]) + "," + std::string(kV[a.vertical()]) + ")";
}
std::string form(render::display_list::TextDecoration d) {
  // The enumerator's value is the index, so the names must stay in the enum's order and a new
  // enumerator needs its entry here.
  static constexpr std::string_view kNames[] = {"None", "Underline", "LineThrough"};
  return std::string(kNames[static_cast<std::size_t>(d)]);
}
std::string form(zss::TextTransform t) { return enum_name(to_string(t)); }
std::string form(zss::BlendMode m) { return enum_name(to_string(m)); }
std::string form(zss::ScrollbarPolicy p) { return enum_name(to_string(p)); }
std::string form(zss::Overflow o) { return enum_name(to_string(o)); }
std::string form(core::CursorKind k) {
  // Indexed by the enumerator's value like the decoration names: a cursor kind added or moved in
  // the enum must be added or moved here as well.
  static constexpr std::string_view kNames[] = {
      "Default", "Pointer",  "Text",     "Grab",     "Grabbing", "Move",    "NotAllowed", "Crosshair", "ColResize",
      "RowResize", "NwResize", "NeResize", "SeResize", "SwResize", "NResize", "EResize",    "SResize",   "WResize"};
  return std::string(kNames[static_cast<std::size_t>(k)]);
}
std::string form(const core::Shadows& list) { return shadows_form(list); }
// Filters are printed in chain order, joined by " | ", each with just the parameters its kind uses
// out of the fixed array p. An empty chain gives an empty string, so the separator is written once
// s holds something.
std::string form(const std::vector<effects::FilterEffect>& chain) {
  std::string s;
  for (const auto& f : chain) {
    if (!s.empty()) s += " | ";
    s += std::string(to_string(f.kind)) + "(" + floats(f.p.data(), effects::used_params(f.kind)) + ")";
  }
  return s;
}
std::string form(const zss::parser::OriginAxis& a) {
  return (a.unit == zss::parser::OriginAxis::Unit::Px ? "Px(" : "Fraction(") + f32(a.value) + ")";
}
std::string form(const zss::parser::TransformOrigin& o) { return form(o.x) + " " + form(o.y); }
std::string form(const core::TextShadow& t) {
  return f32(t.offset_x) + " " + f32(t.offset_y) + " " + f32(t.blur) + " " + color_floats(t.color);
}

// Four decimals, trailing zeros dropped, -0 as 0.
std::string rounded(float v) {
  // Rounding happens in double before printing so that tiny negative values become a zero the next
  // line can catch: -0.00001 scales to -0.1, rounds to -0, and would otherwise print as "-0.0000".
  double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
  // -0 compares equal to 0, so this assignment drops the sign and leaves other values alone.
  if (r == 0) r = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", r);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  // With the zeros gone a whole number ends in its point: 2 goes from "2.0000" to "2." and then to
  // "2", while 0.5 stops at "0.5".
  if (s.back() == '.') s.pop_back();
  return s;
}

// --- reading arguments -----------------------------------------------------

// `count` numbers separated by commas.
std::optional<std::vector<float>> read_numbers(std::string_view text, std::size_t count) {
  // One unreadable number or a wrong count gives nullopt for the whole list, so callers may index
  // the result up to count - 1 without looking at its size.
  std::vector<float> out;
  for (std::string_view word : core::split_top_level(text, ',')) {
    auto v = support::parse_f32_text(core::trim(word));
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

// An absent option is not an error and yields the fallback. nullopt therefore always comes with
// *error set, which lets the caller test several colours first and report afterwards.
std::optional<core::Color> read_colour(const ParsedArgs& args, std::string_view option, core::Color fallback,
                                       std::string* error) {
  auto text = args.value(option);
  if (!text) return fallback;
  auto v = read_numbers(*text, 4);
  if (!v) {
    *error = std::string(option) + " wants R,G,B,A";
    return std::nullopt;
  }
  return core::Color{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

// --- the record, driven by the cascade's calls ------------------------------

// Hands the element the calls the cascade made to the path's last element
// from `from` on, with the styles it was given.
void replay(const StyleRecorder& recorder, std::size_t from, StyledElement& element,
            const zss::StyleEngine& engine) {
  // A state without a recorded style is handed on as a null pointer, not as an empty style.
  auto state = [&](std::size_t i) { return recorder.states[i] ? &*recorder.states[i] : nullptr; };
  // The recorder keeps a list of calls but a single copy of each style, so each replayed call gets
  // the styles recorded last. The order of the calls is kept, because a reset before an apply
  // leaves something different from a reset after it.
  for (std::size_t i = from; i < recorder.calls.size(); ++i) {
    const std::string& call = recorder.calls[i];
    if (call == "reset") element.reset_zss_styles();
    if (call == "apply") element.apply_computed_style(recorder.base);
    if (call == "transitions")
      element.apply_transition_styles(recorder.transition_base, state(0), state(1), state(2), state(3), state(4));
    if (call == "keyframes") element.setup_keyframe_animation(recorder.base, engine);
  }
}

// Keeps the logger's own lines off stdout while the record warns; the
// warnings are printed from the capture instead.
class CapturedLog {
 public:
  // The steps depend on their order. stdout is flushed while it still leads to the real output, so
  // text printed earlier is not lost. The descriptor is then saved and replaced by /dev/null, and
  // the capture starts last. Until stop() runs, anything this process prints to stdout disappears,
  // including the tool's own output.
  CapturedLog() {
    support::log::install(support::log::Filter(support::log::Level::Warn), false);
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    support::log::set_capture(&lines);
  }
  // Covers the paths that leave the scope without an explicit stop(); after one, this does
  // nothing.
  ~CapturedLog() { stop(); }
  void stop() {
    // saved_ doubles as the "still capturing" mark: stop() sets it to -1, so a second call returns
    // here and does not restore or close the descriptor twice.
    if (saved_ < 0) return;
    support::log::set_capture(nullptr);
    // Flushed before the descriptor is put back, so log lines still in the buffer go to /dev/null
    // and do not turn up in the real output.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  // The messages, without level and target.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      // Cuts at the first ": " and keeps later ones: "a b: width: bad" becomes "width: bad". A
      // line without the separator is kept whole.
      std::size_t colon = line.find(": ");
      out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return out;
  }
  // The logger holds a pointer to this vector while capturing, so the object must stay where it is
  // until stop(). Afterwards the lines remain readable.
  std::vector<std::string> lines;

 private:
  int saved_ = -1;
};

constexpr OptionSpec kFieldsOptions[] = {
    {"--then", true}, {"--fallback", true}, {"--content", true}, {"--reference", true}};

// Builds the record directly from the target's base style, without replaying the recorded calls,
// then prints the set fields, the warnings and a few values resolved from the record. Options are
// checked before run_cascade reads the sheet from stdin, so a bad option fails without waiting for
// input.
int fields(std::span<const std::string_view> raw) {
  std::string error;
  auto args = parse_args(raw, kFieldsOptions, &error);
  if (!args) return usage_error("style", error);
  if (args->positional().empty()) return usage_error("style", "a PATH is needed");
  // Both colours are read before either is tested; a failure in one leaves its message in error
  // even when the other succeeds.
  auto fallback = read_colour(*args, "--fallback", core::Color{0, 0, 0, 0}, &error);
  auto content = read_colour(*args, "--content", core::Color{1, 1, 1, 1}, &error);
  if (!fallback || !content) return fail(error);
  float reference = 100;
  if (auto r = args->value("--reference")) {
    auto v = support::parse_f32_text(*r);
    if (!v) return fail("--reference wants a number");
    reference = *v;
  }
  std::optional<zss::ComputedStyle> then;
  if (auto t = args->value("--then")) {
    // Parsed here but applied after the cascade's base style, as a second style on the same
    // element without a reset in between.
    then = read_declarations(*t, &error);
    if (!then) return fail(error);
  }
  auto run = run_cascade(args->positional(), CascadeOptions{}, &error);
  if (!run) return fail(error);

  StyledElement element;
  zss::ZssFields& f = element.fields;
  // Opened after run_cascade, which prints the sheet's warnings itself, and stopped before the
  // first out() below. Moving either end would swallow output that belongs on stdout.
  CapturedLog log;
  element.reset_zss_styles();
  element.apply_computed_style(run->target().base);
  if (then) element.apply_computed_style(*then);
  log.stop();

  // Unset fields are skipped. The overload of form is picked by the field's type, so a field of a
  // new type needs a form that takes it, declared above this lambda: argument-dependent lookup
  // does not search this namespace for the library's types.
  zss::for_each_style_field(f, [](std::string_view name, const auto& field) {
    if (field) out(std::string(name) + " " + form(*field));
  });
  const auto warnings = log.messages();
  for (const auto& w : warnings) out("warning " + w);
  // Printed for each icon state, set or not; the fallback colour is handed to icon_color for the
  // lookup.
  for (std::size_t i = 0; i < zss::kIconStateCount; ++i) {
    auto state = static_cast<zss::IconState>(i);
    out("icon_color " + std::string(to_string(state)) + " " + color_floats(zss::icon_color(f, state, *fallback)));
  }
  auto s = f.scrollbar_style(*content);
  out("scrollbar width=" + f32(s.width) + " thumb=" + color_floats(s.thumb_color) +
      " hover=" + color_floats(s.thumb_hover_color) + " track=" + color_floats(s.track_color) +
      " radius=" + f32(s.radius) + " fade=" + f32(s.fade_delay) + " policy=" + form(s.policy));
  auto radii = f.border_radius_resolved(reference, 0);
  out("radius_resolved " + f32(radii[0]) + " " + f32(radii[1]) + " " + f32(radii[2]) + " " + f32(radii[3]));
  // Warnings from the sheet or from filling the record give exit code 1, although the full output
  // has been printed by then.
  return run->warnings || !warnings.empty() ? 1 : 0;
}

// --- animate ------------------------------------------------------------------

struct Flags {
  bool hovered = false, active = false, focused = false, selected = false;
};

struct Event {
  std::string name;
  float at = 0;
};

constexpr std::string_view kEvents[] = {"hover", "leave",  "press",    "release", "focus",
                                        "blur",  "select", "deselect", "restyle"};

std::optional<std::vector<Event>> read_events(std::string_view text, std::string* error) {
  std::vector<Event> out;
  for (std::string_view word : core::split_top_level(text, ',')) {
    word = core::trim(word);
    std::size_t at = word.find('@');
    std::string_view name = word.substr(0, at);
    // The npos test must come first: npos + 1 wraps to 0, and the whole word would be parsed as
    // the time.
    auto t = at == std::string_view::npos ? std::nullopt : support::parse_f32_text(word.substr(at + 1));
    if (!t || *t < 0 || std::find(std::begin(kEvents), std::end(kEvents), name) == std::end(kEvents)) {
      *error = "--events wants EVENT@T, not " + support::debug_quote(word);
      return std::nullopt;
    }
    out.push_back({std::string(name), *t});
  }
  // A stable sort keeps events with equal times in the order they were written, so
  // "press@1,release@1" still ends released.
  std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  return out;
}

// The first state that is both on and has its own properties wins, in the order active, selected,
// focus, hover. A state without properties is passed over: pressed and hovered with just
// hover_props gives "hover".
std::string_view target_name(const zss::ZssFields& f, const Flags& s) {
  if (s.active && f.active_props) return "active";
  if (s.selected && f.selected_props) return "selected";
  if (s.focused && f.focus_props) return "focus";
  if (s.hovered && f.hover_props) return "hover";
  if (f.base_props) return "base";
  return "empty";
}

constexpr OptionSpec kAnimateOptions[] = {
    {"--sheet2", true}, {"--events", true}, {"--rect", true}, {"--map", true}, {"--at", true}};

// Plays the events on one simulated clock and prints a line per requested time. The element is
// filled by replaying the calls recorded for the path's last element, so transitions and keyframes
// are set up too, unlike in fields.
int animate(std::span<const std::string_view> raw) {
  std::string error;
  auto args = parse_args(raw, kAnimateOptions, &error);
  if (!args) return usage_error("style", error);
  if (args->positional().empty()) return usage_error("style", "a PATH is needed");
  auto at_text = args->value("--at");
  if (!at_text) return usage_error("style", "--at is needed");
  std::vector<float> times;
  for (std::string_view word : core::split_top_level(*at_text, ',')) {
    auto t = support::parse_f32_text(core::trim(word));
    if (!t || *t < 0) return fail("--at wants non-negative times, not " + support::debug_quote(word));
    times.push_back(*t);
  }
  // The clock in advance() never runs backwards, so times given out of order are sorted first. A
  // repeated time prints its line again.
  std::sort(times.begin(), times.end());
  std::vector<Event> events;
  if (auto e = args->value("--events")) {
    auto read = read_events(*e, &error);
    if (!read) return fail(error);
    events = std::move(*read);
  }
  core::Rect rect{0, 0, 100, 100};
  if (auto r = args->value("--rect")) {
    auto v = read_numbers(*r, 4);
    if (!v) return fail("--rect wants X,Y,W,H");
    rect = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
  }
  std::optional<core::Point> point;
  if (auto m = args->value("--map")) {
    auto v = read_numbers(*m, 2);
    if (!v) return fail("--map wants X,Y");
    point = core::Point{(*v)[0], (*v)[1]};
  }
  std::optional<zss::StyleSheet> sheet2;
  if (auto path = args->value("--sheet2")) {
    auto text = read_file(std::string(*path));
    if (!text) return fail("cannot read " + std::string(*path));
    auto parsed = zss::parse_stylesheet_str(*text);
    if (!parsed) return fail(parsed.error().to_string());
    sheet2 = std::move(*parsed);
  }
  // Checked before anything runs, so the restyle event below can dereference sheet2 without a
  // test.
  for (const auto& e : events)
    if (e.name == "restyle" && !sheet2) return fail("restyle wants --sheet2");

  // Warnings belong to `fields`; here they would only break the lines.
  support::log::install(support::log::Filter(support::log::Level::Off), false);
  auto run = run_cascade(args->positional(), CascadeOptions{}, &error);
  if (!run) return fail(error);
  StyledElement element;
  zss::ZssFields& f = element.fields;
  const StyleRecorder& recorder = run->target();
  replay(recorder, 0, element, run->engine);

  Flags flags;
  float now = 0;
  auto advance = [&](float t) {
    // tick takes a step, not a time, so the difference is passed on. With now at 0.5, advance(0.7)
    // ticks by about 0.2, and a second advance(0.7) does not tick at all.
    if (t > now) element.tick(t - now);
    now = std::max(now, t);
  };
  auto handle = [&](const Event& e) {
    if (e.name == "restyle") {
      run->engine.load_stylesheet(*sheet2);
      // The new sheet takes effect through a fresh style pass, so the root and everything below it
      // are marked before apply_styles runs.
      for (auto id : app::handler::dfs_order(*run->tree, run->path.front())) run->tree->mark_needs_style(id);
      // Taken before the pass, so that the replay covers the calls this pass adds and does not
      // repeat the earlier ones on an element that already had them.
      std::size_t from = recorder.calls.size();
      std::array<float, 4> clear{};
      (void)app::handler::apply_styles(*run->tree, run->engine, clear);
      replay(recorder, from, element, run->engine);
      // A restyle leaves the flags as they are and starts no transition itself; what changes comes
      // from the replayed calls.
      return;
    }
    // Each pair of events touches one flag, so states overlap: hover, press, release leaves the
    // element hovered. The transition then starts towards the combination of all four flags.
    if (e.name == "hover" || e.name == "leave") flags.hovered = e.name == "hover";
    if (e.name == "press" || e.name == "release") flags.active = e.name == "press";
    if (e.name == "focus" || e.name == "blur") flags.focused = e.name == "focus";
    if (e.name == "select" || e.name == "deselect") flags.selected = e.name == "select";
    f.start_transition_to(flags.hovered, flags.active, flags.focused, flags.selected);
  };

  std::size_t next_event = 0;
  const core::Color none{0, 0, 0, 0};
  for (float t : times) {
    while (next_event < events.size() && events[next_event].at <= t) {
      advance(events[next_event].at);
      handle(events[next_event++]);
    }
    advance(t);
    const auto& target = f.target_props(flags.hovered, flags.active, flags.focused, flags.selected);
    std::string line = f32(t) + " target=" + std::string(target_name(f, flags)) +
                       " bg=" + color_floats(f.effective_bg(target, none)) +
                       " fg=" + color_floats(f.effective_fg(target, none)) +
                       " border=" + color_floats(f.effective_border_color(target, none));
    auto m = f.compute_active_transform(rect);
    if (m) {
      line += " transform=" + rounded(m->m11) + "," + rounded(m->m12) + "," + rounded(m->m21) + "," +
              rounded(m->m22) + "," + rounded(m->m31) + "," + rounded(m->m32);
    } else {
      line += " transform=none";
    }
    if (point) {
      // Without a transform the point is printed unmoved, so the line keeps its point column
      // either way.
      core::Point p = m ? m->apply(*point) : *point;
      line += " point=" + rounded(p.x) + "," + rounded(p.y);
    }
    out(line);
  }
  return run->warnings ? 1 : 0;
}

}  // namespace

// An engaged result is an exit code, including that of a failed run; nullopt says just that the
// name did not match.
std::optional<int> style_fields_main(std::string_view sub, std::span<const std::string_view> args) {
  if (sub == "fields") return fields(args);
  if (sub == "animate") return animate(args);
  return std::nullopt;
}

}  // namespace lumbra2_inspect
