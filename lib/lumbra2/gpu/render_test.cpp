// The renderer's calls on the trace backend: what it creates, which passes
// a frame records and what it binds, with no GPU.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/glyph_atlas_texture.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace dl = render::display_list;

// The alpha of 1 matters: a square fill in this colour outside a rounded clip takes the opaque
// program and can hide quads drawn before it. Tests that need blending use colours of their own.
const core::Color kRed{1, 0, 0, 1};

// Stands for an SDL window: the trace backend never looks behind it.
int fake_window = 0;

// Both factories return a result that may hold an error, and it is dereferenced unchecked: a test
// that cannot get its context has nothing left to check.
GpuContext trace_context(const std::shared_ptr<api::trace::TraceLog>& log, std::uint32_t w, std::uint32_t h,
                         bool window) {
  // Set before the instance and the surface are made from this log. Window frames go straight to
  // the surface under an opaque clear whatever their size, while headless ones must also match the
  // renderer's size and format.
  log->window_surfaces = window;
  auto instance = api::trace::create_instance(log);
  return window ? *create_for_window(instance, &fake_window, w, h) : *create_headless(instance, w, h);
}

// A renderer on its own context and log, so that nothing recorded in one test reaches another. The
// width and height are passed twice, as physical and logical size, which makes the scale factor 1:
// display list units are device pixels until a test calls resize. The atlas is built from three
// empty fonts, so the tests that use this struct push no text.
struct Traced {
  explicit Traced(std::uint32_t w = 64, std::uint32_t h = 64, bool window = false)
      : log(std::make_shared<api::trace::TraceLog>()),
        context(trace_context(log, w, h, window)),
        renderer(context, context.config.format, w, h, w, h,
                 GlyphAtlasConfig{std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{},
                                                                                 text::FontData{})}) {}

  // The lines of one frame, from the first pass.
  std::vector<std::string> frame(const dl::DisplayList& list, std::array<float, 4> clear = {0, 0, 0, 1}) {
    // Emptied first, so what comes back is what this one render call recorded, buffer creation and
    // writes before the first pass included. Calls recorded between two frames, by a resize for
    // example, are dropped here as well. The lines are returned as a copy, so a later frame leaves
    // an earlier result as it was.
    log->lines.clear();
    // Kept beside the lines because the two can differ: a skipped frame records nothing but still
    // reports the counts of the frame shown, and a batch outside the target is counted without a
    // draw line.
    counts = renderer.render(context, *context.surface, list, clear);
    return log->lines;
  }
  // Plain prefix match in recorded order. The prefix has to be long enough to tell calls apart:
  // "buffer " finds buffer creation alone, and "write \"Vertex Buffer\"" leaves out texture
  // writes, which start with "write-texture".
  static std::vector<std::string> starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.starts_with(prefix)) out.push_back(l);
    }
    return out;
  }

  // The order of these members is the order of construction: the context is made from the log and
  // the renderer from the context. Destruction runs the other way, so the renderer goes while its
  // device still exists. Keep the order when adding a member.
  std::shared_ptr<api::trace::TraceLog> log;
  GpuContext context;
  Renderer renderer;
  FrameCounts counts;
};

