// Effect layers: the plan of passes a frame's operations give, what the
// renderer records for it on the trace backend, and what the layers look
// like when drawn headless on Mesa.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/effect_plan.hpp"
#include "lumbra2/gpu/effect_programs.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/testing/headless_frame.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace dl = render::display_list;
using K = dl::EffectKind;

// --- The plan -------------------------------------------------------------

struct TracePool {
  // The members depend on each other in declaration order: the context is made from the log, and
  // the pool from the context's device. Reordering the fields would build one from another that
  // does not exist yet.
  TracePool()
      : log(std::make_shared<api::trace::TraceLog>()),
        context(*create_headless(api::trace::create_instance(log), 64, 64)),
        pool(*context.device, context.config.format, 64, 64) {}

  // Plans the operations and returns each step as text, so that a case can be compared line by
  // line. The plan itself stays in `last` for tests that count steps and handles. The pool carries
  // over between calls, so expectations that start at pool:0 need a new TracePool.
  std::vector<std::string> plan(const std::vector<render::RenderOp>& ops, std::array<float, 4> clear = {0, 0, 0, 1}) {
    last = plan_effects(ops, clear, 0, pool, *context.device);
    std::vector<std::string> lines;
    for (const auto& s : last.steps) lines.push_back(to_string(s));
    return lines;
  }

  std::shared_ptr<api::trace::TraceLog> log;
  GpuContext context;
  TexturePool pool;
  EffectPlan last;
};

// Only whether the draw has vertices matters to these tests; the contents stay at their defaults.
// draw(0) has neither vertices nor indices and stands for an operation that must not count as a
// batch.
render::RenderOp draw(std::size_t vertices = 4) {
  render::Draw d;
  d.vertices.resize(vertices);
  d.indices.resize(vertices == 0 ? 0 : 6);
  return d;
}
// The default bounds reappear in the expected PostProcess lines as `bounds=0,0,50,50`, so changing
// them changes those strings.
render::RenderOp begin(dl::Effect e, core::Rect bounds = {0, 0, 50, 50}) {
  return render::BeginEffect{std::move(e), bounds};
}
render::RenderOp end() { return render::EndEffect{}; }
// The meaning of `p` depends on the kind: Blur takes {radius}, while DirectionalBlur takes its
// angle first and then the radius, so {0, 3} gives radius=3.
dl::Effect fx(K kind, std::initializer_list<float> p = {}) { return dl::Effect::make(kind, p); }

// The expected steps are exact strings. `batches=1..2` is a half-open range counted over the
// non-empty draws of the whole frame, here just the second one, and `pool:N` names a pool entry.
struct PlanCase {
  const char* name;
  std::vector<render::RenderOp> ops;
  std::vector<std::string> steps;
};

