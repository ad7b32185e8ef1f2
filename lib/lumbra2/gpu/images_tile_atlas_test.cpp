// The map tile atlas: slot placement, recency eviction, provider clearing
// and its once-a-frame upload, on the trace backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/gpu/tile_atlas.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;

// Every byte is the same value, so a single byte read back from the atlas tells which tile was
// written there.
std::vector<std::uint8_t> tile_of(std::uint8_t value) { return std::vector<std::uint8_t>(kTileBytes, value); }

// Keys differ in x and provider only; y stays 0 and zoom stays 1.
TileKey key(std::uint32_t x, std::uint8_t provider = 0) { return {x, 0, 1, provider}; }

class TileAtlasTest : public ::testing::Test {
 protected:
  TileAtlasTest()
      : log(std::make_shared<api::trace::TraceLog>()),
        context(*create_headless(api::trace::create_instance(log), 64, 64)) {
    // Creating the context may log lines of its own; dropping them lets the upload test match the
    // log exactly.
    log->lines.clear();
  }

  // Keys start at 0 on every call, so a second fill places only the tiles the first did not. A
  // failed ASSERT_TRUE leaves this helper, not the test that called it.
  void fill(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(atlas.insert_tile(key(i), tile_of(1)));
  }
  // The first of the pixel's four bytes. The atlas has no pixels until a tile is placed, so insert
  // one before calling this.
  std::uint8_t pixel_byte(std::uint32_t x, std::uint32_t y) const {
    return atlas.pixels()[(std::size_t{y} * kTileAtlasSize + x) * 4];
  }

  // Declared before context because members are initialised in declaration order and context is
  // built from log.
  std::shared_ptr<api::trace::TraceLog> log;
  GpuContext context;
  TileAtlas atlas;
};

TEST_F(TileAtlasTest, SlotsFillRowByRow) {
  fill(9);
  EXPECT_EQ(atlas.get_tile(key(0)), (TileSlot{0, {0, 0, 0.125f, 0.125f}}));
  // Eight 256-pixel tiles span the 2048-pixel side, so slot 8 starts row 1 and its offset is 256 /
  // 2048 = 0.125.
  EXPECT_EQ(atlas.get_tile(key(8)), (TileSlot{8, {0, 0.125f, 0.125f, 0.125f}}));
  // Slot 9 is column 1 of row 1: its rows land 256 pixels in and down.
  ASSERT_TRUE(atlas.insert_tile(key(9), tile_of(77)));
  EXPECT_EQ(pixel_byte(256, 256), 77);
  EXPECT_EQ(pixel_byte(511, 511), 77);
  // One pixel past slot 9's right edge is slot 10, still unfilled.
  EXPECT_EQ(pixel_byte(512, 256), 0);
  EXPECT_EQ(pixel_byte(255, 300), 1);  // slot 8, filled before
  EXPECT_EQ(to_string(TileKey{1, 2, 3, 0}), "TileKey { x: 1, y: 2, z: 3, provider_id: 0 }");
}

TEST_F(TileAtlasTest, FullAtlasEvictsTheLeastRecentlyUsed) {
  fill(64);
  auto placed = atlas.insert_tile(key(64), tile_of(2));
  ASSERT_TRUE(placed);
  // No tile has been read since the fill, so key 0 is the oldest and gives up its slot.
  EXPECT_EQ(placed->slot, 0u);
  EXPECT_EQ(atlas.get_tile(key(0)), std::nullopt);
  EXPECT_EQ(atlas.size(), 64u);

  // Reading a tile makes it recent: the next one out is the one after it.
  TileAtlas fresh;
  for (std::uint32_t i = 0; i < 64; ++i) ASSERT_TRUE(fresh.insert_tile(key(i), tile_of(1)));
  ASSERT_TRUE(fresh.get_tile(key(0)));
  // After that read the order from oldest is 1, 2 ... 63, 0, so key 1 goes.
  EXPECT_EQ(fresh.insert_tile(key(64), tile_of(2))->slot, 1u);
  EXPECT_TRUE(fresh.get_tile(key(0)));
  EXPECT_EQ(fresh.get_tile(key(1)), std::nullopt);
}

