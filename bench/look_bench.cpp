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
#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/zss/parser.hpp"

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

namespace theme_data = dravik_quorin::theme_data;

// The bytes of the 39 pairs of a palette, counted alike for both sides.
std::int64_t palette_bytes() {
  std::int64_t n = 0;
  for (const auto& k : theme_data::kThemeKeys) {
    n += static_cast<std::int64_t>(k.key.size() + (theme_data::kDarkTheme.*k.field).size());
  }
  return n;
}

void BM_builtin_themes(benchmark::State& state) {
  for (auto _ : state) {
    auto themes = theme_data::builtin_themes();
    benchmark::DoNotOptimize(themes.data());
  }
  state.SetBytesProcessed(state.iterations() * 25 * palette_bytes());
}
BENCHMARK(BM_builtin_themes);

// The floor: 25 maps filled by hand with the same 39 constant pairs each.
void BM_hand_filled_maps(benchmark::State& state) {
  std::pair<std::string_view, std::string_view> pairs[theme_data::kThemeKeyCount];
  for (std::size_t i = 0; i < theme_data::kThemeKeyCount; ++i) {
    pairs[i] = {theme_data::kThemeKeys[i].key, theme_data::kDarkTheme.*theme_data::kThemeKeys[i].field};
  }
  for (auto _ : state) {
    std::vector<std::unordered_map<std::string, std::string>> maps(25);
    for (auto& m : maps) {
      m.reserve(theme_data::kThemeKeyCount);
      for (const auto& [k, v] : pairs) m.emplace(k, v);
    }
    benchmark::DoNotOptimize(maps.data());
  }
  state.SetBytesProcessed(state.iterations() * 25 * palette_bytes());
}
BENCHMARK(BM_hand_filled_maps);

// A full custom theme and 20 user rules of a few properties each, as the
// advanced editor leaves them.
struct SheetWorkload {
  theme_data::CustomTheme theme;
  theme_data::ZssOverrides overrides;
  std::string text;
};

const SheetWorkload& sheet_workload() {
  static const SheetWorkload w = [] {
    SheetWorkload s;
    s.theme = theme_data::builtin_themes()[2].theme;
    std::size_t n = 0;
    for (const auto& c : theme_data::kZssComponents) {
      for (const auto& sel : c.selectors) {
        if (n++ == 20) break;
        for (const auto& p : sel.properties) s.overrides.set(sel.selector, p.name, p.default_);
      }
    }
    s.text = theme_data::build_full_zss(s.theme, s.overrides);
    return s;
  }();
  return w;
}

void BM_build_full_zss(benchmark::State& state) {
  const SheetWorkload& w = sheet_workload();
  for (auto _ : state) {
    std::string text = theme_data::build_full_zss(w.theme, w.overrides);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.text.size()));
}
BENCHMARK(BM_build_full_zss);

// Reading the text it gives, as the runtime does with every new theme text.
void BM_parse_theme_sheet(benchmark::State& state) {
  const SheetWorkload& w = sheet_workload();
  for (auto _ : state) {
    auto sheet = lumbra2::zss::parse_stylesheet_str(w.text);
    benchmark::DoNotOptimize(sheet);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.text.size()));
}
BENCHMARK(BM_parse_theme_sheet);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {
                               {"BM_t", "BM_map_find_translations"},
                               {"BM_t_param", "BM_map_find_params"},
                               {"BM_builtin_themes", "BM_hand_filled_maps"},
                               {"BM_build_full_zss", "BM_parse_theme_sheet"},
                           });
}
