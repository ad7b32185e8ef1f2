/*
 * Resizes RGBA pixels in two passes of weighted sums: along the rows into a float buffer of the
 * new width and old height, then down the columns into bytes. Each pass reads its weights from a
 * table built once for its axis, so the sines are worked out per output index and not per pixel.
 * Nothing is rounded between the passes, because the filter's negative lobes can carry a sum below
 * 0 or above 255 and only the final value is clamped.
 */
#include "lumbra2/gpu/image_resize.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbra2::gpu {

namespace {

constexpr double kLobes = 3.0;

double lanczos(double x) {
  x = std::fabs(x);
  // At zero the formula below would be 0/0; its limit there is 1.
  if (x < 1e-9) return 1.0;
  if (x >= kLobes) return 0.0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For each output index, the first source index and its normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per output index
  std::uint32_t stride = 0;
};

Taps taps_for(std::uint32_t from, std::uint32_t to) {
  const double scale = static_cast<double>(from) / to;
  const double widen = std::max(scale, 1.0);
  const double support = kLobes * widen;
  Taps t;
  // Room for the widest window. Halving 200 to 100 gives scale 2, support 6 and stride 13;
  // enlarging keeps support 3 and stride 7.
  t.stride = static_cast<std::uint32_t>(std::ceil(support) * 2 + 1);
  t.first.resize(to);
  t.count.resize(to);
  t.weights.assign(std::size_t{to} * t.stride, 0.0f);
  for (std::uint32_t i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale;
    // The window is cut at the image's edges: when halving, output 0 has its centre at 1, so -5..7
    // becomes 0..7.
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(from, std::ceil(centre + support)));
    double sum = 0;
    std::uint32_t n = 0;
    for (std::int64_t s = lo; s < hi && n < t.stride; ++s, ++n) {
      const double w = lanczos((s + 0.5 - centre) / widen);
      t.weights[std::size_t{i} * t.stride + n] = static_cast<float>(w);
      sum += w;
    }
    // Weights that add up to one keep a flat colour unchanged, also where the window was cut at an
    // edge.
    if (sum != 0) {
      for (std::uint32_t k = 0; k < n; ++k) t.weights[std::size_t{i} * t.stride + k] /= static_cast<float>(sum);
    }
    t.first[i] = static_cast<std::uint32_t>(lo);
    t.count[i] = n;
  }
  return t;
}

}  // namespace

std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t to_width, std::uint32_t to_height) {
  std::vector<std::uint8_t> out(std::size_t{to_width} * to_height * 4, 0);
  // Checked before `taps_for`, which divides by the target size. The caller gets zeroed pixels of
  // the size it asked for.
  if (width == 0 || height == 0 || to_width == 0 || to_height == 0 ||
      pixels.size() < std::size_t{width} * height * 4) {
    return out;
  }
  // Horizontal pass into floats, width changed, height kept.
  const Taps h = taps_for(width, to_width);
  std::vector<float> mid(std::size_t{to_width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + std::size_t{y} * width * 4;
    float* to = mid.data() + std::size_t{y} * to_width * 4;
    for (std::uint32_t x = 0; x < to_width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const float* w = h.weights.data() + std::size_t{x} * h.stride;
      const std::uint8_t* from = row + std::size_t{h.first[x]} * 4;
      for (std::uint32_t k = 0; k < h.count[x]; ++k) {
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * from[k * 4 + c];
      }
      for (int c = 0; c < 4; ++c) to[x * 4 + c] = acc[c];
    }
  }
  // Vertical pass, rounded and held to 0..255.
  const Taps v = taps_for(height, to_height);
  for (std::uint32_t y = 0; y < to_height; ++y) {
    const float* w = v.weights.data() + std::size_t{y} * v.stride;
    std::uint8_t* to = out.data() + std::size_t{y} * to_width * 4;
    for (std::uint32_t x = 0; x < to_width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < v.count[y]; ++k) {
        const float* from = mid.data() + (std::size_t{v.first[y] + k} * to_width + x) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * from[c];
      }
      for (int c = 0; c < 4; ++c) {
        // Clamped before the cast, which would otherwise wrap: 260 would become 4.
        to[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
      }
    }
  }
  return out;
}

}  // namespace lumbra2::gpu
