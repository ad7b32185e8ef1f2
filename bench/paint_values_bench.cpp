// Colour texts and a block of declarations through the style readers,
// beside a general-purpose HTML/CSS engine reading the same texts.
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <string>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/color.hpp"
#include "lumbra2/zss/declarations.hpp"

namespace {

using namespace lumbra2;

// Twelve texts mixing three-, six- and eight-digit hex, function forms and names; one pass of a
// benchmark that uses the whole list counts as twelve items.
const std::vector<std::string> kColorTexts = {
    "#fff",       "#3b82f6",           "#1e1e2ecc",          "#ABC",  "#10b981",      "#00000080",
    "rgb(59, 130, 246)", "rgba(0, 0, 0, 0.5)", "rgba(255,255,255,0.08)", "red", "white", "transparent",
};

// Keeps the seven-character texts that start with '#', so "#3b82f6" and "#10b981" pass, while
// "#fff" (4) and "#1e1e2ecc" (9) drop out.
std::vector<std::string> six_digit_texts() {
  std::vector<std::string> out;
  for (const auto& t : kColorTexts)
    if (t.size() == 7 && t[0] == '#') out.push_back(t);
  return out;
}

// An array rather than a pointer, so sizeof gives the text's length plus its terminating NUL.
const char kBlock[] =
    "color: #333333; background: linear-gradient(to right, #ff0000, #0000ff 75%); margin: 4px 8px; "
    "padding: 2px 4px 6px; border: 1px solid #cccccc; border-radius: 8px 0; width: 50%; height: 12rem; "
    "opacity: 0.5; box-shadow: 0 2px 8px rgba(0, 0, 0, 0.15); font-size: 14px; "
    "background-color: rgba(16, 185, 129, 0.2);";

void BM_ZssColorParse(benchmark::State& state) {
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a parse whose result nobody reads.
    for (const auto& t : kColorTexts) benchmark::DoNotOptimize(zss::Color::parse(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kColorTexts.size()));
}
BENCHMARK(BM_ZssColorParse);

void BM_ColorFromHex(benchmark::State& state) {
  // Built ahead of the timed loop, so filtering and string copies stay out of the measurement.
  const auto texts = six_digit_texts();
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(core::Color::from_hex(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ColorFromHex);

void BM_PeerColorFromString(benchmark::State& state) {
  for (auto _ : state) {
    // Reads the same twelve texts as BM_ZssColorParse, so the two item rates compare directly.
    for (const auto& t : kColorTexts) benchmark::DoNotOptimize(litehtml::web_color::from_string(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kColorTexts.size()));
}
BENCHMARK(BM_PeerColorFromString);

void BM_PeerColorFromStringSixDigits(benchmark::State& state) {
  const auto texts = six_digit_texts();
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(litehtml::web_color::from_string(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_PeerColorFromStringSixDigits);

// The declaration loop of a rule body: name, ":", value, optional ";".
zss::Declarations read_block(std::string_view text) {
  zss::Declarations d;
  zss::parser::ParserCursor c(text);
  while (true) {
    c.skip_whitespace();
    if (c.at_end()) break;
    auto name = zss::parser::parse_identifier(c);
    // This break, like the two below, ends the whole read at the first piece that does not fit;
    // declarations gathered before it are still returned.
    if (!name) break;
    c.skip_whitespace();
    if (c.peek() != U':') break;
    c.advance();
    auto value = zss::parser::parse_value(c);
    if (!value) break;
    zss::parser::insert_with_shorthand_expansion(d, std::move(*name), std::move(*value));
    c.skip_whitespace();
    // A missing semicolon is no error: the loop simply tries to read another name, so the last
    // declaration may end without one.
    if (c.peek() == U';') c.advance();
  }
  return d;
}

void BM_ZssDeclarations(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_block(kBlock));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof kBlock - 1));
}
BENCHMARK(BM_ZssDeclarations);

void BM_PeerStyleAdd(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh style each pass, as read_block starts with empty declarations; building and
    // destroying it is timed on both sides.
    litehtml::style st;
    st.add(kBlock, "", nullptr);
    benchmark::DoNotOptimize(st);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof kBlock - 1));
}
BENCHMARK(BM_PeerStyleAdd);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
