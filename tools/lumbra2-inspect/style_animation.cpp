// style transition|keyframes: an element's transitions between two styles
// and its keyframe animation, sampled at given times. Reached through the
// style group (style.cpp forwards these two).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/zss/animation/keyframe.hpp"
#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/parser.hpp"
#include "style_group.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

namespace {

using namespace lumbra2;
using zss::animation::AnimatedValue;

// "r,g,b,a", a number, "Shadows[x y blur spread inset|outset r,g,b,a | …]",
// "FilterChain[Blur(4), Sepia(1)]".
std::string animated_form(const AnimatedValue& v) {
  // Asks for each kind in turn and writes the first one the value holds. "None" is left for a
  // value that is none of the four.
  if (const core::Color* c = v.color()) return color_floats(*c);
  if (const float* f = v.number()) return f32(*f);
  if (const core::Shadows* list = v.shadows()) return "Shadows[" + shadows_form(*list) + "]";
  if (const zss::animation::FilterChain* chain = v.filter_chain()) {
    std::string s = "FilterChain[";
    for (std::size_t i = 0; i < chain->size(); ++i) {
      const effects::FilterEffect& f = (*chain)[i];
      if (i) s += ", ";
      // Only the parameters that the effect's kind uses are written, so unused slots of p do not
      // show.
      s += std::string(to_string(f.kind)) + "(" + floats(f.p.data(), effects::used_params(f.kind)) + ")";
    }
    return s + "]";
  }
  return "None";
}

// "0,0.5,1": non-negative times in seconds, never decreasing.
std::optional<std::vector<float>> read_times(std::string_view text, std::string* error) {
  std::vector<float> times;
  for (std::string_view word : core::split_top_level(text, ',')) {
    auto t = support::parse_f32_text(word);
    // Equal neighbours pass, so "0,0.5,0.5" is fine and "1,0.5" is refused. The callers tick by
    // the difference between neighbouring times, and this order keeps it from going negative.
    if (!t || *t < 0 || (!times.empty() && *t < times.back())) {
      *error = "--at wants non-negative times in order, not " + support::debug_quote(word);
      return std::nullopt;
    }
    times.push_back(*t);
  }
  return times;
}

// The options of both subcommands, by hand: --then takes two words.
struct Options {
  // These are views into the command line's words, so args must outlive the Options.
  std::optional<std::string_view> from, to, at, decls;
  std::optional<std::pair<std::string_view, std::string_view>> then;
};

// Serves both subcommands: the keyframes flag decides which option names are known and which are
// required. An option given twice keeps its last value.
std::optional<Options> read_options(std::span<const std::string_view> args, bool keyframes, std::string* error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    auto value = [&](std::size_t count) -> bool {
      // Counts the words after position i. Since i is below args.size(), the subtraction cannot
      // wrap.
      if (args.size() - i - 1 < count) {
        *error = std::string(a) + " needs " + (count == 1 ? "a value" : "two values");
        return false;
      }
      return true;
    };
    std::optional<std::string_view>* slot = nullptr;
    if (a == "--at") slot = &o.at;
    if (!keyframes && a == "--from") slot = &o.from;
    if (!keyframes && a == "--to") slot = &o.to;
    if (keyframes && a == "--decls") slot = &o.decls;
    // The next word is taken as the value whatever it looks like, even if it starts with dashes.
    if (slot) {
      if (!value(1)) return std::nullopt;
      *slot = args[++i];
    } else if (!keyframes && a == "--then") {
      if (!value(2)) return std::nullopt;
      o.then = {args[i + 1], args[i + 2]};
      // Skips both values; the loop's own ++i then moves on to the next option.
      i += 2;
    } else {
      *error = "unexpected argument " + support::debug_quote(a);
      return std::nullopt;
    }
  }
  // --then stays optional, so its absence is not an error.
  if (!o.at || (keyframes ? !o.decls : (!o.from || !o.to))) {
    *error = keyframes ? "--decls and --at are needed" : "--from, --to and --at are needed";
    return std::nullopt;
  }
  return o;
}

