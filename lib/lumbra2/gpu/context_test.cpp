/*
 * Runs context creation and resizing on the trace backend and compares the logged configure lines,
 * so both the values and the number of calls are checked. The choice of configuration is also
 * tested directly with hand-made capabilities.
 */
#include "lumbra2/gpu/context.hpp"

#include <gtest/gtest.h>

#include "lumbra2/gpu/api/trace/trace.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;

TEST(GpuContext, HeadlessContextConfiguresAnSrgbAttachment) {
  auto log = std::make_shared<api::trace::TraceLog>();
  // The zero width is deliberate: it must arrive as 1 in the logged 1x30.
  auto ctx = create_headless(api::trace::create_instance(log), 0, 30);
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->device->label(), "GPU Device");
  EXPECT_EQ(ctx->config.format, api::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(ctx->config.usage, api::TextureUsage::RenderAttachment);
  EXPECT_EQ(ctx->config.desired_maximum_frame_latency, 2u);
  EXPECT_TRUE(ctx->config.view_formats.empty());
  EXPECT_THAT(log->lines, ElementsAre("configure 1x30 Rgba8UnormSrgb"));
}

TEST(GpuContext, ResizeAtAZeroSideKeepsTheConfiguration) {
  auto log = std::make_shared<api::trace::TraceLog>();
  auto ctx = *create_headless(api::trace::create_instance(log), 64, 64);
  // Drops the line logged during creation, so what follows shows resize calls alone.
  log->lines.clear();
  ctx.resize(0, 100);
  ctx.resize(100, 0);
  EXPECT_TRUE(log->lines.empty());
  EXPECT_EQ(ctx.config.width, 64u);
  ctx.resize(100, 50);
  EXPECT_THAT(log->lines, ElementsAre("configure 100x50 Rgba8UnormSrgb"));

  // Shares the context's surface and starts from a copy of its configuration, which is enough to
  // test the second resize without another window.
  WindowSurface ws{ctx.surface, ctx.config};
  log->lines.clear();
  ws.resize(*ctx.device, 0, 0);
  EXPECT_TRUE(log->lines.empty());
  ws.resize(*ctx.device, 20, 10);
  EXPECT_THAT(log->lines, ElementsAre("configure 20x10 Rgba8UnormSrgb"));
}

TEST(GpuContext, ConfigurationFollowsSettingsWhereTheSurfaceAllows) {
  api::SurfaceCapabilities caps{{api::TextureFormat::Bgra8Unorm, api::TextureFormat::Bgra8UnormSrgb},
                                {api::PresentMode::Fifo, api::PresentMode::Immediate},
                                {api::CompositeAlphaMode::Opaque, api::CompositeAlphaMode::PreMultiplied},
                                api::TextureUsage::RenderAttachment};
  // The settings are vsync off and transparent on; both wishes are in the lists, and the sRGB
  // format wins although it is listed second.
  auto c = choose_configuration(caps, {false, true}, 10, 20);
  EXPECT_EQ(c.format, api::TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(c.present_mode, api::PresentMode::Immediate);
  EXPECT_EQ(c.alpha_mode, api::CompositeAlphaMode::PreMultiplied);
  // Now neither Fifo nor a transparent alpha mode is offered, so both choices fall back to the
  // first entry of their list.
  caps.present_modes = {api::PresentMode::Mailbox};
  caps.alpha_modes = {api::CompositeAlphaMode::Opaque};
  c = choose_configuration(caps, {true, true}, 10, 20);
  EXPECT_EQ(c.present_mode, api::PresentMode::Mailbox);
  EXPECT_EQ(c.alpha_mode, api::CompositeAlphaMode::Opaque);
}

TEST(GpuContext, FailureTexts) {
  EXPECT_EQ((ContextError{ContextError::Kind::CreateSurface, {}}.to_string()), "Failed to create surface");
  EXPECT_EQ((ContextError{ContextError::Kind::FindAdapter, {}}.to_string()), "Failed to find suitable adapter");
  EXPECT_EQ((ContextError{ContextError::Kind::CreateDevice, {}}.to_string()), "Failed to create device");
}

}  // namespace
}  // namespace lumbra2::gpu
