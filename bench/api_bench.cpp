// The API client against the fake server on a loopback port, each beside
// libcurl and nlohmann::json used by hand in the same run:
// - the device list of 10,000 devices decoded into records, against one
//   reused easy handle reading the body into a string and parsing it into a
//   generic JSON value (no conversion); both ask for compressed answers, and
//   the bytes of the list on the wire are shown with and without;
// - 100 facility lists at once, each answer held back 100 ms, against a
//   hand-written curl_multi_poll loop over 100 reused easy handles, with the
//   threads of the process counted before and during the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <dirent.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratios.hpp"
#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "lumbra2/async_runtime/runtime.hpp"

namespace {

namespace asio = boost::asio;
using dravik_quorin::api::ApiClient;
using dravik_quorin::testing::fake_server::FakeServer;
using dravik_quorin::testing::fake_server::FakeServerOptions;

constexpr std::size_t kDevices = 10'000;
constexpr int kConcurrent = 100;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "api_bench: %s\n", why.c_str());
  std::exit(1);
}

// A fake server of its own, started on first use and kept for the run.
struct Server {
  explicit Server(FakeServerOptions options) {
    if (auto port = server.start(std::move(options)); !port) die(port.error());
    url = server.base_url();
  }
  FakeServer server;
  std::string url;
};

Server& devices_server() {
  static Server s([] {
    FakeServerOptions o;
    o.devices = kDevices;
    return o;
  }());
  return s;
}

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A reused easy handle for GET url with the admin token, writing into `body`;
// `compressed`: asking, as the client does, for every encoding libcurl decodes.
struct Easy {
  Easy(const std::string& url, std::string* body, bool compressed = true) : handle(curl_easy_init()) {
    if (compressed) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    headers = curl_slist_append(nullptr, "Authorization: Bearer test-token");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  ~Easy() {
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
  }
  CURL* handle;
  curl_slist* headers;
};

template <class T>
T wait(asio::awaitable<T> task) {
  return asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), std::move(task), asio::use_future).get();
}

std::size_t thread_count() {
  std::size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// ---- 10,000 devices -------------------------------------------------------------

std::size_t device_body_bytes() {
  static const std::size_t bytes = [] {
    std::string body;
    Easy easy(devices_server().url + "/api/devices", &body);
    if (curl_easy_perform(easy.handle) != CURLE_OK) die("the device list did not arrive");
    return body.size();
  }();
  return bytes;
}

// The bytes of the device list's body as they travel.
double device_wire_bytes(bool compressed) {
  std::string body;
  Easy easy(devices_server().url + "/api/devices", &body, compressed);
  curl_off_t bytes = 0;
  if (curl_easy_perform(easy.handle) != CURLE_OK || curl_easy_getinfo(easy.handle, CURLINFO_SIZE_DOWNLOAD_T, &bytes) != CURLE_OK) {
    die("the device list did not arrive");
  }
  return static_cast<double>(bytes);
}

void BM_ListDevicesDecoded(benchmark::State& state) {
  const ApiClient client = ApiClient::new_(devices_server().url);
  client.set_token("test-token");
  for (auto _ : state) {
    auto devices = wait(client.list_devices());
    if (!devices || devices->size() != kDevices) die("list_devices: " + (devices ? std::string("wrong count") : devices.error().to_string()));
    benchmark::DoNotOptimize(devices->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * device_body_bytes()));
  state.counters["wire_bytes"] = device_wire_bytes(true);
  state.counters["uncompressed_wire_bytes"] = device_wire_bytes(false);
}
BENCHMARK(BM_ListDevicesDecoded)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlEasyNlohmannDevices(benchmark::State& state) {
  std::string body;
  Easy easy(devices_server().url + "/api/devices", &body);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy.handle) != CURLE_OK) die("curl_easy_perform failed");
    auto doc = nlohmann::json::parse(body);
    if (doc.size() != kDevices) die("wrong device count");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * device_body_bytes()));
}
BENCHMARK(BM_CurlEasyNlohmannDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 100 delayed facility lists at once -----------------------------------------

Server& delayed_server() {
  static Server s{FakeServerOptions{}};
  // Every facility list answered 100 ms late, until the run ends.
  static const bool delayed = s.server.fault(R"({"endpoint":"GET /api/facilities","delay_ms":100,"times":0})").has_value();
  if (!delayed) die("the fault was not set");
  return s;
}

std::size_t facility_body_bytes() {
  static const std::size_t bytes = [] {
    std::string body;
    Easy easy(delayed_server().url + "/api/facilities", &body);
    if (curl_easy_perform(easy.handle) != CURLE_OK) die("the facility list did not arrive");
    return body.size();
  }();
  return bytes;
}

void BM_ConcurrentFacilities(benchmark::State& state) {
  const ApiClient client = ApiClient::new_(delayed_server().url);
  client.set_token("test-token");
  facility_body_bytes();
  wait(client.list_facilities());  // the runtime and the first connection
  std::size_t before = thread_count();
  std::size_t most = before;
  for (auto _ : state) {
    std::vector<std::future<dravik_quorin::api::ApiResult<std::vector<quorin_common::models::Facility>>>> pending;
    pending.reserve(kConcurrent);
    for (int i = 0; i < kConcurrent; ++i) {
      pending.push_back(asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), client.list_facilities(),
                                       asio::use_future));
    }
    most = std::max(most, thread_count());
    for (auto& p : pending) {
      auto facilities = p.get();
      // Once the first is in, the others are in flight.
      if (&p == &pending.front()) most = std::max(most, thread_count());
      if (!facilities) die("list_facilities: " + facilities.error().to_string());
      benchmark::DoNotOptimize(facilities->data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kConcurrent * facility_body_bytes()));
  state.counters["threads_before"] = static_cast<double>(before);
  state.counters["threads_added"] = static_cast<double>(most - before);
}
BENCHMARK(BM_ConcurrentFacilities)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlMultiPollFacilities(benchmark::State& state) {
  const std::string url = delayed_server().url + "/api/facilities";
  std::vector<std::string> bodies(kConcurrent);
  std::vector<std::unique_ptr<Easy>> easies;
  for (int i = 0; i < kConcurrent; ++i) easies.push_back(std::make_unique<Easy>(url, &bodies[static_cast<std::size_t>(i)]));
  CURLM* multi = curl_multi_init();
  facility_body_bytes();
  for (auto _ : state) {
    for (int i = 0; i < kConcurrent; ++i) {
      bodies[static_cast<std::size_t>(i)].clear();
      curl_multi_add_handle(multi, easies[static_cast<std::size_t>(i)]->handle);
    }
    int running = kConcurrent;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->data.result != CURLE_OK) die("a transfer failed");
      curl_multi_remove_handle(multi, m->easy_handle);
    }
    for (const std::string& body : bodies) {
      auto doc = nlohmann::json::parse(body);
      benchmark::DoNotOptimize(doc);
    }
  }
  curl_multi_cleanup(multi);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kConcurrent * facility_body_bytes()));
}
BENCHMARK(BM_CurlMultiPollFacilities)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return bench_ratios::run(argc, argv,
                           {{"BM_ListDevicesDecoded", "BM_CurlEasyNlohmannDevices"},
                            {"BM_ConcurrentFacilities", "BM_CurlMultiPollFacilities"}});
}
