// One 1280 x 800 frame of 3,000 rounded rectangles and 10,000 glyph quads
// (1,000 runs of 10 characters, DejaVu Sans 13 px) into an sRGB target,
// headless on Mesa in one EGL context: our renderer, an immediate-mode UI
// library's OpenGL 3 backend drawing the same shapes, and a raw-GL floor
// that draws our batcher's final arrays with one glDrawElements per
// program. Time is wall time until glFinish; `cpu_ms` is the calling
// thread's CPU time until the frame call returns. The clip benchmarks give
// the cost per distinct rounded clip.
//
// The Window benchmarks draw the same frame into a real 1280 x 800 SDL
// window and swap (run them under xvfb-run; they skip without a display):
// ours through the window surface, the library's OpenGL 3 backend and the
// floor straight into the window's framebuffer. They run last, after the
// headless context is let go.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu_frame_content.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/gpu/programs.hpp"

namespace {

using namespace lumbra2;
namespace dl = render::display_list;
using namespace gpu_frame;

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Returns the mean wall time of a frame in seconds.
template <class Frame>
double run_frames(benchmark::State& state, Frame&& frame) {
  double cpu_total = 0, wall_total = 0;
  for (auto _ : state) {
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = thread_cpu_ms();
    frame();
    cpu_total += thread_cpu_ms() - cpu0;
    glFinish();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    wall_total += wall;
    state.SetIterationTime(wall);
  }
  const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_ms"] = benchmark::Counter(cpu_total / n);
  return wall_total / n;
}

void BM_OurFrame(benchmark::State& state) {
  Ours ours;
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  const auto list = frame_list();
  const auto counts = ours.frame(list);  // rasterises the glyphs once
  glFinish();
  run_frames(state, [&] { benchmark::DoNotOptimize(ours.frame(list)); });
  state.counters["draws"] = static_cast<double>(counts.draws);
  state.counters["indices"] = static_cast<double>(counts.indices);
}
BENCHMARK(BM_OurFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The library with its OpenGL 3 backend in the current context, the frame's
// font loaded.
class ImGuiPeer {
 public:
  ImGuiPeer() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    font_ = io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font_file().bytes.data()),
                                           static_cast<int>(font_file().bytes.size()), kPx, &config);
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60;
    ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  ~ImGuiPeer() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  ImGuiPeer(const ImGuiPeer&) = delete;
  ImGuiPeer& operator=(const ImGuiPeer&) = delete;

  // The frame's draw list, built and rendered into the framebuffer that
  // `clear` binds and clears.
  template <class Clear>
  void frame(Clear&& clear) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < kRects; ++i) {
      const core::Rect r = rect_at(i);
      const core::Color c = rect_color(i);
      draw->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height),
                          ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)), 4.0f);
    }
    for (int i = 0; i < kRuns; ++i) {
      const core::Rect r = run_at(i);
      draw->AddText(font_, kPx, ImVec2(r.x, r.y), 0xFFFFFFFFu, kRun);
    }
    ImGui::Render();
    clear();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

 private:
  ImFont* font_ = nullptr;
};

