/*
 * Runs loaders with their real download threads against a scripted HTTP server and checks the
 * answers, the request counts and the logged warnings. Replies that stall or are held keep
 * download threads busy, so a test can fill the 8 slots, queue tiles behind them and free one
 * thread at a chosen moment. Outcomes arrive on other threads, so tests wait with a bound on the
 * loader's counters or the server's request count before checking. Tests that leave replies
 * stalled stop the server and settle the loader before they end.
 */
#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "lumbra2/testing/tile_fixtures.hpp"
#include "lumbra2/testing/tile_server.hpp"
#include "support/log.hpp"

namespace {

using lumbra2::gpu::TileKey;
using lumbra2::widgets::visual::map_view::TileCache;
using lumbra2::widgets::visual::map_view::TileEntry;
using lumbra2::widgets::visual::map_view::TileFetchOptions;
using lumbra2::widgets::visual::map_view::TileLoader;
using lumbra2_testing::Bytes;
using lumbra2_testing::TempFolder;
using lumbra2_testing::TileReply;
using lumbra2_testing::TileServer;
using lumbra2_testing::tile_png;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using State = TileEntry::State;
using namespace std::chrono_literals;

// Collects the warning lines while it lives.
class Warnings {
 public:
  // The previous log set-up is read in the initializer list, before the body replaces it, so the
  // destructor can put it back.
  Warnings() : was_(support::log::installed()) {
    support::log::install(support::log::Filter(support::log::Level::Warn), false);
    support::log::set_capture(&lines_);
  }
  ~Warnings() {
    // Capture ends before `lines_` is destroyed, as the logger holds a plain pointer to it.
    support::log::set_capture(nullptr);
    support::log::install(was_.filter, was_.colour);
  }
  // Read once the downloads have settled.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  support::log::Installed was_;
  std::vector<std::string> lines_;
};

// Waits, with a bound, until `done` holds.
template <class Done>
bool wait_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  // Asked once more after the loop, so a condition that came true during the last sleep still
  // counts.
  return done();
}

// Waits, with a bound, until no download of the loader runs.
bool settle(const TileLoader& loader, std::chrono::milliseconds bound = 10s) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (loader.has_pending()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  // A download thread logs its warning and records its outcome before it lowers the count, so both
  // can be read from here on. While a reply stalls this point is not reached.
  return true;
}

// The provider id is left out, so keys that differ only in it share a path and a request count.
std::string path_of(const TileKey& k) {
  return "/" + std::to_string(k.z) + "/" + std::to_string(k.x) + "/" + std::to_string(k.y) + ".png";
}

class TileLoaderTest : public ::testing::Test {
 protected:
  std::string url(const TileKey& k) const { return server.url(path_of(k)); }
  // Fills the loader's 8 downloads at zoom z: 7 that never end and one
  // held until `server.release()`, whose thread then works alone through
  // the wanted tiles, which every other path answers at once. The held key.
  TileKey seven_stalled_one_held(TileLoader& loader, std::uint8_t z) {
    // The answer for paths without a script of their own, which is what lets the freed thread run
    // through the wanted tiles without waiting.
    server.otherwise({200, tile_png(1, 1, 1)});
    for (std::uint32_t i = 0; i < 7; ++i) server.script(path_of({i, 0, z, 0}), {{200, {}, 0ms, true}});
    // Has x = 7, so the request loop below, running to i = 7, asks for it as the eighth download.
    const TileKey held{7, 0, z, 0};
    TileReply release_later{200, tile_png(2, 2, 2)};
    release_later.hold = true;
    server.script(path_of(held), {release_later});
    // With all 8 slots taken, the next new key a test asks for joins the wanted list instead of
    // starting a thread.
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(loader.request_tile({i, 0, z, 0}, url({i, 0, z, 0})).state, State::Pending);
    return held;
  }
  // Asks until the answer is no longer Pending.
  TileEntry fetched(TileLoader& loader, const TileKey& k) {
    // The first request only starts the work and the second collects the result. It needs a loader
    // with no stalled download, or settling would run into its bound.
    TileEntry e = loader.request_tile(k, url(k));
    EXPECT_TRUE(settle(loader));
    return loader.request_tile(k, url(k));
  }

