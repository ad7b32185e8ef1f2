// devtools: the developer panel from a shell. `replay` plays events into a
// headless application and prints the panel's state, its event log and the
// last frame's overlay layers; the other subcommands draw one part (the
// highlights, a tab) or format one value or head line.
#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_runner.hpp"
#include "element_json.hpp"
#include "event_script.hpp"
#include "inspect.hpp"
#include "list_form.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/devtools/dev_tools.hpp"
#include "lumbra2/devtools/event_log.hpp"
#include "lumbra2/devtools/highlight.hpp"
#include "lumbra2/devtools/profiler.hpp"
#include "lumbra2/devtools/styles.hpp"
#include "lumbra2/window/headless.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {
namespace {

namespace app = lumbra2::app;
namespace dt = lumbra2::devtools;
namespace win = lumbra2::window;
using lumbra2::core::ElementId;
using lumbra2::core::Rect;
using lumbra2::widget::ElementTree;

constexpr std::string_view kUsage =
    "devtools replay [--tree F] [--size WxH] [--sheet F] [--events] [--draw] < EVENTS\n"
    "devtools highlight [--tree F] [--size WxH] [--select N] [--hover N] [--picking N]\n"
    "devtools styles [--tree F] [--size WxH] [--rect X,Y,W,H] [--scroll S] [--select N] < SHEET\n"
    "devtools profiler [--rect X,Y,W,H] < TIMINGS\n"
    "devtools events [--rect X,Y,W,H] [--scroll S] [--paused] < ENTRIES\n"
    "devtools value VALUE...\n"
    "devtools wrap --width W TEXT";

// A tab's area when --rect is not given: the content of a 350 px panel in
// a 1280 x 720 window.
constexpr Rect kDefaultContent{938, 33, 334, 687};

// Gives each element a printable name: its own, or "#7" for id 7 when it has none, has an empty
// one or is no longer in the tree.
std::string name_of(const ElementTree& tree, ElementId id) {
  if (const lumbra2::widget::Element* e = tree.get(id)) {
    if (const auto name = elements::element_name(*e); name && !name->empty()) return std::string(*name);
  }
  return "#" + std::to_string(id);
}

// "-" stands for no element at all, which differs from an element without a name.
std::string optional_name(const ElementTree& tree, std::optional<ElementId> id) {
  return id ? name_of(tree, *id) : "-";
}

// The element a name (or `#ID`) stands for.
std::optional<ElementId> find_named(const ElementTree& tree, std::string_view name) {
  // Compares with the text name_of prints, so names can be copied from the output into an option.
  // "#7" therefore finds element 7 only while it has no name of its own. With duplicate names the
  // first in the storage's key order wins.
  for (const ElementId id : tree.storage.keys()) {
    if (name_of(tree, id) == name) return id;
  }
  return std::nullopt;
}

std::optional<float> number(std::string_view text) { return support::parse_f32_text(text); }

// Splits at each comma and counts afterwards, so both "1,2,3" and "1,2,3,4,5" fail on the count.
std::optional<Rect> parse_rect(std::string_view text) {
  std::vector<float> v;
  std::size_t start = 0;
  // `<=` lets an empty last field through to the number check, as in "1,2,3,". After the last
  // field `start` is one past the size, which ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::optional<float> f = number(text.substr(start, comma - start));
    if (!f) return std::nullopt;
    v.push_back(*f);
    start = comma + 1;
  }
  if (v.size() != 4) return std::nullopt;
  return Rect{v[0], v[1], v[2], v[3]};
}

// Accepts a sheet only when it parses without a single warning. A parse error is turned into a
// warning so that both print in the same form, and on failure `sheet` is left as it was.
bool read_sheet(std::string_view text, lumbra2::zss::StyleSheet& sheet) {
  lumbra2::zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  std::vector<lumbra2::zss::ParseWarning> warnings;
  if (parsed) {
    warnings = std::move(parsed->second);
  } else {
    warnings.push_back(lumbra2::zss::ParseWarning::from_error(parsed.error(), parsed.error().line));
  }
  for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);
  if (!warnings.empty()) return false;
  // `parsed` holds a value here: the error case added a warning and has already returned.
  sheet = std::move(parsed->first);
  return true;
}