void BM_ImGuiFrame(benchmark::State& state) {
  Ours ours;  // the same context
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  ImGuiPeer peer;
  Target target;
  auto frame = [&] { peer.frame([&] { target.bind_and_clear(); }); };
  frame();
  glFinish();
  run_frames(state, frame);
}
BENCHMARK(BM_ImGuiFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// `flip` -1 for a texture target (row 0 at the top), 1 for a window.
GLuint compile_program(const gpu::api::ShaderModuleDescriptor& module, float flip) {
  auto stage = [&](GLenum kind, const char* define, const char* entry) {
    const std::string head = std::string("#version 330 core\n#define ") + define + " 1\n#define " + entry + " main\n";
    const char* parts[] = {head.c_str(), module.source.c_str()};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint program = glCreateProgram();
  GLuint vs = stage(GL_VERTEX_SHADER, "VERTEX", "vs_main");
  GLuint fs = stage(GL_FRAGMENT_SHADER, "FRAGMENT", "fs_main");
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Uniforms"), 0);
  glUseProgram(program);
  if (GLint loc = glGetUniformLocation(program, "t_texture"); loc >= 0) glUniform1i(loc, 4);
  glUniform1f(glGetUniformLocation(program, "lumbra_flip"), flip);
  return program;
}

// Our batcher's arrays, per program in one vertex and one index buffer, one
// draw each: no scene texture, no blit, no per-batch state. Made and drawn
// in the context current at the time.
class RawFloor {
 public:
  RawFloor(text::SharedFontAtlas& shared, const dl::DisplayList& list, float flip) {
    render::batcher::Batcher batcher;
    std::vector<render::RenderOp> ops = batcher.process(list, *shared.atlas);
    for (const auto& op : ops) {
      const auto* d = std::get_if<render::Draw>(&op);
      if (d == nullptr) continue;
      Arrays& a = per_kind_[d->pipeline];
      const auto base = static_cast<std::uint32_t>(a.vertices.size());
      a.vertices.insert(a.vertices.end(), d->vertices.begin(), d->vertices.end());
      for (auto i : d->indices) a.indices.push_back(base + i);
    }
    rect_ = compile_program(gpu::rect_program(), flip);
    text_ = compile_program(gpu::text_program(), flip);
    glGenTextures(1, &atlas_);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, text::kAtlasSize, text::kAtlasSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, shared.atlas->pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const float uniforms[12] = {kWidth, kHeight, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    glGenBuffers(1, &ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(uniforms), uniforms, GL_STATIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
  }
  ~RawFloor() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &ubo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteTextures(1, &atlas_);
    glDeleteProgram(rect_);
    glDeleteProgram(text_);
  }
  RawFloor(const RawFloor&) = delete;
  RawFloor& operator=(const RawFloor&) = delete;

  // Into the bound, cleared framebuffer.
  void draw() const {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vao_);
    for (const auto& [kind, a] : per_kind_) {
      glUseProgram(kind == render::PipelineKind::Text ? text_ : rect_);
      glBindBuffer(GL_ARRAY_BUFFER, vbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.vertices.size() * sizeof(render::Vertex)),
                   a.vertices.data(), GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.indices.size() * 4), a.indices.data(),
                   GL_STREAM_DRAW);
      const int sizes[5] = {2, 2, 4, 4, 4};
      const int offsets[5] = {0, 8, 16, 32, 48};
      for (GLuint k = 0; k < 5; ++k) {
        glEnableVertexAttribArray(k);
        glVertexAttribPointer(k, sizes[k], GL_FLOAT, GL_FALSE, 64,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offsets[k])));
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(a.indices.size()), GL_UNSIGNED_INT, nullptr);
    }
  }

 private:
  struct Arrays {
    std::vector<render::Vertex> vertices;
    std::vector<std::uint32_t> indices;
  };
  std::map<render::PipelineKind, Arrays> per_kind_;
  GLuint rect_ = 0, text_ = 0, atlas_ = 0, ubo_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
};

