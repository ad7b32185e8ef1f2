// Images and map tiles through the renderer: their GPU objects and binds on
// the trace backend, and what a person sees headless on Mesa.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/testing/headless_frame.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSubsetOf;
namespace dl = render::display_list;

const core::Color kWhite{1, 1, 1, 1};
const dl::Radii kSquare{0, 0, 0, 0};
// Texture coordinates from corner to corner, so the quad shows the full image.
const core::Rect kWholeImage{0, 0, 1, 1};

// `count` copies of one RGBA colour, four bytes each, in the shared form that an RGBA source
// takes.
std::shared_ptr<const std::vector<std::uint8_t>> pixels_of(int count, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < count; ++i) px.insert(px.end(), rgba.begin(), rgba.end());
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(px));
}

// An image of decoded pixels, registered before the frame that uploads it.
ImageHandle add_image(Renderer& renderer, const std::string& key, std::uint32_t w, std::uint32_t h,
                      std::array<std::uint8_t, 4> rgba) {
  std::lock_guard lock(renderer.image_store()->mutex);
  // The byte count matches the size, so the store has the image ready without a decoding thread
  // and its pixels wait for the next frame's upload.
  return renderer.image_store()->store.request(image_source::Rgba{key, w, h, pixels_of(int(w * h), rgba)}).first;
}

// Clip A holds a rect and an image, clip B a green rect: after the image
// batch, B's rect must set its own pipeline.
dl::DisplayList rect_image_then_rect(std::uint32_t image) {
  // The three areas do not overlap: red at the top left, the image to its right, green across the
  // lower left. The headless test below can therefore check each with one pixel.
  dl::DisplayList list;
  list.push_clip({0, 0, 32, 32});
  list.push_rect({0, 0, 16, 16}, {1, 0, 0, 1}, kSquare);
  list.push_image({16, 0, 16, 16}, image, kWholeImage, kWhite);
  list.pop_clip();
  list.push_clip({0, 32, 32, 32});
  list.push_rect({0, 32, 32, 32}, {0, 1, 0, 1}, kSquare);
  list.pop_clip();
  return list;
}

// Runs the renderer against a backend that records its calls as text lines, so tests compare the
// exact calls of a frame instead of pixels. `frame` returns one frame's lines, and `draw_pass` and
// `starting` narrow them down.
class ImagesTrace : public ::testing::Test {
 protected:
  ImagesTrace()
      : log(std::make_shared<api::trace::TraceLog>()),
        context(*create_headless(api::trace::create_instance(log), 64, 64)),
        renderer(context, context.config.format, 64, 64, 64, 64,
                 {std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{},
                                                                 text::FontData{})}) {}

  std::vector<std::string> frame(const dl::DisplayList& list) {
    // Cleared first, so the lines returned belong to this frame alone and not to creation or
    // earlier frames.
    log->lines.clear();
    (void)renderer.render(context, *context.surface, list, {0, 0, 0, 1});
    return log->lines;
  }
  // The Draw Pass's lines, without its first and last.
  static std::vector<std::string> draw_pass(const std::vector<std::string>& lines) {
    auto first = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("pass \"Draw Pass\""); });
    auto end = std::find(first, lines.end(), "end");
    // A frame without the pass gives an empty list, so a test that expects no draws also passes
    // when the pass is absent.
    return first == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(first + 1, end);
  }
  static std::vector<std::string> starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [&](auto& l) { return l.starts_with(prefix); });
    return out;
  }

  // The order matters: the context is created from the log and the renderer from the context, and
  // members are initialised in the order they are declared.
  std::shared_ptr<api::trace::TraceLog> log;
  GpuContext context;
  Renderer renderer;
};

