/*
 * Builds a running keyframe animation from an element's style and the sheet's keyframes, then
 * samples it over time. Creation parses the shorthand, lets the single properties override it and
 * converts the steps into pairs of values ready for blending. Each frame then ticks the elapsed
 * time and asks for the current values, which turn time into iteration progress, ease it, pick a
 * pair of steps and blend its entries. Times are in seconds throughout; millisecond values from
 * the style are divided by 1000 on the way in.
 */
#include "lumbra2/zss/animation/keyframe.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss::animation {

namespace {

template <typename E>
struct Word {
  E value;
  std::string_view text;
};

// Rows in this and the next two tables stand in enum order, because word_of indexes by the numeric
// value. The assertions check the count, not the order.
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

// Sizes are compared first, so std::equal cannot read past the end of b.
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
  // Must come before the test for "s", which "500ms" would also pass. Here "500" is parsed and
  // divided to 0.5.
  if (word.ends_with("ms")) {
    if (auto v = support::parse_f32_text(word.substr(0, word.size() - 2))) return *v / 1000.0f;
  }
  if (word.ends_with("s")) return support::parse_f32_text(word.substr(0, word.size() - 1));
  return std::nullopt;
}

// Expects lower case. The two functions are recognised by their opening alone; their arguments are
// not looked at here.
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

// Null both for a property that is not set and for one whose value is not text.
const std::string* text_of(const zss::StyleValue* value) {
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

// An absent property, a value that is not text and an unknown word all end as nullopt, so in each
// case the caller falls back to the shorthand.
template <typename E>
std::optional<E> keyword(const zss::ComputedStyle& style, std::string_view property,
                         std::optional<E> (*parse)(std::string_view)) {
  if (const std::string* text = text_of(style.get(property))) return parse(*text);
  return std::nullopt;
}

// For a whole number.
bool is_even(float whole) { return whole - 2.0f * std::floor(whole * 0.5f) == 0.0f; }

}  // namespace

std::string_view to_string(AnimationDirection direction) { return word_of(kDirections, direction); }
std::string_view to_string(FillMode mode) { return word_of(kFillModes, mode); }
std::string_view to_string(PlayState state) { return word_of(kPlayStates, state); }

std::optional<AnimationDirection> parse_direction(std::string_view word) { return find_word(kDirections, word); }
std::optional<FillMode> parse_fill_mode(std::string_view word) { return find_word(kFillModes, word); }
std::optional<PlayState> parse_play_state(std::string_view word) { return find_word(kPlayStates, word); }

// Words may come in any order, so each is claimed by the first test that fits. Keywords are tried
// before the name; an animation called "reverse" therefore cannot be named through the shorthand.
AnimationShorthand AnimationShorthand::parse(std::string_view text) {
  AnimationShorthand out;
  int times = 0;
  for (std::string_view word : shorthand_words(text)) {
    std::string lower = ascii_lower(word);
    // The first time is the duration and the second the delay: "2s 500ms" gives 2 and 0.5. Further
    // times are still consumed here, without effect, so they do not become the name.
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
      // "none" fits both the name and the fill mode. It counts as the name while that is free:
      // "none" alone names no animation, while in "fade none" it sets the fill mode.
      if (!out.name) {
        out.name = "none";
      } else {
        out.fill_mode = FillMode::None;
      }
    } else if (auto f = parse_fill_mode(lower)) {
      out.fill_mode = *f;
    } else if (!out.name) {
      // Takes the word as written, not the lowered copy, so the name keeps its case. Later
      // unclaimed words are dropped.
      out.name = std::string(word);
    }
  }
  return out;
}