// The expanded rows in tree order, then ids no longer in the tree.
std::string expanded_form(const ElementTree& tree, const dt::DevTools& d) {
  std::vector<std::string> names;
  std::vector<ElementId> seen;
  // A lambda cannot name itself, so it is passed in as `self` to recurse. It descends into
  // collapsed elements too, so an expanded element under a collapsed one is still listed.
  const auto walk = [&](auto& self, ElementId id) -> void {
    const lumbra2::widget::ElementNode* node = tree.storage.get(id);
    if (!node) return;
    if (d.expanded.contains(id)) {
      names.push_back(name_of(tree, id));
      seen.push_back(id);
    }
    for (const ElementId child : node->children()) self(self, child);
  };
  if (tree.root) walk(walk, *tree.root);
  // Ids the walk did not meet. With ids 1, 9 and 12 expanded and only 1 still in the tree, 9 and
  // 12 end up here and are printed as "#9" and "#12" after the name of 1.
  std::vector<ElementId> gone;
  for (const ElementId id : d.expanded) {
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) gone.push_back(id);
  }
  // Sorted so that the output does not depend on the order in which the set hands out its ids.
  std::sort(gone.begin(), gone.end());
  for (const ElementId id : gone) names.push_back("#" + std::to_string(id));
  std::string s = "[";
  for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
  return s + "]";
}

struct Window {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
};

// True also when --size is absent, with `w` unchanged. It prints nothing on failure; the caller
// reports the error.
bool read_size(const ParsedArgs& a, Window& w) {
  if (const auto s = a.value("--size")) {
    const auto size = parse_window_size(*s);
    if (!size) return false;
    w = {size->first, size->second};
  }
  return true;
}

// Reads the tree, the events and the sheet, then builds a headless application, plays the events
// and prints the state that is left. All input is checked before the application is built, so a
// mistake in a file is reported without any event being played.
int replay(const ParsedArgs& a) {
  if (!a.positional().empty()) return usage_error("devtools");
  Window size;
  if (!read_size(a, size)) return usage_error("devtools", "--size takes WxH, whole numbers from 1");
  app::AppBuilder config = tool_config(size.width, size.height);
  elements::ElementDesc desc;
  try {
    desc = elements::load_tree(a.value("--tree"));
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }
  std::string error;
  const std::optional<std::vector<script::Step>> steps = script::parse_steps(read_stdin(), false, &error);
  if (!steps) return fail(error);
  if (const auto path = a.value("--sheet")) {
    const std::optional<std::string> text = read_file(std::string(*path));
    if (!text) return fail("cannot read " + std::string(*path));
    lumbra2::zss::StyleSheet sheet;
    // read_sheet has already printed the warnings, so only the exit code is left to give.
    if (!read_sheet(*text, sheet)) return 1;
    // Must happen before initial_style below, which reads the configuration, and before the
    // configuration is moved into the handler.
    config.base_stylesheet = std::move(sheet);
  }
  const bool events = a.has("--events");
  // Prints while the events are played, so these lines come before the state line. Without
  // --events the sink is still installed but stays silent.
  const elements::EventSink sink = [events](std::string_view name, const lumbra2::input::Event& event) {
    if (events) out(elements::event_line(name, event));
  };
  // Kept in a variable because both the loop and the script player need it.
  auto platform = std::make_shared<win::HeadlessPlatform>();
  win::EventLoop loop = win::EventLoop::with_platform(platform);
  app::InitialStyle style = app::initial_style(config);
  app::handler::AppHandler handler(std::move(config), elements::root_factory(desc, sink), std::move(style.engine),
                                   style.dark, loop.active().now());
  if (!script::play(handler, loop, *platform, *steps, 1, {}, &error)) return fail(error);
  // Draws once more after the last step, so the display list printed by --draw shows the state the
  // script ended in.
  handler.render_main_frame();

  // References into the handler, which lives until the end of this function.
  const dt::DevTools& d = handler.devtools;
  const ElementTree& tree = handler.tree;
  const auto b = [](bool v) { return v ? "true" : "false"; };
  // The whole state goes on one line of key=value pairs, with "-" where no element is selected or
  // hovered.
  out(std::string("devtools visible=") + b(d.visible) + " picking=" + b(d.picking) +
      " tab=" + std::string(dt::to_string(d.active_tab)) + " selected=" + optional_name(tree, d.selected) +
      " hovered=" + optional_name(tree, d.hovered) + " picking_hovered=" + optional_name(tree, d.picking_hovered) +
      " width=" + f32(d.panel_width) + " scroll=" + f32(d.elements_scroll) + "," + f32(d.styles_scroll) + "," +
      f32(d.events_scroll) + " paused=" + b(d.events_paused) + " resizing=" + b(d.resizing) +
      " expanded=" + expanded_form(tree, d));
  // The quoted event text is escaped, which keeps an entry on one line whatever the text contains.
  for (const dt::EventLogEntry& e : d.event_log) {
    out("event " + support::format_f64(e.time_ms) + " " + support::debug_quote(e.event) + " " + e.result);
  }
  if (a.has("--draw")) print_overlays(handler.display_list);
  return 0;
}