TEST(RenderTrace, CreationMakesEveryObjectOnceInOrder) {
  auto log = std::make_shared<api::trace::TraceLog>();
  auto context = *create_headless(api::trace::create_instance(log), 64, 64);
  // Drops what making the context recorded, so that the list below starts with the renderer's own
  // first object.
  log->lines.clear();
  Renderer renderer(context, context.config.format, 64, 64, 64, 64,
                    {std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{},
                                                                    text::FontData{})});
  std::vector<std::string> labelled;
  for (const auto& l : log->lines) {
    // Samplers, texture writes and clears are taken out here and checked on their own further
    // down.
    if (!l.starts_with("sampler") && !l.starts_with("write-texture") && !l.starts_with("clear-texture")) {
      labelled.push_back(l);
    }
  }
  // The whole list is compared, so a new pipeline or a changed order of creation has to be entered
  // here. The scene texture and the frame's vertex and index buffers are absent because render
  // makes them when a frame first needs them. The uniform buffer's 16384 bytes are 64 slots of
  // 256.
  EXPECT_THAT(labelled,
              ElementsAre("buffer \"Uniform Buffer\" 16384 COPY_DST|UNIFORM", "bind-group-layout \"Uniform BGL\"",
                          "bind-group \"Uniform BG\"", "texture \"Font Atlas\" 2048x2048 Rgba8UnormSrgb",
                          "bind-group-layout \"Text BGL\"", "bind-group \"Text BG\"",
                          "bind-group-layout \"TexturePool BGL\"", "buffer \"Blur Uniform Buffer\" 32 COPY_DST|UNIFORM",
                          "bind-group-layout \"Blur Uniform BGL\"", "bind-group \"Blur Uniform BG\"",
                          "buffer \"PostProcess Uniform Buffer\" 80 COPY_DST|UNIFORM",
                          "bind-group-layout \"PostProcess Uniform BGL\"", "bind-group \"PostProcess Uniform BG\"",
                          "buffer \"Fullscreen Vertex Buffer\" 64 VERTEX", "buffer \"Fullscreen Index Buffer\" 24 INDEX",
                          "shader \"Rect Shader\"", "pipeline-layout \"Rect Pipeline Layout\"",
                          "render-pipeline \"Rect Pipeline\"", "shader \"Rect Rounded Clip Shader\"",
                          "render-pipeline \"Rect Rounded Clip Pipeline\"", "shader \"Rect Fill Shader\"",
                          "render-pipeline \"Rect Fill Pipeline\"", "shader \"Rect Fill Rounded Clip Shader\"",
                          "render-pipeline \"Rect Fill Rounded Clip Pipeline\"", "shader \"Rect Opaque Fill Shader\"",
                          "render-pipeline \"Rect Opaque Fill Pipeline\"", "shader \"Rect Sharp Sides Shader\"",
                          "render-pipeline \"Rect Sharp Sides Pipeline\"",
                          "shader \"Rect Sharp Sides Rounded Clip Shader\"",
                          "render-pipeline \"Rect Sharp Sides Rounded Clip Pipeline\"",
                          "shader \"Rect Square Border Shader\"", "render-pipeline \"Rect Square Border Pipeline\"",
                          "shader \"Rect Square Border Rounded Clip Shader\"",
                          "render-pipeline \"Rect Square Border Rounded Clip Pipeline\"",
                          "shader \"Rect Rounded Shader\"", "render-pipeline \"Rect Rounded Pipeline\"",
                          "shader \"Rect Rounded Rounded Clip Shader\"",
                          "render-pipeline \"Rect Rounded Rounded Clip Pipeline\"", "shader \"Text Shader\"",
                          "pipeline-layout \"Text Pipeline Layout\"", "render-pipeline \"Text Pipeline\"",
                          "shader \"Text Rounded Clip Shader\"", "render-pipeline \"Text Rounded Clip Pipeline\"",
                          "shader \"Shadow Shader\"", "pipeline-layout \"Shadow Pipeline Layout\"",
                          "render-pipeline \"Shadow Pipeline\"", "render-pipeline \"Glow Shadow Pipeline\"",
                          "shader \"Shadow Rounded Clip Shader\"", "render-pipeline \"Shadow Rounded Clip Pipeline\"",
                          "render-pipeline \"Glow Shadow Rounded Clip Pipeline\"", "shader \"Inner Shadow Shader\"",
                          "pipeline-layout \"Inner Shadow Pipeline Layout\"", "render-pipeline \"Inner Shadow Pipeline\"",
                          "shader \"Inner Shadow Rounded Clip Shader\"",
                          "render-pipeline \"Inner Shadow Rounded Clip Pipeline\"", "shader \"Line Shader\"",
                          "pipeline-layout \"Line Pipeline Layout\"", "render-pipeline \"Line Pipeline\"",
                          "shader \"Line Rounded Clip Shader\"", "render-pipeline \"Line Rounded Clip Pipeline\"",
                          "shader \"Blur Shader\"", "pipeline-layout \"Blur Pipeline Layout\"",
                          "render-pipeline \"Blur Pipeline\"", "shader \"PostProcess Shader\"",
                          "pipeline-layout \"PostProcess Pipeline Layout\"", "render-pipeline \"PostProcess Pipeline\"",
                          "shader \"Blit Shader\"", "pipeline-layout \"Blit Pipeline Layout\"",
                          "render-pipeline \"Blit Pipeline\"", "render-pipeline \"Composite Pipeline\"",
                          "bind-group-layout \"Image BGL\"", "shader \"Image Shader\"",
                          "pipeline-layout \"Image Pipeline Layout\"", "render-pipeline \"Image Pipeline\"",
                          "render-pipeline \"Image Opaque Pipeline\"", "shader \"Image Rounded Clip Shader\"", "render-pipeline \"Image Rounded Clip Pipeline\""));
  // The atlas texture starts all zero, cleared on the GPU without a zeroed
  // copy written; the samplers carry their labels.
  EXPECT_THAT(Traced::starting(log->lines, "clear-texture"), ElementsAre("clear-texture \"Font Atlas\" 2048x2048"));
  EXPECT_TRUE(Traced::starting(log->lines, "write-texture").empty());
  EXPECT_THAT(Traced::starting(log->lines, "sampler"),
              ElementsAre("sampler \"Font Sampler\"", "sampler \"TexturePool Sampler\"", "sampler \"Image Sampler\""));
}

// Only the rows that took glyphs go up, where they lie; the rest of the
// texture stays as cleared.
TEST(RenderTrace, GlyphUploadWritesOnlyTheRowsThatChanged) {
  // The texture is driven directly, without a renderer. What upload returns matters to render:
  // true means that texels changed, which stops render from skipping a frame whose operations are
  // the same as before.
  auto log = std::make_shared<api::trace::TraceLog>();
  auto context = *create_headless(api::trace::create_instance(log), 64, 64);
  GlyphAtlasTexture texture(*context.device, *context.queue);
  auto font = text::load_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font.has_value());
  text::FontAtlas atlas(std::move(*font), text::FontData{}, text::FontData{});
  log->lines.clear();
  // A fresh atlas holds no glyph to send, so nothing is written or logged here. The second upload
  // after the glyph 'H' returns false for a like reason: the first one has already sent its rows.
  EXPECT_FALSE(texture.upload(*context.queue, atlas));
  const auto key = atlas.ensure_glyph(U'H', 20);
  ASSERT_TRUE(key.has_value());
  const std::uint32_t h = atlas.glyph(*key)->height;
  EXPECT_TRUE(texture.upload(*context.queue, atlas));
  EXPECT_FALSE(texture.upload(*context.queue, atlas));
  // Large glyphs are added until one no longer fits the first row, which starts at y 1, and opens
  // the next. The upload after the loop sends all of them at once, so that the glyph added later
  // is the sole change left.
  char32_t c = U'A';
  while (atlas.stats().cursor_y == 1) (void)atlas.ensure_glyph(c++, 120);
  (void)texture.upload(*context.queue, atlas);
  // Read before the next glyph goes in: the top of the row that glyph is expected to join, and so
  // the y its write must start at.
  const std::uint32_t row = atlas.stats().cursor_y;
  const auto next = atlas.ensure_glyph(c, 120);
  ASSERT_TRUE(next.has_value());
  const std::uint32_t h2 = atlas.glyph(*next)->height;
  EXPECT_TRUE(texture.upload(*context.queue, atlas));
  // Three uploads had something to send: 'H', the glyphs of the loop, and the last glyph. The size
  // of the middle write depends on how many glyphs the loop took, so it is not compared.
  ASSERT_EQ(log->lines.size(), 3u);
  // Rows go up at the full atlas width, hence x 0 and 2048 texels of 4 bytes for each row of the
  // glyph's height.
  EXPECT_EQ(log->lines[0], fmt::format("write-texture \"Font Atlas\" 2048x{} {} at 0,1", h, 2048 * 4 * h));
  EXPECT_EQ(log->lines[2], fmt::format("write-texture \"Font Atlas\" 2048x{} {} at 0,{}", h2, 2048 * 4 * h2, row));
}

