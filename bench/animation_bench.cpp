// A frame of animated elements: 1,000 elements with three running
// transitions (colour, opacity, box shadow) ticked and read, and 1,000
// keyframe animations asked for their values, each beside a floor loop that
// does the same lerps and curve solves on plain arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "lumbra2/zss/animation/keyframe.hpp"
#include "lumbra2/zss/animation/transition.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::zss::animation;

// Also the item count per iteration, so each benchmark here reports its rate in elements and can
// be read against its floor.
constexpr int kElements = 1000;
// Long enough that no transition ends while the benchmark runs.
constexpr float kDuration = 1.0e6f;
constexpr float kFrame = 1.0f / 60.0f;

// Offsets 0 and 2 and spread 0 are fixed, so blur and colour are what differ between two shadows;
// the floor's PlainShadow values repeat these numbers.
core::Shadows shadow(float blur, core::Color color) { return core::Shadows{{core::Shadow{color, 0, 2, blur, 0, false}}}; }

// Gives each element one "all" spec and two maps naming the same three properties, so
// start_transition has a colour, a float and a shadow to run. The tick that follows sets the
// starting point: element 250 of 1,000 begins a quarter of the way through kDuration.
std::vector<TransitionState> running_transitions() {
  std::vector<TransitionState> states(kElements);
  for (int i = 0; i < kElements; ++i) {
    TransitionState& s = states[i];
    s.add_spec({"all", Easing::ease(), kDuration, 0});
    AnimatedPropertyMap from;
    from.set_color("background-color", core::Color{1, 0, 0, 1});
    from.set_float("opacity", 0.2f);
    from.set("box-shadow", shadow(2, core::Color{0, 0, 0, 0.5f}));
    AnimatedPropertyMap to;
    to.set_color("background-color", core::Color{0, 0, 1, 1});
    to.set_float("opacity", 1.0f);
    to.set("box-shadow", shadow(12, core::Color{0, 0, 0, 0.2f}));
    s.start_transition(from, to);
    // Spread the elements over the curve.
    s.tick(kDuration * static_cast<float>(i) / kElements);
  }
  return states;
}

