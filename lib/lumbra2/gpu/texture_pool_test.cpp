/*
 * These tests drive a TexturePool on a headless GPU context whose API instance is built around a
 * TraceLog, so they need no window. Handles are indices into the pool's entry list: acquire hands
 * one out, release gives it back, end_frame advances the counter that ages idle entries, and
 * resize replaces textures in place.
 */
#include "lumbra2/gpu/texture_pool.hpp"

#include <gtest/gtest.h>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {
namespace {

struct PoolFixture : ::testing::Test {
  std::shared_ptr<api::trace::TraceLog> log = std::make_shared<api::trace::TraceLog>();
  // Members initialise in declaration order: the instance needs the log, device refers into ctx,
  // and pool is built from device, so the order must stay.
  GpuContext ctx = *create_headless(api::trace::create_instance(log), 64, 64);
  api::Device& device = *ctx.device;
  TexturePool pool{device, api::TextureFormat::Rgba8UnormSrgb, 64, 48};

  void release_all() {
    for (std::size_t i = 0; i < pool.entries().size(); ++i) pool.release({i});
  }
};

TEST_F(PoolFixture, AcquireHandsOutFreeEntriesFirstToLast) {
  const PoolHandle a = pool.acquire(device);
  const PoolHandle b = pool.acquire(device);
  EXPECT_NE(a, b);
  release_all();
  pool.end_frame();
  EXPECT_EQ(pool.acquire(device), (PoolHandle{0}));
  pool.release({7});  // beyond the list: ignored
  EXPECT_EQ(pool.entries().size(), 2u);
  EXPECT_EQ(pool.entries()[0].texture->label(), "TexturePool Entry");
  EXPECT_EQ(pool.entries()[0].texture->width(), 64u);
  EXPECT_EQ(pool.entries()[0].texture->height(), 48u);
  EXPECT_EQ(pool.entries()[0].bind_group->label(), "TexturePool Entry BG");
}

TEST_F(PoolFixture, GrowingPastSixWarnsWithTheNewCount) {
  std::vector<std::string> logged;
  support::log::set_capture(&logged);
  // Nothing is released, so each acquire has to add an entry; the seventh and the eighth exceed
  // the target and log one line each.
  for (int i = 0; i < 8; ++i) (void)pool.acquire(device);
  // The capture points at a local vector and has to be detached before the test returns.
  support::log::set_capture(nullptr);
  EXPECT_EQ(pool.entries().size(), 8u);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("lumbra2::gpu::texture_pool"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("TexturePool: growing beyond target size 6 (now 7)"), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find("TexturePool: growing beyond target size 6 (now 8)"), std::string::npos) << logged[1];
}

TEST_F(PoolFixture, IdleEntryLivesUntilItsHundredTwentiethFrame) {
  for (int i = 0; i < 5; ++i) pool.end_frame();
  (void)pool.acquire(device);  // used in frame 5
  pool.release({0});
  (void)pool.acquire(device);  // entry 0 again, still in use while frames pass
  pool.release({0});
  // Both uses fall in frame 5, so the entry's age here is 124 - 5 = 119 and it stays; one more
  // frame makes it 120 and it goes.
  for (int i = 0; i < 119; ++i) pool.end_frame();  // counter reaches 5 + 119
  ASSERT_EQ(pool.entries().size(), 1u);
  pool.end_frame();  // 5 + 120
  EXPECT_TRUE(pool.entries().empty());
}

TEST_F(PoolFixture, InUseEntriesSurviveEndFrame) {
  (void)pool.acquire(device);
  // 200 frames is well past the idle limit of 120, so only the in-use state can keep the entry.
  for (int i = 0; i < 200; ++i) pool.end_frame();
  EXPECT_EQ(pool.entries().size(), 1u);
}

TEST_F(PoolFixture, ResizeKeepsTexturesAtTheSameSizeAndTheCountAtANewOne) {
  (void)pool.acquire(device);
  (void)pool.acquire(device);
  const auto first = pool.entries()[0].texture;
  pool.resize(device, 64, 48);
  EXPECT_EQ(pool.entries()[0].texture, first);
  EXPECT_TRUE(pool.entries()[0].in_use);
  // A zero size is raised to 1 x 1, and as it differs from 64 x 48 both entries get new textures
  // and come back free.
  pool.resize(device, 0, 0);
  ASSERT_EQ(pool.entries().size(), 2u);
  EXPECT_NE(pool.entries()[0].texture, first);
  EXPECT_FALSE(pool.entries()[0].in_use);
  EXPECT_EQ(pool.entries()[1].texture->width(), 1u);
  EXPECT_EQ(pool.entries()[1].texture->height(), 1u);
}

}  // namespace
}  // namespace lumbra2::gpu