TEST_F(ImagesTrace, CreationMakesTheImageCacheAndPipelineLast) {
  // A second log and context, because the fixture's renderer has already been created. The log is
  // cleared after the context is made, which leaves only the renderer's own calls.
  auto fresh_log = std::make_shared<api::trace::TraceLog>();
  auto fresh = *create_headless(api::trace::create_instance(fresh_log), 64, 64);
  fresh_log->lines.clear();
  Renderer r(fresh, fresh.config.format, 64, 64, 64, 64,
             {std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{}, text::FontData{})});
  const auto& lines = fresh_log->lines;
  auto blit = std::find(lines.begin(), lines.end(), "render-pipeline \"Blit Pipeline\"");
  ASSERT_NE(blit, lines.end());
  std::vector<std::string> after(blit + 1, lines.end());
  const std::vector<std::string> image_objects = {
      "sampler \"Image Sampler\"", "bind-group-layout \"Image BGL\"", "shader \"Image Shader\"",
      "pipeline-layout \"Image Pipeline Layout\"", "render-pipeline \"Image Pipeline\"",
      "shader \"Image Rounded Clip Shader\"", "render-pipeline \"Image Rounded Clip Pipeline\""};
  // Checks only that these objects are made after the blit pipeline, in whatever order and among
  // others; the next line pins the last one.
  EXPECT_THAT(image_objects, IsSubsetOf(after));
  EXPECT_EQ(after.back(), "render-pipeline \"Image Rounded Clip Pipeline\"");
  EXPECT_EQ(r.tile_atlas(), nullptr);
  // The trace adapter's largest texture bounds what the store accepts.
  EXPECT_EQ(r.image_store()->store.limits().max_side, 2048u);
}

TEST_F(ImagesTrace, ImageBatchLeavesItsKindCurrentSoTheNextRectSetsItsPipeline) {
  // The image missing (skipped after its pipeline was set) and present.
  for (const bool uploaded : {false, true}) {
    // Nothing is registered on the first pass, so handle 7 is unknown to the store and the image
    // has no texture.
    const ImageHandle image = uploaded ? add_image(renderer, "red", 2, 2, {255, 0, 0, 255}) : 7;
    const auto pass = draw_pass(frame(rect_image_then_rect(image)));
    // Searched from the back: the last draw is the green rect, and the nearest pipeline line
    // before it is the one it was drawn with. A pipeline left over from the image would show up
    // here.
    auto last_draw = std::find(pass.rbegin(), pass.rend(), "draw 6");
    auto last_pipeline = std::find_if(last_draw, pass.rend(), [](auto& l) { return l.starts_with("pipeline"); });
    ASSERT_NE(last_pipeline, pass.rend()) << uploaded;
    EXPECT_EQ(*last_pipeline, "pipeline \"Rect Opaque Fill Pipeline\"") << uploaded;
    // Red rect, image and green rect make three draws; without the image's texture two remain.
    EXPECT_EQ(starting(pass, "draw").size(), uploaded ? 3u : 2u);
    EXPECT_EQ(std::count(pass.begin(), pass.end(), "bind 1 \"Image BG\""), uploaded ? 1 : 0);
  }
}

TEST_F(ImagesTrace, ImageIsUploadedOnceAndItsTextureReusedAtTheSameSize) {
  const ImageHandle image = add_image(renderer, "a", 3, 2, {1, 2, 3, 4});
  dl::DisplayList list;
  list.push_image({0, 0, 8, 8}, image, kWholeImage, kWhite);
  auto lines = frame(list);
  EXPECT_THAT(starting(lines, "texture \"Image"), ElementsAre("texture \"Image Texture\" 3x2 Rgba8UnormSrgb"));
  // 24 bytes are 3 x 2 pixels of four bytes.
  EXPECT_THAT(starting(lines, "write-texture \"Image"), ElementsAre("write-texture \"Image Texture\" 3x2 24"));
  EXPECT_THAT(starting(lines, "bind-group \"Image"), ElementsAre("bind-group \"Image BG\""));
  // The complete pass in order, so an extra or repeated bind fails the test as well.
  EXPECT_THAT(draw_pass(lines), ElementsAre("pipeline \"Image Pipeline\"",
                                            "bind 0 \"Uniform BG\" offset 0", "bind 1 \"Image BG\"",
                                            "scissor 0 0 64 64", "vertex 0 \"Vertex Buffer\" 4096",
                                            "index \"Index Buffer\" 4096", "draw 6"));
  // The same list again: the first frame took the pending pixels, so nothing is left to create or
  // write.
  lines = frame(list);
  EXPECT_TRUE(starting(lines, "texture \"Image").empty());
  EXPECT_TRUE(starting(lines, "write-texture").empty());

  // A refresh of the same size writes into the texture it has.
  ImageGpuCache cache(*context.device);
  const ImageData data{1, std::vector<std::uint8_t>(24, 9), 3, 2};
  cache.upload(*context.device, *context.queue, 1, data);
  const auto group = cache.get_bind_group(1);
  log->lines.clear();
  cache.upload(*context.device, *context.queue, 1, data);
  // The whole log is compared, so making a new texture or bind group would fail here, not just a
  // missing write.
  EXPECT_THAT(log->lines, ElementsAre("write-texture \"Image Texture\" 3x2 24"));
  EXPECT_EQ(cache.get_bind_group(1), group);
  // Another size cannot reuse the 3x2 texture, so the handle gets a new bind group. Handle 2 was
  // never uploaded and has none.
  cache.upload(*context.device, *context.queue, 1, ImageData{1, std::vector<std::uint8_t>(16, 9), 2, 2});
  EXPECT_NE(cache.get_bind_group(1), group);
  EXPECT_EQ(cache.get_bind_group(2), nullptr);
}

