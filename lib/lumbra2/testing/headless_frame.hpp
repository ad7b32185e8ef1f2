#pragma once
// A renderer on a headless Mesa context, its frames read back as pixels.
// Without an EGL display, `error` says why and the tests fail with it.
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/gpu/api/gl/gl.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/text/font_discovery.hpp"

namespace lumbra2::testing {

struct Pixel {
  int r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
  }
};

// A headless context of W x H on the shared Mesa instance, or the reason there is none.
inline std::expected<gpu::GpuContext, std::string> open_headless_context(std::uint32_t w, std::uint32_t h) {
  auto instance = gpu::api::gl::shared_headless_instance();
  if (!instance) return std::unexpected("no headless GPU: " + instance.error());
  auto ctx = gpu::create_headless(*instance, w, h);
  if (!ctx) return std::unexpected(std::string(ctx.error().to_string()) + ": " + ctx.error().detail);
  return std::move(*ctx);
}

// One headless context and renderer of physical W x H at scale S; the glyph
// atlas has the given font file (none: no glyphs).
class HeadlessFrame {
 public:
  HeadlessFrame(std::uint32_t w, std::uint32_t h, float scale = 1, const char* font_file = nullptr) {
    auto ctx = open_headless_context(w, h);
    if (!ctx) {
      error = ctx.error();
      return;
    }
    context = std::move(*ctx);
    context.device->set_error_callback(
        [this](gpu::api::ErrorKind, std::string_view m) { gpu_errors.emplace_back(m); });
    text::FontData regular;
    if (font_file != nullptr) {
      if (auto font = text::load_font_file(font_file)) regular = std::move(*font);
    }
    gpu::GlyphAtlasConfig config;
    config.atlas = std::make_unique<text::FontAtlas>(std::move(regular), text::FontData{}, text::FontData{});
    const auto lw = static_cast<std::uint32_t>(static_cast<float>(w) / scale);
    const auto lh = static_cast<std::uint32_t>(static_cast<float>(h) / scale);
    renderer.emplace(context, context.config.format, w, h, lw, lh, std::move(config));
  }

  gpu::FrameCounts draw(const render::display_list::DisplayList& list,
                        std::array<float, 4> clear = {0, 0, 0, 1}) {
    auto counts = renderer->render(context, *context.surface, list, clear);
    auto texture = context.surface->get_current_texture();
    pixels = context.device->read_texture(*texture->texture);
    width = texture->texture->width();
    return counts;
  }

  Pixel at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }

  std::string error;
  gpu::GpuContext context;
  std::optional<gpu::Renderer> renderer;
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::vector<std::string> gpu_errors;
};

#define REQUIRE_GPU(frame) ASSERT_TRUE((frame).error.empty()) << (frame).error

MATCHER_P2(GreyNear, value, tolerance, "") {
  return std::abs(arg.r - value) <= tolerance && std::abs(arg.g - value) <= tolerance &&
         std::abs(arg.b - value) <= tolerance;
}

}  // namespace lumbra2::testing
