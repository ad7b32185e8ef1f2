// A full-window Blur(8) layer holding the GPU benchmarks' 1280 x 800 frame,
// headless on Mesa in one EGL context: the layer's two blur passes as our
// renderer records them, beside a raw-GL floor that runs the same two
// 17-tap passes (a hand-written Gaussian with its weights fixed, one
// uniform per pass) over textures of the same size and format holding the
// same layer, with the same sampling; its result must match ours within 2
// levels. Time is wall time until glFinish.
//
// Our passes cannot be timed apart from the frame they belong to, so each
// iteration draws the frame in a Blur(8) layer and again in an
// Effect::None layer (the same layer texture, clear and composite, no blur
// passes) and counts the difference. The load on a shared machine swings
// between two benchmarks, so ours also runs the floor in every iteration
// and reports `x_floor`, its time over the floor's measured side by side.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_ratios.hpp"
#include "gpu_frame_content.hpp"

namespace {

using namespace gpu_frame;
using Clock = std::chrono::steady_clock;

constexpr float kRadius = 8;
// Bytes each pass writes: the ratio table compares the two rates.
constexpr std::int64_t kBytesPerRound = std::int64_t{2} * kWidth * kHeight * 4;

dl::DisplayList layered(dl::EffectKind kind, std::initializer_list<float> params) {
  dl::DisplayList list;
  list.push_effect_layer(dl::Effect::make(kind, params), {0, 0, float(kWidth), float(kHeight)});
  push_frame(list);
  list.pop_effect_layer();
  return list;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Our renderer with the frame in a Blur(8) layer and in an Effect::None
// layer; `unblurred` and `blurred` are the layer texture (the pool's first
// entry) after each.
struct Layers {
  Ours ours;
  dl::DisplayList blurred_list = layered(dl::EffectKind::Blur, {kRadius});
  dl::DisplayList plain_list = layered(dl::EffectKind::None, {});
  std::vector<std::uint8_t> unblurred, blurred;

  Layers() {
    if (!ours.error.empty()) return;
    unblurred = layer_after(plain_list);
    blurred = layer_after(blurred_list);
  }
  std::vector<std::uint8_t> layer_after(const dl::DisplayList& list) {
    (void)ours.frame(list);
    return ours.context.device->read_texture(*ours.renderer->texture_pool().entries().at(0).texture);
  }
};

constexpr const char* kFloorVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Taps -8 .. 8 with the Gaussian of sigma 8 / 3, normalised on the CPU.
constexpr const char* kFloorFragment = R"(#version 330 core
uniform sampler2D source;
uniform vec2 texel_step;
uniform float weights[9];
in vec2 uv;
layout(location = 0) out vec4 color;
void main() {
  vec4 sum = texture(source, uv) * weights[0];
  for (int i = 1; i < 9; ++i) {
    vec2 o = texel_step * float(i);
    sum += weights[i] * (texture(source, uv + o) + texture(source, uv - o));
  }
  color = sum;
}
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// The floor's program, sampler and two textures; `passes` blurs the layer
// texture in place through the temporary one.
class Floor {
 public:
  explicit Floor(const std::vector<std::uint8_t>& layer_pixels) : layer_(layer_pixels.data()) {
    program_ = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kFloorVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFloorFragment);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    linked_ = linked != 0;
    glUseProgram(program_);
    float weights[9];
    const float sigma = kRadius / 3;
    float total = 0;
    for (int i = 0; i < 9; ++i) {
      weights[i] = std::exp(-float(i * i) / (2 * sigma * sigma));
      total += i == 0 ? weights[i] : 2 * weights[i];
    }
    for (float& w : weights) w /= total;
    glUniform1fv(glGetUniformLocation(program_, "weights"), 9, weights);
    glUniform1i(glGetUniformLocation(program_, "source"), 0);
    step_ = glGetUniformLocation(program_, "texel_step");
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &vao_);
  }
  ~Floor() {
    glBindSampler(0, 0);
    glDeleteSamplers(1, &sampler_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  bool linked() const { return linked_; }

  void passes() {
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler_);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    pass(layer_, temporary_, 1.0f / kWidth, 0);
    pass(temporary_, layer_, 0, 1.0f / kHeight);
  }

  std::vector<std::uint8_t> layer_pixels() const {
    std::vector<std::uint8_t> out(std::size_t{kWidth} * kHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, layer_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

 private:
  void pass(const Target& from, const Target& to, float dx, float dy) {
    glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
    glBindTexture(GL_TEXTURE_2D, from.texture);
    glUniform2f(step_, dx, dy);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  Target layer_, temporary_;
  GLuint program_ = 0, sampler_ = 0, vao_ = 0;
  GLint step_ = -1;
  bool linked_ = false;
};

// Seconds from now until `work` has run and the GPU has finished.
template <class Work>
double finished(Work&& work) {
  const auto t = Clock::now();
  work();
  glFinish();
  return seconds_since(t);
}

// Both benchmarks' set-up: the layers, and the floor over the unblurred
// one after a first run.
struct Setup {
  Layers layers;
  std::optional<Floor> floor;

  // False, with the benchmark skipped, without a headless GPU or a floor.
  bool ready(benchmark::State& state) {
    if (!layers.ours.error.empty()) {
      state.SkipWithError(("no headless GPU: " + layers.ours.error).c_str());
      return false;
    }
    floor.emplace(layers.unblurred);
    if (!floor->linked()) {
      state.SkipWithError("the floor's program does not link");
      return false;
    }
    floor->passes();
    glFinish();
    return true;
  }
};

void BM_OurBlurPasses(benchmark::State& state) {
  Setup setup;
  if (!setup.ready(state)) return;
  Layers& layers = setup.layers;
  Floor& floor = *setup.floor;
  double blurred_total = 0, plain_total = 0, floor_total = 0;
  for (auto _ : state) {
    const double with_blur = finished([&] { benchmark::DoNotOptimize(layers.ours.frame(layers.blurred_list)); });
    const double without = finished([&] { benchmark::DoNotOptimize(layers.ours.frame(layers.plain_list)); });
    floor_total += finished([&] { floor.passes(); });
    blurred_total += with_blur;
    plain_total += without;
    state.SetIterationTime(std::max(with_blur - without, 1e-6));
  }
  const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["blur_frame_ms"] = blurred_total / n * 1e3;
  state.counters["plain_frame_ms"] = plain_total / n * 1e3;
  state.counters["floor_ms"] = floor_total / n * 1e3;
  if (floor_total > 0) state.counters["x_floor"] = (blurred_total - plain_total) / floor_total;
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_OurBlurPasses)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_RawGlBlurFloor(benchmark::State& state) {
  Setup setup;  // the same context, and the layer to blur
  if (!setup.ready(state)) return;
  Floor& floor = *setup.floor;
  const auto floor_blurred = floor.layer_pixels();
  int max_diff = 0;
  for (std::size_t i = 0; i < floor_blurred.size(); ++i) {
    max_diff = std::max(max_diff, std::abs(int(floor_blurred[i]) - int(setup.layers.blurred[i])));
  }
  state.counters["max_diff"] = max_diff;
  if (max_diff > 2) {
    state.SkipWithError("the floor's blur is not ours");
    return;
  }
  for (auto _ : state) state.SetIterationTime(finished([&] { floor.passes(); }));
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_RawGlBlurFloor)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv, {{"BM_OurBlurPasses", "BM_RawGlBlurFloor"}});
}