// Opening a layer flushes the pending draws to the current target, and closing it runs the effect
// and composites into the parent. Only the first range of a target clears; later ones load, or
// they would wipe what was composited in between.
TEST(EffectPlan, StepsPerLayerShape) {
  // A blur goes from pool:0 to pool:1 and back, so its result is in the layer's own texture and
  // pool:1 is only a temporary. A PostProcess runs once and leaves its result in the new texture,
  // so the composite then reads pool:1. The `-0` in the directional case is a negated zero printed
  // as text; the direction equals 0,1, but the string compare tells them apart.
  const PlanCase cases[] = {
      {"no operations", {}, {"DrawRange clear=0,0,0,1 batches=0..0 target=scene"}},
      {"draws only; an empty draw is no batch",
       {draw(), draw(0), draw()},
       {"DrawRange clear=0,0,0,1 batches=0..2 target=scene"}},
      {"blur layer between scene draws",
       {draw(), begin(fx(K::Blur, {4})), draw(), end(), draw()},
       {"DrawRange clear=0,0,0,1 batches=0..1 target=scene", "DrawRange clear=0,0,0,0 batches=1..2 target=pool:0",
        "Blur radius=4 src=pool:0 dst=pool:1 dir=1,0", "Blur radius=4 src=pool:1 dst=pool:0 dir=0,1",
        "Composite src=pool:0 target=scene", "DrawRange load batches=2..3 target=scene"}},
      {"grayscale layer",
       {draw(), begin(fx(K::Grayscale, {1})), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..1 target=scene", "DrawRange clear=0,0,0,0 batches=1..2 target=pool:0",
        "PostProcess effect=0 intensity=1 time=0 src=pool:0 dst=pool:1 params=0,0,0,0 params2=0,0,0,0 "
        "bounds=0,0,50,50",
        "Composite src=pool:1 target=scene"}},
      {"a nested layer first: the outer texture is cleared before the composite lands, later draws load",
       {begin(fx(K::None)), begin(fx(K::None)), draw(), end(), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..0 target=scene", "DrawRange clear=0,0,0,0 batches=0..0 target=pool:0",
        "DrawRange clear=0,0,0,0 batches=0..1 target=pool:1", "Composite src=pool:1 target=pool:0",
        "DrawRange load batches=1..2 target=pool:0", "Composite src=pool:0 target=scene"}},
      {"backdrop blur",
       {begin(fx(K::BackdropBlur, {6}), {10, 12, 20, 30}), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..0 target=scene", "DrawRange clear=0,0,0,0 batches=0..1 target=pool:0",
        "CopyScene dst=pool:1", "Blur radius=6 src=pool:1 dst=pool:2 dir=1,0",
        "Blur radius=6 src=pool:2 dst=pool:1 dir=0,1", "CompositeBounded src=pool:1 bounds=10,12,20,30 target=scene",
        "Composite src=pool:0 target=scene"}},
      {"directional blur along its angle, then across",
       {begin(fx(K::DirectionalBlur, {0, 3})), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..0 target=scene", "DrawRange clear=0,0,0,0 batches=0..1 target=pool:0",
        "Blur radius=3 src=pool:0 dst=pool:1 dir=1,0", "Blur radius=3 src=pool:1 dst=pool:0 dir=-0,1",
        "Composite src=pool:0 target=scene"}},
      {"identity chain composites unchanged",
       {begin(dl::Effect::make_chain({fx(K::Blur, {0}), fx(K::Grayscale, {0})})), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..0 target=scene", "DrawRange clear=0,0,0,0 batches=0..1 target=pool:0",
        "Composite src=pool:0 target=scene"}},
      {"chain: blur in place, then sepia into a new texture",
       {begin(dl::Effect::make_chain({fx(K::Blur, {2}), fx(K::None), fx(K::Sepia, {1})})), draw(), end()},
       {"DrawRange clear=0,0,0,1 batches=0..0 target=scene", "DrawRange clear=0,0,0,0 batches=0..1 target=pool:0",
        "Blur radius=2 src=pool:0 dst=pool:1 dir=1,0", "Blur radius=2 src=pool:1 dst=pool:0 dir=0,1",
        "PostProcess effect=1 intensity=1 time=0 src=pool:0 dst=pool:1 params=0,0,0,0 params2=0,0,0,0 "
        "bounds=0,0,50,50",
        "Composite src=pool:1 target=scene"}},
      {"a lone EndEffect only flushes",
       {draw(), end(), draw()},
       {"DrawRange clear=0,0,0,1 batches=0..1 target=scene", "DrawRange load batches=1..2 target=scene"}},
      {"an open layer is drawn into, never composited",
       {draw(), begin(fx(K::Blur, {4})), draw()},
       {"DrawRange clear=0,0,0,1 batches=0..1 target=scene", "DrawRange clear=0,0,0,0 batches=1..2 target=pool:0"}},
  };
  for (const auto& c : cases) {
    // A new pool for each case makes the entry numbers start at 0 again.
    TracePool p;
    EXPECT_THAT(p.plan(c.ops), ElementsAreArray(c.steps)) << c.name;
  }
}

