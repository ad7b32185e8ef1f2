// Panning a headless 1280 x 800 map at zoom 12, 3 px a frame back and
// forth over 60 px so its 63 cells stay the same (all in the atlas), through
// the application handler until glFinish, beside a raw-GL floor drawing the
// same 63 textured quads from one 2048 x 2048 texture in one draw.
//
// Map tiles through the loader beside hand-written threads doing the same
// work: 500 tiles from a loopback server answering after 5 ms (a fresh
// loader and cache, asked every 16 ms as a view's frames ask, against 8
// threads that GET, decode and write the files themselves), and the same
// tiles warm from the disk cache with no server (against 8 threads that
// read and decode the files). The loader must stay within 1.2x and never
// run more than 8 downloads (the max_downloads counter). The cold rounds
// time from the first request until every tile is Ready; making and
// removing the folder, and the cache's closing flush (exit_flush_ms), are
// outside on both sides.
//
// `asks` is how many 16 ms asks a round took and `ready_per_ask` the most
// tiles one ask found newly Ready. A loader keeps at most its Ready budget
// (128) of tiles the view has not taken, so one ask takes at most that
// many: 500 tiles need the first ask and four more, 64 ms however fast the
// threads decode.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bench_ratios.hpp"
#include "gpu_frame_content.hpp"
#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/widgets/visual/map_view.hpp"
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

struct Round {
  std::size_t most_downloads = 0;  // 0: a tile failed
  std::uint32_t asks = 0;
  std::uint32_t most_ready_per_ask = 0;
};

// Asks for every tile not yet Ready every 16 ms until all are.
Round load_all(mv::TileLoader& loader, const std::string& base) {
  std::vector<bool> ready(kTiles, false);
  std::uint32_t left = kTiles;
  Round round;
  while (left > 0) {
    loader.begin_frame();
    const std::uint32_t before = left;
    for (std::uint32_t i = 0; i < kTiles; ++i) {
      if (ready[i]) continue;
      const TileKey k = key_of(i);
      const mv::TileEntry e = loader.request_tile(k, [&] { return base + path_of(k); });
      if (e.state == mv::TileEntry::State::Ready) {
        ready[i] = true;
        --left;
      } else if (e.state == mv::TileEntry::State::Failed) {
        return {};
      }
    }
    round.most_downloads = std::max(round.most_downloads, loader.downloads());
    round.asks += 1;
    round.most_ready_per_ask = std::max(round.most_ready_per_ask, before - left);
    if (left > 0) std::this_thread::sleep_for(16ms);
  }
  return round;
}

// The rounds' most downloads at once, mean asks and most tiles one ask took.
struct Rounds {
  std::size_t most_downloads = 0;
  std::uint32_t asks = 0;
  std::uint32_t most_ready_per_ask = 0;
  bool failed = false;

  void add(const Round& r) {
    failed = failed || r.most_downloads == 0;
    most_downloads = std::max(most_downloads, r.most_downloads);
    asks += r.asks;
    most_ready_per_ask = std::max(most_ready_per_ask, r.most_ready_per_ask);
  }
  void report(benchmark::State& state) const {
    state.counters["max_downloads"] = static_cast<double>(most_downloads);
    state.counters["asks"] = static_cast<double>(asks) / static_cast<double>(state.iterations());
    state.counters["ready_per_ask"] = static_cast<double>(most_ready_per_ask);
  }
};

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
  Rounds rounds;
  double flush_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      lumbra2_testing::TempFolder dir;
      auto cache = std::make_shared<mv::TileCache>(dir.path());
      auto loader = std::make_unique<mv::TileLoader>(cache);
      state.ResumeTiming();
      rounds.add(load_all(*loader, base));
      if (rounds.failed) state.SkipWithError("a tile failed");
      while (loader->has_pending()) std::this_thread::yield();
      state.PauseTiming();
      // The exit's flush, which syncs the tiles and writes the index, is
      // after the goal's "all Ready": timed apart.
      loader.reset();
      while (cache.use_count() > 1) std::this_thread::yield();
      const auto start = std::chrono::steady_clock::now();
      cache.reset();
      flush_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.ResumeTiming();
  }
  rounds.report(state);
  state.counters["exit_flush_ms"] = flush_ms / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * kBytesPerRound);
}
BENCHMARK(BM_LoaderCold)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HandThreadsCold(benchmark::State& state) {
  const std::string base = server().url();
  const mv::TileFetchOptions options;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<lumbra2_testing::TempFolder>();
    state.ResumeTiming();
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
      const auto file = dir->path() / std::to_string(k.provider_id) / std::to_string(k.z) /
                        (std::to_string(k.x) + "_" + std::to_string(k.y) + ".png");
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(body->data()), static_cast<std::streamsize>(body->size()));
    });
    if (failed) state.SkipWithError("a tile failed");
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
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
  Rounds rounds;
  for (auto _ : state) {
    mv::TileLoader loader(cache);
    // No server: a closed loopback port, never reached on a hit.
    rounds.add(load_all(loader, "http://127.0.0.1:1"));
    if (rounds.failed) state.SkipWithError("a tile missed the cache");
    while (loader.has_pending()) std::this_thread::yield();
  }
  rounds.report(state);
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

// --- Panning -------------------------------------------------------------------

constexpr std::uint8_t kPanZoom = 12;
constexpr int kPanStart = 640, kPanEnd = 700, kPanY = 400;

// The centre with its pixel offset in tile (2476, 1283) at (100, 50): a
// drag of up to 60 px east keeps the offset in 40..100, where the grid of a
// 1280 x 800 view is 9 x 7 cells.
std::pair<double, double> pan_centre() {
  const double cx = 2476 + 100.0 / 256, cy = 1283 + 50.0 / 256;
  return {mv::tile_y_to_lat(cy, kPanZoom), cx / 4096.0 * 360.0 - 180.0};
}

