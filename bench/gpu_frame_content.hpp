#pragma once
// The GPU benchmarks' frame: 1280 x 800, 3,000 rounded rectangles and
// 10,000 glyph quads (1,000 runs of 10 characters, DejaVu Sans 13 px), our
// renderer on a headless target in the one shared EGL context, and a plain
// GL target of the frame's size for the peers.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lumbra2/gpu/api/gl/gl.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/text/font_discovery.hpp"

namespace gpu_frame {

namespace dl = lumbra2::render::display_list;

inline constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::uint32_t kWidth = 1280;
inline constexpr std::uint32_t kHeight = 800;
inline constexpr float kPx = 13;
inline constexpr int kRects = 3000;
inline constexpr int kRuns = 1000;
inline constexpr const char* kRun = "Reading 42";  // 10 characters
inline constexpr std::array<float, 4> kClear = {0.05f, 0.05f, 0.08f, 1};

inline const lumbra2::text::FontData& font_file() {
  static const lumbra2::text::FontData data = *lumbra2::text::load_font_file(kFont);
  return data;
}

inline lumbra2::core::Rect rect_at(int i) {
  const float x = static_cast<float>((i * 37) % 1240);
  const float y = static_cast<float>((i * 53) % 780);
  return {x, y, 30, 14};
}
inline lumbra2::core::Rect run_at(int i) {
  return {static_cast<float>((i % 10) * 125), static_cast<float>((i / 10) * 8 % 790), 120, 16};
}
inline lumbra2::core::Color rect_color(int i) {
  return {0.2f + 0.6f * static_cast<float>(i % 7) / 7.0f, 0.4f, 0.7f, 0.9f};
}

// Appends the frame's shapes to `list`.
inline void push_frame(dl::DisplayList& list) {
  for (int i = 0; i < kRects; ++i) list.push_rect(rect_at(i), rect_color(i), {4, 4, 4, 4});
  for (int i = 0; i < kRuns; ++i) list.push_text(kRun, run_at(i), lumbra2::core::Color{1, 1, 1, 1}, kPx);
}

inline dl::DisplayList frame_list() {
  dl::DisplayList list;
  push_frame(list);
  return list;
}

// The shared context with our renderer on a headless target; `error` says
// why there is none.
struct Ours {
  lumbra2::gpu::GpuContext context;
  std::unique_ptr<lumbra2::gpu::Renderer> renderer;
  std::string error;

  explicit Ours(std::uint32_t w = kWidth, std::uint32_t h = kHeight) {
    namespace gpu = lumbra2::gpu;
    auto instance = gpu::api::gl::shared_headless_instance();
    if (!instance) {
      error = instance.error();
      return;
    }
    auto ctx = gpu::create_headless(*instance, w, h);
    if (!ctx) {
      error = std::string(ctx.error().to_string());
      return;
    }
    context = std::move(*ctx);
    renderer = std::make_unique<gpu::Renderer>(
        context, context.config.format, w, h, w, h,
        gpu::GlyphAtlasConfig{std::nullopt, std::make_unique<lumbra2::text::FontAtlas>(
                                                font_file(), lumbra2::text::FontData{}, lumbra2::text::FontData{})});
  }
  // A frame drawn in full: the renderer skips one that would draw what it
  // presented last.
  lumbra2::gpu::FrameCounts frame(const dl::DisplayList& list) {
    renderer->forget_presented();
    return renderer->render(context, *context.surface, list, kClear);
  }
};

// An sRGB colour texture of the frame's size with its framebuffer; `pixels`
// (RGBA, rows from the top) fill it when given.
struct Target {
  GLuint texture = 0, fbo = 0;
  explicit Target(const void* pixels = nullptr) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  }
  ~Target() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  void bind_and_clear() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

}  // namespace gpu_frame