// The clear's alpha of 0.5 is what brings in the blit: under an alpha of 1 this frame would clear
// the surface itself. With no batch to draw, the scene still gets a pass of its own for the clear.
TEST(RenderTrace, EmptyListClearsTheSceneAndBlits) {
  Traced t;
  const auto lines = t.frame(dl::DisplayList{}, {0.25f, 0.5f, 0, 0.5f});
  EXPECT_THAT(Traced::starting(lines, "pass"),
              ElementsAre("pass \"Clear Pass\" \"Scene Texture\" clear 0.25,0.5,0,0.5",
                          "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"));
  EXPECT_EQ(t.counts, (FrameCounts{0, 0}));
  EXPECT_EQ(lines.back(), "present");
  // The pool's frame number moves on when render reaches end_frame, so 1 here means that the frame
  // ran to its end.
  EXPECT_EQ(t.renderer.texture_pool().frame(), 1u);
}

TEST(RenderTrace, TheSurfaceGetsTheSceneStraightUnlessEffectsAClearAlphaOrItsSizeNeedIt) {
  dl::DisplayList rect;
  rect.push_rect({0, 0, 10, 10}, kRed, {0, 0, 0, 0});
  // A copy of the list above, so both start with the same rectangle and differ by the effect layer
  // alone. The layer's steps draw into a pool texture and sample it, so scene_draws_only is false
  // and the frame has to go through the scene texture.
  dl::DisplayList layer = rect;
  layer.push_effect_layer(dl::Effect::make(dl::EffectKind::Grayscale, {1}), {0, 0, 32, 32});
  layer.push_rect({0, 0, 8, 8}, kRed, {0, 0, 0, 0});
  layer.pop_effect_layer();
  struct Case {
    const char* name;
    bool window;
    const dl::DisplayList* list;
    std::array<float, 4> clear;
    std::vector<std::string> passes;
    // The renderer's own size when not the surface's.
    std::uint32_t renderer_size = 64;
  };
  // The cases hold pointers to these lists, which therefore have to outlive the loop below.
  const dl::DisplayList empty;
  const Case cases[] = {
      {"window, draws", true, &rect, {0, 0, 0, 1}, {"pass \"Draw Pass\" \"Surface Texture\" clear 0,0,0,1"}},
      {"window, nothing to draw", true, &empty, {0.25f, 0.5f, 0, 1},
       {"pass \"Clear Pass\" \"Surface Texture\" clear 0.25,0.5,0,1"}},
      {"window, a translucent clear", true, &rect, {0, 0, 0, 0.5f},
       {"pass \"Draw Pass\" \"Scene Texture\" clear 0,0,0,0.5", "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"}},
      {"window, an effect layer", true, &layer, {0, 0, 0, 1},
       {"pass \"Draw Pass\" \"Scene Texture\" clear 0,0,0,1", "pass \"Draw Pass\" \"TexturePool Entry\" clear 0,0,0,0",
        "pass \"PostProcess Pass\" \"TexturePool Entry\" clear 0,0,0,0",
        "pass \"Composite Pass\" \"Scene Texture\" load", "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"}},
      {"headless", false, &rect, {0, 0, 0, 1}, {"pass \"Draw Pass\" \"Surface Texture\" clear 0,0,0,1"}},
      {"headless, a translucent clear", false, &rect, {0, 0, 0, 0.5f},
       {"pass \"Draw Pass\" \"Scene Texture\" clear 0,0,0,0.5", "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"}},
      {"headless, an effect layer", false, &layer, {0, 0, 0, 1},
       {"pass \"Draw Pass\" \"Scene Texture\" clear 0,0,0,1", "pass \"Draw Pass\" \"TexturePool Entry\" clear 0,0,0,0",
        "pass \"PostProcess Pass\" \"TexturePool Entry\" clear 0,0,0,0",
        "pass \"Composite Pass\" \"Scene Texture\" load", "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"}},
      {"headless, a surface of another size", false, &rect, {0, 0, 0, 1},
       {"pass \"Draw Pass\" \"Scene Texture\" clear 0,0,0,1", "pass \"Blit Pass\" \"Surface Texture\" clear 0,0,0,0"},
       32},
  };
  for (const Case& c : cases) {
    Traced t(64, 64, c.window);
    const std::uint32_t n = c.renderer_size;
    // Resizes the renderer and leaves the surface at 64 by 64. stands_for_scene then compares 64
    // with 32 and says no, so the headless frame falls back to the scene texture and a blit that
    // stretches to the surface.
    if (n != 64) t.renderer.resize(*t.context.device, n, n, n, n);
    const auto lines = t.frame(*c.list, c.clear);
    // The full list of passes is compared, so a blit left in where the frame should go direct
    // fails as surely as a missing one.
    EXPECT_EQ(Traced::starting(lines, "pass"), c.passes) << c.name;
    EXPECT_EQ(lines.back(), "present") << c.name;
  }
}