// Missing or unknown options end in usage_error, while values that cannot be read end in fail. All
// of them are read before any transition is started.
int transition(std::span<const std::string_view> args) {
  std::string error;
  auto o = read_options(args, false, &error);
  if (!o) return usage_error("style", error);
  auto from = read_declarations(*o->from, &error);
  if (!from) return fail(error);
  auto to = read_declarations(*o->to, &error);
  if (!to) return fail(error);
  std::optional<zss::ComputedStyle> then;
  float then_at = 0;
  if (o->then) {
    auto t = support::parse_f32_text(o->then->first);
    if (!t || *t < 0) return fail("--then wants a non-negative time, not " + support::debug_quote(o->then->first));
    then_at = *t;
    then = read_declarations(o->then->second, &error);
    if (!then) return fail(error);
  }
  auto times = read_times(*o->at, &error);
  if (!times) return fail(error);

  // The element restyled from `from` to `to` at 0: the new style's specs,
  // from the old values to the new.
  auto state = zss::animation::TransitionState::parse_from_style(*to);
  // Kept in a variable because it is used twice: as the target of the first start and as the old
  // values when --then sets a new target.
  auto to_map = zss::animation::AnimatedPropertyMap::from_style(*to);
  state.start_transition(zss::animation::AnimatedPropertyMap::from_style(*from), to_map);
  std::vector<std::string> shown;
  // Collects the names of running transitions in the order first seen. It must be called after
  // each start, and names are not taken out, so a property that has ended still gets a line, with
  // "done".
  auto note_running = [&] {
    for (const auto& t : state.running())
      if (std::find(shown.begin(), shown.end(), t.property) == shown.end()) shown.push_back(t.property);
  };
  note_running();

  // The point the state has been ticked to. tick takes the time passed since the last call, not an
  // absolute time.
  float now = 0;
  bool then_done = !then;
  for (float t : *times) {
    // The change is made at its own time even when no sample falls on it. With --then 0.3 and --at
    // 0.5 the state is ticked by 0.3, given the new target and ticked by the remaining 0.2. If
    // every sample is earlier than then_at, the change is not made.
    if (!then_done && then_at <= t) {
      // A new target while running: each transition goes on from where it
      // stands.
      state.tick(then_at - now);
      now = then_at;
      // Only the values of the --then declarations are used. The state keeps the specs it parsed
      // from --to, so transition settings written in --then have no effect.
      state.start_transition(to_map, zss::animation::AnimatedPropertyMap::from_style(*then));
      note_running();
      then_done = true;
    }
    state.tick(t - now);
    now = t;
    for (const auto& name : shown) {
      // An empty result means that no transition is running for this name at this time, which is
      // shown as "done".
      auto v = state.get_animated_value(name);
      out(f32(t) + " " + name + " " + (v ? animated_form(*v) : "done"));
    }
  }
  if (shown.empty()) out("no transitions");
  return 0;
}

// Takes the animation settings from --decls and the sheet from stdin. The declarations and times
// are checked first, so a bad one fails before stdin is read.
int keyframes(std::span<const std::string_view> args) {
  std::string error;
  auto o = read_options(args, true, &error);
  if (!o) return usage_error("style", error);
  auto style = read_declarations(*o->decls, &error);
  if (!style) return fail(error);
  auto times = read_times(*o->at, &error);
  if (!times) return fail(error);

  const std::string text = read_stdin();
  zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  zss::StyleSheet sheet;
  std::vector<zss::ParseWarning> warnings;
  if (parsed) {
    sheet = std::move(parsed->first);
    warnings = std::move(parsed->second);
  } else {
    // A failed parse is not fatal: the sheet stays empty, the error is shown as a warning and the
    // exit code becomes 1.
    warnings.push_back(zss::ParseWarning::from_error(parsed.error(), parsed.error().line));
  }
  for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);

  auto a = zss::animation::KeyframeAnimation::from_style(*style, sheet);
  // Not an error in itself: the exit code still depends on the warnings alone.
  if (!a) {
    out("no animation");
    return warnings.empty() ? 0 : 1;
  }
  out("animation " + a->name + " duration=" + f32(a->duration) + " easing=" + easing_form(a->easing) +
      " count=" + (std::isinf(a->iteration_count) ? std::string("infinite") : f32(a->iteration_count)) +
      " delay=" + f32(a->delay) + " direction=" + std::string(to_string(a->direction)) +
      " fill=" + std::string(to_string(a->fill_mode)) + " play=" + std::string(to_string(a->play_state)));
  float now = 0;
  for (float t : *times) {
    // Times on the command line are absolute, so the step is the difference from the last sample.
    // The first time may be 0, which samples the animation after a tick of zero.
    bool running = a->tick(t - now);
    now = t;
    std::string at = f32(t);
    out(at + (running ? " running" : " finished"));
    // Values are printed after "finished" too, for whatever properties the animation still reports
    // at that time.
    a->current_values().for_each(
        [&](std::string_view name, const AnimatedValue& v) { out(at + " " + std::string(name) + " " + animated_form(v)); });
  }
  return warnings.empty() ? 0 : 1;
}

}  // namespace

// nullopt means that the subcommand belongs elsewhere, and style_main then goes on looking. An
// exit code, even a failing one, ends the search.
std::optional<int> style_animation_main(std::string_view sub, std::span<const std::string_view> args) {
  if (sub == "transition") return transition(args);
  if (sub == "keyframes") return keyframes(args);
  return std::nullopt;
}

}  // namespace lumbra2_inspect
