// Throughput of the device and reading records on bodies of the size the
// readings page and the device list receive, beside a generic JSON parser
// reading the same bytes: its parse alone, its parse with the conversion into
// plain structs of the same fields, and its building and writing of the
// equivalent document.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_ratios.hpp"

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

namespace models = quorin_common::models;
namespace wire = quorin_common::wire;

// Two JSON bodies are built in memory, an array of 10,000 readings and one of 5,000 devices, and
// each benchmark runs one operation on one of them. The body functions keep their text in
// function-local statics, so every benchmark on the same records reads the same bytes. The
// templates decode and encode go through the wire layer, while the nlohmann functions take the
// generic route by way of the Plain structs and their from_json and to_json overloads. Each run
// sets a byte count, so the results compare as bytes per second, and main names the pairs to set
// side by side.
std::string uuid_text(std::uint64_t n) {
  char buf[40];
  // The text is 36 characters for any n below 2^48, which leaves room for the terminator in 40.
  // For n = 299 it is 0000012b-0000-4000-8000-00000000012b.
  std::snprintf(buf, sizeof buf, "%08llx-0000-4000-8000-%012llx", static_cast<unsigned long long>(n & 0xffffffff),
                static_cast<unsigned long long>(n));
  return buf;
}

// 10,000 readings of 20 register values each.
const std::string& readings_body() {
  // Built on the first call and kept until exit, so the reference handed out stays valid.
  static const std::string body = [] {
    static constexpr const char* kUnits[] = {"°C", "м3", "Гкал", "МПа", "ч"};
    static constexpr const char* kStatuses[] = {R"("ok")", R"("timeout")", R"({"device_error":"Ошибка 5"})"};
    std::string s = "[";
    for (int r = 0; r < 10000; ++r) {
      if (r) s += ',';
      s += R"({"device_id":")" + uuid_text(static_cast<std::uint64_t>(r % 300)) + R"(","timestamp":"2024-01-)";
      // Days run from 10 to 29 and hours from 10 to 23, so both have two digits without padding.
      // Reading 25 gets 2024-01-15T21:00:00Z.
      s += std::to_string(10 + r % 20) + "T" + std::to_string(10 + r % 14) + R"(:00:00Z","data_type":"hourly","values":[)";
      for (int v = 0; v < 20; ++v) {
        if (v) s += ',';
        // std::to_string prints a double with six decimals: r = 1, v = 2 gives 22.620000.
        s += R"({"name":"param_)" + std::to_string(v) + R"(","value":)" + std::to_string(r * 0.37 + v * 11.125) +
             R"(,"unit":")" + kUnits[v % 5] + '"';
        // Five of the 20 values carry raw_value (v = 0, 4, 8, 12, 16) and two carry text_value (v
        // = 9, 19), so the optional fields are met both present and absent, and never both in one
        // value.
        if (v % 4 == 0) s += R"(,"raw_value":)" + std::to_string(r * 7 + v);
        if (v % 10 == 9) s += R"(,"text_value":"н/д")";
        s += '}';
      }
      s += R"(],"status":)";
      // Every third reading has the object form of the status, the others a bare string.
      s += kStatuses[r % 3];
      s += '}';
    }
    return s + "]";
  }();
  return body;
}

// 5,000 devices, each with a handful of metadata properties.
const std::string& devices_body() {
  static const std::string body = [] {
    std::string s = "[";
    for (int i = 0; i < 5000; ++i) {
      if (i) s += ',';
      const std::string n = std::to_string(i);
      // Custom device types come at every seventh index, and client and server connections
      // alternate. The modbus address wraps within 1 to 247: index 246 gives 247, index 247 gives
      // 1 again.
      s += R"({"id":")" + uuid_text(static_cast<std::uint64_t>(i)) + R"(","name":"Узел учёта )" + n +
           R"(","device_type":)" + (i % 7 ? std::string(R"("vkt7")") : std::string(R"({"custom":"Пульсар"})")) +
           R"(,"resource_type":"heating","connection":)" +
           (i % 2 ? R"({"client":{"host":"10.0.)" + std::to_string(i % 250) + R"(.5","port":502}})"
                  : std::string(R"({"server":{"listen_port":)") + std::to_string(4000 + i % 1000) + "}}") +
           R"(,"modbus_address":)" + std::to_string(i % 247 + 1) + R"(,"serial_number":"SN-)" + n +
           R"(","location":null,"enabled":true,"created_at":"2024-01-15T09:00:00Z","updated_at":"2024-02-01T12:30:00.250Z",)"
           R"("metadata":{"device_number":)" + n + R"(,"consumer":"ООО Тепло )" + n +
           R"(","address":"ул. Ленина, )" + n + R"(","city":"Омск","street":"Ленина","ip_address":"10.0.0.)" +
           std::to_string(i % 250) + R"(","tags":["a","b"],"extra":{"z":1,"a":null}}})";
    }
    return s + "]";
  }();
  return body;
}

template <class T>
void decode(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    // The result lives for one pass, so freeing the decoded records is timed along with making
    // them.
    auto r = wire::from_body<std::vector<T>>(body);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      // SkipWithError marks the run as failed but does not leave the function; the return does.
      return;
    }
    benchmark::DoNotOptimize(r->data());
  }
  // The rate counts input bytes, the body once per pass.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