// A tree laid out in a window of that size, without an application.
struct Laid {
  ElementTree tree;
  ElementId root = 0;
};

// 0, or the exit code of a bad option or tree.
int lay_out(const ParsedArgs& a, Laid& laid, Window& size) {
  // Shared by the subcommands that draw without an application. It has reported the problem itself
  // when the result is not 0, so a caller just returns that code.
  if (!read_size(a, size)) return usage_error("devtools", "--size takes WxH, whole numbers from 1");
  try {
    const elements::ElementDesc desc = elements::load_tree(a.value("--tree"));
    laid.root = elements::build_into(laid.tree, desc);
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }
  elements::layout_in(laid.tree, laid.root, {static_cast<float>(size.width), static_cast<float>(size.height)});
  return 0;
}

// --select N and the like: absent, or the element of that name.
bool named_option(const ParsedArgs& a, const ElementTree& tree, std::string_view option,
                  std::optional<ElementId>& id) {
  // An absent option is fine and leaves `id` empty. An unknown name is reported here and gives
  // false, after which the callers return 1 without a message of their own.
  const auto v = a.value(option);
  if (!v) return true;
  id = find_named(tree, *v);
  if (!id) fail("no element named " + std::string(*v));
  return id.has_value();
}

// Lays the tree out, finds the named elements and draws only their highlights, without the rest of
// the panel.
int highlight(const ParsedArgs& a) {
  if (!a.positional().empty()) return usage_error("devtools");
  Laid laid;
  Window size;
  if (const int rc = lay_out(a, laid, size)) return rc;
  std::optional<ElementId> selected, hover, picking;
  // Evaluated from left to right and stopped at the first failure, so one unknown name is reported
  // even if several are wrong.
  if (!named_option(a, laid.tree, "--select", selected) || !named_option(a, laid.tree, "--hover", hover) ||
      !named_option(a, laid.tree, "--picking", picking)) {
    return 1;
  }
  lumbra2::render::DisplayList list;
  list.set_viewport_size(static_cast<float>(size.width), static_cast<float>(size.height));
  // The drawing has to sit between begin and end to land in an overlay layer, the part that
  // print_overlays shows.
  list.begin_overlay_absolute();
  // One argument serves both hover and picking, and picking wins: with `--hover a --picking b`
  // only b is passed on.
  dt::render_highlights(list, laid.tree, picking ? picking : hover, selected);
  list.end_overlay();
  print_overlays(list);
  return 0;
}