TEST_F(ImagesTrace, TileBatchesDrawFromTheAtlasOnceItExists) {
  dl::DisplayList list;
  // Image 0 stands for the tile atlas; the store's own handles start at 1, so the two cannot meet.
  list.push_image({0, 0, 8, 8}, 0, {0, 0, 0.125f, 0.125f}, kWhite);
  EXPECT_TRUE(starting(draw_pass(frame(list)), "draw").empty());

  log->lines.clear();
  renderer.ensure_tile_atlas(context);
  // Its texture and bind group wait for a tile; its batches draw nothing.
  EXPECT_TRUE(log->lines.empty());
  EXPECT_TRUE(starting(draw_pass(frame(list)), "draw").empty());
  const auto atlas = renderer.tile_atlas();
  log->lines.clear();
  // A second call changes nothing: no backend calls, and the same atlas object as before.
  renderer.ensure_tile_atlas(context);
  EXPECT_TRUE(log->lines.empty());
  EXPECT_EQ(renderer.tile_atlas(), atlas);

  {
    std::lock_guard lock(atlas->mutex);
    ASSERT_TRUE(atlas->atlas.insert_tile({1, 2, 3, 0}, std::vector<std::uint8_t>(kTileBytes, 200)));
  }
  auto lines = frame(list);
  EXPECT_THAT(lines, Contains("texture \"Tile Atlas\" 2048x2048 Rgba8UnormSrgb"));
  // 2048 x 2048 x 4 is 16,777,216 bytes: the first upload writes the whole atlas, not just the one
  // tile.
  EXPECT_THAT(starting(lines, "write-texture"), ElementsAre("write-texture \"Tile Atlas\" 2048x2048 16777216"));
  EXPECT_THAT(lines, Contains("bind-group \"Tile Atlas BG\""));
  EXPECT_THAT(draw_pass(lines), Contains("bind 1 \"Tile Atlas BG\""));
  EXPECT_EQ(starting(draw_pass(lines), "draw").size(), 1u);
  // No tile was added since the last frame, so the atlas is not written again.
  EXPECT_TRUE(starting(frame(list), "write-texture").empty());
}

// A tile of one colour, or with one pixel of another alpha.
std::vector<std::uint8_t> tile_of(std::array<std::uint8_t, 4> rgba, std::uint8_t first_alpha = 255) {
  std::vector<std::uint8_t> tile;
  tile.reserve(kTileBytes);
  for (std::size_t i = 0; i < kTileBytes / 4; ++i) tile.insert(tile.end(), rgba.begin(), rgba.end());
  // Byte 3 is the alpha of the first pixel. Changing it alone makes a tile that is opaque
  // everywhere but in one corner.
  tile[3] = first_alpha;
  return tile;
}

