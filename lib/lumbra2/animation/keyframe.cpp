/*
 * Reads the animation shorthand and computes an animation's property values at its current time.
 * tick adds to elapsed; progress turns elapsed, delay, duration, direction and fill mode into a
 * position from 0 to 1, or nothing when the animation has no effect; current_values eases that
 * position and blends the two steps around it. progress and current_values change nothing, so they
 * can be called repeatedly between ticks.
 */
#include "lumbra2/animation/keyframe.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/number_text.hpp"

namespace lumbra2::animation {

namespace {

template <typename E>
struct Word {
  E value;
  std::string_view text;
};

// word_of indexes these tables by enum value, so the rows must stand in enumerator order. The
// assertions check only the number of rows.
constexpr Word<AnimationDirection> kDirections[] = {
    {AnimationDirection::Normal, "normal"},
    {AnimationDirection::Reverse, "reverse"},
    {AnimationDirection::Alternate, "alternate"},
    {AnimationDirection::AlternateReverse, "alternate-reverse"},
};
static_assert(std::size(kDirections) == kAnimationDirectionCount);

constexpr Word<FillMode> kFillModes[] = {
    {FillMode::None, "none"},
    {FillMode::Forwards, "forwards"},
    {FillMode::Backwards, "backwards"},
    {FillMode::Both, "both"},
};
static_assert(std::size(kFillModes) == kFillModeCount);

constexpr Word<PlayState> kPlayStates[] = {
    {PlayState::Running, "running"},
    {PlayState::Paused, "paused"},
};
static_assert(std::size(kPlayStates) == kPlayStateCount);

std::string ascii_lower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

template <typename E, std::size_t N>
std::optional<E> find_word(const Word<E> (&table)[N], std::string_view word) {
  for (const auto& w : table)
    if (ascii_iequals(w.text, word)) return w.value;
  return std::nullopt;
}

template <typename E, std::size_t N>
std::string_view word_of(const Word<E> (&table)[N], E value) {
  return table[static_cast<std::size_t>(value)].text;
}

// "2s" or "500ms" in seconds.
std::optional<float> read_time(std::string_view word) {
  // Milliseconds are tried first because "500ms" also ends in "s". The suffixes are matched in
  // lower case, so the caller lowers the word beforehand.
  if (word.ends_with("ms")) {
    if (auto v = support::parse_f32_text(word.substr(0, word.size() - 2))) return *v / 1000.0f;
  }
  if (word.ends_with("s")) return support::parse_f32_text(word.substr(0, word.size() - 1));
  return std::nullopt;
}

// Recognising these words keeps them from being taken as the animation's name.
bool is_timing_word(std::string_view w) {
  static constexpr std::string_view kWords[] = {"ease",        "linear",     "ease-in", "ease-out",
                                                "ease-in-out", "step-start", "step-end"};
  if (std::ranges::find(kWords, w) != std::end(kWords)) return true;
  return (w.size() >= 13 && w.starts_with("cubic-bezier(")) || w.starts_with("steps(");
}

// The first animation's words: only what stands before a top-level ",",
// split at white space outside parentheses.
std::vector<std::string_view> shorthand_words(std::string_view text) {
  return core::split_words_top_level(core::split_top_level(text, ',').front(), " \t\n\r\f\v");
}

}  // namespace

std::string_view to_string(AnimationDirection direction) { return word_of(kDirections, direction); }
std::string_view to_string(FillMode mode) { return word_of(kFillModes, mode); }
std::string_view to_string(PlayState state) { return word_of(kPlayStates, state); }

std::optional<AnimationDirection> parse_direction(std::string_view word) { return find_word(kDirections, word); }
std::optional<FillMode> parse_fill_mode(std::string_view word) { return find_word(kFillModes, word); }
std::optional<PlayState> parse_play_state(std::string_view word) { return find_word(kPlayStates, word); }

// Words may come in any order, and each is given to the first test that accepts it. A word with a
// meaning of its own, such as "reverse", therefore never becomes the name.
AnimationShorthand AnimationShorthand::parse(std::string_view text) {
  AnimationShorthand out;
  int times = 0;
  for (std::string_view word : shorthand_words(text)) {
    std::string lower = ascii_lower(word);
    // The first time is the duration and the second the delay, so "fade 2s 500ms" gives 2 and 0.5.
    // Further times are accepted but ignored.
    if (auto t = read_time(lower)) {
      if (times == 0) out.duration = *t;
      if (times == 1) out.delay = *t;
      ++times;
    } else if (lower == "infinite") {
      out.iteration_count = std::numeric_limits<float>::infinity();
    } else if (auto n = support::parse_f32_text(lower)) {
      out.iteration_count = *n;
    } else if (is_timing_word(lower)) {
      out.easing = easing_from_str(lower);
    } else if (auto d = parse_direction(lower)) {
      out.direction = *d;
    } else if (auto p = parse_play_state(lower)) {
      out.play_state = *p;
    } else if (lower == "none") {
      // Tested before the fill modes, which also know "none". The first "none" becomes the name if
      // there is none yet; otherwise it sets the fill mode.
      if (!out.name) {
        out.name = "none";
      } else {
        out.fill_mode = FillMode::None;
      }
    } else if (auto f = parse_fill_mode(lower)) {
      out.fill_mode = *f;
    } else if (!out.name) {
      // The name keeps its original case, unlike the lowered copy used for matching. Once a name
      // is set, other unknown words are dropped.
      out.name = std::string(word);
    }
  }
  return out;
}

bool KeyframeAnimation::is_running() const {
  float t = std::max(0.0f, elapsed - delay) / duration;
  return t < iteration_count;
}

// Returns whether the animation still runs; while paused, time stands still. With delay 1,
// duration 2 and elapsed 4, t is 1.5 and the current iteration 1. The delay is passed only once,
// before the first iteration.
bool KeyframeAnimation::tick(float dt) {
  if (play_state == PlayState::Paused) return is_running();
  elapsed += dt;
  float t = std::max(0.0f, elapsed - delay) / duration;
  current_iteration = std::floor(t);
  return t < iteration_count;
}

std::optional<float> KeyframeAnimation::progress() const {
  using D = AnimationDirection;
  if (delay > elapsed) {
    if (fill_mode == FillMode::None || fill_mode == FillMode::Forwards) return std::nullopt;
    // Holds the first frame during the delay; the reversed directions begin at the far end.
    return direction == D::Reverse || direction == D::AlternateReverse ? 1.0f : 0.0f;
  }
  float t = (elapsed - delay) / duration;
  if (t >= iteration_count) {
    if (fill_mode == FillMode::None || fill_mode == FillMode::Backwards) return std::nullopt;
    // The index of the last iteration decides where an alternating animation rests: a count of 3
    // gives 2, which is even, so Alternate ends at 1; a count of 2 gives 1, so it ends at 0. The
    // lower bound keeps a count of 0 from giving -1.
    float last = std::max(std::ceil(iteration_count), 1.0f) - 1.0f;
    bool even = std::fmod(last, 2.0f) == 0.0f;
    switch (direction) {
      case D::Normal:
        return 1.0f;
      case D::Reverse:
        return 0.0f;
      case D::Alternate:
        return even ? 1.0f : 0.0f;
      case D::AlternateReverse:
        return even ? 0.0f : 1.0f;
    }
  }
  float i = std::floor(t);
  float f = t - i;
  // With Normal and a count of 3, t = 1 gives 1 rather than jumping to 0. The test t > 0 leaves
  // the very start at 0.
  if (t > 0 && f == 0) {
    // Exactly on a boundary: the iteration that has just ended.
    f = 1;
    i -= 1;
  }
  // Alternating directions turn round on odd iterations: at t = 1.25, Alternate gives 0.75 and
  // AlternateReverse 0.25.
  bool odd = std::fmod(i, 2.0f) != 0.0f;
  switch (direction) {
    case D::Normal:
      return f;
    case D::Reverse:
      return 1 - f;
    case D::Alternate:
      return odd ? 1 - f : f;
    case D::AlternateReverse:
      return odd ? f : 1 - f;
  }
  return f;
}

AnimatedPropertyMap KeyframeAnimation::current_values() const {
  AnimatedPropertyMap out;
  auto p = progress();
  if (!p || steps.empty()) return out;
  // One curve spans all steps: the pair is chosen after easing.
  float q = easing.apply(*p);
  // Picks the last step whose offset has been reached, or the first step when q lies before all of
  // them. With offsets 0, 0.5 and 1 and q = 0.75, from is 1 and local becomes 0.5. At the last
  // step, to stays equal to from and its values are used as they are.
  std::size_t from = 0;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].offset <= q) from = i;
  std::size_t to = from;
  float local = 0;
  if (from + 1 < steps.size()) {
    to = from + 1;
    float a = steps[from].offset;
    float b = steps[to].offset;
    // The clamp holds the end values when q falls outside the pair, and the comparison avoids
    // dividing by zero for equal offsets.
    local = b <= a ? 1.0f : std::clamp((q - a) / (b - a), 0.0f, 1.0f);
  }
  const zss::Declarations& a = steps[from].properties;
  const zss::Declarations& b = steps[to].properties;
  for (const auto& [name, value] : a) {
    AnimatedValue va = AnimatedValue::from_style_value(value, name);
    auto other = b.find(name);
    AnimatedValue vb = other == b.end() ? AnimatedValue() : AnimatedValue::from_style_value(other->second, name);
    if (!va.is_none() && !vb.is_none()) {
      out.set(name, AnimatedValue::lerp(va, vb, local));
    } else {
      // With a value on one side only there is nothing to blend, so that value holds for the whole
      // interval.
      out.set(name, va.is_none() ? std::move(vb) : std::move(va));
    }
  }
  if (to != from) {
    // Properties that only the later step declares are added here, since the loop above goes
    // through the earlier step's names.
    for (const auto& [name, value] : b)
      if (!a.contains(name)) out.set(name, AnimatedValue::from_style_value(value, name));
  }
  return out;
}

}  // namespace lumbra2::animation
