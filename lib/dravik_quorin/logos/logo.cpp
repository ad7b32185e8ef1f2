/*
 * Turns SVG text into straight-alpha RGBA bitmaps through librsvg and cairo, and keeps the two
 * built-in ones for reuse. get_logo renders the embedded artwork on first request through
 * rasterize_svg, which sizes the document, draws it on a cairo surface and passes each row to
 * to_straight_rgba. A document that cannot be parsed or sized aborts the process, so a returned
 * bitmap has two sides above zero.
 */
#include "dravik_quorin/logos/logo.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dravik_quorin::logos {

// The artwork, embedded from dravik.svg and pellia.svg at build time.
extern const std::string_view kWideLogoSvg[];
extern const std::string_view kSquareLogoSvg[];

namespace {

[[noreturn]] void stop(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The document's own size in user units: its width and height, else its
// view box.
void document_size(RsvgHandle* handle, double& width, double& height) {
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return;
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength w, h;
  RsvgRectangle viewbox;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  // Without a view box both sides are 0, which rasterize_svg turns into a refused width.
  width = has_viewbox ? viewbox.width : 0;
  height = has_viewbox ? viewbox.height : 0;
}

}  // namespace

void to_straight_rgba(std::span<const std::uint32_t> argb, std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t px = argb[i];
    const std::uint8_t alpha = static_cast<std::uint8_t>(px >> 24);
    // The shifts work on the word's value, not on its bytes in memory, so the result is the same
    // on either byte order.
    std::uint8_t c[3] = {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
                         static_cast<std::uint8_t>(px)};
    if (alpha > 0) {
      const float a = static_cast<float>(alpha) / 255.0f;
      // A channel larger than its alpha would pass 255, and converting a float out of range to a
      // byte is undefined, so the cap comes before the cast.
      for (std::uint8_t& v : c) v = static_cast<std::uint8_t>(std::fmin(static_cast<float>(v) / a, 255.0f));
    }
    std::uint8_t* out = rgba.data() + i * 4;
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = alpha;
  }
}

RasterizedLogo rasterize_svg(std::string_view svg, std::uint32_t height) {
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    stop("Ошибка парсинга SVG");
  }
  double doc_width = 0, doc_height = 0;
  document_size(handle, doc_width, doc_height);
  // A 30 by 20 document at height 50 has scale 2.5 and becomes 75 pixels wide.
  const float scale = static_cast<float>(height) / static_cast<float>(doc_height);
  const float scaled_width = std::ceil(static_cast<float>(doc_width) * scale);
  // Cairo's limit on a side; a negative, not-a-number or larger width
  // (a document of no height) is refused below.
  constexpr float kMaxSide = 32767.0f;
  // With both document sides 0 the scale is infinite and the width not-a-number; both comparisons
  // are then false and the width becomes 0.
  const std::uint32_t width =
      scaled_width > 0 && scaled_width <= kMaxSide ? static_cast<std::uint32_t>(scaled_width) : 0;

  cairo_surface_t* surface = nullptr;
  if (width > 0 && height > 0 && height <= kMaxSide) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  }
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    g_object_unref(handle);
    stop("Ошибка создания Pixmap");
  }
  cairo_t* cr = cairo_create(surface);
  // Drawing happens in document units, so the viewport below keeps the unscaled size.
  cairo_scale(cr, scale, scale);
  const RsvgRectangle viewport{0, 0, doc_width, doc_height};
  // A failed render is not fatal: the error is freed and the bitmap keeps whatever was drawn.
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error) && error) g_error_free(error);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(surface);

  RasterizedLogo logo;
  logo.width = width;
  logo.height = height;
  logo.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Cairo chooses the stride, which may exceed four bytes times the width; source rows are found
    // by stride, while the output is packed.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    to_straight_rgba(std::span(row, width), std::span(logo.pixels).subspan(static_cast<std::size_t>(y) * width * 4));
  }
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return logo;
}

std::shared_ptr<const RasterizedLogo> get_logo(std::string_view variant) {
  constexpr std::uint32_t kHeight = 72;
  if (variant == "dravik") {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const auto wide = std::make_shared<const RasterizedLogo>(rasterize_svg(kWideLogoSvg[0], kHeight));
    return wide;
  }
  static const auto square = std::make_shared<const RasterizedLogo>(rasterize_svg(kSquareLogoSvg[0], kHeight));
  return square;
}

}  // namespace dravik_quorin::logos