TEST_F(ImagesTrace, TileQuadsSamplingOnlyOpaquePixelsDrawWithoutBlending) {
  renderer.ensure_tile_atlas(context);
  struct Case {
    const char* name;
    std::uint8_t first_alpha;  // of the tile's first pixel
    float x;
    core::Color tint;
    std::vector<std::string> pipelines;
  };
  // Each case after the first changes one thing that must bring blending back: a single pixel's
  // alpha, the tint's alpha, or the position.
  const Case cases[] = {
      {"opaque", 255, 0, kWhite, {"pipeline \"Image Opaque Pipeline\""}},
      {"one pixel translucent", 254, 0, kWhite, {"pipeline \"Image Pipeline\""}},
      {"a translucent tint", 255, 0, {1, 1, 1, 0.5f}, {"pipeline \"Image Pipeline\""}},
      // Its left column weighs the empty slot before it.
      {"a quarter pixel on", 255, 0.25f, kWhite, {"pipeline \"Image Pipeline\""}},
  };
  for (const Case& c : cases) {
    std::optional<TileSlot> slot;
    {
      std::lock_guard lock(renderer.tile_atlas()->mutex);
      // Emptied for each case so that the slots fill from the start again: the transparent tile
      // takes slot 0 and the tested one slot 1, as the assertion below confirms. The tested tile
      // thus has a transparent neighbour.
      renderer.tile_atlas()->atlas.clear_provider(0);
      (void)renderer.tile_atlas()->atlas.insert_tile({0, 0, 1, 0}, tile_of({0, 0, 0, 0}, 0));
      slot = renderer.tile_atlas()->atlas.insert_tile({1, 0, 1, 0}, tile_of({10, 20, 30, 255}, c.first_alpha));
    }
    ASSERT_EQ(slot->slot, 1u);
    dl::DisplayList list;
    list.push_image({c.x, 0, 256, 256}, 0, {slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]}, c.tint);
    EXPECT_EQ(starting(draw_pass(frame(list)), "pipeline"), c.pipelines) << c.name;
  }
  // Opaque and translucent quads of one batch: each run with its pipeline,
  // the atlas bound once.
  std::optional<TileSlot> slot;
  {
    std::lock_guard lock(renderer.tile_atlas()->mutex);
    slot = renderer.tile_atlas()->atlas.insert_tile({2, 0, 1, 0}, tile_of({10, 20, 30, 255}));
  }
  const core::Rect uv{slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]};
  dl::DisplayList list;
  list.push_image({0, 0, 32, 32}, 0, uv, kWhite);
  list.push_image({32, 0, 32, 32}, 0, uv, kWhite);
  list.push_image({0, 32, 32, 32}, 0, uv, {1, 1, 1, 0.5f});
  // Two opaque quads of six indices each are drawn as one run of 12, and the translucent quad
  // follows from index 12. Changing the pipeline binds the uniforms again, but not the atlas or
  // the buffers.
  EXPECT_THAT(draw_pass(frame(list)),
              ElementsAre("pipeline \"Image Opaque Pipeline\"", "bind 0 \"Uniform BG\" offset 0",
                          "bind 1 \"Tile Atlas BG\"", "scissor 0 0 64 64", "vertex 0 \"Vertex Buffer\" 4096",
                          "index \"Index Buffer\" 4096", "draw 12", "pipeline \"Image Pipeline\"",
                          "bind 0 \"Uniform BG\" offset 0", "draw 6 from 12"));
}

TEST_F(ImagesTrace, AnImageWhosePixelsAreAllOpaqueDrawsWithoutBlending) {
  const ImageHandle opaque = add_image(renderer, "opaque", 2, 2, {1, 2, 3, 255});
  const ImageHandle clear = add_image(renderer, "clear", 2, 2, {1, 2, 3, 128});
  dl::DisplayList list;
  // The fractional position does not bring blending back as it does for a tile: the image has a
  // texture of its own, with no neighbour's pixels at its edges.
  list.push_image({0.5f, 0.25f, 8, 8}, opaque, kWholeImage, kWhite);
  list.push_clip({32, 0, 32, 32});
  list.push_image({32, 0, 8, 8}, clear, kWholeImage, kWhite);
  list.pop_clip();
  EXPECT_THAT(starting(draw_pass(frame(list)), "pipeline"),
              ElementsAre("pipeline \"Image Opaque Pipeline\"", "pipeline \"Image Pipeline\""));
}