// Pool size should follow how deeply layers nest and how many temporaries are live at once, not
// how many layers a frame has.
TEST(EffectPlan, TexturesGoBackOnceNoLaterStepReadsThem) {
  {
    // 50 blurred siblings: each layer and its temporary reuse the same two.
    TracePool p;
    std::vector<render::RenderOp> ops;
    for (int i = 0; i < 50; ++i) {
      ops.push_back(begin(fx(K::Blur, {4})));
      ops.push_back(draw());
      ops.push_back(end());
    }
    p.plan(ops);
    EXPECT_EQ(p.pool.entries().size(), 2u);
    // One opening clear of the scene, then four steps per sibling: its draw range, two blur passes
    // and the composite, 201 in all. No scene range comes between siblings because nothing is
    // drawn there.
    EXPECT_EQ(p.last.steps.size(), 1u + 50 * 4);
    // Two handles per sibling, the layer and its temporary, although they all resolve to the same
    // two entries. Handles count acquisitions, not textures.
    EXPECT_EQ(p.last.handles.size(), 100u);
    for (const auto& e : p.pool.entries()) EXPECT_FALSE(e.in_use);
  }
  {
    // Eight open layers each keep their texture while the inner ones run.
    TracePool p;
    std::vector<render::RenderOp> ops;
    for (int i = 0; i < 8; ++i) ops.push_back(begin(fx(K::None)));
    ops.push_back(draw());
    for (int i = 0; i < 8; ++i) ops.push_back(end());
    const auto lines = p.plan(ops);
    EXPECT_EQ(p.pool.entries().size(), 8u);
    EXPECT_EQ(lines[9], "Composite src=pool:7 target=pool:6");
    EXPECT_EQ(lines.back(), "Composite src=pool:0 target=scene");
  }
  {
    // A layer left open keeps its texture until the frame gives it back.
    TracePool p;
    p.plan({begin(fx(K::None)), draw()});
    EXPECT_TRUE(p.pool.entries().at(0).in_use);
  }
}

// --- Recording on the trace backend ---------------------------------------

struct Traced {
  // `w` and `h` are device pixels, `lw` and `lh` logical units, so a test gets a scale of 2 from
  // 128 over 64. The font data can be empty because these tests draw rectangles and no text.
  explicit Traced(std::uint32_t w = 64, std::uint32_t h = 64, std::uint32_t lw = 64, std::uint32_t lh = 64)
      : log(std::make_shared<api::trace::TraceLog>()),
        context(*create_headless(api::trace::create_instance(log), w, h)),
        renderer(context, context.config.format, w, h, lw, lh,
                 GlyphAtlasConfig{std::nullopt, std::make_unique<text::FontAtlas>(text::FontData{}, text::FontData{},
                                                                                 text::FontData{})}) {}

  // The frame's lines from its first staging buffer or pass to the blit:
  // buffers are logged when made, commands when submitted.
  std::vector<std::string> frame(const dl::DisplayList& list) {
    // Drops what setup and earlier frames logged, so that only this frame's lines are searched.
    log->lines.clear();
    (void)renderer.render(context, *context.surface, list, {0, 0, 0, 1});
    std::vector<std::string> out;
    bool on = false;
    for (const auto& l : log->lines) {
      // Tested before the start condition below, because the blit line also begins with "pass "
      // and would otherwise be kept.
      if (l.starts_with("pass \"Blit Pass\"")) break;
      // Once switched on it stays on, so the pipeline, bind, draw and end lines that follow a pass
      // are kept too.
      on = on || l.starts_with("pass ") || l.starts_with("buffer \"Blur") || l.starts_with("buffer \"PostProcess") ||
           l.starts_with("copy");
      // Making pool textures is left out, since it depends on whether the pool had a free entry.
      // Passes and binds that use a pool entry begin with another word and stay in.
      if (on && !l.starts_with("texture \"TexturePool") && !l.starts_with("bind-group \"TexturePool")) {
        out.push_back(l);
      }
    }
    return out;
  }