std::optional<KeyframeAnimation> KeyframeAnimation::from_style(const zss::ComputedStyle& style,
                                                              const zss::StyleSheet& sheet) {
  const std::string* shorthand_text = text_of(style.get("animation"));
  // Has to live as long as `name` is used, which may be a view into its string.
  AnimationShorthand shorthand = shorthand_text ? AnimationShorthand::parse(*shorthand_text) : AnimationShorthand{};

  std::optional<std::string_view> name = style.animation_name();
  // The single property wins over the shorthand, and the defaults come last; the fields below
  // follow the same order.
  if (!name && shorthand.name) name = *shorthand.name;
  if (!name || *name == "none") return std::nullopt;
  const zss::KeyframesDefinition* definition = sheet.get_keyframes(*name);
  if (!definition) return std::nullopt;

  KeyframeAnimation a;
  a.name = std::string(*name);

  if (auto ms = style.animation_duration_ms()) {
    a.duration = static_cast<float>(*ms) / 1000.0f;
  } else {
    a.duration = shorthand.duration.value_or(1.0f);
  }
  // Duration is a divisor in the progress, so it must stay above zero. Written as a negated
  // comparison, the test also catches NaN.
  if (!(a.duration > 0.001f)) a.duration = 0.001f;

  // Text in the single property decides the curve even when it is not a known name; the shorthand
  // is asked only when there is no such text.
  if (const std::string* text = text_of(style.get("animation-timing-function"))) {
    a.easing = easing_from_str(*text);
  } else {
    a.easing = shorthand.easing.value_or(Easing::of(EasingKind::Linear));
  }

  a.iteration_count = shorthand.iteration_count.value_or(1.0f);
  if (const zss::StyleValue* count = style.get("animation-iteration-count")) {
    if (const auto* text = std::get_if<std::string>(&count->value)) {
      if (ascii_iequals(core::trim(*text), "infinite")) {
        a.iteration_count = std::numeric_limits<float>::infinity();
      } else {
        // Text that is not a number counts as 1 and does not fall back to the shorthand's count.
        a.iteration_count = support::parse_f32_text(core::trim(*text)).value_or(1.0f);
      }
    } else if (const float* n = std::get_if<float>(&count->value)) {
      a.iteration_count = *n;
    }
  }

  if (auto ms = style.animation_delay_ms()) {
    a.delay = static_cast<float>(*ms) / 1000.0f;
  } else {
    a.delay = shorthand.delay.value_or(0.0f);
  }
  a.delay = std::max(0.0f, a.delay);

  a.direction = keyword(style, "animation-direction", parse_direction)
                    .value_or(shorthand.direction.value_or(AnimationDirection::Normal));
  a.fill_mode = keyword(style, "animation-fill-mode", parse_fill_mode).value_or(shorthand.fill_mode.value_or(FillMode::None));
  a.play_state =
      keyword(style, "animation-play-state", parse_play_state).value_or(shorthand.play_state.value_or(PlayState::Running));
  // Also builds the blended pairs, which current_values needs alongside the steps.
  a.set_steps(definition->steps);
  return a;
}

bool KeyframeAnimation::is_running() const {
  // Time inside the delay counts as 0, so a waiting animation is running as long as its count is
  // above 0.
  float t = std::max(0.0f, elapsed - delay) / duration;
  return t < iteration_count;
}

bool KeyframeAnimation::tick(float dt) {
  if (play_state == PlayState::Paused) return is_running();
  elapsed += dt;
  float t = std::max(0.0f, elapsed - delay) / duration;
  // With a delay of 1, a duration of 2 and 6 seconds elapsed, t is 2.5 and two whole iterations
  // have passed.
  current_iteration = std::floor(t);
  return t < iteration_count;
}