  TempFolder dir;
  TileServer server;
};

TEST_F(TileLoaderTest, OneDownloadPerKeyAndTheAnswer) {
  const TileKey k{1, 2, 3, 0};
  // The delay keeps the download running while the second request is made, which must find the
  // Pending entry and start nothing.
  server.script(path_of(k), {{200, tile_png(10, 200, 30), 100ms}});
  TileLoader loader;
  EXPECT_EQ(loader.request_tile(k, url(k)), TileEntry::pending());
  EXPECT_EQ(loader.request_tile(k, url(k)), TileEntry::pending());
  ASSERT_TRUE(settle(loader));
  const TileEntry e = loader.request_tile(k, url(k));
  ASSERT_EQ(e.state, State::Ready);
  ASSERT_EQ(e.pixels->size(), 256u * 256 * 4);
  // Byte 1 is the green of the first RGBA pixel.
  EXPECT_EQ((*e.pixels)[1], 200);
  // Answers share the pixels.
  EXPECT_EQ(loader.request_tile(k, url(k)).pixels.get(), e.pixels.get());
  EXPECT_EQ(server.count(path_of(k)), 1u);
}

TEST_F(TileLoaderTest, LargeTilesArriveAsOneTile) {
  const TileKey k{0, 0, 1, 0};
  server.script(path_of(k), {{200, tile_png(0, 0, 250, 512)}});
  TileLoader loader;
  const TileEntry e = fetched(loader, k);
  ASSERT_EQ(e.state, State::Ready);
  ASSERT_EQ(e.pixels->size(), 256u * 256 * 4);
  // The pixel at row 100, column 100: (100 * 256 + 100) * 4 is 102800, so blue is byte 102802 and
  // alpha byte 102803.
  EXPECT_EQ((*e.pixels)[(100 * 256 + 100) * 4 + 2], 250);
  EXPECT_EQ((*e.pixels)[(100 * 256 + 100) * 4 + 3], 255);
}

TEST_F(TileLoaderTest, EightDownloadsAtOnce) {
  TileLoader loader;
  server.otherwise({200, {}, 0ms, true});
  const TileKey quick{100, 0, 5, 0};
  // The 300 ms hold the eighth slot long enough for the ninth tile to be asked while all are busy.
  server.script(path_of(quick), {{404, {}, 300ms}});
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(loader.request_tile({i, 0, 5, 0}, url({i, 0, 5, 0})).state, State::Pending);
  EXPECT_EQ(loader.request_tile(quick, url(quick)).state, State::Pending);
  EXPECT_EQ(loader.downloads(), 8u);
  const TileKey ninth{50, 0, 5, 0};
  EXPECT_EQ(loader.request_tile(ninth, url(ninth)).state, State::Pending);
  // A wanted tile is answered Pending without having a table entry; it gets one when a thread
  // takes it.
  EXPECT_FALSE(loader.has_entry(ninth));
  // The quick one fails, and its thread takes the ninth up with no further
  // request.
  EXPECT_TRUE(server.wait_for_requests(9));
  // No wait is needed: the thread marks the entry Pending under the lock before it sends the ninth
  // request.
  EXPECT_TRUE(loader.has_entry(ninth));
  EXPECT_EQ(loader.request_tile(ninth, url(ninth)).state, State::Pending);
  // Still 8, because the thread went on to another tile and so did not lower the count.
  EXPECT_EQ(loader.downloads(), 8u);
  server.stop();
  EXPECT_TRUE(settle(loader));
}