  // Same dependency order as in TracePool: log, then context, then the renderer built on it.
  std::shared_ptr<api::trace::TraceLog> log;
  GpuContext context;
  Renderer renderer;
};

const core::Color kWhite{1, 1, 1, 1};
const dl::Radii kSquare{0, 0, 0, 0};

// Both blur passes read the one "Blur Uniform Buffer", so the second copy has to fall between
// them. If both copies came first, the two passes would run with the same direction.
TEST(EffectRecord, EachPassCopiesItsOwnUniformsRightBeforeIt) {
  Traced t;
  dl::DisplayList list;
  // Three effect passes come from this chain, two for the blur and one for the invert, hence three
  // staging buffers. They lead the log because buffers are logged when made; the place of the
  // `copy` lines is what counts. Their sizes, 32 and 80, are those the header asserts for the
  // uniform structs.
  list.push_effect_layer(dl::Effect::make_chain({fx(K::Blur, {3}), fx(K::Invert, {1})}), {0, 0, 32, 32});
  list.push_rect({0, 0, 10, 10}, kWhite, kSquare);
  list.pop_effect_layer();
  EXPECT_THAT(t.frame(list),
              ElementsAre("buffer \"Blur Uniform Staging\" 32 COPY_SRC", "buffer \"Blur Uniform Staging\" 32 COPY_SRC",
                          "buffer \"PostProcess Uniform Staging\" 80 COPY_SRC",
                          "pass \"Clear Pass\" \"Scene Texture\" clear 0,0,0,1", "end",
                          "pass \"Draw Pass\" \"TexturePool Entry\" clear 0,0,0,0", "pipeline \"Rect Opaque Fill Pipeline\"",
                          "bind 0 \"Uniform BG\" offset 0", "scissor 0 0 64 64", "vertex 0 \"Vertex Buffer\" 4096",
                          "index \"Index Buffer\" 4096", "draw 6", "end",
                          "copy \"Blur Uniform Staging\" 0 \"Blur Uniform Buffer\" 0 32",
                          "pass \"Blur Pass\" \"TexturePool Entry\" clear 0,0,0,0", "pipeline \"Blur Pipeline\"",
                          "bind 0 \"Blur Uniform BG\"", "bind 1 \"TexturePool Entry BG\"",
                          "vertex 0 \"Fullscreen Vertex Buffer\" 64", "index \"Fullscreen Index Buffer\" 24", "draw 6",
                          "end", "copy \"Blur Uniform Staging\" 0 \"Blur Uniform Buffer\" 0 32",
                          "pass \"Blur Pass\" \"TexturePool Entry\" clear 0,0,0,0", "pipeline \"Blur Pipeline\"",
                          "bind 0 \"Blur Uniform BG\"", "bind 1 \"TexturePool Entry BG\"",
                          "vertex 0 \"Fullscreen Vertex Buffer\" 64", "index \"Fullscreen Index Buffer\" 24", "draw 6",
                          "end", "copy \"PostProcess Uniform Staging\" 0 \"PostProcess Uniform Buffer\" 0 80",
                          "pass \"PostProcess Pass\" \"TexturePool Entry\" clear 0,0,0,0",
                          "pipeline \"PostProcess Pipeline\"", "bind 0 \"PostProcess Uniform BG\"",
                          "bind 1 \"TexturePool Entry BG\"", "vertex 0 \"Fullscreen Vertex Buffer\" 64",
                          "index \"Fullscreen Index Buffer\" 24", "draw 6", "end",
                          "pass \"Composite Pass\" \"Scene Texture\" load", "pipeline \"Composite Pipeline\"",
                          "bind 0 \"TexturePool Entry BG\"", "vertex 0 \"Fullscreen Vertex Buffer\" 64",
                          "index \"Fullscreen Index Buffer\" 24", "draw 6", "end"));
}