std::optional<float> KeyframeAnimation::progress() const {
  using D = AnimationDirection;
  if (delay > elapsed) {
    if (fill_mode == FillMode::None || fill_mode == FillMode::Forwards) return std::nullopt;
    // Holds the value the first iteration will start with, which is the far end for the two
    // directions that begin in reverse.
    return direction == D::Reverse || direction == D::AlternateReverse ? 1.0f : 0.0f;
  }
  float t = (elapsed - delay) / duration;
  if (t >= iteration_count) {
    if (fill_mode == FillMode::None || fill_mode == FillMode::Backwards) return std::nullopt;
    // Zero-based index of the last iteration: a count of 2.5 gives 3 - 1 = 2. The maximum keeps a
    // count of 0 from giving -1. An infinite count does not get here with a finite t.
    float last = std::max(std::ceil(iteration_count), 1.0f) - 1.0f;
    bool even = is_even(last);
    switch (direction) {
      case D::Normal:
        return 1.0f;
      case D::Reverse:
        return 0.0f;
      case D::Alternate:
        // Even iterations run forwards, odd ones backwards. With a count of 2 the last index is 1,
        // so the animation comes to rest at 0.
        return even ? 1.0f : 0.0f;
      case D::AlternateReverse:
        return even ? 0.0f : 1.0f;
    }
  }
  float i = std::floor(t);
  float f = t - i;
  // The test for t > 0 leaves the very start at progress 0; without it the first frame would show
  // the end of an iteration before the first.
  if (t > 0 && f == 0) {
    // Exactly on a boundary: the iteration that has just ended.
    f = 1;
    // For t = 2 this gives iteration 1 at progress 1, and Alternate turns that into 0, the point
    // where the backward run ends.
    i -= 1;
  }
  bool odd = !is_even(i);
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

// Keeps pairs_ parallel to steps_: entry i belongs to step i and its successor. Both must change
// together, since current_values uses one index for both.
void KeyframeAnimation::set_steps(std::vector<zss::KeyframeStep> steps) {
  steps_ = std::move(steps);
  pairs_.clear();
  pairs_.resize(steps_.size());
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const zss::Declarations& a = steps_[i].properties;
    const zss::Declarations* b = i + 1 < steps_.size() ? &steps_[i + 1].properties : nullptr;
    std::vector<Entry>& entries = pairs_[i];
    for (const auto& [name, value] : a) {
      AnimatedValue va = AnimatedValue::from_style_value(value, name);
      AnimatedValue vb;
      if (b) {
        auto other = b->find(name);
        if (other != b->end()) vb = AnimatedValue::from_style_value(other->second, name);
      }
      // When only the right side could be converted it moves to `from`, so an entry's `from` is
      // not None and the value holds for the whole pair.
      if (va.is_none()) std::swap(va, vb);
      if (!va.is_none()) entries.push_back({name, std::move(va), std::move(vb)});
    }
    if (!b) continue;
    for (const auto& [name, value] : *b) {
      // Names found in both steps were handled by the loop above; adding them again would give the
      // pair two entries for one property.
      if (a.contains(name)) continue;
      AnimatedValue vb = AnimatedValue::from_style_value(value, name);
      // A property that only the next step sets does not blend in: it has that step's value from
      // the start of the pair.
      if (!vb.is_none()) entries.push_back({name, std::move(vb), AnimatedValue()});
    }
  }
}

AnimatedPropertyMap KeyframeAnimation::current_values() const {
  AnimatedPropertyMap out;
  auto p = progress();
  if (!p || steps_.empty()) return out;
  // One curve spans all steps: the pair is chosen after easing.
  float q = easing.apply(*p);
  std::size_t from = 0;
  // Offsets ascend, so the last match is the nearest step at or before q; among equal offsets the
  // later one wins. When q lies below the first offset, the first pair is used.
  for (std::size_t i = 0; i < steps_.size(); ++i)
    if (steps_[i].offset <= q) from = i;
  float local = 0;
  if (from + 1 < steps_.size()) {
    float a = steps_[from].offset;
    float b = steps_[from + 1].offset;
    // Offsets 0.5 and 1 with q = 0.75 give 0.25 / 0.5 = 0.5. The clamp holds overshooting curves
    // to the pair's own values, and the comparison avoids dividing by zero for equal offsets,
    // which can meet here when q is below both.
    local = b <= a ? 1.0f : std::clamp((q - a) / (b - a), 0.0f, 1.0f);
  }
  for (const Entry& e : pairs_[from]) {
    // Nothing to blend towards, so the value is passed on unchanged. The last step's entries all
    // take this way, as they have no successor.
    if (e.to.is_none()) {
      out.set(e.name, e.from);
    } else {
      out.set(e.name, AnimatedValue::lerp(e.from, e.to, local));
    }
  }
  return out;
}

}  // namespace lumbra2::zss::animation