// One thread works through the wanted tiles, so the server sees them in
// the order taken.
TEST_F(TileLoaderTest, WantedTilesFollowTheLatestFrame) {
  TileLoader loader;
  (void)seven_stalled_one_held(loader, 6);
  const TileKey c{1, 1, 6, 0}, d{2, 1, 6, 0}, e{3, 1, 6, 0}, gone{4, 1, 6, 0};
  const auto ask = [&](std::initializer_list<TileKey> keys) {
    loader.begin_frame();
    for (const TileKey& k : keys) EXPECT_EQ(loader.request_tile(k, url(k)).state, State::Pending);
  };
  // Leaves c, d, gone queued. The second frame moves d forward and adds e, and the third frame's
  // start drops c and gone. Asking e and c then gives e, c for this frame, followed by d from the
  // one before.
  ask({c, d, gone});
  ask({d, e});
  // `gone` was not asked by the last frame: scrolled away.
  ask({e, c});
  EXPECT_EQ(loader.downloads(), 8u);
  EXPECT_EQ(loader.wanted_count(), 3u);
  EXPECT_FALSE(loader.has_entry(c));
  // The first eight requests must have reached the server before the release, since the check
  // below cuts exactly eight from the front of the list.
  ASSERT_TRUE(server.wait_for_requests(8));
  server.release();
  ASSERT_TRUE(server.wait_for_requests(11));
  // Still 7 running: the held one's thread took e, c, then d, which the
  // frame before asked.
  ASSERT_TRUE(wait_until([&] { return loader.downloads() == 7 && loader.has_entry(d); }));
  std::vector<std::string> taken;
  for (const auto& r : server.requests()) taken.push_back(r.path);
  taken.erase(taken.begin(), taken.begin() + 8);
  EXPECT_THAT(taken, ElementsAre(path_of(e), path_of(c), path_of(d)));
  EXPECT_EQ(loader.request_tile(c, url(c)).state, State::Ready);
  EXPECT_EQ(server.count(path_of(gone)), 0u);
  EXPECT_FALSE(loader.has_entry(gone));
  EXPECT_EQ(loader.downloads(), 7u);
  server.stop();
  EXPECT_TRUE(settle(loader));
  EXPECT_EQ(server.count(path_of(gone)), 0u);
}

// The one working thread takes wanted tiles until a budget of 4 Ready ones
// waits unanswered, so none is pushed out before the view takes it.
TEST_F(TileLoaderTest, ThreadsRunNoFurtherAheadThanTheReadyBudget) {
  TileFetchOptions options;
  options.ready_budget = 4;
  TileLoader loader(nullptr, options);
  const TileKey first = seven_stalled_one_held(loader, 7);
  std::vector<TileKey> wanted;
  for (std::uint32_t i = 0; i < 6; ++i) {
    wanted.push_back({i, 1, 7, 0});
    EXPECT_EQ(loader.request_tile(wanted.back(), url(wanted.back())).state, State::Pending);
  }
  server.release();
  ASSERT_TRUE(wait_until([&] { return loader.downloads() == 7; }));
  // The held tile and three wanted ones make the budget of 4 unanswered, so the thread ends with 6
  // - 3 = 3 still wanted.
  EXPECT_EQ(loader.wanted_count(), 3u);
  // These four answers bring the unanswered count back to 0, without which a thread would again
  // stop after its first tile.
  EXPECT_EQ(loader.request_tile(first, url(first)).state, State::Ready);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(loader.request_tile(wanted[i], url(wanted[i])).state, State::Ready) << i;
  // Taken: the next request starts a download, whose thread goes on with
  // the rest.
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(loader.request_tile(wanted[i], url(wanted[i])).state, State::Pending) << i;
  ASSERT_TRUE(wait_until([&] { return loader.downloads() == 7; }));
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(loader.request_tile(wanted[i], url(wanted[i])).state, State::Ready) << i;
  // One request each: a tile pushed out before its answer would have been downloaded twice.
  for (const TileKey& k : wanted) EXPECT_EQ(server.count(path_of(k)), 1u) << k.x;
  server.stop();
  EXPECT_TRUE(settle(loader));
}