std::vector<mv::TileCell> pan_cells() {
  const auto [lat, lon] = pan_centre();
  return mv::tile_grid(lat, lon, kPanZoom, 0, 0, 1280, 800);
}

void BM_PanThroughHandler(benchmark::State& state) {
  const auto [lat, lon] = pan_centre();
  lumbra2::testing::HeadlessApp app(lumbra2::app::App::new_().with_width(1280).with_height(800),
                                    lumbra2::testing::root_factory([lat = lat, lon = lon] {
                                      return std::make_unique<lumbra2::widgets::visual::MapView>(
                                          lumbra2::widgets::visual::MapView(lat, lon)
                                              .zoom(kPanZoom)
                                              .provider({"Bench", "http://127.0.0.1:1/{z}/{x}/{y}.png", {"a"},
                                                         "© bench", 0, 19}));
                                    }));
  app.resume();
  if (!app.handler->renderer || !app.handler->main_window_id) {
    state.SkipWithError("no headless GPU");
    return;
  }
  const auto cells = pan_cells();
  {
    auto atlas = app.handler->renderer->tile_atlas();
    std::lock_guard lock(atlas->mutex);
    // Opaque, as the tiles of every map provider are.
    std::vector<std::uint8_t> pixels(lumbra2::gpu::kTileBytes, 180);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    for (const auto& c : cells) (void)atlas->atlas.insert_tile({c.x, c.y, c.z, 0}, pixels);
  }
  const auto id = *app.handler->main_window_id;
  const auto send = [&](const lumbra2::window::WindowEvent& e) {
    if (auto w = app.main_window()) w->apply(e);
    app.handler->on_window_event(app.active(), id, e);
  };
  send(lumbra2::window::CursorMoved{kPanStart, kPanY});
  send(lumbra2::window::MouseInput{lumbra2::window::ElementState::Pressed, lumbra2::input::MouseButton::Left});
  app.handler->render_main_frame();
  glFinish();
  int x = kPanStart, step = 3;
  for (auto _ : state) {
    x += step;
    if (x >= kPanEnd || x <= kPanStart) step = -step;
    send(lumbra2::window::CursorMoved{static_cast<double>(x), kPanY});
    app.handler->render_main_frame();
    glFinish();
  }
  state.counters["cells"] = static_cast<double>(cells.size());
  // Tiles asked of the loader while panning: none when every cell stays in
  // the atlas.
  for (const auto& node : app.handler->tree.storage) {
    if (const auto* e = dynamic_cast<const lumbra2::widgets::visual::MapViewElement*>(node.element.get())) {
      state.counters["requested"] = static_cast<double>(e->loader()->entry_count());
    }
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 800 * 4);
}
BENCHMARK(BM_PanThroughHandler)->UseRealTime()->Unit(benchmark::kMillisecond);

GLuint compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// The 63 quads from one 2048 x 2048 texture, one draw, into a 1280 x 800
// target.
void BM_PanRawGlFloor(benchmark::State& state) {
  lumbra2::testing::HeadlessApp app(lumbra2::app::App::new_().with_width(64).with_height(64),
                                    lumbra2::testing::root_factory([] {
                                      return std::make_unique<lumbra2::widgets::visual::MapView>(
                                          lumbra2::widgets::visual::MapView(0, 0).width(1).height(1));
                                    }));
  app.resume();  // for its GL context
  if (!app.handler->renderer) {
    state.SkipWithError("no headless GPU");
    return;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
out vec2 v_uv;
void main() { v_uv = uv; gl_Position = vec4(pos.x / 640.0 - 1.0, 1.0 - pos.y / 400.0, 0.0, 1.0); })"));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec2 v_uv;
uniform sampler2D atlas;
out vec4 colour;
void main() { colour = texture(atlas, v_uv); })"));
  glLinkProgram(program);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<std::uint8_t> pixels(std::size_t{2048} * 2048 * 4, 180);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  gpu_frame::Target target;
  const auto cells = pan_cells();
  int x = 0, step = 3;
  std::vector<float> vertices;
  const auto frame = [&] {
    x += step;
    if (x >= kPanEnd - kPanStart || x <= 0) step = -step;
    vertices.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const float l = cells[i].left + static_cast<float>(x), t = cells[i].top;
      const float u = static_cast<float>(i % 8) / 8, v = static_cast<float>(i / 8) / 8;
      const float quad[6][4] = {{l, t, u, v},
                                {l + 256, t, u + 0.125f, v},
                                {l, t + 256, u, v + 0.125f},
                                {l + 256, t, u + 0.125f, v},
                                {l + 256, t + 256, u + 0.125f, v + 0.125f},
                                {l, t + 256, u, v + 0.125f}};
      for (const auto& corner : quad) vertices.insert(vertices.end(), corner, corner + 4);
    }
    target.bind_and_clear();
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(std::uintptr_t{8}));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 4));
  };
  frame();
  glFinish();
  for (auto _ : state) {
    frame();
    glFinish();
  }
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteTextures(1, &texture);
  glDeleteProgram(program);
  state.counters["cells"] = static_cast<double>(cells.size());
  state.SetBytesProcessed(state.iterations() * 1280 * 800 * 4);
}
BENCHMARK(BM_PanRawGlFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_PanThroughHandler", "BM_PanRawGlFloor"},
                            {"BM_LoaderCold", "BM_HandThreadsCold"},
                            {"BM_LoaderWarm", "BM_HandThreadsWarm"}});
}
