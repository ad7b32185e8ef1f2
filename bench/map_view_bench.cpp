// Map tiles through the loader beside hand-written threads doing the same
// work: 500 tiles from a loopback server answering after 5 ms (a fresh
// loader and cache, asked every 16 ms as a view's frames ask, against 8
// threads that GET, decode and write the files themselves), and the same
// tiles warm from the disk cache with no server (against 8 threads that
// read and decode the files). The loader must stay within 1.2x and never
// run more than 8 downloads (the max_downloads counter).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bench_ratios.hpp"
#include "lumbra2/testing/tile_fixtures.hpp"
#include "lumbra2/testing/tile_server.hpp"
#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"
#include "lumbra2/widgets/visual/map_view/tile_fetch.hpp"
#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"

namespace {

namespace mv = lumbra2::widgets::visual::map_view;
using lumbra2::gpu::TileKey;
using namespace std::chrono_literals;

constexpr std::uint32_t kTiles = 500;
constexpr std::int64_t kBytesPerRound = std::int64_t{kTiles} * 256 * 256 * 4;

TileKey key_of(std::uint32_t i) { return {i % 25, i / 25, 12, 0}; }

std::string path_of(const TileKey& k) {
  return "/" + std::to_string(k.z) + "/" + std::to_string(k.x) + "/" + std::to_string(k.y) + ".png";
}

// One server for the whole run: every tile the same PNG, 5 ms late.
lumbra2_testing::TileServer& server() {
  static auto* s = [] {
    auto* made = new lumbra2_testing::TileServer();
    made->otherwise({200, lumbra2_testing::tile_png(120, 160, 200), 5ms});
    return made;
  }();
  return *s;
}

// Asks for every tile not yet Ready every 16 ms until all are; the most
// downloads seen running at once.
std::size_t load_all(mv::TileLoader& loader, const std::string& base) {
  std::vector<bool> ready(kTiles, false);
  std::uint32_t left = kTiles;
  std::size_t most = 0;
  while (left > 0) {
    for (std::uint32_t i = 0; i < kTiles; ++i) {
      if (ready[i]) continue;
      const TileKey k = key_of(i);
      const mv::TileEntry e = loader.request_tile(k, [&] { return base + path_of(k); });
      if (e.state == mv::TileEntry::State::Ready) {
        ready[i] = true;
        --left;
      } else if (e.state == mv::TileEntry::State::Failed) {
        return 0;
      }
    }
    most = std::max(most, loader.downloads());
    if (left > 0) std::this_thread::sleep_for(16ms);
  }
  return most;
}

// Eight threads taking tiles in turn.
template <class Work>
void eight_threads(Work work) {
  std::atomic<std::uint32_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (std::uint32_t i = next++; i < kTiles; i = next++) work(i);
    });
  }
  for (auto& t : threads) t.join();
}

void BM_LoaderCold(benchmark::State& state) {
  const std::string base = server().url();
  std::size_t most = 0;
  for (auto _ : state) {
    lumbra2_testing::TempFolder dir;
    mv::TileLoader loader(std::make_shared<mv::TileCache>(dir.path()));
    const std::size_t seen = load_all(loader, base);
    if (seen == 0) state.SkipWithError("a tile failed");
    most = std::max(most, seen);
    while (loader.has_pending()) std::this_thread::yield();
  }
  state.counters["max_downloads"] = static_cast<double>(most);
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_LoaderCold)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HandThreadsCold(benchmark::State& state) {
  const std::string base = server().url();
  const mv::TileFetchOptions options;
  for (auto _ : state) {
    lumbra2_testing::TempFolder dir;
    std::atomic<bool> failed{false};
    eight_threads([&](std::uint32_t i) {
      const TileKey k = key_of(i);
      auto body = mv::fetch_tile(base + path_of(k), options);
      if (!body) {
        failed = true;
        return;
      }
      auto px = mv::decode_tile(*body);
      benchmark::DoNotOptimize(px);
      const auto file = dir.path() / std::to_string(k.provider_id) / std::to_string(k.z) /
                        (std::to_string(k.x) + "_" + std::to_string(k.y) + ".png");
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(body->data()), static_cast<std::streamsize>(body->size()));
    });
    if (failed) state.SkipWithError("a tile failed");
  }
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_HandThreadsCold)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The cache folder filled once, then read by every iteration.
const std::filesystem::path& warm_folder() {
  static auto* dir = [] {
    auto* made = new lumbra2_testing::TempFolder();
    mv::TileCache cache(made->path());
    const auto png = lumbra2_testing::tile_png(120, 160, 200);
    for (std::uint32_t i = 0; i < kTiles; ++i) cache.put(key_of(i), png);
    return made;
  }();
  return dir->path();
}

void BM_LoaderWarm(benchmark::State& state) {
  const auto& folder = warm_folder();
  auto cache = std::make_shared<mv::TileCache>(folder);
  cache->max_tiles = 65536;
  std::size_t most = 0;
  for (auto _ : state) {
    mv::TileLoader loader(cache);
    // No server: a closed loopback port, never reached on a hit.
    const std::size_t seen = load_all(loader, "http://127.0.0.1:1");
    if (seen == 0) state.SkipWithError("a tile missed the cache");
    most = std::max(most, seen);
    while (loader.has_pending()) std::this_thread::yield();
  }
  state.counters["max_downloads"] = static_cast<double>(most);
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_LoaderWarm)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandThreadsWarm(benchmark::State& state) {
  const auto& folder = warm_folder();
  for (auto _ : state) {
    eight_threads([&](std::uint32_t i) {
      const TileKey k = key_of(i);
      const auto file = folder / std::to_string(k.provider_id) / std::to_string(k.z) /
                        (std::to_string(k.x) + "_" + std::to_string(k.y) + ".png");
      const auto bytes = lumbra2_testing::read_bytes(file);
      auto px = mv::decode_tile(bytes);
      benchmark::DoNotOptimize(px);
    });
  }
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_HandThreadsWarm)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_LoaderCold", "BM_HandThreadsCold"}, {"BM_LoaderWarm", "BM_HandThreadsWarm"}});
}