// Tiles that arrived and were not asked for by the next frame (scrolled
// away) no longer count as awaited by the view.
TEST_F(TileLoaderTest, TilesTheViewStoppedAskingForDoNotHoldThreadsBack) {
  TileFetchOptions options;
  options.ready_budget = 2;
  TileLoader loader(nullptr, options);
  // Moves the loader to frame 1, so the held tile and a are recorded as arriving in frame 1.
  loader.begin_frame();
  const TileKey held = seven_stalled_one_held(loader, 9);
  const TileKey a{0, 1, 9, 0}, b{1, 1, 9, 0}, c{2, 1, 9, 0};
  TileReply later{200, tile_png(5, 5, 5)};
  later.hold = true;
  // Holding c keeps the eighth slot busy until the test has passed two more frame starts, so b has
  // to wait in the list.
  server.script(path_of(c), {later});
  EXPECT_EQ(loader.request_tile(a, url(a)).state, State::Pending);
  server.release(path_of(held));
  // The held tile and a arrive; two wait unanswered, so the thread ends.
  ASSERT_TRUE(wait_until([&] { return loader.downloads() == 7 && loader.has_entry(a); }));
  // The two tiles arrived in the frame now ending, so they still count as awaited; the view has
  // had no later frame to ask for them.
  loader.begin_frame();
  EXPECT_EQ(loader.request_tile(c, url(c)).state, State::Pending);
  EXPECT_EQ(loader.request_tile(b, url(b)).state, State::Pending);
  EXPECT_FALSE(loader.has_entry(b));
  // Now a whole frame has passed without a request for them, and the unanswered count falls from 2
  // to 0. When c arrives it is 1, below the budget of 2, so its thread may take b.
  loader.begin_frame();
  EXPECT_EQ(loader.request_tile(b, url(b)).state, State::Pending);
  // c's thread goes on with b.
  server.release(path_of(c));
  ASSERT_TRUE(wait_until([&] { return loader.downloads() == 7 && loader.has_entry(b); }));
  EXPECT_EQ(loader.request_tile(b, url(b)).state, State::Ready);
  server.stop();
  EXPECT_TRUE(settle(loader));
}

TEST_F(TileLoaderTest, WantedTilesAreBounded) {
  TileLoader loader;
  server.otherwise({200, {}, 0ms, true});
  for (std::uint32_t i = 0; i < 8; ++i) (void)loader.request_tile({i, 0, 10, 0}, url({i, 0, 10, 0}));
  for (std::uint32_t i = 0; i < 300; ++i) (void)loader.request_tile({i, 1, 10, 0}, url({i, 1, 10, 0}));
  // The last 44 of the 300 are turned away: with no older frame's tiles to push out, the earlier
  // asks keep their places.
  EXPECT_EQ(loader.wanted_count(), 256u);
  // A new frame's tiles push out the previous frame's last ones.
  loader.begin_frame();
  for (std::uint32_t i = 0; i < 10; ++i) (void)loader.request_tile({i, 2, 10, 0}, url({i, 2, 10, 0}));
  // Each new tile replaced one from the back of the old list, leaving 246 old and 10 new.
  EXPECT_EQ(loader.wanted_count(), 256u);
  // None of them asked again: only the newest frame's stay.
  loader.begin_frame();
  EXPECT_EQ(loader.wanted_count(), 10u);
  // A changed provider takes its wanted tiles too.
  (void)loader.request_tile({0, 3, 10, 1}, url({0, 3, 10, 1}));
  // Drops the 10 wanted tiles of provider 0 and the eight Pending entries. The running downloads
  // are not cancelled, so their count stays at 8 while the table is empty.
  loader.clear_provider(0);
  EXPECT_EQ(loader.wanted_count(), 1u);
  EXPECT_EQ(loader.downloads(), 8u);
  EXPECT_EQ(loader.entry_count(), 0u);
  server.stop();
  EXPECT_TRUE(settle(loader));
}

