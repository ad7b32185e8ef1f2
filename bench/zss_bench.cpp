// Sheet parsing and var() resolution, beside a general-purpose HTML/CSS
// engine's stylesheet parser on the same text and beside resolution done by
// hand.
#include <benchmark/benchmark.h>
#include <litehtml.h>
#include <malloc.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/number_text.hpp"

namespace {

using namespace lumbra2;

// Fixed allocator thresholds for both sides. glibc otherwise raises them
// as large blocks come and go, and whenever a freed sheet leaves more than
// the current threshold free at the top of the heap it hands those pages
// back and the next read faults them in again: which side pays for that
// (two to five times its parse) follows from where the last live block
// happens to lie, not from either parser.
const bool kHeapPinned = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

const char* const kDeclarations[] = {
    "color: #3b82f6",
    "background-color: rgba(15, 23, 42, 0.85)",
    "width: 240px",
    "font-size: 1.25em",
    "margin: 4px 8px",
    "padding: 2px 4px 6px 8px",
    "border: 1px solid #cbd5e1",
    "border-radius: 6px",
    "background: linear-gradient(to bottom, #ffffff, #e2e8f0)",
    "box-shadow: 0 2px 8px rgba(0, 0, 0, 0.25)",
    "transition: opacity 0.2s ease-in-out",
    "opacity: 0.9",
};
constexpr std::size_t kDeclarationCount = std::size(kDeclarations);

struct Group {
  std::string outer, middle, inner;  // selectors of the three levels
};

Group group(std::size_t i) {
  std::string n = std::to_string(i);
  switch (i % 4) {
    case 0:
      return {".panel" + n, ".card", "> .title"};
    case 1:
      return {"Panel" + n, "Button.primary", "> .label"};
    case 2:
      return {".list" + n, ".item:hover", "> Label"};
    default:
      return {"Window" + n, ".row", "> .a" + n + ", > .b" + n};
  }
}

void body(std::string& out, std::size_t seed) {
  for (std::size_t k = 0; k < 4; ++k) {
    out += kDeclarations[(seed * 5 + k * 3) % kDeclarationCount];
    out += "; ";
  }
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The inner selector written after its context: "> .a, > .b" becomes
// "ctx > .a, ctx > .b".
std::string flat_inner(const std::string& context, const std::string& inner) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = inner.find(',', start);
    std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!out.empty()) out += ", ";
    out += context + " " + std::string(trim_spaces(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

constexpr std::size_t kTarget = 1 << 20;

struct Texts {
  std::string flat, nested;
  std::size_t rules = 0;  // rules of the flat text, also those of the nested one
};

const Texts& texts() {
  static const Texts t = [] {
    Texts t;
    t.nested = ":root {";
    for (int v = 0; v < 64; ++v) t.nested += " --c" + std::to_string(v) + ": #" + std::to_string(100000 + v) + ";";
    t.nested += " }\n@keyframes pulse { from { opacity: 0 } 50% { opacity: 0.5 } to { opacity: 1 } }\n";
    for (std::size_t i = 0; t.flat.size() < kTarget; ++i) {
      Group g = group(i);
      std::string middle = g.outer + " " + g.middle;
      t.flat += g.outer + " { ";
      body(t.flat, i);
      t.flat += "}\n" + middle + " { ";
      body(t.flat, i + 1);
      t.flat += "}\n" + flat_inner(middle, g.inner) + " { ";
      body(t.flat, i + 2);
      t.flat += "}\n";
      t.nested += g.outer + " { ";
      body(t.nested, i);
      t.nested += g.middle + " { ";
      body(t.nested, i + 1);
      t.nested += g.inner + " { ";
      body(t.nested, i + 2);
      t.nested += "} } }\n";
      t.rules += 3;
    }
    return t;
  }();
  return t;
}

// Heap bytes one parsed sheet holds, per rule of the text: `parse` returns
// what it read, held until the count is taken. Outside the timed loop.
template <typename Parse>
double bytes_per_rule(Parse parse) {
  const double before = static_cast<double>(mallinfo2().uordblks);
  auto held = parse();
  const double after = static_cast<double>(mallinfo2().uordblks);
  benchmark::DoNotOptimize(held);
  return (after - before) / static_cast<double>(texts().rules);
}

void report(benchmark::State& state, std::size_t bytes, double held_per_rule) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(texts().rules), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["B/rule"] = held_per_rule;
}

// Each iteration reads a sheet and frees the one read before it, as a
// reload does: the new sheet is read while the old one is still held.
// Freeing the only sheet each time instead would let the allocator hand
// its pages back to the system at once and fault them in again on the
// next read, which measures where the heap's last live block happens to
// lie rather than either parser.
void parse_sheets(benchmark::State& state, const std::string& text, const char* lost) {
  std::optional<std::expected<zss::StyleSheet, zss::ParseError>> previous;
  for (auto _ : state) {
    auto sheet = zss::parse_stylesheet_str(text);
    if (!sheet || sheet->rules.size() != texts().rules) state.SkipWithError(lost);
    benchmark::DoNotOptimize(sheet);
    previous = std::move(sheet);
  }
  previous.reset();
  report(state, text.size(), bytes_per_rule([&] { return zss::parse_stylesheet_str(text); }));
}

void BM_ZssParseFlat(benchmark::State& state) { parse_sheets(state, texts().flat, "flat sheet lost rules"); }
BENCHMARK(BM_ZssParseFlat)->Unit(benchmark::kMillisecond);

void BM_PeerParseFlat(benchmark::State& state) {
  const Texts& t = texts();
  std::unique_ptr<litehtml::css> previous;
  for (auto _ : state) {
    auto css = std::make_unique<litehtml::css>();
    css->parse_stylesheet(t.flat.c_str(), "", nullptr, nullptr);
    benchmark::DoNotOptimize(css->selectors().size());
    previous = std::move(css);
  }
  previous.reset();
  report(state, t.flat.size(), bytes_per_rule([&] {
           auto css = std::make_unique<litehtml::css>();
           css->parse_stylesheet(t.flat.c_str(), "", nullptr, nullptr);
           return css;
         }));
}
BENCHMARK(BM_PeerParseFlat)->Unit(benchmark::kMillisecond);

void BM_ZssParseNested(benchmark::State& state) { parse_sheets(state, texts().nested, "nested sheet lost rules"); }
BENCHMARK(BM_ZssParseNested)->Unit(benchmark::kMillisecond);

// 500 custom properties; --a3 -> --a2 -> --a1 -> 4px.
struct Variables {
  zss::StyleEngine engine;
  std::unordered_map<std::string, zss::StyleValue> map;  // the same, for the hand-made side
};

const Variables& variables() {
  static const Variables v = [] {
    Variables v;
    auto set = [&](std::string name, zss::StyleValue value) {
      v.map[name] = value;
      v.engine.stylesheet.set_variable(std::move(name), std::move(value));
    };
    for (int i = 0; i < 494; ++i) set("--v" + std::to_string(i), zss::StyleValue{zss::StyleValue::Length{float(i), zss::LengthUnit::Px}});
    set("--a1", zss::StyleValue{zss::StyleValue::Length{4, zss::LengthUnit::Px}});
    set("--a2", zss::StyleValue{zss::StyleValue::Var{"--a1"}});
    set("--a3", zss::StyleValue{zss::StyleValue::Var{"--a2"}});
    set("--shade", zss::StyleValue{zss::Color{15, 23, 42, 64}});
    set("--from", zss::StyleValue{zss::Color{255, 255, 255, 255}});
    set("--to", zss::StyleValue{zss::Color{226, 232, 240, 255}});
    return v;
  }();
  return v;
}

const zss::StyleValue kChain{zss::StyleValue::Var{"--a3"}};
const zss::StyleValue kShadow{std::string("0 2px 8px var(--shade)")};
const zss::StyleValue kGradient{std::string("linear-gradient(var(--from), var(--to))")};

void BM_ResolveValue(benchmark::State& state) {
  const Variables& v = variables();
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.engine.resolve_value(kChain));
    benchmark::DoNotOptimize(v.engine.resolve_value(kShadow));
    benchmark::DoNotOptimize(v.engine.resolve_value(kGradient));
  }
}
BENCHMARK(BM_ResolveValue);