void BM_RawGlFloor(benchmark::State& state) {
  Ours ours;
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  const RawFloor floor(*ours.renderer->glyph_atlas(), frame_list(), -1.0f);
  Target target;
  auto frame = [&] {
    target.bind_and_clear();
    floor.draw();
  };
  frame();
  glFinish();
  run_frames(state, frame);
}
BENCHMARK(BM_RawGlFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// N distinct rounded clips, each around 30 rectangles; `per_clip_us` should
// stay flat from 10 to 100 clips.
void BM_RoundedClips(benchmark::State& state) {
  Ours ours;
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  const int clips = static_cast<int>(state.range(0));
  dl::DisplayList list;
  for (int c = 0; c < clips; ++c) {
    const float x = static_cast<float>((c % 20) * 64), y = static_cast<float>((c / 20) * 64 % 768);
    list.push_clip_rounded({x, y, 60, 60}, {12, 12, 12, 12});
    for (int i = 0; i < 30; ++i) {
      list.push_rect({x + static_cast<float>(i % 6) * 10, y + static_cast<float>(i / 6) * 12, 9, 10},
                     rect_color(i), {2, 2, 2, 2});
    }
    list.pop_clip();
  }
  (void)ours.frame(list);
  glFinish();
  const double wall = run_frames(state, [&] { benchmark::DoNotOptimize(ours.frame(list)); });
  state.counters["per_clip_us"] = benchmark::Counter(wall / clips * 1e6);
}
BENCHMARK(BM_RoundedClips)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// A thread cannot make a window's context current while the headless one
// is: the window benchmarks run last and let it go first.
void release_headless_context() {
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

// The window's framebuffer, bound and cleared as Target does.
void clear_window() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Our renderer on a 1280 x 800 SDL window with a surface that does not wait
// for vertical blanks; `error` says why there is none.
struct OursInWindow {
  SDL_Window* window = nullptr;
  gpu::GpuContext context;
  std::unique_ptr<gpu::Renderer> renderer;
  std::string error;

  OursInWindow() {
    error = imgui_peer::display_error();
    if (!error.empty()) return;
    release_headless_context();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
      error = SDL_GetError();
      return;
    }
    auto ctx = gpu::create_for_window(gpu::api::gl::create_window_instance(), window, kWidth, kHeight,
                                      gpu::SurfaceSettings{false, false});
    if (!ctx) {
      error = std::string(ctx.error().to_string()) + ": " + ctx.error().detail;
      return;
    }
    context = std::move(*ctx);
    renderer = std::make_unique<gpu::Renderer>(
        context, context.config.format, kWidth, kHeight, kWidth, kHeight,
        gpu::GlyphAtlasConfig{std::nullopt,
                              std::make_unique<text::FontAtlas>(font_file(), text::FontData{}, text::FontData{})});
  }
  ~OursInWindow() {
    renderer.reset();
    context = {};
    if (window != nullptr) SDL_DestroyWindow(window);
    if (error.empty() || window != nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  OursInWindow(const OursInWindow&) = delete;
  OursInWindow& operator=(const OursInWindow&) = delete;

  gpu::FrameCounts frame(const dl::DisplayList& list) {
    renderer->forget_presented();
    return renderer->render(context, *context.surface, list, kClear);
  }
};

void BM_OurWindowFrame(benchmark::State& state) {
  OursInWindow ours;
  if (!ours.error.empty()) {
    state.SkipWithError(("no window: " + ours.error).c_str());
    return;
  }
  const auto list = frame_list();
  const auto counts = ours.frame(list);
  glFinish();
  run_frames(state, [&] { benchmark::DoNotOptimize(ours.frame(list)); });
  state.counters["draws"] = static_cast<double>(counts.draws);
  state.counters["indices"] = static_cast<double>(counts.indices);
}
BENCHMARK(BM_OurWindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// A window with a GL context of its own, swapping without waiting.
struct PeerWindow {
  std::string error = imgui_peer::display_error();
  std::optional<imgui_peer::SdlWindow> window;
  PeerWindow() {
    if (!error.empty()) return;
    release_headless_context();
    window.emplace(static_cast<int>(kWidth), static_cast<int>(kHeight), true);
    if (!window->ok()) {
      error = SDL_GetError();
      return;
    }
    SDL_GL_SetSwapInterval(0);
  }
  void swap() const { SDL_GL_SwapWindow(window->window()); }
};

void BM_ImGuiWindowFrame(benchmark::State& state) {
  PeerWindow w;
  if (!w.error.empty()) {
    state.SkipWithError(("no window: " + w.error).c_str());
    return;
  }
  ImGuiPeer peer;
  auto frame = [&] {
    peer.frame(clear_window);
    w.swap();
  };
  frame();
  glFinish();
  run_frames(state, frame);
}
BENCHMARK(BM_ImGuiWindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RawGlWindowFloor(benchmark::State& state) {
  PeerWindow w;
  if (!w.error.empty()) {
    state.SkipWithError(("no window: " + w.error).c_str());
    return;
  }
  text::SharedFontAtlas shared(std::make_unique<text::FontAtlas>(font_file(), text::FontData{}, text::FontData{}));
  const RawFloor floor(shared, frame_list(), 1.0f);
  auto frame = [&] {
    clear_window();
    floor.draw();
    w.swap();
  };
  frame();
  glFinish();
  run_frames(state, frame);
}
BENCHMARK(BM_RawGlWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
