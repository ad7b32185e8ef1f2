// The client's start-up and its saved-token check, each beside the same
// work done directly:
// - prepare_app on settings of 10 servers with 5 accounts each and a
//   custom theme with 20 override rules, beside Settings::load,
//   build_full_zss and parse_stylesheet_str of the base sheet;
// - a saved token to a session against the fake server in-process with
//   2000 devices and a store in memory: the start-up's tasks (the check, and
//   the one ping before its long sleep) spawned until the check's UI closure
//   has run, beside the same seven requests (`me` and the six
//   loads) awaited back to back through ApiClient into plain variables;
//   and that closure alone (the drain of the main-thread queue that ran
//   it), beside moving the same values into plain variables.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratios.hpp"
#include "dravik_quorin/app/background.hpp"
#include "dravik_quorin/app/start.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/theme_data/base_sheet.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/redraw_notifier.hpp"
#include "lumbra2/async_runtime/runtime.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/zss/parser.hpp"
#include "support/log.hpp"

namespace {

namespace asio = boost::asio;
namespace config = dravik_quorin::config;
namespace models = quorin_common::models;
using dravik_quorin::testing::fake_server::FakeServer;
using dravik_quorin::testing::fake_server::FakeServerOptions;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDevices = 2000;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "shell_bench: %s\n", why.c_str());
  std::exit(1);
}

void quiet_log() { support::log::install(support::log::Filter(support::log::Level::Off), false); }

// A settings folder of its own as $XDG_CONFIG_HOME, kept for the run.
struct Home {
  Home() {
    char pattern[] = "/tmp/shell_bench.XXXXXX";
    if (!::mkdtemp(pattern)) die("no temporary folder");
    root = pattern;
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

Home& home() {
  static Home h;
  return h;
}

// --- prepare_app -------------------------------------------------------------

struct StartUp {
  std::shared_ptr<config::MemoryTokenStore> store = std::make_shared<config::MemoryTokenStore>();
  std::size_t file_bytes = 0;

  StartUp() {
    config::Settings s = config::Settings::default_();
    s.theme = "custom";
    s.custom_theme = dravik_quorin::theme_data::CustomTheme::from_app_theme("dark", dravik_quorin::theme_data::kDarkTheme);
    dravik_quorin::theme_data::ZssOverrides overrides;
    for (int i = 0; i < 20; ++i) {
      overrides.set(".bench-rule-" + std::to_string(i), "background-color", "#1" + std::to_string(i % 10) + "2233");
    }
    s.zss_overrides = std::move(overrides);
    for (int n = 0; n < 10; ++n) {
      config::SavedServer server;
      server.id = "server-" + std::to_string(n);
      server.name = "Сервер " + std::to_string(n);
      server.url = "http://10.0.0." + std::to_string(n) + ":20070";
      for (int m = 0; m < 5; ++m) {
        config::SavedAccount a;
        a.id = server.id + "-account-" + std::to_string(m);
        a.username = "user" + std::to_string(m);
        a.display_name = "Пользователь " + std::to_string(m);
        (void)store->set(server.id, a.id, "token-" + a.id);
        server.accounts.push_back(std::move(a));
      }
      server.active_account_id = server.accounts.front().id;
      s.servers.push_back(std::move(server));
    }
    s.active_server_id = s.servers.front().id;
    const std::string text = config::to_file_text(s);
    file_bytes = text.size();
    std::filesystem::create_directories(home().root / "dravik-quorin");
    std::ofstream(home().root / "dravik-quorin" / "config.json") << text;
  }
};

StartUp& start_up() {
  static StartUp s;
  return s;
}

// Standard output to /dev/null while it lives: prepare_app logs its two
// start-up lines there on every run.
struct Muted {
  Muted() : saved(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~Muted() {
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  }
  int saved;
};

void BM_PrepareApp(benchmark::State& state) {
  auto& s = start_up();
  {
    Muted muted;
    for (auto _ : state) {
      auto prepared = dravik_quorin::app::prepare_app([&] { return config::Settings::load(s.store); });
      benchmark::DoNotOptimize(prepared);
      // Signals live as long as their thread: the sheet is freed with the
      // iteration as the floor's is, instead of every earlier run's piling
      // up and each run writing to fresh memory. A new empty value, not
      // `set`: moving a short string into the held one keeps its buffer.
      prepared.builder.theme_styles->set_always(std::string());
    }
  }
  quiet_log();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.file_bytes));
}

void BM_LoadThemeSheetFloor(benchmark::State& state) {
  auto& s = start_up();
  for (auto _ : state) {
    auto settings = config::Settings::load(s.store);
    auto sheet_text = dravik_quorin::theme_data::build_full_zss(*settings.custom_theme, *settings.zss_overrides);
    auto base = lumbra2::zss::parse_stylesheet_str(dravik_quorin::theme_data::base_sheet());
    benchmark::DoNotOptimize(settings);
    benchmark::DoNotOptimize(sheet_text);
    benchmark::DoNotOptimize(base);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.file_bytes));
}

