#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "lumbra2/testing/tile_fixtures.hpp"

namespace {

using lumbra2::gpu::TileKey;
using lumbra2::widgets::visual::map_view::TileCache;
using lumbra2_testing::Bytes;
using lumbra2_testing::TempFolder;
using lumbra2_testing::index_records;
using lumbra2_testing::read_bytes;
using lumbra2_testing::tile_png;
using lumbra2_testing::write_bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const TileKey kA{1, 1, 3, 0}, kB{2, 1, 3, 0}, kC{3, 1, 3, 0}, kD{4, 1, 3, 0};

class TileCacheTest : public ::testing::Test {
 protected:
  TempFolder dir;
  fs::path index() const { return dir.path() / "index.bin"; }
};

TEST_F(TileCacheTest, LayoutAndIndexForm) {
  TileCache cache(dir.path());
  EXPECT_THAT(cache.order(), IsEmpty());
  EXPECT_EQ(cache.total(), 0u);
  EXPECT_EQ(cache.tile_path_for({2771, 1323, 12, 0}), dir.path() / "0" / "12" / "2771_1323.png");
  cache.put({2771, 1323, 12, 0}, Bytes(5, 1));
  EXPECT_TRUE(fs::is_directory(dir.path() / "0" / "12"));
  EXPECT_EQ(read_bytes(cache.tile_path_for({2771, 1323, 12, 0})), Bytes(5, 1));
  cache.flush();
  // x, y little-endian, then z and the provider id.
  EXPECT_EQ(read_bytes(index()), (Bytes{0xD3, 0x0A, 0, 0, 0x2B, 0x05, 0, 0, 12, 0}));
  // Only whole files are ever in place: no temporaries are left.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
  }
}

TEST_F(TileCacheTest, IndexLengths) {
  write_bytes(index(), Bytes(25, 0));
  EXPECT_THAT(TileCache::load_index_from_disk(dir.path()), IsEmpty());
  write_bytes(index(), index_records(std::vector{kB, TileKey{0xFFFFFFFF, 7, 19, 200}}));
  EXPECT_THAT(TileCache::load_index_from_disk(dir.path()), ElementsAre(kB, TileKey{0xFFFFFFFF, 7, 19, 200}));
  write_bytes(index(), {});
  EXPECT_THAT(TileCache::load_index_from_disk(dir.path()), IsEmpty());
  EXPECT_THAT(TileCache::load_index_from_disk(dir.path() / "none"), IsEmpty());
}

TEST_F(TileCacheTest, TileLimitEvictsTheOldest) {
  TileCache cache(dir.path());
  cache.max_tiles = 2;
  for (const TileKey& k : {kA, kB, kC}) cache.put(k, tile_png(1, 2, 3));
  EXPECT_FALSE(fs::exists(cache.tile_path_for(kA)));
  EXPECT_THAT(cache.order(), ElementsAre(kB, kC));
  ASSERT_TRUE(cache.get(kB));
  cache.put(kD, tile_png(1, 2, 3));
  EXPECT_FALSE(fs::exists(cache.tile_path_for(kC)));
  EXPECT_TRUE(fs::exists(cache.tile_path_for(kB)));
  EXPECT_THAT(cache.order(), ElementsAre(kB, kD));
}

TEST_F(TileCacheTest, ByteLimit) {
  {
    TileCache cache(dir.path());
    cache.max_bytes = 100;
    cache.put(kA, Bytes(60, 1));
    cache.put(kB, Bytes(60, 2));
    EXPECT_THAT(cache.order(), ElementsAre(kB));
    EXPECT_EQ(cache.total(), 60u);
    EXPECT_FALSE(fs::exists(cache.tile_path_for(kA)));
    // Put again: the file and size are replaced, the key moves to the end.
    cache.put(kB, Bytes(30, 3));
    cache.put(kC, Bytes(50, 3));
    cache.put(kB, Bytes(40, 4));
    EXPECT_THAT(cache.order(), ElementsAre(kC, kB));
    EXPECT_EQ(cache.total(), 90u);
    EXPECT_EQ(read_bytes(cache.tile_path_for(kB)), Bytes(40, 4));
  }
  TileCache cache(dir.path() / "other");
  cache.max_bytes = 100;
  cache.put(kA, Bytes(101, 1));
  EXPECT_THAT(cache.order(), IsEmpty());
  EXPECT_EQ(cache.total(), 0u);
  EXPECT_FALSE(fs::exists(cache.tile_path_for(kA)));
}