TEST(EffectRecord, BoundedCompositeScissorsToTheLayerInDevicePixels) {
  struct Case {
    core::Rect bounds;
    const char* scissor;  // nullptr: the pass draws nothing
  };
  // Device pixels are twice the logical ones here. The first case gives x = 21, y = 6, width
  // ceil(40.4) = 41 and height 16. In the second, the origin 100,120 leaves 28 x 8 of the 200 x
  // 200 asked for. The third starts at 140, past 128, and the fourth has no width, so neither may
  // set a scissor.
  const Case cases[] = {
      {{10.5f, 3, 20.2f, 8}, "scissor 21 6 41 16"},
      {{50, 60, 100, 100}, "scissor 100 120 28 8"},  // cut at the target's edge
      {{70, 0, 10, 10}, nullptr},                    // right of the target
      {{0, 0, 0, 10}, nullptr},
  };
  for (const auto& c : cases) {
    Traced t(128, 128, 64, 64);
    dl::DisplayList list;
    list.push_effect_layer(fx(K::BackdropBlur, {2}), c.bounds);
    list.push_rect({0, 0, 4, 4}, kWhite, kSquare);
    list.pop_effect_layer();
    const auto lines = t.frame(list);
    auto it = std::find(lines.begin(), lines.end(), "pass \"Composite Bounded Pass\" \"Scene Texture\" load");
    // Fatal, because the checks below read the lines that follow `it`.
    ASSERT_NE(it, lines.end());
    // Searching only up to `it` proves the order as well: the scene has to be copied before the
    // blurred copy is composited over it. The copy takes the whole target, however small the
    // bounds are.
    EXPECT_TRUE(std::find(lines.begin(), it, "copy-texture \"Scene Texture\" \"TexturePool Entry\" 128x128") != it);
    if (c.scissor == nullptr) {
      // The pass is still opened, but "end" right after it shows that no scissor, pipeline or draw
      // was recorded.
      EXPECT_EQ(*std::next(it), "end") << c.bounds.x;
    } else {
      EXPECT_THAT(std::vector<std::string>(std::next(it), std::next(it, 4)),
                  ElementsAre(c.scissor, "pipeline \"Composite Pipeline\"", "bind 0 \"TexturePool Entry BG\""));
    }
  }
}

// --- Drawn headless --------------------------------------------------------

using Headless = testing::HeadlessFrame;
using testing::Pixel;
using testing::GreyNear;

// Layer textures hold premultiplied colour; every pass keeps it so.
TEST(EffectsDrawn, TranslucentContentKeepsItsBrightnessThroughLayers) {
  // An empty `layer` draws straight into the scene and gives the baseline that each layered case
  // has to match.
  struct Case {
    const char* name;
    std::optional<dl::Effect> layer;
  };
  const Case cases[] = {
      {"no layer", std::nullopt},
      {"None", fx(K::None)},
      {"Blur(4)", fx(K::Blur, {4})},
      {"Grayscale(1)", fx(K::Grayscale, {1})},
  };
  Headless h(64, 64);
  REQUIRE_GPU(h);
  for (const auto& c : cases) {
    dl::DisplayList list;
    if (c.layer) list.push_effect_layer(*c.layer, {0, 0, 64, 64});
    list.push_rect({12, 12, 40, 40}, core::Color{1, 1, 1, 0.5f}, kSquare);
    if (c.layer) list.pop_effect_layer();
    h.draw(list);
    // White at alpha 0.5 over black is 0.5 in linear light, which sRGB encodes as 188. Applying
    // alpha twice on the way through a layer would give 0.25, or 137. The sampled point is 20
    // pixels inside the nearest edge, so Blur(4) should not darken it.
    EXPECT_THAT(h.at(32, 32), GreyNear(188, 1)) << c.name;
  }
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(h.gpu_errors.empty()) << h.gpu_errors.front();
}

