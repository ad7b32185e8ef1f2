// The client's look and language: `t` and `t_param` beside a hash map of the
// same entries. Every lookup must stay allocation-free, which a replaced
// global operator new counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench_ratios.hpp"
#include "dravik_quorin/i18n/params.hpp"
#include "dravik_quorin/i18n/translations.hpp"

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes free() inside a replaced operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using dravik_quorin::i18n::Entry;
using dravik_quorin::i18n::Lang;

// ---------------------------------------------------------------- Language

// Every key of a table and as many misses that come close to a key: in
// capitals, with a trailing blank, with the last byte changed (an unknown
// key of a real length) and too long; shuffled the same way for both sides.
struct Workload {
  std::vector<std::string> storage;
  std::vector<std::string_view> keys;
  std::int64_t bytes = 0;
};

template <std::size_t N>
Workload make_workload(std::span<const Entry, N> entries, std::size_t longest) {
  Workload w;
  w.storage.reserve(2 * N);
  std::size_t i = 0;
  for (const Entry& e : entries) {
    w.storage.emplace_back(e.key);
    std::string miss(e.key);
    switch (i++ % 4) {
      case 0: std::transform(miss.begin(), miss.end(), miss.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }); break;
      case 1: miss += ' '; break;
      case 2: miss.back() = '~'; break;
      default: miss.resize(longest + 1, '_'); break;
    }
    w.storage.push_back(std::move(miss));
  }
  std::mt19937 rng(42);
  std::shuffle(w.storage.begin(), w.storage.end(), rng);
  for (const std::string& s : w.storage) {
    w.keys.emplace_back(s);
    w.bytes += static_cast<std::int64_t>(s.size());
  }
  return w;
}

const Workload& translation_workload() {
  static const Workload w = make_workload(dravik_quorin::i18n::translations(), 36);
  return w;
}

const Workload& param_workload() {
  static const Workload w = make_workload(dravik_quorin::i18n::params(), 24);
  return w;
}

template <std::size_t N>
std::unordered_map<std::string_view, const Entry*> map_of(std::span<const Entry, N> entries) {
  std::unordered_map<std::string_view, const Entry*> map;
  map.reserve(N);
  for (const Entry& e : entries) map.emplace(e.key, &e);
  return map;
}

void run_lookups(benchmark::State& state, const Workload& w, std::string_view (*lookup)(std::string_view, Lang) noexcept) {
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    unsigned lang = 0;
    for (std::string_view key : w.keys) {
      benchmark::DoNotOptimize(lookup(key, static_cast<Lang>(lang)));
      lang = lang == 2 ? 0 : lang + 1;
    }
  }
  const std::size_t allocations = g_allocations.load() - before;
  state.counters["allocs"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the lookup allocated");
  state.SetBytesProcessed(state.iterations() * w.bytes);
}

void run_map_finds(benchmark::State& state, const Workload& w,
                   const std::unordered_map<std::string_view, const Entry*>& map) {
  for (auto _ : state) {
    for (std::string_view key : w.keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetBytesProcessed(state.iterations() * w.bytes);
}

void BM_t(benchmark::State& state) { run_lookups(state, translation_workload(), dravik_quorin::i18n::t); }
BENCHMARK(BM_t);

void BM_map_find_translations(benchmark::State& state) {
  static const auto map = map_of(dravik_quorin::i18n::translations());
  run_map_finds(state, translation_workload(), map);
}
BENCHMARK(BM_map_find_translations);

void BM_t_param(benchmark::State& state) { run_lookups(state, param_workload(), dravik_quorin::i18n::t_param); }
BENCHMARK(BM_t_param);

void BM_map_find_params(benchmark::State& state) {
  static const auto map = map_of(dravik_quorin::i18n::params());
  run_map_finds(state, param_workload(), map);
}
BENCHMARK(BM_map_find_params);

// ---------------------------------------------------------------- Themes

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {
                               {"BM_t", "BM_map_find_translations"},
                               {"BM_t_param", "BM_map_find_params"},
                           });
}
