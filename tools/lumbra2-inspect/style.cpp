// style: the cascade over a path of elements, the computed-style getters and
// the transition settings an element reads.
#include <algorithm>
#include <map>
#include <typeindex>

#include "inspect.hpp"
#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/zss/parser.hpp"
#include "style_group.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

using namespace lumbra2;
using testing::StyleRecorder;

namespace {

// The cascade, getters and transitions lines are served in this file. style_main first offers
// every subcommand to style_animation_main and style_fields_main, which take their own arguments,
// so a new subcommand needs a line here and a branch in one of the three.
constexpr std::string_view kUsage =
    "style cascade [--window maximized,fullscreen,focused] [--secondary] [--change LEVEL=ELEMENT] PATH... < SHEET\n"
    "style getters PATH... < SHEET\n"
    "style transitions PATH... < SHEET\n"
    "style transition --from DECLS --to DECLS [--then T DECLS] --at T,...\n"
    "style keyframes --decls DECLS --at T,... < SHEET\n"
    "style fields [--then DECLS] [--fallback R,G,B,A] [--content R,G,B,A] [--reference L] PATH... < SHEET\n"
    "style animate [--sheet2 FILE] [--events EVENT@T,...] [--rect X,Y,W,H] [--map X,Y] --at T,... PATH... < SHEET";

struct Parsed {
  zss::StyleSheet sheet;
  std::vector<zss::ParseWarning> warnings;
};

// A sheet that cannot be parsed at all comes back as an empty sheet with one warning made from the
// error, so callers have a single thing to check: whether warnings is empty.
Parsed parse_sheet(std::string_view text) {
  zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  if (!parsed) return {{}, {zss::ParseWarning::from_error(parsed.error(), parsed.error().line)}};
  return {std::move(parsed->first), std::move(parsed->second)};
}

// Splits at `sep` outside braces.
std::vector<std::string_view> split_outside_braces(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    // A stray } at depth 0 is ignored. Counting it would take depth below zero and the separators
    // after it would no longer split.
    if (text[i] == '}' && depth > 0) --depth;
    // "a{x,y},b" splits at the second comma into "a{x,y}" and "b", because the first one is met at
    // depth 1.
    if (text[i] == sep && depth == 0) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The tail is pushed even when empty, so the result has at least one part: "" gives one empty
  // part and "a," gives "a" and "".
  out.push_back(text.substr(start));
  return out;
}

// Indexed by position in StyleRecorder's states, so the order here must match that array and there
// must be at least as many names as states.
constexpr std::string_view kStateNames[] = {"hover", "active", "focus", "selected", "checked"};

std::string specificity_form(const zss::Specificity& s) {
  return "(" + std::to_string(s.ids) + "," + std::to_string(s.classes) + "," + std::to_string(s.types) + ")";
}

// Lines `<prefix><name> <value>` by name.
std::vector<std::pair<std::string_view, const zss::StyleValue*>> by_name(const zss::ComputedStyle& style) {
  // The entries point into the style and copy nothing, so they must not outlive it.
  std::vector<std::pair<std::string_view, const zss::StyleValue*>> entries;
  for (const auto& [name, value] : style.properties()) entries.emplace_back(name, &value);
  // Sorting keeps the dump the same whatever order properties() iterates in.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Options are read before run_cascade, so a bad option fails without stdin being read. Sheet
// warnings are printed by run_cascade, ahead of the rule lines.
int cascade(const ParsedArgs& args) {
  std::string error;
  auto options = read_cascade_options(args, &error);
  if (!options) return fail(error);
  auto run = run_cascade(args.positional(), *options, &error);
  if (!run) return fail(error);
  const StyleRecorder& target = run->target();
  // Asks about the last element of the path, in the tree as run_cascade left it, so after --change
  // the rules listed are those that match the changed element. m.rule is an index into the
  // engine's own rule list, which gives the selector text.
  for (const auto& m : app::handler::matched_rules(*run->tree, run->engine, run->path.back(), options->secondary)) {
    out("rule " + std::to_string(m.rule) + " " + specificity_form(m.specificity) + " " +
        std::string(to_string(m.use)) + " " + run->engine.stylesheet.rules[m.rule].selector_text);
  }
  for (const auto& [name, value] : by_name(target.base)) out("base " + std::string(name) + " " + value_form(*value));
  for (std::size_t i = 0; i < target.states.size(); ++i) {
    const std::string state(kStateNames[i]);
    if (!target.states[i]) {
      out(state + " absent");
      continue;
    }
    out(state + " present");
    const zss::ComputedStyle& s = *target.states[i];
    // Holds what the state changes against the base, keyed by name so that changed and dropped
    // properties come out in one sorted list. With base color and width, and a hover style with
    // another color and no width, the lines are "hover color ..." and "hover width -".
    std::map<std::string_view, std::string> differ;
    for (const auto& [name, value] : s.properties()) {
      const zss::StyleValue* b = target.base.get(name);
      if (!b || !(*b == value)) differ[name] = value_form(value);
    }
    // The loop above cannot see a property that the base has and the state lacks, so this second
    // pass from the base's side marks those with "-".
    for (const auto& [name, value] : target.base.properties())
      if (!s.get(name)) differ[name] = "-";
    for (const auto& [name, text] : differ) out(state + " " + std::string(name) + " " + text);
  }
  if (run->clear) out("clear " + floats(run->clear->data(), 4));
  out("stats visited=" + std::to_string(run->stats.visited) + " restyled=" + std::to_string(run->stats.restyled) +
      " rule_tests=" + std::to_string(run->stats.rule_tests));
  // Warnings do not stop the dump. They turn the exit code to 1 after everything has been printed.
  return run->warnings ? 1 : 0;
}

// Every unit other than Px is written as Percent, so a new unit needs its own case here.
std::string dimension_form(const zss::Dimension& d) {
  return (d.unit == zss::Dimension::Unit::Px ? "Px(" : "Percent(") + f32(d.value) + ")";
}

// Writes an optional getter's result: "none" when it holds nothing, otherwise what form makes of
// the value.
template <typename T, typename F>
std::string opt(const std::optional<T>& v, F&& form) {
  return v ? form(*v) : std::string("none");
}

// Goes through StyleValue so that a colour is spelled the same here as in the base and state lines
// of cascade.
std::string color_form(const zss::Color& c) { return value_form(zss::StyleValue{c}); }
std::string text_form(std::string_view t) { return support::debug_quote(t); }
std::string uint_form(std::uint64_t v) { return std::to_string(v); }

// Both parts are used directly as indexes, so horizontal() and vertical() must stay within 0 to 3.
// The "?" gives index 3 a word.
std::string text_align_form(const render::display_list::TextAlign& a) {
  static constexpr std::string_view kH[] = {"Left", "Center", "Right", "?"};
  static constexpr std::string_view kV[] = {"Top", "Center", "Bottom", "?"};
  return "TextAlign(" + std::string(kH[a.horizontal()]) + "," + std::string(kV[a.vertical()]) + ")";
}

std::string decoration_form(render::display_list::TextDecoration d) {
  using render::display_list::TextDecoration;
  switch (d) {
    case TextDecoration::None:
      return "None";
    case TextDecoration::Underline:
      return "Underline";
    case TextDecoration::LineThrough:
      return "LineThrough";
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point here when one is added.
  return "?";
}

// The names stand in the order of core::CursorKind's values and must follow it when it changes. A
// value past the table is written as its number, so 10 gives "10".
std::string cursor_form(core::CursorKind k) {
  static constexpr std::string_view kNames[] = {"Default",   "Pointer",   "Text",     "Grab",      "Grabbing",
                                                "Move",      "NotAllowed", "Crosshair", "ColResize", "RowResize"};
  const auto i = static_cast<std::size_t>(k);
  return i < std::size(kNames) ? std::string(kNames[i]) : std::to_string(i);
}

std::string overflow_form(zss::Overflow o) {
  std::string s(to_string(o));
  // Upper-cases the first letter by ASCII distance, as in "hidden" to "Hidden". This needs
  // to_string to give a non-empty word that starts with a lower-case letter.
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Runs the cascade with default options (no window state, no change, not secondary) and reads the
// base style alone, so the state styles have no part in these lines.
int getters(const ParsedArgs& args) {
  std::string error;
  auto run = run_cascade(args.positional(), CascadeOptions{}, &error);
  if (!run) return fail(error);
  const zss::ComputedStyle& s = run->target().base;
  auto line = [](std::string_view name, const std::string& value) { out(std::string(name) + " " + value); };
  line("color", opt(s.color(), color_form));
  line("border_color", opt(s.border_color(), color_form));
  line("accent_color", opt(s.accent_color(), color_form));
  line("background_color", opt(s.background_color(), color_form));
  // This getter gives a pointer and not an optional, so null is turned into "none" here and not by
  // opt.
  const core::Gradient* g = s.background_gradient();
  line("background_gradient", g ? gradient_form(*g) : "none");
  line("width", opt(s.width(), dimension_form));
  line("height", opt(s.height(), dimension_form));
  line("min_width", opt(s.min_width(), dimension_form));
  line("max_width", opt(s.max_width(), dimension_form));
  line("min_height", opt(s.min_height(), dimension_form));
  line("max_height", opt(s.max_height(), dimension_form));
  // font_size, padding and margin return plain values, so their lines show a value and cannot say
  // "none".
  line("font_size", f32(s.font_size()));
  line("flex_grow", opt(s.flex_grow(), f32));
  line("opacity", opt(s.opacity(), f32));
  line("padding", f32(s.padding()));
  line("margin", floats(s.margin().data(), 4));
  line("has_margin", s.has_margin() ? "true" : "false");
  line("border_radius_dimensions", opt(s.border_radius_dimensions(), [](const std::array<zss::Dimension, 4>& d) {
         return dimension_form(d[0]) + "," + dimension_form(d[1]) + "," + dimension_form(d[2]) + "," +
                dimension_form(d[3]);
       }));
  line("font_family", opt(s.font_family(), text_form));
  line("font_weight", opt(s.font_weight(), uint_form));
  line("text_align", opt(s.text_align(), text_align_form));
  line("text_decoration", opt(s.text_decoration(), decoration_form));
  line("cursor", opt(s.cursor(), cursor_form));
  line("overflow", opt(s.overflow(), overflow_form));
  line("box_shadow", opt(s.box_shadow(), shadows_form));
  line("animation_name", opt(s.animation_name(), text_form));
  line("animation_duration_ms", opt(s.animation_duration_ms(), uint_form));
  line("animation_delay_ms", opt(s.animation_delay_ms(), uint_form));
  line("transition_property", opt(s.transition_property(), text_form));
  line("transition_duration_ms", opt(s.transition_duration_ms(), uint_form));
  line("transition_easing", opt(s.transition_easing(), text_form));
  return run->warnings ? 1 : 0;
}

// Shows the transition settings as TransitionState reads them from the target's base style.
// Nothing is started or ticked here.
int transitions(const ParsedArgs& args) {
  std::string error;
  auto run = run_cascade(args.positional(), CascadeOptions{}, &error);
  if (!run) return fail(error);
  auto state = zss::animation::TransitionState::parse_from_style(run->target().base);
  if (state.specs().empty()) out("no specs");
  for (const auto& spec : state.specs()) {
    out("spec " + spec.property + " " + f32(spec.duration) + " " + easing_form(spec.easing) + " " + f32(spec.delay));
  }
  return run->warnings ? 1 : 0;
}

int style_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("style");
  std::string_view sub = args[0];
  // Each forwarder returns nullopt for a subcommand that is not its own and an exit code
  // otherwise. They must come before parse_args below, because their options do not follow the
  // tables used there.
  if (auto rc = style_animation_main(sub, args.subspan(1))) return *rc;
  if (auto rc = style_fields_main(sub, args.subspan(1))) return *rc;
  std::span<const OptionSpec> specs;
  // Only cascade has a table of options. For getters, transitions and unknown names the table
  // stays empty.
  if (sub == "cascade") specs = kCascadeOptions;
  std::string error;
  auto parsed = parse_args(args.subspan(1), specs, &error);
  if (!parsed) return usage_error("style", error);
  if (sub == "cascade" || sub == "getters" || sub == "transitions") {
    if (parsed->positional().empty()) return usage_error("style", "a PATH is needed");
    if (sub == "cascade") return cascade(*parsed);
    return sub == "getters" ? getters(*parsed) : transitions(*parsed);
  }
  return usage_error("style", "unknown subcommand " + std::string(sub));
}

// The constructor runs while static objects are being set up. kUsage is constexpr, so it is ready
// whatever the order between source files.
const GroupRegistration kStyle("style", kUsage, style_main);

}  // namespace

// Reads TYPE.CLASS.CLASS{DECLARATIONS}, where classes and braces may be left out.
// "button.primary.big{width: 3px}" gives type "button", classes "primary" and "big", and one
// inline style. On failure *error is set and nothing is returned.
std::optional<PathElement> read_path_element(std::string_view text, std::string* error) {
  PathElement e;
  std::string_view head = text;
  if (std::size_t brace = text.find('{'); brace != std::string_view::npos) {
    if (!text.ends_with('}')) {
      *error = "element " + support::debug_quote(text) + ": declarations must close with } at its end";
      return std::nullopt;
    }
    head = text.substr(0, brace);
    // Takes off both braces: in "a{b}" the brace is at 1 and the size is 4, so one character is
    // read from position 2.
    auto decls = read_declarations(text.substr(brace + 1, text.size() - brace - 2), error);
    if (!decls) return std::nullopt;
    for (const auto& [name, value] : decls->properties()) e.inline_styles.emplace_back(name, value);
    std::sort(e.inline_styles.begin(), e.inline_styles.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // Looks in head and not in text, so the dot of a number inside the braces, as in "opacity: 0.5",
  // does not start a class.
  std::size_t dot = head.find('.');
  // Without a dot the count is npos and the whole head is the type. A head that starts with a dot
  // gives an empty type, which is accepted.
  e.type = std::string(head.substr(0, dot));
  while (dot != std::string_view::npos) {
    std::size_t next = head.find('.', dot + 1);
    // The last class has no dot after it, so the count stays npos and takes the rest of the head.
    std::string_view name = head.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1);
    if (name.empty()) {
      *error = "element " + support::debug_quote(text) + ": empty class name";
      return std::nullopt;
    }
    e.classes.emplace_back(name);
    dot = next;
  }
  // A } gets into the type when it stands before any {, as in "panel}".
  if (e.type.find_first_of(" }") != std::string::npos) {
    *error = "element " + support::debug_quote(text) + ": unreadable type name";
    return std::nullopt;
  }
  return e;
}

// Each argument is one level from the root down. The last comma-separated part of it is the
// element the path goes through and the parts before it are its earlier siblings: "a,b,c" gives
// before = a, b and element = c.
std::optional<std::vector<PathLevel>> read_path(std::span<const std::string_view> args, std::string* error) {
  std::vector<PathLevel> levels;
  for (std::string_view arg : args) {
    PathLevel level;
    std::vector<std::string_view> parts = split_outside_braces(arg, ',');
    for (std::size_t i = 0; i < parts.size(); ++i) {
      auto e = read_path_element(parts[i], error);
      if (!e) return std::nullopt;
      if (i + 1 < parts.size()) {
        level.before.push_back(std::move(*e));
      } else {
        level.element = std::move(*e);
      }
    }
    // levels is still empty while the first argument is read, so this refuses siblings for the
    // root alone.
    if (levels.empty() && !level.before.empty()) {
      *error = "the root has no siblings";
      return std::nullopt;
    }
    levels.push_back(std::move(level));
  }
  if (levels.empty()) {
    *error = "empty path";
    return std::nullopt;
  }
  return levels;
}

// Parses the text as the body of a "*" rule, so declarations follow the same grammar as in a
// sheet. Any warning is an error here, whereas warnings about the sheet on stdin are printed and
// the run goes on.
std::optional<zss::ComputedStyle> read_declarations(std::string_view text, std::string* error) {
  // The joined string is gone once this statement ends, so nothing in Parsed may refer to its
  // characters.
  Parsed p = parse_sheet("* {" + std::string(text) + "}");
  // The count of rules catches text that closes the block and opens another, such as "} a {".
  if (!p.warnings.empty() || p.sheet.rules.size() != 1) {
    *error = "declarations " + support::debug_quote(text) + ": " +
             (p.warnings.empty() ? std::string("not one block") : p.warnings.front().message);
    return std::nullopt;
  }
  zss::ComputedStyle style;
  for (const auto& [name, value] : p.sheet.rules[0].declarations) style.set(name, value);
  return style;
}

std::optional<CascadeOptions> read_cascade_options(const ParsedArgs& args, std::string* error) {
  CascadeOptions o;
  o.secondary = args.has("--secondary");
  if (auto w = args.value("--window")) {
    for (std::string_view flag : split_outside_braces(*w, ',')) {
      if (flag == "maximized") {
        // The flags are bits that are joined: "maximized,focused" gives 1 | 4 = 5. An empty part,
        // as after a trailing comma, ends in the error below.
        o.window_flags |= 1;
      } else if (flag == "fullscreen") {
        o.window_flags |= 2;
      } else if (flag == "focused") {
        o.window_flags |= 4;
      } else {
        *error = "unknown window state " + support::debug_quote(flag);
        return std::nullopt;
      }
    }
  }
  if (auto c = args.value("--change")) {
    std::size_t eq = c->find('=');
    // Without "=" the level stays empty and the check below returns, so the substr(eq + 1) further
    // down does not run with npos.
    auto level = eq == std::string_view::npos ? std::nullopt : support::parse_u64(c->substr(0, eq));
    // Levels count from 1 because run_cascade subtracts 1 to index the path. The upper bound is
    // checked there too, where the length of the path is known.
    if (!level || *level == 0) {
      *error = "--change wants LEVEL=ELEMENT with LEVEL from 1";
      return std::nullopt;
    }
    auto e = read_path_element(c->substr(eq + 1), error);
    if (!e) return std::nullopt;
    o.change = {static_cast<std::size_t>(*level), std::move(*e)};
  }
  return o;
}

// The cast holds because run_cascade inserts nothing but StyleRecorder elements, and back() is
// valid because read_path refuses an empty path. The reference lives as long as the run's tree.
const StyleRecorder& CascadeRun::target() const { return static_cast<const StyleRecorder&>(*tree->get(path.back())); }

// Builds a tree from the path, styles it with the sheet from stdin and keeps tree, engine and ids
// together for the caller to inspect. The path and the level of --change are checked before stdin
// is read.
std::optional<CascadeRun> run_cascade(std::span<const std::string_view> path_args, const CascadeOptions& options,
                                      std::string* error) {
  auto levels = read_path(path_args, error);
  if (!levels) return std::nullopt;
  if (options.change && options.change->first > levels->size()) {
    *error = "--change names level " + std::to_string(options.change->first) + " of a path of " +
             std::to_string(levels->size());
    return std::nullopt;
  }
  Parsed p = parse_sheet(read_stdin());
  for (const auto& w : p.warnings) out("warning " + std::to_string(w.line) + " " + w.message);

  CascadeRun run;
  run.warnings = !p.warnings.empty();
  run.engine = zss::StyleEngine(std::move(p.sheet));
  run.tree = std::make_unique<widget::ElementTree>();
  widget::ElementTree& tree = *run.tree;
  auto insert = [&](const PathElement& e, std::optional<core::ElementId> parent) {
    return tree.insert_with_type_id_and_inline(std::make_unique<StyleRecorder>(e.type, e.classes), parent,
                                               std::type_index(typeid(StyleRecorder)), e.inline_styles);
  };
  std::optional<core::ElementId> parent;
  for (const PathLevel& level : *levels) {
    // Siblings go in first under the same parent, so they precede the path's element. parent moves
    // down one level only after that.
    for (const PathElement& sibling : level.before) insert(sibling, parent);
    parent = insert(level.element, parent);
    run.path.push_back(*parent);
  }
  tree.window_flags = options.window_flags;

  // A marker for "no clear colour written". If the passes leave it as it is, run.clear stays empty
  // and cascade prints no clear line.
  const std::array<float, 4> unset{-1, -1, -1, -1};
  std::array<float, 4> clear = unset;
  auto pass = [&] {
    // The secondary variant is not given clear, so --secondary yields no clear line. Each pass
    // overwrites stats, so with --change the numbers are those of the second pass alone.
    run.stats = options.secondary ? app::handler::apply_styles_to_tree(tree, run.engine)
                                  : app::handler::apply_styles(tree, run.engine, clear);
  };
  pass();
  // The change comes after a full first pass, so the second one shows what restyling an already
  // styled tree does.
  if (options.change) {
    const auto& [level, e] = *options.change;
    const core::ElementId id = run.path[level - 1];
    // The new classes replace the old ones as a whole. The type written in ELEMENT is parsed but
    // not applied, and inline styles are replaced only if ELEMENT has some, so an element without
    // braces keeps those it had.
    tree.get(id)->set_classes(e.classes);
    if (!e.inline_styles.empty()) tree.storage.get(id)->inline_styles = e.inline_styles;
    // Must come before the second pass, which learns from this mark that the element changed.
    tree.mark_needs_style(id);
    pass();
  }
  if (clear != unset) run.clear = clear;
  return run;
}

}  // namespace lumbra2_inspect