TEST(EffectsDrawn, GrayscaleOfRedIsItsLuminance) {
  Headless h(64, 64);
  REQUIRE_GPU(h);
  dl::DisplayList list;
  list.push_effect_layer(fx(K::Grayscale, {1}), {0, 0, 64, 64});
  list.push_rect({16, 16, 32, 32}, core::Color{1, 0, 0, 1}, kSquare);
  list.pop_effect_layer();
  h.draw(list);
  // 149 is linear 0.299, the Rec. 601 weight of red, encoded as sRGB. The Rec. 709 weight 0.2126
  // would give 127, so the test also pins which weights are used.
  EXPECT_THAT(h.at(32, 32), GreyNear(149, 1));
  // Inside the layer but outside the rectangle: transparent texels must come through the filter
  // still transparent and leave the black scene as it was.
  EXPECT_EQ(h.at(4, 4), (Pixel{0, 0, 0, 255}));
}

TEST(EffectsDrawn, BlurSoftensTheEdgeOnlyNearIt) {
  Headless h(96, 64);
  REQUIRE_GPU(h);
  dl::DisplayList list;
  list.push_effect_layer(fx(K::Blur, {8}), {0, 0, 96, 64});
  list.push_rect({0, 0, 48, 64}, kWhite, kSquare);
  list.pop_effect_layer();
  h.draw(list);
  // The rectangle ends at x = 48, so this is the first pixel on the black side. The wide limits
  // ask only for a visible mix, not for an exact kernel.
  const Pixel edge = h.at(48, 32);
  EXPECT_GT(edge.r, 20);
  EXPECT_LT(edge.r, 235);
  // These two points lie about 20 pixels to either side of the edge and are compared exactly, so a
  // blur of radius 8 must not reach that far. Widening the kernel's reach per unit of radius can
  // break this.
  EXPECT_EQ(h.at(28, 32), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(h.at(68, 32), (Pixel{0, 0, 0, 255}));
}

TEST(EffectsDrawn, BackdropBlurChangesOnlyItsBounds) {
  Headless h(96, 64);
  REQUIRE_GPU(h);
  dl::DisplayList list;
  // Stripes 2 px wide: any blur greys them.
  for (int x = 0; x < 96; x += 4) list.push_rect({float(x), 0, 2, 64}, kWhite, kSquare);
  // The layer is empty on purpose: a backdrop blur works on what the scene already holds, so the
  // stripes have to be drawn first.
  list.push_effect_layer(fx(K::BackdropBlur, {6}), {32, 16, 32, 32});
  list.pop_effect_layer();
  h.draw(list);
  // Unblurred, this column would be pure white (48 % 4 is 0), so a value under 220 shows that the
  // blur took effect.
  const Pixel inside = h.at(48, 32);
  EXPECT_GT(inside.r, 60);
  EXPECT_LT(inside.r, 220);
  // The bounds cover x 32 to 64 and y 16 to 48; the points lie just outside on the left, above, on
  // the right and below.
  for (const auto& [x, y] : {std::pair{28, 32}, {29, 32}, {48, 12}, {66, 32}, {48, 50}}) {
    // Follows the stripe pattern: 66 % 4 is 2, so that point is black, while the others fall on
    // white. An exact match shows that nothing was written outside the bounds.
    const int expect = x % 4 < 2 ? 255 : 0;
    EXPECT_EQ(h.at(x, y), (Pixel{expect, expect, expect, 255})) << x << "," << y;
  }
}

// --- The programs on their own ----------------------------------------------

// One full-screen pass of an effect program from a 16 x 16 source texture
// into a cleared target, read back.
class ProgramPass {
 public:
  static constexpr std::uint32_t kSize = 16;

  // On failure only `error` is set, and the context and source bytes stay empty, so tests put
  // REQUIRE_GPU before their first pass.
  ProgramPass() {
    auto ctx = testing::open_headless_context(kSize, kSize);
    if (!ctx) {
      error = ctx.error();
      return;
    }
    context = std::move(*ctx);
    // Premultiplied texels with every byte value somewhere.
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
      // Alpha cycles through 255, 195 and 135, and each colour is capped at it, since
      // premultiplied colour cannot exceed alpha. For i = 200, alpha is 135 and the colours are
      // 135, 120 and 55.
      const auto a = static_cast<std::uint8_t>(255 - (i % 3) * 60);
      source_bytes.insert(source_bytes.end(), {static_cast<std::uint8_t>(std::min<std::uint32_t>(i, a)),
                                               static_cast<std::uint8_t>(std::min<std::uint32_t>((i * 7) % 256, a)),
                                               static_cast<std::uint8_t>(std::min<std::uint32_t>(255 - i, a)), a});
    }
  }

  // Builds the textures, layouts and pipeline anew on each call, so runs share no state but the
  // source bytes. The result has the same format and size as `source_bytes`, which lets a pass
  // that changes nothing be checked with plain equality.
  std::vector<std::uint8_t> run(const api::ShaderModuleDescriptor& program, std::span<const std::uint8_t> uniforms) {
    api::Device& d = *context.device;
    // One set of flags serves both textures: the source is written and then sampled, the target is
    // rendered to and then read back.
    const auto usage = api::TextureUsage::TextureBinding | api::TextureUsage::CopyDst |
                       api::TextureUsage::RenderAttachment | api::TextureUsage::CopySrc;
    auto make_texture = [&](const char* label) {
      api::TextureDescriptor t;
      t.label = label;
      t.size = {kSize, kSize, 1};
      t.format = context.config.format;
      t.usage = usage;
      return d.create_texture(std::move(t));
    };
    auto src = make_texture("Source");
    auto dst = make_texture("Target");
    context.queue->write_texture(*src, {}, source_bytes, kSize * 4, {kSize, kSize, 1});
    auto texture_layout = d.create_bind_group_layout({"Texture BGL", texture_sampler_layout_entries()});
    api::SamplerDescriptor s;
    s.label = "Sampler";
    // Source and target have the same size, so each fragment samples at a texel centre, where
    // linear filtering returns that texel unmixed. Exact comparison relies on this.
    s.mag_filter = s.min_filter = api::FilterMode::Linear;
    auto texture_group = d.create_bind_group(
        {"Texture BG", texture_layout, {{0, d.create_view(src)}, {1, d.create_sampler(std::move(s))}}});
    api::BindGroupLayoutEntry entry;
    entry.visibility = api::ShaderStage::Vertex | api::ShaderStage::Fragment;
    auto uniform_layout = d.create_bind_group_layout({"Uniform BGL", {entry}});
    auto uniform_buffer = d.create_buffer_init("Uniforms", api::BufferUsage::Uniform, uniforms);
    auto uniform_group =
        d.create_bind_group({"Uniform BG", uniform_layout, {{0, api::BufferBinding{uniform_buffer, 0, 0}}}});
    api::RenderPipelineDescriptor p;
    p.label = "Pipeline";
    p.layout = d.create_pipeline_layout({"Layout", {uniform_layout, texture_layout}});
    p.module = d.create_shader_module(program);
    // 16 bytes per vertex: the position at offset 0 for location 0, the texture coordinate at
    // offset 8 for location 1. This has to agree with the `quad` array below.
    p.buffers = {{16, {{api::VertexFormat::Float32x2, 0, 0}, {api::VertexFormat::Float32x2, 8, 1}}}};
    p.target = {context.config.format, std::nullopt, 0xF};
    auto pipeline = d.create_render_pipeline(std::move(p));
    // Each vertex is x, y, u, v. Clip space has y pointing up and textures have v pointing down,
    // so the bottom corners at y = -1 take v = 1; otherwise the copy would come out upside down.
    const float quad[] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    auto vertices = d.create_buffer_init("Quad", api::BufferUsage::Vertex,
                                         {reinterpret_cast<const std::uint8_t*>(quad), sizeof(quad)});
    auto index = d.create_buffer_init("Quad Indices", api::BufferUsage::Index,
                                      {reinterpret_cast<const std::uint8_t*>(indices), sizeof(indices)});
    auto encoder = d.create_command_encoder("Encoder");
    {
      // The inner scope ends the pass before finish() is called on the encoder.
      auto pass = encoder.begin_render_pass({"Pass", {d.create_view(dst), api::ColorLoad::clear_to({0, 0, 0, 0})}});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, uniform_group);
      pass.set_bind_group(1, texture_group);
      pass.set_vertex_buffer(0, vertices);
      pass.set_index_buffer(index, api::IndexFormat::Uint32);
      pass.draw_indexed(6);
    }
    context.queue->submit(encoder.finish());
    return d.read_texture(*dst);
  }

  std::vector<std::uint8_t> blur(float radius) {
    // The radius goes in as given, without the check record_step makes, so the shader's own
    // handling of negative and non-finite values is what gets tested. Only the horizontal
    // direction is run.
    const BlurUniforms u{{kSize, kSize}, {1, 0}, radius, 0, {0, 0}};
    return run(blur_program(), {reinterpret_cast<const std::uint8_t*>(&u), sizeof(u)});
  }
  // `number` stays a float, as in the uniform, so that fractions and negatives reach the shader.
  // The bounds cover the whole target, from 0,0 with size 1,1.
  std::vector<std::uint8_t> post(float number, float intensity = 1) {
    PostProcessUniforms u{};
    u.resolution[0] = u.resolution[1] = kSize;
    u.effect_type = number;
    u.intensity = intensity;
    u.params[1] = u.params[2] = 1;  // neutral saturation and value
    u.bounds[2] = u.bounds[3] = 1;
    return run(postprocess_program(), {reinterpret_cast<const std::uint8_t*>(&u), sizeof(u)});
  }

  std::string error;
  GpuContext context;
  std::vector<std::uint8_t> source_bytes;
};