// True when --rect is absent, which leaves the caller's default in place. A bad value gives false
// and also leaves `rect` alone; the caller words the error.
bool content_option(const ParsedArgs& a, Rect& rect) {
  const auto v = a.value("--rect");
  if (!v) return true;
  const std::optional<Rect> r = parse_rect(*v);
  if (r) rect = *r;
  return r.has_value();
}

bool scroll_option(const ParsedArgs& a, float& scroll) {
  const auto v = a.value("--scroll");
  if (!v) return true;
  const std::optional<float> f = number(*v);
  if (f) scroll = *f;
  return f.has_value();
}

// Draws the styles tab for one element against a sheet from stdin. Options and tree are checked
// first, so a bad option or an unknown name ends the command before stdin is read.
int styles(const ParsedArgs& a) {
  if (!a.positional().empty()) return usage_error("devtools");
  Rect rect = kDefaultContent;
  float scroll = 0;
  if (!content_option(a, rect)) return usage_error("devtools", "--rect takes X,Y,W,H");
  if (!scroll_option(a, scroll)) return usage_error("devtools", "--scroll takes a number");
  Laid laid;
  Window size;
  if (const int rc = lay_out(a, laid, size)) return rc;
  std::optional<ElementId> selected;
  // Leaving out --select is allowed: `selected` stays empty and the tab is drawn for no element.
  if (!named_option(a, laid.tree, "--select", selected)) return 1;
  lumbra2::zss::StyleSheet sheet;
  if (!read_sheet(read_stdin(), sheet)) return 1;
  const lumbra2::zss::StyleEngine engine(std::move(sheet));
  lumbra2::render::DisplayList list;
  list.set_viewport_size(static_cast<float>(size.width), static_cast<float>(size.height));
  dt::render_styles(list, rect, laid.tree, engine, selected, scroll);
  print_main(list);
  return 0;
}

// Drops empty lines, so a trailing newline or a gap between entries does not count as malformed
// input.
std::vector<std::string> input_lines() {
  std::vector<std::string> lines;
  std::istringstream in(read_stdin());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Turns each input line into one frame timing and draws the profiler tab from them. No tree or
// window size is involved, only the tab's rectangle.
int profiler(const ParsedArgs& a) {
  if (!a.positional().empty()) return usage_error("devtools");
  Rect rect = kDefaultContent;
  if (!content_option(a, rect)) return usage_error("devtools", "--rect takes X,Y,W,H");
  std::deque<dt::FrameTiming> timings;
  for (const std::string& line : input_lines()) {
    std::istringstream words(line);
    std::uint64_t v[10];
    std::string extra;
    // By reference, so that from_chars writes straight into the array.
    for (std::uint64_t& x : v) {
      std::string word;
      if (!(words >> word)) return fail("a timing needs ten whole numbers: " + line);
      // from_chars stops at the first character that is not a digit, so comparing `end` is what
      // refuses "12ms". A minus sign and a number too big for 64 bits are refused as well.
      const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), x);
      if (ec != std::errc{} || end != word.data() + word.size()) return fail("not a whole number: " + word);
    }
    // An eleventh word means that the columns are not what the caller thinks, so the line is
    // refused and not cut short.
    if (words >> extra) return fail("a timing needs ten whole numbers: " + line);
    // The numbers fill the timing's fields in declaration order, so the input's columns follow
    // that order. The loop below then drops the oldest from the front, which leaves at most the
    // last kFrameTimingCapacity lines.
    timings.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    while (timings.size() > dt::DevTools::kFrameTimingCapacity) timings.pop_front();
  }
  lumbra2::render::DisplayList list;
  dt::render_profiler(list, rect, timings);
  print_main(list);
  return 0;
}