// The states are built before the timed loop, so only the tick and the three reads are measured.
void BM_TransitionFrame(benchmark::State& state) {
  auto states = running_transitions();
  for (auto _ : state) {
    for (auto& s : states) {
      s.tick(kFrame);
      // The results are otherwise unused; DoNotOptimize keeps the compiler from dropping the
      // reads.
      benchmark::DoNotOptimize(s.background_color());
      benchmark::DoNotOptimize(s.opacity());
      benchmark::DoNotOptimize(s.box_shadow());
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_TransitionFrame);

// The same work on plain arrays: three clocks, three eased progresses,
// a colour lerp with the fade rules, a float lerp and a shadow lerp.
struct PlainShadow {
  float color[4];
  float x, y, blur, spread;
};
struct PlainElement {
  // One clock each for colour, opacity and shadow, because the transitions being compared run
  // separately.
  float elapsed[3];
  float from_color[4], to_color[4];
  float from_opacity, to_opacity;
  PlainShadow from_shadow, to_shadow;
};
struct PlainOut {
  float color[4];
  float opacity;
  PlainShadow shadow;
};

void lerp4(const float* a, const float* b, float t, float* out) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Copies, since the fade rules below change an end colour and the caller's arrays must stay as
  // they are for the next frame.
  float s[4] = {a[0], a[1], a[2], a[3]};
  float e[4] = {b[0], b[1], b[2], b[3]};
  // With both ends visible, or both transparent, neither branch applies and it is a plain lerp.
  if (a[3] < 0.001f && b[3] > 0.001f) {
    s[0] = b[0], s[1] = b[1], s[2] = b[2], s[3] = 0;
  } else if (a[3] > 0.001f && b[3] < 0.001f) {
    e[0] = a[0], e[1] = a[1], e[2] = a[2], e[3] = 0;
  }
  for (int k = 0; k < 4; ++k) out[k] = s[k] + (e[k] - s[k]) * t;
}

// The share of kDuration that has passed, held to 0..1: 250,000 gives 0.25.
float progress(float elapsed) { return std::clamp(elapsed / kDuration, 0.0f, 1.0f); }

// Does per element what the transition frame does: advances three clocks, solves the curve three
// times, then lerps colour, opacity and shadow.
void BM_FloorTransitionFrame(benchmark::State& state) {
  const Easing ease = Easing::ease();
  std::vector<PlainElement> elements(kElements);
  for (int i = 0; i < kElements; ++i) {
    float start = kDuration * static_cast<float>(i) / kElements;
    // The same starting points and end values as running_transitions, so both sides solve the
    // curve at like places.
    elements[i] = PlainElement{{start, start, start},
                               {1, 0, 0, 1},
                               {0, 0, 1, 1},
                               0.2f,
                               1.0f,
                               {{0, 0, 0, 0.5f}, 0, 2, 2, 0},
                               {{0, 0, 0, 0.2f}, 0, 2, 12, 0}};
  }
  std::vector<PlainOut> out(kElements);
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) {
      PlainElement& e = elements[i];
      PlainOut& o = out[i];
      for (float& t : e.elapsed) t += kFrame;
      lerp4(e.from_color, e.to_color, ease.apply(progress(e.elapsed[0])), o.color);
      float q = ease.apply(progress(e.elapsed[1]));
      o.opacity = e.from_opacity + (e.to_opacity - e.from_opacity) * q;
      // One curve solve serves the shadow's colour and its four lengths.
      q = ease.apply(progress(e.elapsed[2]));
      lerp4(e.from_shadow.color, e.to_shadow.color, q, o.shadow.color);
      o.shadow.x = e.from_shadow.x + (e.to_shadow.x - e.from_shadow.x) * q;
      o.shadow.y = e.from_shadow.y + (e.to_shadow.y - e.from_shadow.y) * q;
      o.shadow.blur = e.from_shadow.blur + (e.to_shadow.blur - e.from_shadow.blur) * q;
      o.shadow.spread = e.from_shadow.spread + (e.to_shadow.spread - e.from_shadow.spread) * q;
      benchmark::DoNotOptimize(o);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_FloorTransitionFrame);

// @keyframes pulse { from { opacity: 0.2; background-color: red }
//                    50% { opacity: 1 } to { opacity: 0.2; background-color: blue } }
std::vector<zss::KeyframeStep> pulse_steps() {
  using zss::StyleValue;
  // Steps go in ascending offset order. The middle one holds opacity alone, so the two properties
  // have different neighbouring steps.
  std::vector<zss::KeyframeStep> steps(3);
  steps[0].offset = 0;
  steps[0].properties["opacity"] = StyleValue{0.2f};
  steps[0].properties["background-color"] = StyleValue{zss::Color{255, 0, 0, 255}};
  steps[1].offset = 0.5f;
  steps[1].properties["opacity"] = StyleValue{1.0f};
  steps[2].offset = 1;
  steps[2].properties["opacity"] = StyleValue{0.2f};
  steps[2].properties["background-color"] = StyleValue{zss::Color{0, 0, 255, 255}};
  return steps;
}

// Endless iterations keep the animations running however long the benchmark lasts. The first tick
// spreads them over one 2 s pass: element 500 starts at 1 s.
void BM_KeyframeValues(benchmark::State& state) {
  std::vector<KeyframeAnimation> animations(kElements);
  for (int i = 0; i < kElements; ++i) {
    KeyframeAnimation& a = animations[i];
    a.name = "pulse";
    a.set_steps(pulse_steps());
    a.easing = Easing::ease_in_out();
    a.duration = 2;
    a.iteration_count = std::numeric_limits<float>::infinity();
    a.direction = AnimationDirection::Alternate;
    a.tick(2.0f * static_cast<float>(i) / kElements);
  }
  for (auto _ : state) {
    for (auto& a : animations) {
      a.tick(kFrame);
      benchmark::DoNotOptimize(a.current_values());
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_KeyframeValues);

// Repeats the pulse animation by hand, with the step tables written as arrays and the same
// starting times.
void BM_FloorKeyframeValues(benchmark::State& state) {
  const Easing ease = Easing::ease_in_out();
  const float offsets[3] = {0, 0.5f, 1};
  const float opacity[3] = {0.2f, 1, 0.2f};
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  std::vector<float> elapsed(kElements);
  for (int i = 0; i < kElements; ++i) elapsed[i] = 2.0f * static_cast<float>(i) / kElements;
  struct Out {
    float opacity;
    float color[4];
  };
  std::vector<Out> out(kElements);
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) {
      elapsed[i] += kFrame;
      float t = elapsed[i] / 2.0f;
      float iter = std::floor(t);
      float f = t - iter;
      // Odd passes run backwards, as Alternate does: 2.5 s gives t = 1.25, pass 1 and f = 0.25, so
      // p = 0.75.
      float p = static_cast<long>(iter) % 2 ? 1 - f : f;
      // The curve is applied to the whole pass, before the segment is chosen.
      float q = ease.apply(p);
      // Picks the segment from step k to k + 1; k is at most 1, so k + 1 stays inside the
      // three-entry arrays. A q of exactly 0.5 belongs to the second segment.
      int k = q >= offsets[1] ? 1 : 0;
      // Rescales q to its segment: q = 0.75 has k = 1 and local = 0.5, so the opacity below is 1 +
      // (0.2 - 1) * 0.5 = 0.6.
      float local = std::clamp((q - offsets[k]) / (offsets[k + 1] - offsets[k]), 0.0f, 1.0f);
      out[i].opacity = opacity[k] + (opacity[k + 1] - opacity[k]) * local;
      // The colour is held by the first and last steps only.
      lerp4(red, blue, k == 0 ? 0.0f : 1.0f, out[i].color);
      benchmark::DoNotOptimize(out[i]);
    }
    // Makes the compiler treat the output as read, so the stores of each frame are kept.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_FloorKeyframeValues);

}  // namespace

// Supplies main, which parses the benchmark flags and runs the registered benchmarks.
BENCHMARK_MAIN();
