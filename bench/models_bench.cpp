// Throughput of the device and reading records on bodies of the size the
// readings page and the device list receive, beside a generic JSON parser
// reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

namespace models = quorin_common::models;
namespace wire = quorin_common::wire;

std::string uuid_text(std::uint64_t n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08llx-0000-4000-8000-%012llx", static_cast<unsigned long long>(n & 0xffffffff),
                static_cast<unsigned long long>(n));
  return buf;
}

// 10,000 readings of 20 register values each.
const std::string& readings_body() {
  static const std::string body = [] {
    static constexpr const char* kUnits[] = {"°C", "м3", "Гкал", "МПа", "ч"};
    static constexpr const char* kStatuses[] = {R"("ok")", R"("timeout")", R"({"device_error":"Ошибка 5"})"};
    std::string s = "[";
    for (int r = 0; r < 10000; ++r) {
      if (r) s += ',';
      s += R"({"device_id":")" + uuid_text(static_cast<std::uint64_t>(r % 300)) + R"(","timestamp":"2024-01-)";
      s += std::to_string(10 + r % 20) + "T" + std::to_string(10 + r % 14) + R"(:00:00Z","data_type":"hourly","values":[)";
      for (int v = 0; v < 20; ++v) {
        if (v) s += ',';
        s += R"({"name":"param_)" + std::to_string(v) + R"(","value":)" + std::to_string(r * 0.37 + v * 11.125) +
             R"(,"unit":")" + kUnits[v % 5] + '"';
        if (v % 4 == 0) s += R"(,"raw_value":)" + std::to_string(r * 7 + v);
        if (v % 10 == 9) s += R"(,"text_value":"н/д")";
        s += '}';
      }
      s += R"(],"status":)";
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
    auto r = wire::from_body<std::vector<T>>(body);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(r->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

template <class T>
void encode(benchmark::State& state, const std::string& body) {
  auto records = wire::from_body<std::vector<T>>(body);
  if (!records) {
    state.SkipWithError(records.error().to_string().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = wire::to_json(*records);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void nlohmann_parse(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    auto j = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_ReadingsDecode(benchmark::State& state) { decode<models::Reading>(state, readings_body()); }
void BM_ReadingsEncode(benchmark::State& state) { encode<models::Reading>(state, readings_body()); }
void BM_ReadingsNlohmannParse(benchmark::State& state) { nlohmann_parse(state, readings_body()); }
void BM_DevicesDecode(benchmark::State& state) { decode<models::Device>(state, devices_body()); }
void BM_DevicesEncode(benchmark::State& state) { encode<models::Device>(state, devices_body()); }
void BM_DevicesNlohmannParse(benchmark::State& state) { nlohmann_parse(state, devices_body()); }

BENCHMARK(BM_ReadingsDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicesNlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
