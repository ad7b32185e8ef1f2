// 64 PNG map tiles of 256 x 256 requested from the image store at once and
// awaited until all are ready (libpng on the store's decoding pool), beside
// stb_image decoding the same bytes in turn on one thread (the floor the
// store's decoding pool must not fall below). stb_image is only this peer:
// the program never decodes with it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratios.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/testing/image_files.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

using namespace lumbra2;

constexpr int kTiles = 64;
constexpr int kSide = 256;

// Map-like content: smooth shading with some detail, so the files compress
// the way real tiles do and decoding has real work.
const std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>& tiles() {
  static const auto made = [] {
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> out;
    std::uint32_t seed = 12345;
    for (int t = 0; t < kTiles; ++t) {
      std::vector<std::uint8_t> px(std::size_t{kSide} * kSide * 4);
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          seed = seed * 1664525u + 1013904223u;
          std::uint8_t* p = px.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
          p[0] = static_cast<std::uint8_t>(x + t);
          p[1] = static_cast<std::uint8_t>(y * 2 + ((seed >> 28) & 3));
          p[2] = static_cast<std::uint8_t>((x ^ y) + t * 3);
          p[3] = 255;
        }
      }
      out.push_back(std::make_shared<const std::vector<std::uint8_t>>(lumbra2_testing::encode_png(kSide, kSide, px)));
    }
    return out;
  }();
  return made;
}

constexpr std::int64_t kBytesPerRound = std::int64_t{kTiles} * kSide * kSide * 4;

void BM_StoreDecodesTiles(benchmark::State& state) {
  const auto& files = tiles();
  gpu::ImageStore store;
  std::uint64_t round = 0;
  for (auto _ : state) {
    const std::string prefix = "tile-" + std::to_string(round++) + "-";
    for (int i = 0; i < kTiles; ++i) (void)store.request(gpu::image_source::Bytes{prefix + std::to_string(i), files[std::size_t(i)]});
    while (store.has_loading()) {
      if (!store.wait_for_results(std::chrono::seconds(30))) {
        state.SkipWithError("a decode never finished");
        return;
      }
      store.poll_bg();
    }
    auto uploads = store.take_pending_uploads();
    if (uploads.size() != kTiles) state.SkipWithError("not every tile decoded");
    benchmark::DoNotOptimize(uploads.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_StoreDecodesTiles)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StbDecodesTilesInTurn(benchmark::State& state) {
  const auto& files = tiles();
  for (auto _ : state) {
    for (const auto& file : files) {
      int w = 0, h = 0, n = 0;
      stbi_uc* px = stbi_load_from_memory(file->data(), static_cast<int>(file->size()), &w, &h, &n, 4);
      // The store hands its pixels over in a vector: so does the floor.
      std::vector<std::uint8_t> pixels(px, px + std::size_t(w) * std::size_t(h) * 4);
      stbi_image_free(px);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_StbDecodesTilesInTurn)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv, {{"BM_StoreDecodesTiles", "BM_StbDecodesTilesInTurn"}});
}