TEST(RenderTrace, DrawPassSetsStateOnlyOnChange) {
  Traced t;
  // Four draws over three clips: the unbounded one in slot 0, the square clip in slot 1 at offset
  // 256, and the rounded clip in slot 2 at offset 512, which its rectangle and its shadow share.
  // The shadow is a batch of its own because it needs another pipeline.
  dl::DisplayList list;
  list.push_rect({0, 0, 10, 10}, kRed, {0, 0, 0, 0});
  list.push_clip({40, 40, 20, 20});
  list.push_rect({40, 40, 10, 10}, kRed, {0, 0, 0, 0});
  list.pop_clip();
  list.push_clip_rounded({10, 10, 20, 20}, {4, 4, 4, 4});
  list.push_rect({10, 10, 10, 10}, kRed, {0, 0, 0, 0});
  list.push_shadow({10, 10, 10, 10}, kRed, 2, 0, 0, {0, 0, 0, 0});
  list.pop_clip();
  const auto lines = t.frame(list);
  auto first = std::find(lines.begin(), lines.end(), "pass \"Draw Pass\" \"Surface Texture\" clear 0,0,0,1");
  ASSERT_NE(first, lines.end());
  // The range is cut at the submit, so it holds the pass's commands up to and including its "end";
  // nothing else is recorded between the two, as a direct frame has no blit.
  auto submit = std::find_if(first, lines.end(), [](const std::string& l) { return l.starts_with("submit"); });
  std::vector<std::string> pass(first + 1, submit);
  // Same pipeline, new clip: only the uniform slot is bound again. A
  // rounded clip takes the program with the rounded clip; the shadow in it
  // keeps the slot, bound again with its pipeline. The batches share one
  // vertex and one index buffer, bound once, each drawn from its place.
  EXPECT_THAT(pass, ElementsAre("pipeline \"Rect Opaque Fill Pipeline\"", "bind 0 \"Uniform BG\" offset 0",
                                "scissor 0 0 64 64", "vertex 0 \"Vertex Buffer\" 4096",
                                "index \"Index Buffer\" 4096", "draw 6", "bind 0 \"Uniform BG\" offset 256",
                                "scissor 40 40 20 20", "draw 6 from 6 base 4",
                                "pipeline \"Rect Fill Rounded Clip Pipeline\"", "bind 0 \"Uniform BG\" offset 512",
                                "scissor 10 10 20 20", "draw 6 from 12 base 8",
                                "pipeline \"Shadow Rounded Clip Pipeline\"", "bind 0 \"Uniform BG\" offset 512",
                                "scissor 10 10 20 20", "draw 6 from 18 base 12", "end"));
  // All four batches' vertices and indices in one write each.
  EXPECT_THAT(Traced::starting(lines, "write \"Vertex Buffer\""), ElementsAre("write \"Vertex Buffer\" 0 1024"));
  // Four quads of six 4-byte indices make 96 bytes. The vertex write of 1024 bytes is sixteen
  // vertices of 64 bytes. Indices count from their batch's own first vertex, which is why the
  // draws above pass a base of 4, 8 and 12.
  EXPECT_THAT(Traced::starting(lines, "write \"Index Buffer\""), ElementsAre("write \"Index Buffer\" 0 96"));
  // Three slots of 256 bytes for four draws, as slots belong to distinct clips and not to batches.
  EXPECT_THAT(Traced::starting(lines, "write \"Uniform Buffer\""), ElementsAre("write \"Uniform Buffer\" 0 768"));
  EXPECT_EQ(t.counts, (FrameCounts{4, 24}));
}