TEST(EffectPrograms, BlurWithoutAPositiveFiniteRadiusCopiesExactly) {
  ProgramPass p;
  REQUIRE_GPU(p);
  for (float r : {0.0f, -0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(p.blur(r), p.source_bytes) << "radius " << r;
  }
  // Guards the loop above: a program that copied its source whatever the radius would pass there
  // but fail here.
  EXPECT_NE(p.blur(2), p.source_bytes);
}

TEST(EffectPrograms, PostProcessNumbersOutsideTheTablePassThrough) {
  ProgramPass p;
  REQUIRE_GPU(p);
  // The values lie on both sides of the table. -1 is the nearest whole number below it, in
  // contrast to -0.5, which truncates to 0.
  for (float n : {27.0f, 40.0f, -1.0f, -7.5f}) EXPECT_EQ(p.post(n), p.source_bytes) << "number " << n;
  // Truncated toward zero: 3.7 is the HSB adjust (neutral here), -0.5 the
  // grayscale.
  const auto hsb = p.post(3.7f);
  // One step of tolerance, because the trip through HSB and back can round a byte differently.
  for (std::size_t i = 0; i < hsb.size(); ++i) ASSERT_NEAR(hsb[i], p.source_bytes[i], 1) << i;
  const auto grey = p.post(-0.5f);
  EXPECT_EQ(grey, p.post(0));
  EXPECT_NE(grey, p.source_bytes);
  // Four bytes per texel. Alpha is compared exactly: the filter may change colour but not
  // coverage.
  for (std::size_t i = 0; i < grey.size(); i += 4) {
    ASSERT_NEAR(grey[i], grey[i + 1], 1) << i;
    ASSERT_EQ(grey[i + 3], p.source_bytes[i + 3]) << i;
  }
}

}  // namespace
}  // namespace lumbra2::gpu
