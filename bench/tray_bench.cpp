// Tray menu: a host's GetLayout of a 20-item menu over a private bus,
// against a bare Peer.Ping to the same item on the same connection.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "lumbra2/app/tray/platform.hpp"
#include "lumbra2/testing/private_bus.hpp"
#include "lumbra2/testing/user_event_inbox.hpp"

namespace {

using Properties = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;

// A private bus with a watcher, a 20-item tray registered on it and a host
// connection to call it.
struct TrayOnPrivateBus {
  // Members are destroyed in reverse order, so the bus, declared first, outlives the connections
  // made to it.
  lumbra2_testing::PrivateBus bus;
  lumbra2_testing::UserEventInbox inbox;
  std::unique_ptr<sdbus::IConnection> host;
  std::unique_ptr<sdbus::IObject> watcher;
  std::optional<lumbra2::app::tray::TrayManager> tray;
  // Both proxies stay null when the setup stops early, which is how the benchmarks know to skip.
  std::unique_ptr<sdbus::IProxy> menu;
  std::unique_ptr<sdbus::IProxy> item;

  TrayOnPrivateBus() {
    if (!bus.address()) return;
    host = sdbus::createSessionBusConnectionWithAddress(*bus.address());
    // The host connection also plays the watcher. It takes the name and registers the object
    // before the tray starts, so that the tray's registration finds a receiver.
    host->requestName("org.kde.StatusNotifierWatcher");
    watcher = sdbus::createObject(*host, "/StatusNotifierWatcher");
    watcher->registerMethod("RegisterStatusNotifierItem")
        .onInterface("org.kde.StatusNotifierWatcher")
        .implementedAs([](const std::string&) {});
    watcher->finishRegistration();
    // The loop runs on its own thread, so the watcher can answer while this thread is inside
    // TrayManager::start.
    host->enterEventLoopAsync();
    lumbra2::app::TrayConfig config;
    for (int i = 0; i < 20; ++i) {
      config.menu_items.push_back(lumbra2::app::TrayCustomItem{"item" + std::to_string(i), "Menu entry " + std::to_string(i)});
    }
    auto started = lumbra2::app::tray::TrayManager::start(config, inbox.proxy(), bus.address());
    if (!started) return;
    tray.emplace(std::move(*started));
    menu = sdbus::createProxy(*host, tray->bus_name(), "/MenuBar");
    item = sdbus::createProxy(*host, tray->bus_name(), "/StatusNotifierItem");
  }
  ~TrayOnPrivateBus() {
    // The proxies and the tray go while the host's loop still runs. host is null if there was no
    // bus.
    menu.reset();
    item.reset();
    tray.reset();
    if (host) host->leaveEventLoop();
  }
};

// Built on first use, outside the timed loops, and shared by both benchmarks.
TrayOnPrivateBus& fixture() {
  static TrayOnPrivateBus f;
  return f;
}

void BM_GetLayout20(benchmark::State& state) {
  auto& f = fixture();
  if (!f.menu) return state.SkipWithError("no private bus or tray");
  for (auto _ : state) {
    std::uint32_t revision = 0;
    Layout layout;
    // Parent 0 is the menu's root, depth -1 asks for the whole tree, and the empty name list asks
    // for all properties.
    f.menu->callMethod("GetLayout")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(std::int32_t{0}, std::int32_t{-1}, std::vector<std::string>{})
        .storeResultsTo(revision, layout);
    benchmark::DoNotOptimize(layout);
  }
}
// Wall time, because the calling thread mostly waits for the reply and its CPU time would miss
// that.
BENCHMARK(BM_GetLayout20)->UseRealTime();

void BM_PeerPing(benchmark::State& state) {
  auto& f = fixture();
  if (!f.item) return state.SkipWithError("no private bus or tray");
  // Without storeResultsTo, the call is sent when the temporary is destroyed at the end of the
  // statement. Ping carries no arguments or results, so this is the bare round trip.
  for (auto _ : state) f.item->callMethod("Ping").onInterface("org.freedesktop.DBus.Peer");
}
BENCHMARK(BM_PeerPing)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