// Segments are instances of the one shared quad: a 36-byte record each in
// the batch's buffer, drawn by six indices once a segment.
TEST(RenderTrace, LineSegmentsDrawAsInstancesOfOneQuad) {
  Traced t;
  dl::DisplayList list;
  // Four points give three segments and the second strip gives one more. Both strips land in one
  // batch although their widths differ, so the instance buffer holds 4 records of 36 bytes, 144 in
  // all.
  list.push_line_strip({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, kRed, 1);
  list.push_line_strip({{30, 30}, {40, 30}}, kRed, 2);
  const auto lines = t.frame(list);
  auto first = std::find(lines.begin(), lines.end(), "pass \"Draw Pass\" \"Surface Texture\" clear 0,0,0,1");
  ASSERT_NE(first, lines.end());
  auto end = std::find(first, lines.end(), "end");
  EXPECT_THAT(std::vector<std::string>(first + 1, end),
              ElementsAre("pipeline \"Line Pipeline\"", "bind 0 \"Uniform BG\" offset 0", "scissor 0 0 64 64",
                          "vertex 0 \"Line Instance Buffer\" 144", "index \"Fullscreen Index Buffer\" 24",
                          "draw 6 instances 4"));
  // Indices are counted once for every instance: 6 times 4.
  EXPECT_EQ(t.counts, (FrameCounts{1, 24}));
}

TEST(RenderTrace, BatchOutsideTheTargetIsCountedButNotDrawn) {
  Traced t;
  dl::DisplayList list;
  // The clip starts at x 100 on a target 64 wide, so batch_scissor has no area to give and
  // draw_batches goes on without drawing. The batch stays in the renderer's list, from which the
  // counts are taken.
  list.push_clip({100, 0, 20, 20});
  list.push_rect({100, 0, 10, 10}, kRed, {0, 0, 0, 0});
  list.pop_clip();
  const auto lines = t.frame(list);
  EXPECT_TRUE(Traced::starting(lines, "draw").empty());
  EXPECT_EQ(t.counts, (FrameCounts{1, 6}));
}

TEST(RenderTrace, ScissorIsCutAtTheTargetInDevicePixels) {
  struct Case {
    render::ClipRect clip;
    float scale;
    std::optional<Scissor> want;
  };
  // The left and top edges round down and the right and bottom edges round up, so a partly covered
  // pixel is kept: at scale 1.5 the clip from 1 to 2 spans 1.5 to 3 and becomes 1 to 3, a width of
  // 2. The clip at 50,60 would end at 70,80 and is cut at 64, leaving 14 by 4. Clips that start at
  // or past the target's edge, or have no width, give no scissor at all.
  const Case cases[] = {
      {render::ClipRect::unbounded(), 1, Scissor{0, 0, 64, 64}},
      {{10, 10, 20, 20, {}, true}, 2, Scissor{20, 20, 40, 40}},
      {{50, 60, 20, 20, {}, true}, 1, Scissor{50, 60, 14, 4}},
      {{64, 0, 5, 5, {}, true}, 1, std::nullopt},
      {{0, 70, 5, 5, {}, true}, 1, std::nullopt},
      {{3, 3, 0, 5, {}, true}, 1, std::nullopt},
      {{1, 1, 1, 1, {}, true}, 1.5f, Scissor{1, 1, 2, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batch_scissor(c.clip, c.scale, 64, 64), c.want) << c.clip.x << "," << c.clip.y << " s=" << c.scale;
  }
}

TEST(RenderTrace, HundredRoundedClipsGetSlotsOfTheirOwn) {
  Traced t(400, 400);
  dl::DisplayList list;
  for (int i = 0; i < 100; ++i) {
    // Tiles of 40 pixels in ten columns and ten rows. The integer division picks the row. The
    // radii are alike, so the position is what makes each clip a different key in the slot table.
    const float x = static_cast<float>(i % 10) * 40, y = static_cast<float>(i / 10) * 40;
    list.push_clip_rounded({x, y, 40, 40}, {20, 20, 20, 20});
    list.push_rect({x, y, 40, 40}, kRed, {0, 0, 0, 0});
    list.pop_clip();
  }
  const auto lines = t.frame(list);
  std::uint32_t highest = 0;
  for (const auto& l : Traced::starting(lines, "bind 0 \"Uniform BG\" offset ")) {
    highest = std::max<std::uint32_t>(highest, static_cast<std::uint32_t>(std::stoul(l.substr(l.rfind(' ') + 1))));
  }
  // Slot 0 is kept for the unbounded clip even though no draw here uses it, so the hundred clips
  // take slots 1 to 100 and the last starts at 100 times 256.
  EXPECT_EQ(highest, 100u * 256u);
  // The buffer grew once, to 128 slots, and the frame wrote it once.
  EXPECT_THAT(Traced::starting(lines, "buffer \"Uniform Buffer\""),
              ElementsAre("buffer \"Uniform Buffer\" 32768 COPY_DST|UNIFORM"));
  // 101 slots of 256 bytes: the write covers the slots in use, not the 128 that the buffer now has
  // room for.
  EXPECT_THAT(Traced::starting(lines, "write \"Uniform Buffer\""), ElementsAre("write \"Uniform Buffer\" 0 25856"));
  // A later frame of the same clips keeps the grown buffer.
  EXPECT_TRUE(Traced::starting(t.frame(list), "buffer \"Uniform Buffer\"").empty());
}

// Both counts of a case say something. A batch that loses its last quad stays in the list with no
// indices, so the first case still counts two draws but 6 indices instead of 12. The gap between x
// 63 and 64 leaves one column of the grey visible, and the grey then has to be drawn whole: three
// quads, 18 indices.
TEST(RenderTrace, QuadsUnderOpaqueFillsDrawnAfterThemAreLeftOut) {
  const core::Color grey{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* name;
    bool barrier;  // the cover in a later batch, else in the grey's
    std::vector<core::Rect> cover;
    float alpha;
    FrameCounts want;
  };
  const Case cases[] = {
      {"one opaque fill", true, {{0, 0, 128, 128}}, 1, {2, 6}},
      {"in the same batch", false, {{0, 0, 128, 128}}, 1, {1, 6}},
      {"two halves", true, {{0, 0, 64, 128}, {64, 0, 64, 128}}, 1, {2, 12}},
      {"a column apart", true, {{0, 0, 63, 128}, {64, 0, 64, 128}}, 1, {2, 18}},
      {"translucent", true, {{0, 0, 128, 128}}, 0.5f, {2, 12}},
      // Each too small to be kept as a cover.
      {"sixteen squares", true,
       [] {
         std::vector<core::Rect> squares;
         // Four by four squares of 32 that together cover the whole 128 by 128 target. The grey is
         // drawn all the same, so the count is seventeen quads, 102 indices.
         for (int i = 0; i < 16; ++i) squares.push_back({32.0f * (i % 4), 32.0f * (i / 4), 32, 32});
         return squares;
       }(),
       1, {2, 102}},
  };
  for (const Case& c : cases) {
    dl::DisplayList list;
    list.push_rect({0, 0, 128, 128}, grey, {0, 0, 0, 0});
    if (c.barrier) list.push_z_barrier();
    for (const auto& r : c.cover) list.push_rect(r, {1, 0, 0, c.alpha}, {0, 0, 0, 0});
    Traced t(128, 128);
    (void)t.frame(list);
    EXPECT_EQ(t.counts, c.want) << c.name;
    // The general programs alone draw everything.
    t.renderer.set_specialised_programs(false);
    (void)t.frame(list);
    // Without the specialised programs hide_occluded does not run and the grey comes back: the two
    // halves give 6 + 12 = 18 indices, against 12 above. The operations are the same as in the
    // first frame; the buffers are built again because they were made for the other setting.
    EXPECT_EQ(t.counts.indices, 6 + 6 * c.cover.size()) << c.name;
  }
}

// A batch is looked through for hidden quads only when an opaque quad
// drawn after it may hide one or it holds opaque quads itself: a shadow
// beyond its clip is left to the scissor while nothing opaque follows (a
// list's text over its rows), and dropped once something does.
TEST(RenderTrace, QuadsAreLookedThroughOnlyWhereSomethingOpaqueFollows) {
  for (const bool opaque_after : {false, true}) {
    dl::DisplayList list;
    list.push_clip({0, 0, 32, 32});
    // Lies wholly outside the clip set above, while the next shadow lies inside it. Neither
    // touches the opaque rectangle, so what drops this one is the clip's area and not the
    // rectangle's cover.
    list.push_shadow({40, 40, 10, 10}, kRed, 2, 0, 0, {0, 0, 0, 0});
    list.push_shadow({4, 4, 10, 10}, kRed, 2, 0, 0, {0, 0, 0, 0});
    list.pop_clip();
    list.push_z_barrier();
    if (opaque_after) list.push_rect({0, 64, 128, 64}, kRed, {0, 0, 0, 0});  // below both
    Traced t(128, 128);
    (void)t.frame(list);
    // With the rectangle, one shadow and the rectangle itself remain, 6 + 6. Without it both
    // shadows stay in the buffers, 12, and the first is cut away by the scissor.
    EXPECT_EQ(t.counts.indices, opaque_after ? 6u + 6u : 12u) << opaque_after;
  }
}

// Stripes and the separators blended over them gather into one run each;
// a blended quad the stripe after it covers keeps its place before it.
TEST(RenderTrace, StripedRowsDrawInOneRunPerProgram) {
  const core::Color stripe{0.9f, 0.9f, 0.9f, 1};
  const core::Color line{0, 0, 0, 0.15f};
  struct Case {
    const char* name;
    bool under_stripe;  // a blended quad under the fourth row's stripe
    std::vector<std::string> draws;
  };
  const Case cases[] = {
      {"rows", false,
       {"draw 24 from 6 base 4", "pipeline \"Rect Fill Pipeline\"", "draw 42 from 30 base 4"}},
      {"a quad under a stripe", true,
       {"draw 18 from 6 base 4", "pipeline \"Rect Fill Pipeline\"", "draw 36 from 24 base 4",
        "pipeline \"Rect Opaque Fill Pipeline\"", "draw 6 from 60 base 4", "pipeline \"Rect Fill Pipeline\"",
        "draw 12 from 66 base 4"}},
  };
  // Stripes lie on the odd rows, four in all, and separators on rows 1 to 7, seven in all: 24
  // opaque and 42 blended indices in the first case. The extra quad lies inside the stripe of row
  // 5 and is pushed before it, so that stripe cannot join the first opaque run and gets a run of
  // its own. The second case's draws add up to 72 indices: all twelve quads are still there, in a
  // different order.
  for (const Case& c : cases) {
    dl::DisplayList list;
    list.push_rect({0, 0, 128, 8}, kRed, {0, 0, 0, 0});
    list.push_clip({0, 0, 128, 128});
    for (int row = 0; row < 8; ++row) {
      const float y = 16.0f * static_cast<float>(row);
      if (c.under_stripe && row == 5) list.push_rect({40, 84, 20, 8}, line, {0, 0, 0, 0});
      if (row % 2 == 1) list.push_rect({0, y, 128, 16}, stripe, {0, 0, 0, 0});
      if (row > 0) list.push_rect({4, y, 120, 1}, line, {0, 0, 0, 0});
    }
    list.pop_clip();
    Traced t(128, 128);
    std::vector<std::string> draws;
    for (const auto& l : t.frame(list)) {
      // The red rectangle is the first batch, and its draw reads exactly "draw 6" since it starts
      // at index 0. That line is left out here; a later draw of six indices names its place and is
      // kept.
      if ((l.starts_with("pipeline") || l.starts_with("draw")) && l != "draw 6") draws.push_back(l);
    }
    // The first quad, in a batch of its own, opens the pass with the
    // opaque program.
    ASSERT_FALSE(draws.empty()) << c.name;
    // Taken off before the comparison. The striped batch begins with the same opaque program,
    // already bound, so its first draw has no pipeline line before it.
    EXPECT_EQ(draws.front(), "pipeline \"Rect Opaque Fill Pipeline\"") << c.name;
    draws.erase(draws.begin());
    EXPECT_EQ(draws, c.draws) << c.name;
  }
}

TEST(RenderTrace, LostSurfaceSkipsTheFrame) {
  Traced t;
  std::vector<std::string> logged;
  support::log::set_capture(&logged);
  t.log->fail_next_acquire = api::SurfaceError::Outdated;
  dl::DisplayList list;
  list.push_rect({0, 0, 10, 10}, kRed, {0, 0, 0, 0});
  const auto lines = t.frame(list);
  // Capture ends before the first check: a failed ASSERT returns from the test, and the log would
  // otherwise keep a pointer to a vector that is gone.
  support::log::set_capture(nullptr);
  EXPECT_EQ(t.counts, (FrameCounts{0, 0}));
  EXPECT_TRUE(Traced::starting(lines, "pass").empty());
  EXPECT_TRUE(Traced::starting(lines, "present").empty());
  // render returns before it reaches the pool's end_frame, so a lost frame does not count. A frame
  // skipped because nothing changed does count.
  EXPECT_EQ(t.renderer.texture_pool().frame(), 0u);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("Failed to get surface texture: Outdated"));
  EXPECT_THAT(logged[0], HasSubstr("lumbra2::gpu::renderer::render"));
}

TEST(RenderTrace, StagingBeltWritesThroughputOnlyWhileEnabled) {
  Traced t;
  t.renderer.set_staging_belt(true, *t.context.device);
  auto lines = t.frame(dl::DisplayList{});
  EXPECT_THAT(Traced::starting(lines, "copy "),
              ElementsAre("copy \"Staging Belt Chunk\" 0 \"throughput-belt\" 0 4194304"));
  t.renderer.set_staging_belt(false, *t.context.device);
  lines = t.frame(dl::DisplayList{});
  EXPECT_TRUE(Traced::starting(lines, "copy ").empty());
  // Enabling again reuses the belt and the buffer.
  t.renderer.set_staging_belt(true, *t.context.device);
  lines = t.frame(dl::DisplayList{});
  EXPECT_TRUE(Traced::starting(lines, "buffer ").empty());
  // The copy is recorded even though the list is as empty as before: render does not skip a frame
  // while the belt is on.
  EXPECT_EQ(Traced::starting(lines, "copy ").size(), 1u);
}

TEST(RenderTrace, ResizeRecreatesTheSceneButKeepsPoolTextures) {
  Traced t;
  t.frame(dl::DisplayList{});
  (void)t.renderer.texture_pool().acquire(*t.context.device);
  // The pool was empty before the acquire, as a frame without effect layers takes nothing from it,
  // so the texture just acquired is entry 0. It is released so that no handle is left in use
  // across the resize.
  t.renderer.texture_pool().release({0});
  const auto pool_texture = t.renderer.texture_pool().entries()[0].texture;
  t.renderer.resize(*t.context.device, 64, 64, 64, 64);
  EXPECT_EQ(t.renderer.scene_texture(), nullptr);
  const auto lines = t.frame(dl::DisplayList{});
  // The size is the same as before and the texture is made again regardless: resize drops it, and
  // the next render makes one whenever it finds none.
  EXPECT_THAT(Traced::starting(lines, "texture"), ElementsAre("texture \"Scene Texture\" 64x64 Rgba8UnormSrgb"));
  EXPECT_EQ(t.renderer.texture_pool().entries()[0].texture, pool_texture);
}

// A width of zero, as a minimised window may report, must not give a scale of 0 or a division by
// zero: render divides by the scale when it sizes half a pixel and the margin between runs.
TEST(RenderTrace, ScaleFactorFallsBackToOne) {
  Traced t;
  t.renderer.resize(*t.context.device, 128, 128, 64, 64);
  EXPECT_EQ(t.renderer.scale_factor(), 2.0f);
  t.renderer.resize(*t.context.device, 128, 128, 0, 64);
  EXPECT_EQ(t.renderer.scale_factor(), 1.0f);
  t.renderer.resize(*t.context.device, 0, 128, 64, 64);
  EXPECT_EQ(t.renderer.scale_factor(), 1.0f);
}

// A frame that would draw exactly what the window shows draws and presents
// nothing; every change to what it would draw brings the whole frame back.

bool presented(const std::vector<std::string>& lines) {
  // Compares the whole line, as "present" is recorded without arguments. A skipped frame records
  // nothing and so gives false.
  return std::find(lines.begin(), lines.end(), "present") != lines.end();
}

const dl::Radii kSquare{0, 0, 0, 0};

dl::DisplayList one_rect(core::Color color = kRed) {
  dl::DisplayList list;
  list.push_rect({0, 0, 10, 10}, color, kSquare);
  return list;
}

TEST(RetainedFrame, TheSameFrameAgainRecordsNothing) {
  Traced t;
  dl::DisplayList list = one_rect();
  list.push_rect({20, 20, 10, 10}, kRed, {4, 4, 4, 4});
  ASSERT_TRUE(presented(t.frame(list)));
  const FrameCounts first = t.counts;
  // An empty log is stricter than a missing "present": no buffer write, no pass and no surface
  // texture acquired either. The counts come from the frame still shown.
  EXPECT_TRUE(t.frame(list).empty());
  EXPECT_EQ(t.counts, first);
  // The pool still counts the frame.
  EXPECT_EQ(t.renderer.texture_pool().frame(), 2u);
}

TEST(RetainedFrame, AnyChangeDrawsAndPresentsAgain) {
  // The change runs between two frames and may draw frames itself. It gets the list and the clear
  // colour by reference, so what it leaves in them is what the final frame draws.
  struct Case {
    const char* name;
    // Changes something after the first frame; the list is drawn again.
    std::function<void(Traced&, dl::DisplayList&, std::array<float, 4>&)> change;
  };
  const Case cases[] = {
      {"another colour", [](Traced&, dl::DisplayList& l, auto&) { l = one_rect({0, 1, 0, 1}); }},
      {"one more command", [](Traced&, dl::DisplayList& l, auto&) { l.push_rect({5, 5, 2, 2}, kRed, kSquare); }},
      {"another clear colour", [](Traced&, dl::DisplayList&, auto& clear) { clear = {1, 1, 1, 1}; }},
      {"the window exposed", [](Traced& t, dl::DisplayList&, auto&) { t.renderer.forget_presented(); }},
      {"a resize to the same size",
       [](Traced& t, dl::DisplayList&, auto&) { t.renderer.resize(*t.context.device, 64, 64, 64, 64); }},
      {"the upload belt on",
       [](Traced& t, dl::DisplayList&, auto&) { t.renderer.set_staging_belt(true, *t.context.device); }},
      {"an effect layer, drawn twice",
       [](Traced& t, dl::DisplayList& l, auto& clear) {
         // Drawn once here and once more by the loop, with nothing changed in between. same_draws
         // refuses a list that holds an effect layer, as its passes depend on the time, so the
         // second frame must be drawn as well.
         l.push_effect_layer(dl::Effect::make(dl::EffectKind::Grayscale, {1}), {0, 0, 32, 32});
         l.push_rect({0, 0, 8, 8}, kRed, kSquare);
         l.pop_effect_layer();
         (void)t.frame(l, clear);
       }},
      {"the tile atlas made and given a tile for a tile batch",
       [](Traced& t, dl::DisplayList& l, auto& clear) {
         // Image 0 stands for the tile atlas. The atlas does not exist yet, so the frame drawn
         // next has no bind group for this batch and leaves it out. The same operations give
         // another picture once the atlas is there.
         l.push_image({0, 0, 8, 8}, 0, {0, 0, 0.125f, 0.125f}, kRed);
         (void)t.frame(l, clear);
         t.renderer.ensure_tile_atlas(t.context);
         // render takes this mutex itself, so the guard has to end with the lambda, before the
         // loop draws the final frame.
         std::lock_guard lock(t.renderer.tile_atlas()->mutex);
         ASSERT_TRUE(t.renderer.tile_atlas()->atlas.insert_tile({1, 2, 3, 0}, std::vector<std::uint8_t>(kTileBytes, 9)));
       }},
      {"a tile added to the atlas",
       [](Traced& t, dl::DisplayList& l, auto& clear) {
         // Here the atlas is made before the frame that shows it, unlike in the case above, so
         // that the new tile is the change the final frame has to notice.
         t.renderer.ensure_tile_atlas(t.context);
         l.push_image({0, 0, 8, 8}, 0, {0, 0, 0.125f, 0.125f}, kRed);
         (void)t.frame(l, clear);
         std::lock_guard lock(t.renderer.tile_atlas()->mutex);
         ASSERT_TRUE(t.renderer.tile_atlas()->atlas.insert_tile({1, 2, 3, 0}, std::vector<std::uint8_t>(kTileBytes, 9)));
       }},
  };
  for (const Case& c : cases) {
    Traced t;
    dl::DisplayList list = one_rect();
    std::array<float, 4> clear{0, 0, 0, 1};
    (void)t.frame(list, clear);
    c.change(t, list, clear);
    const auto lines = t.frame(list, clear);
    EXPECT_TRUE(presented(lines)) << c.name;
    // Holds for both ways to the surface: a draw pass straight into it, or the blit that ends a
    // frame with an effect layer.
    EXPECT_THAT(lines, Contains(AllOf(StartsWith("pass"), HasSubstr("\"Surface Texture\"")))) << c.name;
  }
}

TEST(RetainedFrame, RedrawOfTheSameOperationsKeepsTheirBuffers) {
  Traced t;
  const dl::DisplayList list = one_rect();
  (void)t.frame(list);
  const auto buffer = t.renderer.vertex_buffer();
  // Gets past the check that would skip the frame, but leaves the remembered operations alone.
  // Operations, scale and textures still match, so render goes on to draw from the batches it
  // already has.
  t.renderer.forget_presented();
  const auto lines = t.frame(list);
  EXPECT_TRUE(presented(lines));
  EXPECT_EQ(t.renderer.vertex_buffer(), buffer);
  EXPECT_TRUE(Traced::starting(lines, "write \"Vertex Buffer\"").empty());
  EXPECT_THAT(lines, Contains("draw 6"));
}

// The batches' buffers outlive their frame: a later frame writes into them
// only what changed, and makes larger ones only when its batches outgrow
// them.
dl::DisplayList rects(int n, int changed = -1) {
  dl::DisplayList list;
  for (int i = 0; i < n; ++i) {
    // One-pixel squares side by side, 60 to a row: 300 of them fill five rows, inside the 64 by 64
    // target and without overlap, so none is hidden and the byte counts follow from n. The default
    // of -1 matches no square.
    const float x = static_cast<float>(i % 60), y = static_cast<float>(i / 60);
    list.push_rect({x, y, 1, 1}, i == changed ? core::Color{0, 1, 0, 1} : kRed, kSquare);
  }
  return list;
}

TEST(BatchBuffers, AFrameWritesOnlyTheBytesThatChanged) {
  Traced t;
  // 200 quads: 51,200 bytes of vertices, 4,800 of indices.
  auto lines = t.frame(rects(200));
  EXPECT_THAT(Traced::starting(lines, "buffer \""),
              ElementsAre("buffer \"Vertex Buffer\" 65536 COPY_DST|VERTEX",
                          "buffer \"Index Buffer\" 8192 COPY_DST|INDEX"));
  EXPECT_THAT(Traced::starting(lines, "write \"Vertex Buffer\""), ElementsAre("write \"Vertex Buffer\" 0 51200"));
  // The last quad's colour: only the last block of vertices, no indices.
  lines = t.frame(rects(200, 199));
  EXPECT_TRUE(Traced::starting(lines, "buffer \"").empty());
  // The last quad's vertices take bytes 50944 to 51199. The write starts earlier, at 49152, and
  // runs to the end of the data, since changes are sent by the block.
  EXPECT_THAT(Traced::starting(lines, "write \"Vertex Buffer\""),
              ElementsAre("write \"Vertex Buffer\" 49152 2048"));
  EXPECT_TRUE(Traced::starting(lines, "write \"Index Buffer\"").empty());
  EXPECT_THAT(lines, Contains("draw 1200"));
  // 300 quads outgrow the vertex buffer: a larger one, written whole.
  lines = t.frame(rects(300));
  // 1,200 vertices of 64 bytes make 76,800, more than the 65,536 at hand. The indices need 7,200
  // bytes and still fit in 8,192, so their buffer stays.
  EXPECT_THAT(Traced::starting(lines, "buffer \""),
              ElementsAre("buffer \"Vertex Buffer\" 131072 COPY_DST|VERTEX"));
  EXPECT_THAT(Traced::starting(lines, "write \"Vertex Buffer\""), ElementsAre("write \"Vertex Buffer\" 0 76800"));
  EXPECT_THAT(Traced::starting(lines, "vertex 0"), ElementsAre("vertex 0 \"Vertex Buffer\" 131072"));
}

TEST(RetainedFrame, AFrameLostAtTheSurfaceLeavesNothingStale) {
  Traced t;
  const dl::DisplayList one = one_rect();
  dl::DisplayList two = one_rect();
  two.push_rect({20, 0, 10, 10}, {0, 0, 1, 1}, {3, 3, 3, 3});
  (void)t.frame(one);
  // The second list is batched and its data uploaded before the surface is asked for, so this
  // failure leaves the buffers ahead of what is on screen. render remembers the lost list as the
  // one they hold; were the first list still remembered, the next frame would find it unchanged
  // and draw the second list's batches.
  t.log->fail_next_acquire = api::SurfaceError::Lost;
  (void)t.frame(two);
  // The buffers now hold the lost frame's draws: the first list is drawn
  // from new ones, and presented.
  const auto lines = t.frame(one);
  EXPECT_TRUE(presented(lines));
  EXPECT_EQ(t.counts, (FrameCounts{1, 6}));
  ASSERT_EQ(t.renderer.batch_buffers().size(), 1u);
  EXPECT_EQ(t.renderer.batch_buffers()[0].index_count, 6u);
}

}  // namespace
}  // namespace lumbra2::gpu