BENCHMARK(BM_PrepareApp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThemeSheetFloor)->Unit(benchmark::kMillisecond);

// --- the saved token's check ----------------------------------------------------

// The bench's thread as the UI thread: woken when a task posts to it.
struct Wake : lumbra2::async_runtime::RedrawNotifier {
  void request_redraw() override {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    cv.notify_all();
  }
  // Until a post (or 1 s).
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(1), [&] { return woken; });
    woken = false;
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

struct Loaded {
  quorin_common::protocol::auth::UserInfo user;
  std::vector<models::Device> devices;
  std::vector<models::Facility> facilities;
  std::unordered_map<quorin_common::wire::Uuid, models::DeviceReadingStatus> statuses;
  std::vector<models::PollSchedule> schedules;
  std::optional<models::SchedulerConfig> config;
  std::vector<models::Reading> recent;
};

asio::awaitable<std::optional<Loaded>> load_all(dravik_quorin::api::ApiClient api) {
  Loaded out;
  auto user = co_await api.me();
  auto devices = co_await api.list_devices();
  auto facilities = co_await api.list_facilities();
  // The month the check asks for: the current one.
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  auto statuses =
      co_await api.get_reading_statuses(static_cast<int>(today.year()), static_cast<unsigned>(today.month()));
  auto schedules = co_await api.list_schedules();
  auto config = co_await api.get_scheduler_config();
  auto recent = co_await api.get_recent_readings(dravik_quorin::kRecentReadingsLimit);
  if (!user || !devices || !facilities || !statuses || !schedules || !config || !recent) co_return std::nullopt;
  out.user = std::move(*user);
  out.devices = std::move(*devices);
  out.facilities = std::move(*facilities);
  for (auto& status : *statuses) out.statuses.insert_or_assign(status.device_id, std::move(status));
  out.schedules = std::move(*schedules);
  out.config = std::move(*config);
  out.recent = std::move(*recent);
  co_return out;
}

struct Check {
  FakeServer server;
  std::shared_ptr<Wake> wake = std::make_shared<Wake>();
  std::optional<dravik_quorin::context::AppCtx> app;
  std::optional<dravik_quorin::auth::AuthCtx> auth;
  Loaded loaded;

  Check() {
    FakeServerOptions o;
    o.devices = kDevices;
    if (auto port = server.start(std::move(o)); !port) die(port.error());
    auto store = std::make_shared<config::MemoryTokenStore>();
    (void)store->set("s1", "a1", "test-token");
    config::Settings s = config::Settings::default_();
    config::SavedServer saved;
    saved.id = "s1";
    saved.name = "Bench";
    saved.url = server.base_url();
    config::SavedAccount account;
    account.id = "a1";
    account.username = "admin";
    account.auth_token = "test-token";
    saved.accounts.push_back(account);
    saved.active_account_id = "a1";
    s.servers.push_back(std::move(saved));
    s.active_server_id = "s1";
    app.emplace(dravik_quorin::context::AppCtx::make(s, lumbra2::signal::use_signal(std::string()),
                                                     home().root / "tiles"));
    auth.emplace(dravik_quorin::auth::AuthCtx::make(s));
    lumbra2::async_runtime::set_async_window(wake);
    auto all = asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), load_all(auth->api),
                              asio::use_future)
                   .get();
    if (!all) die("the fake server did not answer the loads");
    loaded = std::move(*all);
  }

  // As at start-up: no session, empty lists, no listener.
  void reset() {
    dravik_quorin::stop_ws_listener();
    lumbra2::async_runtime::poll_main_thread_callbacks();
    auth->session.set(std::nullopt);
    auth->api.set_token("test-token");
    app->devices.set({});
    app->facilities.set({});
    app->reading_statuses.set({});
    app->schedules.set({});
    app->recent_readings.set({});
  }

  // Spawns the check and drains the queue until the session is set; the
  // time of the drain that ran the closure.
  Clock::duration run() {
    // The start-up's tasks: the check, and a ping that then sleeps for good.
    dravik_quorin::app::start_background_tasks(*app, *auth, {.sleep = [](std::chrono::nanoseconds) {
      return dravik_quorin::platform::sleep(std::chrono::hours(24));
    }});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    Clock::duration applying{};
    while (!auth->session.get_untracked()) {
      if (Clock::now() > deadline) die("the check did not end");
      wake->wait();
      const auto before = Clock::now();
      lumbra2::async_runtime::poll_main_thread_callbacks();
      const auto after = Clock::now();
      if (auth->session.get_untracked()) applying = after - before;
    }
    return applying;
  }
};