TEST_F(TileAtlasTest, PresentTileKeepsItsPixels) {
  ASSERT_TRUE(atlas.insert_tile(key(0), tile_of(5)));
  ASSERT_TRUE(atlas.insert_tile(key(1), tile_of(6)));
  // The key is already present: its slot comes back and the bytes of 9 are dropped.
  EXPECT_EQ(atlas.insert_tile(key(0), tile_of(9))->slot, 0u);
  EXPECT_EQ(pixel_byte(0, 0), 5);
  EXPECT_EQ(atlas.size(), 2u);
}

TEST_F(TileAtlasTest, ClearedProviderFreesItsSlotsLowestFirst) {
  // Provider 1 in slots 1, 3 and 5; a key differing only in the provider or
  // the zoom is another tile.
  for (std::uint32_t i = 0; i < 6; ++i) ASSERT_TRUE(atlas.insert_tile(key(i, i % 2), tile_of(1)));
  // Takes slot 6, though x, y and provider match key(0).
  ASSERT_TRUE(atlas.insert_tile({0, 0, 2, 0}, tile_of(1)));
  EXPECT_EQ(atlas.insert_tile(key(0, 1), tile_of(1))->slot, 7u);
  atlas.clear_provider(1);
  for (std::uint32_t x : {1u, 3u, 5u, 0u}) EXPECT_EQ(atlas.get_tile(key(x, 1)), std::nullopt) << x;
  EXPECT_TRUE(atlas.get_tile(key(0, 0)));
  // Slots 1, 3, 5 and 7 are free again and are reused in that order before the untouched slot 8.
  EXPECT_EQ(atlas.insert_tile(key(10), tile_of(1))->slot, 1u);
  EXPECT_EQ(atlas.insert_tile(key(11), tile_of(1))->slot, 3u);
  EXPECT_EQ(atlas.insert_tile(key(12), tile_of(1))->slot, 5u);
  EXPECT_EQ(atlas.insert_tile(key(13), tile_of(1))->slot, 7u);
  EXPECT_EQ(atlas.insert_tile(key(14), tile_of(1))->slot, 8u);
  atlas.clear_provider(9);  // none of its tiles: nothing happens
  // Four provider 0 tiles survive in slots 0, 2, 4 and 6, and five were added.
  EXPECT_EQ(atlas.size(), 9u);
}

TEST_F(TileAtlasTest, ShortTileIsRefusedAndChangesNothing) {
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  const auto placed = atlas.insert_tile(key(0), std::vector<std::uint8_t>(1000, 3));
  // The capture points at a local vector, so it is detached before the checks.
  support::log::set_capture(nullptr);
  EXPECT_EQ(placed, std::nullopt);
  EXPECT_THAT(lines, ElementsAre("error lumbra2::gpu::tile_atlas: Tile RGBA data too small: 1000 < 262144"));
  EXPECT_FALSE(atlas.slot_used(0));
  EXPECT_FALSE(atlas.dirty());
  EXPECT_EQ(atlas.size(), 0u);
  EXPECT_EQ(atlas.get_tile(key(0)), std::nullopt);
}

TEST_F(TileAtlasTest, UploadsTheWholeAtlasOnlyWhenATileWasPlaced) {
  // Nothing on either side before the first tile.
  atlas.upload(*context.device, *context.queue);
  EXPECT_TRUE(log->lines.empty());
  EXPECT_TRUE(atlas.pixels().empty());
  EXPECT_EQ(atlas.texture(), nullptr);
  fill(2);
  atlas.upload(*context.device, *context.queue);
  atlas.upload(*context.device, *context.queue);
  // Two uploads give one write, since the first leaves nothing pending. Its size is 2048 x 2048 x
  // 4 bytes.
  EXPECT_THAT(log->lines, ElementsAre("texture \"Tile Atlas\" 2048x2048 Rgba8UnormSrgb", "sampler \"Tile Sampler\"",
                                      "clear-texture \"Tile Atlas\" 2048x2048",
                                      "write-texture \"Tile Atlas\" 2048x2048 16777216"));
  ASSERT_NE(atlas.view(), nullptr);
  log->lines.clear();
  // Only key 2 is new, which is enough to write the whole atlas again; the texture and sampler are
  // kept.
  fill(3);
  atlas.upload(*context.device, *context.queue);
  EXPECT_THAT(log->lines, ElementsAre("write-texture \"Tile Atlas\" 2048x2048 16777216"));
  // Clearing a provider leaves the pixels and the flag alone.
  atlas.clear_provider(0);
  EXPECT_FALSE(atlas.dirty());
}

}  // namespace
}  // namespace lumbra2::gpu