// Headless on Mesa.
using testing::Pixel;

// Draws real pixels on a 64x64 frame and reads them back, to check what the trace tests can only
// infer from calls.
class ImagesGl : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_GPU(frame); }
  void draw(const dl::DisplayList& list) { frame.draw(list); }
  Pixel at(std::uint32_t x, std::uint32_t y) const { return frame.at(x, y); }

  testing::HeadlessFrame frame{64, 64};
  // These references are names for parts of `frame`, which therefore has to be declared before
  // them.
  GpuContext& context = frame.context;
  std::optional<Renderer>& renderer = frame.renderer;
  std::vector<std::string>& errors = frame.gpu_errors;
};

TEST_F(ImagesGl, ImageThenAnotherClipsRectBothShow) {
  const ImageHandle image = add_image(*renderer, "blue", 2, 2, {0, 0, 255, 255});
  draw(rect_image_then_rect(image));
  // One point from the middle of each area: the red rect, the image, and the green rect of the
  // other clip.
  EXPECT_EQ(at(8, 8), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(24, 8), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(16, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ImagesGl, TileShowsFromItsSlotTintedByTheCommand) {
  renderer->ensure_tile_atlas(context);
  std::vector<std::uint8_t> tile(kTileBytes);
  // Blue is left at 0, so the tile is a solid opaque yellow.
  for (std::size_t i = 0; i < tile.size(); i += 4) {
    tile[i] = 255;
    tile[i + 1] = 255;
    tile[i + 3] = 255;
  }
  std::optional<TileSlot> slot;
  {
    std::lock_guard lock(renderer->tile_atlas()->mutex);
    // The second slot, so a wrong uv shows the first one's black.
    (void)renderer->tile_atlas()->atlas.insert_tile({0, 0, 1, 0}, std::vector<std::uint8_t>(kTileBytes, 0));
    slot = renderer->tile_atlas()->atlas.insert_tile({1, 0, 1, 0}, tile);
  }
  ASSERT_TRUE(slot);
  dl::DisplayList list;
  list.push_image({0, 0, 32, 32}, 0, {slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]}, kWhite);
  // The tint multiplies each channel: yellow (255, 255, 0) by (1, 0, 0) gives pure red, while the
  // white tint beside it leaves the yellow as it is.
  list.push_image({32, 0, 32, 32}, 0, {slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]}, {1, 0, 0, 1});
  draw(list);
  EXPECT_EQ(at(16, 16), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(at(48, 16), (Pixel{255, 0, 0, 255}));
  // No quad reaches this point, so it shows the background and proves that the tiles stay within
  // their rectangles.
  EXPECT_EQ(at(16, 48), (Pixel{0, 0, 0, 255}));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A map's frame: a water fill under four tiles that cover it, a
// translucent tile and one a fraction of a pixel on over them, a marker on
// top. Drawn with opaque tiles, without blending, and the water left
// out, it shows what blending everything shows.
TEST(ImagesGlOpaque, OpaqueTilesAndTheFillTheyHideDrawWhatBlendingDraws) {
  // At scales 1, 1.5 and 2 the same 128-unit scene covers 128, 192 and 256 pixels a side, so tile
  // edges and samples fall differently on the pixel grid.
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const auto side = static_cast<std::uint32_t>(std::lround(128 * scale));
    testing::HeadlessFrame f(side, side, scale);
    REQUIRE_GPU(f);
    f.renderer->ensure_tile_atlas(f.context);
    std::vector<core::Rect> uvs;
    {
      std::lock_guard lock(f.renderer->tile_atlas()->mutex);
      auto& atlas = f.renderer->tile_atlas()->atlas;
      // Tiles 0 to 3 cover the water, 4 is the translucent one, and 5 is drawn a fraction of a
      // pixel on.
      for (std::uint32_t t = 0; t < 6; ++t) {
        // Stripes, so that samples between texels show.
        std::vector<std::uint8_t> tile(kTileBytes);
        for (std::size_t i = 0; i < kTileBytes; i += 4) {
          const std::size_t x = (i / 4) % kTileSize, y = (i / 4) / kTileSize;
          // The colour shifts by 40 from tile to tile, so a quad that samples the wrong slot
          // differs. For tile 5 the brighter stripe, 200 + 120 = 320, wraps to 64.
          tile[i] = static_cast<std::uint8_t>(40 * t + ((x / 3) % 2) * 120);
          tile[i + 1] = static_cast<std::uint8_t>(((y / 5) % 2) * 200);
          tile[i + 2] = static_cast<std::uint8_t>(x);
          // Tile 4's alpha is its row number, so it starts fully transparent at the top and grows
          // more solid downwards.
          tile[i + 3] = t == 4 ? static_cast<std::uint8_t>(y) : 255;
        }
        const auto slot = atlas.insert_tile({t, 0, 9, 0}, tile);
        ASSERT_TRUE(slot);
        uvs.push_back({slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]});
      }
      // The last tile's left column weighs the translucent one's texels.
    }
    dl::DisplayList list;
    list.push_clip({0, 0, 128, 128});
    list.push_rect({0, 0, 128, 128}, {0, 0.3f, 0.8f, 1}, kSquare);
    for (int t = 0; t < 4; ++t) {
      // Two by two, 64 units each: tile 3 lands at 64,64, and the four together fill the clip
      // without a gap.
      list.push_image({64.0f * static_cast<float>(t % 2), 64.0f * static_cast<float>(t / 2), 64, 64}, 0,
                      uvs[static_cast<std::size_t>(t)], kWhite);
    }
    list.push_image({16.25f, 16.5f, 40, 40}, 0, uvs[4], kWhite);
    // Larger than the space left, so the clip cuts it off at the right and the bottom.
    list.push_image({72.25f, 72.5f, 256, 256}, 0, uvs[5], kWhite);
    list.push_z_barrier();
    // A radius of 10 on a 20-unit square makes a circle, so the marker has curved edges and a
    // translucent fill to blend over the tiles.
    list.push_rect({50, 50, 20, 20}, {1, 0.2f, 0.2f, 0.9f}, {10, 10, 10, 10});
    list.pop_clip();

    f.draw(list);
    // Copied, because the second draw replaces `f.pixels`.
    const std::vector<std::uint8_t> opaque = f.pixels;
    // The water drew nothing; the tiles drew through both pipelines.
    bool hidden_water = false, opaque_run = false, blended_run = false;
    for (const auto& b : f.renderer->batch_buffers()) {
      // A rect batch without indices is the water fill, left out because the tiles hide it.
      if (b.pipeline == render::PipelineKind::Rect && b.index_count == 0) hidden_water = true;
      for (const ImageRun& r : b.image_runs) (r.opaque ? opaque_run : blended_run) = true;
    }
    EXPECT_TRUE(hidden_water) << "scale " << scale;
    EXPECT_TRUE(opaque_run && blended_run) << "scale " << scale;

    // The same list is now drawn with everything blended, as the reference for the first frame.
    f.renderer->set_specialised_programs(false);
    f.draw(list);
    ASSERT_EQ(opaque.size(), f.pixels.size());
    int differing = 0;
    for (std::size_t p = 0; p < opaque.size(); p += 4) {
      if (std::equal(&opaque[p], &opaque[p] + 4, &f.pixels[p])) continue;
      // Every differing pixel is counted, but only the first three are described, to keep a
      // failure readable. The byte offset gives the place: at side 128, offset 516 is pixel 129,
      // so x 1 and y 1.
      if (++differing <= 3) {
        const auto x = (p / 4) % side, y = (p / 4) / side;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << int{opaque[p]} << ","
                      << int{opaque[p + 1]} << "," << int{opaque[p + 2]} << "," << int{opaque[p + 3]}
                      << ", blending draws " << f.at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
}

}  // namespace
}  // namespace lumbra2::gpu