template <class T>
void encode(benchmark::State& state, const std::string& body) {
  // Decoded once, ahead of the loop, so that the timing covers writing alone.
  auto records = wire::from_body<std::vector<T>>(body);
  if (!records) {
    state.SkipWithError(records.error().to_string().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = wire::to_json(*records);
    // Counts the bytes actually written, since the output need not be as long as the body it was
    // decoded from.
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// A malformed body would throw from parse here rather than mark the run as skipped. Freeing the
// document tree is part of each pass.
void nlohmann_parse(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    auto j = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The records as plain structs for the generic parser: texts where we hold
// UUIDs and times, the status as its kind and text.
struct PlainValue {
  std::string name;
  double value = 0;
  std::string unit;
  // Stays empty when the key is missing or null.
  std::optional<std::uint32_t> raw_value;
  std::optional<std::string> text_value;
};

// The text matters for the kind device_error, which is written as an object with that one key; any
// other kind is written as a bare string.
struct PlainStatus {
  std::string kind;
  std::string text;
};

struct PlainReading {
  std::string device_id;
  std::string timestamp;
  std::string data_type;
  std::vector<PlainValue> values;
  PlainStatus status;
};

// The library finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the structs. A missing required key makes at throw.
void from_json(const nlohmann::json& j, PlainValue& v) {
  j.at("name").get_to(v.name);
  j.at("value").get_to(v.value);
  j.at("unit").get_to(v.unit);
  if (auto it = j.find("raw_value"); it != j.end() && !it->is_null()) v.raw_value = it->get<std::uint32_t>();
  if (auto it = j.find("text_value"); it != j.end() && !it->is_null()) v.text_value = it->get<std::string>();
}

void from_json(const nlohmann::json& j, PlainStatus& s) {
  if (j.is_string()) {
    s.kind = j.get<std::string>();
  } else {
    const auto& [key, value] = *j.items().begin();
    s.kind = key;
    s.text = value.get<std::string>();
  }
}

void from_json(const nlohmann::json& j, PlainReading& r) {
  j.at("device_id").get_to(r.device_id);
  j.at("timestamp").get_to(r.timestamp);
  j.at("data_type").get_to(r.data_type);
  // Converts element by element through the PlainValue overload.
  j.at("values").get_to(r.values);
  j.at("status").get_to(r.status);
}

void to_json(nlohmann::json& j, const PlainValue& v) {
  j = nlohmann::json{{"name", v.name}, {"value", v.value}, {"unit", v.unit}};
  // An empty optional leaves its key out instead of writing null.
  if (v.raw_value) j["raw_value"] = *v.raw_value;
  if (v.text_value) j["text_value"] = *v.text_value;
}

void to_json(nlohmann::json& j, const PlainStatus& s) {
  // The double braces make an object of one key and value, not an array of two strings.
  if (s.kind == "device_error") j = nlohmann::json{{s.kind, s.text}};
  else j = s.kind;
}

void to_json(nlohmann::json& j, const PlainReading& r) {
  j = nlohmann::json{{"device_id", r.device_id},
                     {"timestamp", r.timestamp},
                     {"data_type", r.data_type},
                     {"values", r.values},
                     {"status", r.status}};
}

void nlohmann_parse_convert(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    // The document tree is a temporary, built and freed in every pass together with the structs
    // filled from it.
    auto records = nlohmann::json::parse(body).get<std::vector<PlainReading>>();
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void nlohmann_build_dump(benchmark::State& state, const std::string& body) {
  const auto records = nlohmann::json::parse(body).get<std::vector<PlainReading>>();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Builds a whole document tree from the structs, copying their strings, before dumping it
    // without whitespace.
    std::string out = nlohmann::json(records).dump();
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Output bytes again, as in encode: a value read as 22.620000 is dumped as 22.62, so the body's
  // size would give a wrong rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The body is an argument, so it is built before the timed loop starts.
void BM_ReadingsDecode(benchmark::State& state) { decode<models::Reading>(state, readings_body()); }
void BM_ReadingsEncode(benchmark::State& state) { encode<models::Reading>(state, readings_body()); }
void BM_ReadingsNlohmannParse(benchmark::State& state) { nlohmann_parse(state, readings_body()); }
void BM_ReadingsNlohmannParseConvert(benchmark::State& state) { nlohmann_parse_convert(state, readings_body()); }
void BM_ReadingsNlohmannBuildDump(benchmark::State& state) { nlohmann_build_dump(state, readings_body()); }
void BM_DevicesDecode(benchmark::State& state) { decode<models::Device>(state, devices_body()); }
void BM_DevicesEncode(benchmark::State& state) { encode<models::Device>(state, devices_body()); }
void BM_DevicesNlohmannParse(benchmark::State& state) { nlohmann_parse(state, devices_body()); }

// Registered under the function's name, which the pairs in main repeat as text; renaming a
// benchmark means changing both.
BENCHMARK(BM_ReadingsDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsNlohmannParseConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsNlohmannBuildDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesNlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Decoding readings is set against the generic parse both with and without conversion, and
// encoding also against our own decoding. Devices have no plain structs here, so their decoding is
// paired with the bare parse, which does less work.
int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_ReadingsDecode", "BM_ReadingsNlohmannParseConvert"},
                            {"BM_ReadingsDecode", "BM_ReadingsNlohmannParse"},
                            {"BM_ReadingsEncode", "BM_ReadingsNlohmannBuildDump"},
                            {"BM_ReadingsEncode", "BM_ReadingsDecode"},
                            {"BM_DevicesDecode", "BM_DevicesNlohmannParse"}});
}