Check& check() {
  static Check* c = new Check;
  return *c;
}

std::int64_t loaded_bytes() { return static_cast<std::int64_t>(kDevices * 1024); }

void BM_TokenCheckToSession(benchmark::State& state) {
  auto& c = check();
  for (auto _ : state) {
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(c.run());
  }
  c.reset();
  state.SetBytesProcessed(state.iterations() * loaded_bytes());
}

void BM_SevenRequestsFloor(benchmark::State& state) {
  auto& c = check();
  for (auto _ : state) {
    auto all = asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), load_all(c.auth->api),
                              asio::use_future)
                   .get();
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(state.iterations() * loaded_bytes());
}

void BM_CheckClosure(benchmark::State& state) {
  auto& c = check();
  for (auto _ : state) {
    c.reset();
    state.SetIterationTime(std::chrono::duration<double>(c.run()).count());
  }
  c.reset();
  state.SetBytesProcessed(state.iterations() * loaded_bytes());
}

// The closure's values moved into plain variables: the session, the two
// shared lists, the status map and the other lists, and the device ids the
// listener gets. The values are made on the runtime's thread, where the
// check decodes them, so both sides take them from another core's cache.
void BM_MoveValuesFloor(benchmark::State& state) {
  auto& c = check();
  for (auto _ : state) {
    std::promise<Loaded> made;
    asio::post(lumbra2::async_runtime::runtime_handle().executor(), [&] { made.set_value(c.loaded); });
    Loaded copy = made.get_future().get();
    const auto before = Clock::now();
    dravik_quorin::auth::AuthSession session{"test-token", std::move(copy.user), quorin_common::wire::DateTime::now()};
    auto devices = std::make_shared<const std::vector<models::Device>>(std::move(copy.devices));
    auto facilities = std::make_shared<const std::vector<models::Facility>>(std::move(copy.facilities));
    auto statuses = std::move(copy.statuses);
    auto schedules = std::move(copy.schedules);
    auto recent = std::move(copy.recent);
    auto config = std::move(copy.config);
    std::vector<quorin_common::wire::Uuid> ids;
    ids.reserve(devices->size());
    for (const auto& d : *devices) ids.push_back(d.id);
    benchmark::DoNotOptimize(session);
    benchmark::DoNotOptimize(statuses);
    benchmark::DoNotOptimize(schedules);
    benchmark::DoNotOptimize(recent);
    benchmark::DoNotOptimize(config);
    benchmark::DoNotOptimize(ids);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - before).count());
  }
  state.SetBytesProcessed(state.iterations() * loaded_bytes());
}

BENCHMARK(BM_TokenCheckToSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SevenRequestsFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each iteration runs a whole check for one closure.
BENCHMARK(BM_CheckClosure)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
// Each iteration copies the lists first on the runtime's thread, untimed.
BENCHMARK(BM_MoveValuesFloor)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  lumbra2::signal::claim_main_thread();
  quiet_log();
  return bench_ratios::run(argc, argv,
                           {{"BM_PrepareApp", "BM_LoadThemeSheetFloor"},
                            {"BM_TokenCheckToSession", "BM_SevenRequestsFloor"},
                            {"BM_CheckClosure", "BM_MoveValuesFloor"}});
}