TEST_F(TileLoaderTest, FailuresAreLoggedAndNotCached) {
  struct Case {
    TileReply reply;
    std::string message;
  };
  // The messages cover both stages: a failed transfer gives an HTTP or Read error, while a 200
  // with unusable bytes gets as far as the decoder. The last body is one byte over the limit.
  const Case cases[] = {
      {{404}, "HTTP error: The requested URL returned error: 404"},
      {{200, Bytes(50, 'x')}, "Decode error: unknown image format"},
      {{200, lumbra2_testing::huge_png()}, "Decode error: image too large (60000x60000)"},
      {{200, {}, 0ms, false, true}, "HTTP error: Empty reply from server"},
      {{200, Bytes(10485761, 0)}, "Read error: response body exceeds 10485760 bytes"},
  };
  std::uint32_t x = 0;
  for (const Case& c : cases) {
    const TileKey k{x++, 7, 9, 0};
    // A good second reply is scripted so that a request made too early would show up as a second
    // count.
    server.script(path_of(k), {c.reply, {200, tile_png(1, 1, 1)}});
    // The cases share one folder, so the empty order also shows that no earlier case stored its
    // bytes.
    auto cache = std::make_shared<TileCache>(dir.path());
    TileLoader loader(cache);
    Warnings warnings;
    EXPECT_EQ(fetched(loader, k).state, State::Failed) << c.message;
    EXPECT_THAT(warnings.lines(),
                ElementsAre("warn lumbra2::widgets::visual::map_view::tile_loader: Tile fetch failed for " +
                            lumbra2::gpu::to_string(k) + ": " + c.message));
    EXPECT_FALSE(std::filesystem::exists(cache->tile_path_for(k))) << c.message;
    EXPECT_THAT(cache->order(), IsEmpty());
    // Within the back-off: Failed again, no new request.
    EXPECT_EQ(loader.request_tile(k, url(k)).state, State::Failed);
    EXPECT_EQ(server.count(path_of(k)), 1u);
  }
}

TEST_F(TileLoaderTest, CachedTilesNeedNoServer) {
  const TileKey k{4, 4, 4, 0};
  server.script(path_of(k), {{200, tile_png(9, 99, 199)}});
  {
    TileLoader loader(std::make_shared<TileCache>(dir.path()));
    ASSERT_EQ(fetched(loader, k).state, State::Ready);
  }
  const std::string closed = server.url(path_of(k));
  server.stop();
  // A restart: a new cache on the folder, a new loader, no server.
  TileLoader loader = TileLoader::with_cache(std::make_shared<TileCache>(dir.path()));
  // Even a cached tile is read on a download thread, so this first answer is not the final one.
  // The cache is tried before the URL is used, which is why the stopped server does not matter.
  const TileEntry e = loader.request_tile(k, closed);
  ASSERT_TRUE(settle(loader));
  const TileEntry ready = loader.request_tile(k, closed);
  ASSERT_EQ(ready.state, State::Ready);
  EXPECT_EQ((*ready.pixels)[2], 199);
  EXPECT_EQ(server.count(path_of(k)), 1u);
}

TEST_F(TileLoaderTest, ClearProviderKeepsTheOthers) {
  TileLoader loader;
  // `ready1` has the coordinates of `ready0` under provider 1, so clearing by coordinates instead
  // of provider would be noticed.
  const TileKey ready0{1, 1, 2, 0}, failed0{2, 1, 2, 0}, pending0{3, 1, 2, 0}, ready1{1, 1, 2, 1};
  server.script(path_of(ready0), {{200, tile_png(1, 1, 1)}});
  server.script(path_of(failed0), {{500}});
  ASSERT_EQ(fetched(loader, ready0).state, State::Ready);
  ASSERT_EQ(fetched(loader, failed0).state, State::Failed);
  ASSERT_EQ(loader.request_tile(ready1, server.url(path_of(ready0))).state, State::Pending);
  ASSERT_TRUE(settle(loader));
  server.script(path_of(pending0), {{200, {}, 0ms, true}});
  ASSERT_EQ(loader.request_tile(pending0, url(pending0)).state, State::Pending);
  EXPECT_EQ(loader.entry_count(), 4u);
  loader.clear_provider(0);
  // Ready, Failed and Pending entries of provider 0 all go, leaving `ready1`.
  EXPECT_EQ(loader.entry_count(), 1u);
  EXPECT_EQ(loader.request_tile(ready1, "unused").state, State::Ready);
  // The running download records its outcome when it ends.
  server.stop();
  ASSERT_TRUE(settle(loader));
  // Recording creates the entry anew when the key was cleared meanwhile.
  EXPECT_TRUE(loader.has_entry(pending0));
}