TEST_F(TileCacheTest, GetDecodesAndNormalises) {
  TileCache cache(dir.path());
  cache.put(kA, tile_png(200, 10, 10, 512));
  const auto px = cache.get(kA);
  ASSERT_TRUE(px);
  ASSERT_EQ((*px)->size(), 256u * 256 * 4);
  EXPECT_EQ((**px)[0], 200);
  EXPECT_EQ((**px)[(128 * 256 + 128) * 4 + 1], 10);
  // Not an image, an image too large, no file: misses.
  cache.put(kB, Bytes(100, 7));
  EXPECT_FALSE(cache.get(kB));
  cache.put(kC, lumbra2_testing::huge_png());
  EXPECT_FALSE(cache.get(kC));
  EXPECT_FALSE(cache.get(kD));
}

TEST_F(TileCacheTest, ListedKeysWithoutFiles) {
  write_bytes(index(), index_records(std::vector{kA, kB, kA}));
  write_bytes(dir.path() / "0" / "3" / "1_1.png", Bytes(10, 1));
  // Keep the tile folder older than the index, as after a clean exit.
  fs::last_write_time(dir.path() / "0" / "3", fs::last_write_time(index()) - std::chrono::seconds(5));
  TileCache cache(dir.path());
  // A key listed twice counts once in the sizes, twice in the total.
  EXPECT_EQ(cache.total(), 20u);
  EXPECT_THAT(cache.order(), ElementsAre(kA, kB, kA));
  EXPECT_FALSE(cache.get(kB));
  cache.max_tiles = 3;
  cache.put(kC, Bytes(1, 1));
  // B, missing, still counted: A (first) went.
  EXPECT_THAT(cache.order(), ElementsAre(kB, kA, kC));
}

TEST_F(TileCacheTest, IndexWrittenOnlyAfterAChange) {
  {
    TileCache cache(dir.path());
    cache.put(kA, tile_png(1, 1, 1));
    cache.put(kB, tile_png(1, 1, 1));
  }
  const Bytes written = read_bytes(index());
  EXPECT_EQ(written, index_records(std::vector{kA, kB}));
  const auto time = fs::last_write_time(index()) - std::chrono::seconds(5);
  fs::last_write_time(index(), time);
  fs::last_write_time(dir.path() / "0" / "3", time - std::chrono::seconds(5));
  { TileCache unchanged(dir.path()); }
  EXPECT_EQ(fs::last_write_time(index()), time);
  {
    TileCache cache(dir.path());
    EXPECT_FALSE(cache.get(kC));
  }
  EXPECT_EQ(fs::last_write_time(index()), time);
  {
    TileCache cache(dir.path());
    EXPECT_TRUE(cache.get(kA));
  }
  EXPECT_EQ(read_bytes(index()), index_records(std::vector{kB, kA}));
}

TEST_F(TileCacheTest, PutFlushesOnItsInterval) {
  auto cache = std::make_shared<TileCache>(dir.path());
  cache->flush_interval = std::chrono::seconds(0);
  cache->put(kA, Bytes(3, 1));
  cache->put(kB, Bytes(3, 1));
  // The cache is alive, and the index on disk already lists the puts.
  EXPECT_EQ(TileCache::load_index_from_disk(dir.path()), (std::vector{kA, kB}));
  cache->flush_interval = std::chrono::hours(1);
  cache->put(kC, Bytes(3, 1));
  EXPECT_EQ(TileCache::load_index_from_disk(dir.path()), (std::vector{kA, kB}));
}