// Puts the entries into the log of a fresh DevTools through log_event, the panel's own way in, and
// draws the tab from that log.
int events(const ParsedArgs& a) {
  if (!a.positional().empty()) return usage_error("devtools");
  Rect rect = kDefaultContent;
  float scroll = 0;
  if (!content_option(a, rect)) return usage_error("devtools", "--rect takes X,Y,W,H");
  if (!scroll_option(a, scroll)) return usage_error("devtools", "--scroll takes a number");
  dt::DevTools d = dt::DevTools::new_();
  for (const std::string& line : input_lines()) {
    const std::size_t first = line.find(' ');
    // Passes npos on when there is no first space, so the single test below covers a line with one
    // word and a line with two.
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) return fail("expected TIME_MS RESULT TEXT, got " + line);
    const std::optional<double> ms = support::parse_f64(std::string_view(line).substr(0, first));
    if (!ms) return fail("not a time: " + line.substr(0, first));
    // The entry takes text, result and time, not the order of the input. "12.5 handled click at 3
    // 4" has the time 12.5, the result "handled" and the text "click at 3 4", since only the first
    // two spaces separate.
    d.log_event({line.substr(second + 1), line.substr(first + 1, second - first - 1), *ms});
  }
  lumbra2::render::DisplayList list;
  // --paused only changes how the tab is drawn; the entries above are logged either way.
  dt::render_event_log(list, rect, d.event_log, scroll, a.has("--paused"));
  print_main(list);
  return 0;
}

// Parses each argument on its own and prints its formatted text and its colour. Results are
// printed as they come, so the values before a bad one still appear, followed by the parse error
// and exit code 1.
int value(const ParsedArgs& a) {
  if (a.positional().empty()) return usage_error("devtools");
  for (const std::string_view text : a.positional()) {
    lumbra2::zss::parser::ParserCursor cursor(text);
    auto v = lumbra2::zss::parser::parse_value(cursor);
    if (!v) {
      out(v.error().to_string());
      return 1;
    }
    out(support::debug_quote(dt::format_style_value(*v)) + " " + color_floats(dt::style_value_color(*v)));
  }
  return 0;
}

// Shows the two steps of wrapping a head line: the width is turned into a line budget, which is
// printed first, and break_head then splits the text by that budget.
int wrap(const ParsedArgs& a) {
  const auto width = a.value("--width");
  if (!width || a.positional().size() != 1) return usage_error("devtools");
  const std::optional<float> w = number(*width);
  if (!w) return usage_error("devtools", "--width takes a number");
  const std::size_t budget = dt::line_budget(*w);
  out("budget " + std::to_string(budget));
  // Quoted, so that spaces at the ends of a line can be seen.
  for (const std::string& line : dt::break_head(a.positional()[0], budget)) out(support::debug_quote(line));
  return 0;
}

int devtools_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("devtools");
  // One table serves all the subcommands, so an option that belongs to another one parses without
  // an error and is not looked at. A new option must be listed here before a subcommand can read
  // it.
  static constexpr OptionSpec kOptions[] = {
      {"--tree", true},   {"--size", true},   {"--sheet", true},    {"--events", false}, {"--draw", false},
      {"--select", true}, {"--hover", true},  {"--picking", true},  {"--rect", true},    {"--scroll", true},
      {"--paused", false}, {"--width", true}};
  std::string error;
  // Parsing comes before the choice of subcommand, so an unknown option is reported even when the
  // subcommand is unknown too.
  const std::optional<ParsedArgs> parsed = parse_args(args.subspan(1), kOptions, &error);
  if (!parsed) return usage_error("devtools", error);
  const std::string_view sub = args[0];
  if (sub == "replay") return replay(*parsed);
  if (sub == "highlight") return highlight(*parsed);
  if (sub == "styles") return styles(*parsed);
  if (sub == "profiler") return profiler(*parsed);
  if (sub == "events") return events(*parsed);
  if (sub == "value") return value(*parsed);
  if (sub == "wrap") return wrap(*parsed);
  return usage_error("devtools");
}

const GroupRegistration kDevtools("devtools", kUsage, devtools_main);

}  // namespace
}  // namespace lumbra2_inspect