TEST_F(TileLoaderTest, ReadyTilesKeptUpToTheBudget) {
  TileFetchOptions options;
  options.ready_budget = 4;
  TileLoader loader(nullptr, options);
  std::vector<TileKey> keys;
  for (std::uint32_t i = 0; i < 6; ++i) {
    keys.push_back({i, 0, 3, 0});
    server.script(path_of(keys.back()), {{200, tile_png(1, 1, 1)}});
    ASSERT_EQ(fetched(loader, keys.back()).state, State::Ready);
  }
  // The fifth and sixth tiles pushed out the first two. The four kept ones are checked first,
  // because fetching the others again pushes out more.
  for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(loader.request_tile(keys[i], url(keys[i])).state, State::Ready) << i;
  EXPECT_EQ(loader.request_tile(keys[0], url(keys[0])).state, State::Pending);
  EXPECT_EQ(loader.request_tile(keys[1], url(keys[1])).state, State::Pending);
  ASSERT_TRUE(settle(loader));
  EXPECT_EQ(server.count(path_of(keys[0])), 2u);
  EXPECT_EQ(server.count(path_of(keys[1])), 2u);
  EXPECT_EQ(server.count(path_of(keys[5])), 1u);
}

TEST_F(TileLoaderTest, SilentServerTimesOut) {
  TileFetchOptions options;
  options.transfer_timeout = 300ms;
  TileLoader loader(nullptr, options);
  server.otherwise({200, {}, 0ms, true});
  const TileKey k{1, 1, 1, 0};
  Warnings warnings;
  EXPECT_EQ(loader.request_tile(k, url(k)).state, State::Pending);
  // The bound is far below the 15 s stall limit and the default 60 s, so settling in time shows
  // that the 300 ms limit ended the transfer.
  ASSERT_TRUE(settle(loader, 1000ms));
  EXPECT_EQ(loader.request_tile(k, url(k)).state, State::Failed);
  ASSERT_EQ(warnings.lines().size(), 1u);
  // Only the start is compared, as libcurl's text goes on with measured times.
  EXPECT_THAT(warnings.lines()[0], HasSubstr(": HTTP error: Operation timed out"));
}

TEST_F(TileLoaderTest, FailedTilesRetryAfterTheBackoff) {
  // Shifts the loader's clock without sleeping. It is atomic and shared because download threads
  // call the clock too, through their own copy of the options.
  auto offset = std::make_shared<std::atomic<std::int64_t>>(0);
  TileFetchOptions options;
  options.clock = [offset] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(offset->load()); };
  TileLoader loader(nullptr, options);
  const TileKey k{3, 3, 3, 0};
  server.script(path_of(k), {{503}, {200, tile_png(5, 5, 5)}});
  EXPECT_EQ(fetched(loader, k).state, State::Failed);
  EXPECT_EQ(loader.request_tile(k, url(k)).state, State::Failed);
  EXPECT_EQ(server.count(path_of(k)), 1u);
  // One failure gives a back-off of 2000 ms * 2^0, so 2100 ms is just past it.
  offset->store(2100);
  EXPECT_EQ(fetched(loader, k).state, State::Ready);
  EXPECT_EQ(server.count(path_of(k)), 2u);
}

TEST_F(TileLoaderTest, DownloadsIdentifyThemselves) {
  const TileKey k{8, 8, 8, 0};
  server.script(path_of(k), {{200, tile_png(1, 1, 1)}});
  TileLoader loader;
  ASSERT_EQ(fetched(loader, k).state, State::Ready);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("User-Agent"), "DravikQuorin/0.1");
  // A set sorts the names, giving the exact match below a fixed order; an extra header would fail
  // it.
  std::set<std::string> names;
  for (const auto& [n, v] : requests[0].headers) names.insert(n);
  EXPECT_THAT(names, ElementsAre("Accept", "Host", "User-Agent"));
}

}  // namespace