std::string hex(const zss::StyleValue& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto& c = std::get<zss::Color>(value.value);
  std::string out = "#";
  for (std::uint8_t ch : {c.r, c.g, c.b}) {
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  }
  return out;
}

zss::StyleValue parse(const std::string& text) {
  zss::parser::ParserCursor cursor(text);
  auto value = zss::parser::parse_value(cursor);
  return value ? std::move(*value) : zss::StyleValue{};
}

// The same work written out for these three values: a lookup and a copy per
// reference, then the substituted text read as a value.
void BM_ResolveByHand(benchmark::State& state) {
  const Variables& v = variables();
  for (auto _ : state) {
    zss::StyleValue a3 = v.map.at("--a3");
    zss::StyleValue a2 = v.map.at(std::get<zss::StyleValue::Var>(a3.value).name);
    zss::StyleValue a1 = v.map.at(std::get<zss::StyleValue::Var>(a2.value).name);
    benchmark::DoNotOptimize(a1);
    zss::StyleValue shade = v.map.at("--shade");
    benchmark::DoNotOptimize(parse("0 2px 8px " + hex(shade)));
    zss::StyleValue from = v.map.at("--from");
    zss::StyleValue to = v.map.at("--to");
    benchmark::DoNotOptimize(parse("linear-gradient(" + hex(from) + ", " + hex(to) + ")"));
  }
}
BENCHMARK(BM_ResolveByHand);

}  // namespace

BENCHMARK_MAIN();
