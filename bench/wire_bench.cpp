// Reading a large JSON document into the generic value, against two other
// JSON readers on the same bytes.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "quorin_common/wire/decode.hpp"
#include "quorin_common/wire/value.hpp"
#include "bench_ratios.hpp"

namespace wire = quorin_common::wire;

namespace {

// A linear congruential generator with a fixed seed, so repeated runs read the same document. The
// state wraps at 64 bits; the shift by 33 drops the weak low bits and leaves 31, so results stay
// below 2,147,483,648.
class Rng {
 public:
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_ >> 33;
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

const char* const kWords[] = {"Тепловычислитель", "узел учёта", "ул. Абая", "Karat", "подъезд", "water",
                              "meter", "Қала", "ГВС", "ХВС", "flow", "счётчик"};
// Written into the text as escapes, not as the characters they stand for, so the reader must
// decode them; the last is a surrogate pair that has to be joined into one code point.
const char* const kEscapes[] = {"\\\"", "\\\\", "\\n", "\\t", "\\/", "\\u00e9", "\\u0416", "\\ud83d\\ude00"};

void append_text(std::string& out, Rng& rng) {
  out.push_back('"');
  int pieces = 1 + static_cast<int>(rng.below(5));
  for (int i = 0; i < pieces; ++i) {
    if (i) out.push_back(' ');
    out += kWords[rng.below(std::size(kWords))];
    if (rng.below(4) == 0) out += kEscapes[rng.below(std::size(kEscapes))];
  }
  out.push_back('"');
}

// Days stop at 28 so that the date exists in whichever month is drawn.
void append_time(std::string& out, Rng& rng) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"2025-%02d-%02dT%02d:%02d:%02d.%03dZ\"", 1 + static_cast<int>(rng.below(12)),
                1 + static_cast<int>(rng.below(28)), static_cast<int>(rng.below(24)), static_cast<int>(rng.below(60)),
                static_cast<int>(rng.below(60)), static_cast<int>(rng.below(1000)));
  out += buf;
}

// Values run from -20000 to 79999.999. Seventeen significant digits let a double be read back
// exactly and make many of the numbers long.
void append_float(std::string& out, Rng& rng) {
  char buf[64];
  double v = static_cast<double>(rng.below(100000000)) / 1000.0 - 20000.0;
  std::snprintf(buf, sizeof buf, "%.17g", v);
  out += buf;
}

// About 10.5 MB: an array of reading-like objects.
std::string make_document() {
  Rng rng;
  std::string out = "[";
  // The size is tested before an object is added, so the last one carries the text slightly past
  // 10,500,000 bytes.
  for (std::size_t n = 0; out.size() < 10'500'000; ++n) {
    if (n) out.push_back(',');
    out += "{\"id\":" + std::to_string(n);
    out += ",\"device_id\":\"";
    char uuid[40];
    // 8 + 4 + 4 + 4 + 12 digits and four hyphens make 36 characters, which fit the 40 with the
    // final zero. The widths hold because `next` has at most 31 bits, or 8 hex digits; the last
    // group is filled up with zeros.
    std::snprintf(uuid, sizeof uuid, "%08llx-%04llx-4%03llx-8%03llx-%012llx", static_cast<unsigned long long>(rng.next()),
                  static_cast<unsigned long long>(rng.below(0x10000)), static_cast<unsigned long long>(rng.below(0x1000)),
                  static_cast<unsigned long long>(rng.below(0x1000)), static_cast<unsigned long long>(rng.next()));
    out += uuid;
    out += "\",\"name\":";
    append_text(out, rng);
    out += ",\"timestamp\":";
    append_time(out, rng);
    out += ",\"counter\":" + std::to_string(rng.next());
    out += ",\"delta\":-" + std::to_string(rng.below(100000));
    out += ",\"heat\":";
    append_float(out, rng);
    out += ",\"ok\":";
    out += rng.below(2) ? "true" : "false";
    out += ",\"note\":null,\"values\":[";
    int count = static_cast<int>(rng.below(8));
    for (int i = 0; i < count; ++i) {
      if (i) out.push_back(',');
      append_float(out, rng);
    }
    out += "],\"channels\":[[";
    out += std::to_string(rng.below(1000)) + "," + std::to_string(rng.below(1000));
    out += "],[";
    append_time(out, rng);
    out += ",";
    append_text(out, rng);
    out += "]],\"meta\":{\"zone\":";
    append_text(out, rng);
    out += ",\"t1\":";
    append_float(out, rng);
    out += "}}";
  }
  out += "]";
  return out;
}

// Built at the first call. The benchmarks call it before their loops, so making the text is not
// timed.
const std::string& document() {
  static const std::string doc = make_document();
  return doc;
}

// Reads the document into a fresh tree each time. With `kTimeFree` false the
// freeing of that tree is left out of the timing: what the reading itself
// costs, apart from handing the memory back to the allocator.
template <bool kTimeFree>
void wire_value(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = wire::from_body<wire::Value>(doc);
    if (!v) {
      state.SkipWithError(v.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(v);
    // With `kTimeFree` true, `v` is destroyed at the end of the loop body while the clock runs.
    // Otherwise the move hands the tree to `freed`, which dies inside the pause.
    if constexpr (!kTimeFree) {
      state.PauseTiming();
      { auto freed = std::move(v); }
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_WireValue(benchmark::State& state) { wire_value<true>(state); }
void BM_WireValueReadOnly(benchmark::State& state) { wire_value<false>(state); }

void BM_Nlohmann(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    // The value is freed inside the timed loop as well, so its counterpart is `BM_WireValue` and
    // not the read-only variant.
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_SimdjsonDom(benchmark::State& state) {
  const std::string& doc = document();
  // simdjson may read a little past the end of its input and needs the padded copy, made once
  // outside the timing. The parser is reused and owns the memory behind `root`, so no tree is
  // freed in an iteration.
  simdjson::padded_string padded(doc);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root)) {
      state.SkipWithError("simdjson failed");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(BM_WireValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WireValueReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv, {{"BM_WireValue", "BM_SimdjsonDom"},
                                         {"BM_WireValueReadOnly", "BM_SimdjsonDom"},
                                         {"BM_WireValue", "BM_Nlohmann"}});
}