TEST_F(TileCacheTest, DamagedIndexFindsTheFilesOldestFirst) {
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const TileKey keys[] = {{5, 6, 7, 1}, {1, 2, 7, 0}, {9, 9, 2, 0}};
  for (int i = 0; i < 3; ++i) {
    const fs::path p = dir.path() / std::to_string(keys[i].provider_id) / std::to_string(keys[i].z) /
                       (std::to_string(keys[i].x) + "_" + std::to_string(keys[i].y) + ".png");
    write_bytes(p, Bytes(10 + i, 1));
    // Oldest first: the third file is the oldest.
    fs::last_write_time(p, base - std::chrono::minutes(i == 2 ? 30 : i));
  }
  write_bytes(dir.path() / "0" / "7" / "notes.txt", Bytes(4, 1));
  write_bytes(dir.path() / "0" / "7" / "01_2.png", Bytes(4, 1));
  write_bytes(index(), Bytes(25, 0));
  {
    TileCache cache(dir.path());
    EXPECT_THAT(cache.order(), ElementsAre(keys[2], keys[1], keys[0]));
    EXPECT_EQ(cache.total(), 33u);
  }
  EXPECT_EQ(TileCache::load_index_from_disk(dir.path()), (std::vector{keys[2], keys[1], keys[0]}));
  // A tile written after the index (a crash before the next flush) joins
  // the listed ones at the old end.
  write_bytes(dir.path() / "0" / "7" / "3_3.png", Bytes(5, 1));
  fs::last_write_time(dir.path() / "0" / "7" / "3_3.png", base - std::chrono::hours(2));
  fs::last_write_time(dir.path() / "0" / "7", fs::last_write_time(index()) + std::chrono::seconds(5));
  TileCache cache(dir.path());
  EXPECT_THAT(cache.order(), ElementsAre(TileKey{3, 3, 7, 0}, keys[2], keys[1], keys[0]));
  EXPECT_TRUE(fs::exists(dir.path() / "0" / "7" / "notes.txt"));
}

// Tiles are synced only by the flush before each index: after a crash of
// the system, a file as new as the index may be torn and is never served.
// JPEG, as its decoder fills a cut file out instead of failing.
TEST_F(TileCacheTest, TilesWrittenAfterTheLastIndexAreNotTrusted) {
  const Bytes whole = lumbra2_testing::encode_jpeg(256, 256, lumbra2_testing::solid_rgba(256, 256, 9, 90, 200));
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  {
    TileCache cache(dir.path());
    cache.put(kA, whole);
    cache.put(kB, whole);
  }
  const auto index_time = fs::last_write_time(index());
  const auto path = [&](const TileKey& k) {
    return dir.path() / "0" / "3" / (std::to_string(k.x) + "_" + std::to_string(k.y) + ".png");
  };
  // B rewritten and C written after the index, both cut short; D whole
  // and older than the index, unlisted.
  for (const auto& [key, bytes, at] : {std::tuple{kB, cut, index_time + std::chrono::seconds(1)},
                                       std::tuple{kC, cut, index_time + std::chrono::seconds(2)},
                                       std::tuple{kD, whole, index_time - std::chrono::seconds(60)}}) {
    write_bytes(path(key), bytes);
    fs::last_write_time(path(key), at);
  }
  fs::last_write_time(dir.path() / "0" / "3", index_time + std::chrono::seconds(2));
  TileCache cache(dir.path());
  EXPECT_FALSE(fs::exists(path(kB)));
  EXPECT_FALSE(fs::exists(path(kC)));
  // D joins at the old end; B stays listed without its file.
  EXPECT_THAT(cache.order(), ElementsAre(kD, kA, kB));
  EXPECT_EQ(cache.total(), 2 * whole.size());
  for (const TileKey& k : {kA, kD}) EXPECT_TRUE(cache.get(k)) << k.x;
  for (const TileKey& k : {kB, kC}) EXPECT_FALSE(cache.get(k)) << k.x;
}

TEST_F(TileCacheTest, ConcurrentPutsKeepTheLimit) {
  TileCache cache(dir.path());
  cache.max_tiles = 10;
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (std::uint32_t i = 0; i < 25; ++i) cache.put({i, t, 5, 0}, Bytes(8, 1));
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(cache.order().size(), 10u);
  EXPECT_EQ(cache.total(), 80u);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path() / "0" / "5")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 10u);
}

}  // namespace
