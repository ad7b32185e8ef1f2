/*
 * Checks how text runs, cursors and selections become quads, using a shaper whose glyphs and
 * character width are set by each test. Items go through the list into Batcher::process, which
 * asks the shaper in device pixels and returns logical positions. Tests then read the draw of one
 * pipeline: Text for glyphs and their shadows, Rect for decorations, cursors and selections. The
 * shaper also records its arguments, so requests can be checked as well as results. The list keeps
 * its commands until cleared, so cases that share a test clear it in between.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lumbra2/render/batcher/batcher.hpp"
#include "support/utf8.hpp"

namespace lumbra2::render::batcher {
namespace {

using core::Color;
using core::Rect;
using display_list::DisplayList;
using display_list::TextAlign;
using display_list::TextDecoration;
using Vec2 = std::array<float, 2>;
using Vec4 = std::array<float, 4>;

// Hands out a fixed glyph list and measures every character `advance`
// wide; remembers what it was asked.
class ScriptedShaper : public text::GlyphShaper {
 public:
  // Ignores the text and returns the scripted glyphs, whose positions and sizes are in device
  // pixels.
  std::vector<text::ShapedGlyph> shape_text_spaced(std::string_view, std::uint16_t size_px, float max_width,
                                                   bool bold, std::optional<std::string_view>,
                                                   float letter_spacing) override {
    shaped_px = size_px;
    shaped_width = max_width;
    shaped_bold = bold;
    shaped_spacing = letter_spacing;
    return glyphs;
  }
  float measure_text_width_styled(std::string_view text, std::uint16_t size_px, std::size_t char_limit, bool bold,
                                  std::optional<std::string_view> family) override {
    measured_px = size_px;
    measured_bold = bold;
    // Copied into an owned string, because the view need not outlive the call.
    measured_family = family ? std::optional<std::string>(*family) : std::nullopt;
    // One entry for each measurement, in call order; a test that measures twice clears it first.
    limits.push_back(char_limit);
    // Counts characters, not bytes, and a limit beyond the end adds no width.
    return advance * static_cast<float>(std::min(char_limit, support::utf8::char_count(text)));
  }
  // Constant, so this shaper never reports a changed atlas.
  std::uint64_t generation() const override { return 0; }

  std::vector<text::ShapedGlyph> glyphs;
  float advance = 10;
  std::uint16_t shaped_px = 0, measured_px = 0;
  float shaped_width = 0, shaped_spacing = 0;
  bool shaped_bold = false, measured_bold = false;
  std::optional<std::string> measured_family;
  std::vector<std::size_t> limits;
};

// The uv is the same for each glyph and is given as origin and extent, not as two corners.
text::ShapedGlyph glyph(float x, float y, std::uint32_t w, std::uint32_t h, bool color = false) {
  text::ShapedGlyph g;
  g.x = x;
  g.y = y;
  g.width = w;
  g.height = h;
  g.uv = {0.25f, 0.5f, 0.125f, 0.0625f};
  g.is_color = color;
  return g;
}

// The text only has to be non-empty, since the glyphs come from the shaper.
display_list::Text run(Rect bounds, TextAlign align, float font_size = 16) {
  display_list::Text t;
  t.text = "ab";
  t.bounds = bounds;
  t.color = {1, 1, 1, 1};
  t.font_size = font_size;
  t.align = align;
  return t;
}

class TextEmissionTest : public ::testing::Test {
 protected:
  std::vector<RenderOp> process(float scale = 1) {
    batcher.scale_factor = scale;
    return batcher.process(list, atlas);
  }
  // The one draw of the given pipeline.
  static const Draw* find(const std::vector<RenderOp>& ops, PipelineKind pipeline) {
    // The result points into `ops`, so the caller must keep that vector alive while reading it.
    // Null means the pipeline has no draw.
    const Draw* found = nullptr;
    for (const auto& op : ops) {
      // get_if passes over ops that are not draws instead of throwing.
      if (const auto* d = std::get_if<Draw>(&op); d && d->pipeline == pipeline) {
        EXPECT_EQ(found, nullptr) << "two draws of one pipeline";
        found = d;
      }
    }
    return found;
  }
  // Top-left corner of each quad of the text draw.
  std::vector<Vec2> quad_origins(float scale = 1) {
    const auto ops = process(scale);
    const Draw* d = find(ops, PipelineKind::Text);
    // No text draw reads as no quads, which lets the clipping test expect an empty list.
    if (d == nullptr) return {};
    std::vector<Vec2> out;
    // Glyphs have four vertices each, starting with the top-left one, so every fourth position is
    // an origin.
    for (std::size_t i = 0; i < d->vertices.size(); i += 4) out.push_back(d->vertices[i].position);
    return out;
  }

  // The push overloads unpack a display item into the list's longest call, so tests can set just
  // the fields they care about by name.
  void push(const display_list::Text& t) {
    list.push_text_full(t.text, t.bounds, t.color, t.font_size, t.align, t.decoration, t.font_weight,
                        t.font_family, t.letter_spacing, t.shadow);
  }
  void push(const display_list::TextCursor& c) {
    list.push_text_cursor_styled(c.text, c.cursor, c.x, c.y, c.height, c.font_size, c.font_weight, c.color,
                                 c.font_family);
  }
  void push(const display_list::TextSelection& s) {
    list.push_text_selection_styled(s.text, s.start, s.end, s.x, s.y, s.height, s.font_size, s.color,
                                    s.font_family);
  }

  DisplayList list;
  Batcher batcher;
  ScriptedShaper atlas;
};

TEST_F(TextEmissionTest, InkMeetsTheTopEdgeWhileThePenMeetsTheLeft) {
  // Ink top 3, pen-relative left bearing 1.
  atlas.glyphs = {glyph(1, 3, 8, 10), glyph(9, 5, 8, 8)};
  push(run({10, 20, 200, 40}, TextAlign::make(TextAlign::kLeft, TextAlign::kTop)));
  // The ink top 3 is taken off, so the run starts at y 17 and the glyphs land at 17 + 3 = 20 and
  // 17 + 5 = 22. The left bearing stays: 10 + 1 = 11.
  EXPECT_EQ(quad_origins(), (std::vector<Vec2>{{11, 20}, {19, 22}}));
}

TEST_F(TextEmissionTest, AlignmentPlacesTheInkInsideTheBox) {
  // Ink: left 1, width 16, top 3, height 10.
  atlas.glyphs = {glyph(1, 3, 8, 10), glyph(9, 5, 8, 8)};
  // Centring and right alignment measure the ink and drop the left bearing: (100 - 16) / 2 = 42
  // and 100 - 16 = 84. Vertically, (40 - 10) / 2 = 15 and 40 - 10 = 30. Where x is kept, the
  // bearing shows again: 5 + 1 = 6. The vertical code sits above the two low bits, so 12 is
  // vertical 3 with horizontal 0.
  struct Case {
    Rect bounds;
    TextAlign align;
    Vec2 first;
  } const cases[] = {
      {{0, 0, 100, 40}, TextAlign::make(TextAlign::kCenter, TextAlign::kMiddle), {42, 15}},
      {{0, 0, 100, 40}, TextAlign::make(TextAlign::kRight, TextAlign::kBottom), {84, 30}},
      // Centred text wider than its box keeps the box's x.
      {{5, 0, 10, 40}, TextAlign::make(TextAlign::kCenter, TextAlign::kTop), {6, 0}},
      // A box of height 0: y stays, no ink adjustment.
      {{0, 7, 100, 0}, TextAlign::make(TextAlign::kLeft, TextAlign::kBottom), {1, 10}},
      // The unused vertical code 3 centres.
      {{0, 0, 100, 40}, TextAlign{12}, {1, 15}},
  };
  for (const auto& c : cases) {
    list.clear();
    push(run(c.bounds, c.align));
    const auto origins = quad_origins();
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_EQ(origins[0], c.first) << "align bits " << int(c.align.bits);
  }
}

TEST_F(TextEmissionTest, ShadowQuadsComeFirstInTheTextBucket) {
  // The middle glyph has width 0. The first is a colour glyph and the last is not, so the flag can
  // be checked both ways.
  atlas.glyphs = {glyph(0, 0, 8, 10, true), glyph(8, 0, 0, 10), glyph(16, 0, 8, 10)};
  auto t = run({0, 0, 100, 0}, TextAlign{});
  t.color = {1, 0, 0, 1};
  t.shadow = core::TextShadow{{0, 0, 1, 0.8f}, 2, 2, 5};
  list.push_opacity(0.5f);
  push(t);
  const auto ops = process();
  const Draw* d = find(ops, PipelineKind::Text);
  ASSERT_NE(d, nullptr);
  // The glyph without a bitmap gives no quad.
  ASSERT_EQ(d->vertices.size(), 16u);
  EXPECT_EQ(d->texture, TextureId::none());
  // Vertices 0 to 7 are the two shadow quads, moved by the offset (2, 2); the text itself starts
  // at 8. Drawing order within the bucket puts the shadow underneath.
  EXPECT_EQ(d->vertices[0].position, (Vec2{2, 2}));
  // Opacity fades the shadow's own alpha too: 0.8 · 0.5 = 0.4.
  EXPECT_EQ(d->vertices[0].color, (Vec4{0, 0, 1, 0.4f}));
  EXPECT_EQ(d->vertices[8].position, (Vec2{0, 0}));
  EXPECT_EQ(d->vertices[8].color, (Vec4{1, 0, 0, 0.5f}));
  // uv from origin and extent, colour flag in data.x.
  EXPECT_EQ(d->vertices[8].uv, (Vec2{0.25f, 0.5f}));
  // The opposite corner is origin plus extent: 0.25 + 0.125 and 0.5 + 0.0625.
  EXPECT_EQ(d->vertices[10].uv, (Vec2{0.375f, 0.5625f}));
  EXPECT_EQ(d->vertices[8].data, (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(d->vertices[12].data, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(d->vertices[12].data2, (Vec4{0, 0, 0, 0}));
}

TEST_F(TextEmissionTest, DecorationFollowsTheInk) {
  atlas.glyphs = {glyph(0, 2, 8, 10), glyph(8, 2, 8, 10)};
  // The line is as wide as the ink, 16, and 0.07 of the font size thick: 12 gives 0.84, 20 gives
  // 1.4. Below y = 8, the underline sits at the ink height plus 2 and the line-through at half the
  // ink height.
  struct Case {
    float font_size;
    TextDecoration decoration;
    Rect line;
  } const cases[] = {
      {12, TextDecoration::Underline, {0, 8 + 10 + 2, 16, 1}},  // 0.84 raised to 1
      {20, TextDecoration::Underline, {0, 8 + 10 + 2, 16, 1.4f}},
      {20, TextDecoration::LineThrough, {0, 8 + 5, 16, 1.4f}},
  };
  for (const auto& c : cases) {
    list.clear();
    // Vertically centred in 30: y = (30 - 10) / 2 - 2 = 8.
    auto t = run({0, 0, 100, 30}, TextAlign{4}, c.font_size);
    t.decoration = c.decoration;
    t.color = {0, 1, 0, 1};
    list.push_opacity(0.5f);
    push(t);
    const auto ops = process();
    const Draw* rect = find(ops, PipelineKind::Rect);
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(rect->vertices.size(), 4u);
    const auto& v = rect->vertices;
    EXPECT_EQ(v[0].position, (Vec2{c.line.x, c.line.y}));
    // The far corner is a sum with an inexact 1.4, so it is compared with a tolerance, unlike the
    // origin.
    EXPECT_FLOAT_EQ(v[2].position[0], c.line.x + c.line.width);
    EXPECT_FLOAT_EQ(v[2].position[1], c.line.y + c.line.height);
    EXPECT_EQ(v[0].color, (Vec4{0, 1, 0, 0.5f}));
  }
}

TEST_F(TextEmissionTest, ScaleReachesTheShaperAndDividesPositions) {
  atlas.glyphs = {glyph(4, 6, 10, 20)};
  auto t = run({10, 10, 100, 0}, TextAlign{}, 15.9f);
  t.font_weight = 700;
  t.letter_spacing = 1.5f;
  push(t);
  const auto origins = quad_origins(2);
  // Size, width and spacing are all multiplied by the scale before shaping: 15.9 · 2, 100 · 2 and
  // 1.5 · 2.
  EXPECT_EQ(atlas.shaped_px, 31);  // 31.8 truncated
  EXPECT_EQ(atlas.shaped_width, 200);
  EXPECT_EQ(atlas.shaped_spacing, 3);
  EXPECT_TRUE(atlas.shaped_bold);
  // The glyph's device position (4, 6) is halved and added to the box's origin: 10 + 2 and 10 + 3.
  // The box has height 0, so the ink top is not taken off.
  EXPECT_EQ(origins, (std::vector<Vec2>{{12, 13}}));

  list.clear();
  t.font_size = 0.2f;
  // Just below the limit for bold in a text run, which is 700.
  t.font_weight = 699;
  push(t);
  // Run only for what the shaper records; the quads are not needed.
  quad_origins(2);
  EXPECT_EQ(atlas.shaped_px, 1);  // 0.4 raised to 1
  EXPECT_FALSE(atlas.shaped_bold);
}

TEST_F(TextEmissionTest, GlyphsBeyondTheClipGiveNoQuads) {
  // Three glyphs 10 wide at pen x 0, 20 and 40; the run's top-left at
  // (x, 0), ink 10 high.
  atlas.glyphs = {glyph(0, 0, 10, 10), glyph(20, 0, 10, 10), glyph(40, 0, 10, 10)};
  // `kept` lists the expected left edges in order. In the cases at scale 2 the pens halve to 0, 10
  // and 20 and the glyphs to 5 wide, so with x 15 the last glyph ends at 35 + 5 = 40. That just
  // touches the widened edge 41 - 2 / 2 = 40 and stays; at x 14.5 it ends at 39.5 and goes.
  struct Case {
    Rect clip;
    float x;
    float scale;
    std::optional<core::Transform> transform;
    std::vector<float> kept;  // quad origins' x
  } const cases[] = {
      // Inside: every glyph stays.
      {{0, 0, 100, 100}, 0, 1, std::nullopt, {0, 20, 40}},
      // The clip ends at 25: the glyph at 40 lies beyond it, the one at 20
      // meets it.
      {{0, 0, 25, 100}, 0, 1, std::nullopt, {0, 20}},
      // Two device pixels of slack: for a clip from 40 a glyph ending at 38
      // stays, one ending at 37.5 goes; at scale 2 the slack is one
      // logical pixel.
      {{40, 0, 100, 100}, -12, 1, std::nullopt, {28}},
      {{40, 0, 100, 100}, -12.5f, 1, std::nullopt, {}},
      {{41, 0, 100, 100}, 15, 2, std::nullopt, {35}},
      {{41, 0, 100, 100}, 14.5f, 2, std::nullopt, {}},
      // The whole run above the clip, and below it.
      {{0, 20, 100, 100}, 0, 1, std::nullopt, {}},
      {{0, 0, 100, 100}, 0, 1, core::Transform::translate(0, 120), {}},
      // A transform moving the run into view.
      {{0, 100, 100, 100}, 0, 1, core::Transform::translate(0, 150), {0, 20, 40}},
  };
  for (const auto& c : cases) {
    list.clear();
    if (c.transform) list.push_transform(*c.transform);
    // The clip is pushed under the transform and moves with it, so the shift is taken off first.
    // With a shift of 150 a clip at y 100 is pushed at -50 and ends up at 100 again.
    list.push_clip(c.transform ? Rect{c.clip.x, c.clip.y - c.transform->m32, c.clip.width, c.clip.height} : c.clip);
    push(run({c.x, 0, 200, 0}, TextAlign{}));
    list.pop_clip();
    if (c.transform) list.pop_transform();
    std::vector<float> xs;
    for (const Vec2& o : quad_origins(c.scale)) xs.push_back(o[0]);
    // Only x is compared, which the vertical shifts leave alone.
    EXPECT_EQ(xs, c.kept) << "clip x " << c.clip.x << " y " << c.clip.y << " run x " << c.x;
  }
}

TEST_F(TextEmissionTest, AShadowInsideTheClipStaysWhenItsTextIsOutside) {
  atlas.glyphs = {glyph(0, 0, 10, 10)};
  auto t = run({0, 0, 100, 0}, TextAlign{});
  // The offset 30 puts the shadow at y 30 to 40, inside the clip, while the text at 0 to 10 ends
  // above the widened edge 25 - 2 = 23. The clip test must therefore judge shadow and text
  // separately.
  t.shadow = core::TextShadow{{0, 0, 0, 1}, 0, 30, 0};
  list.push_clip({0, 25, 100, 100});
  push(t);
  EXPECT_EQ(quad_origins(), (std::vector<Vec2>{{0, 30}}));
}

TEST_F(TextEmissionTest, NothingToDrawSelectsNoBucket) {
  // Without glyphs there is no ink to underline or shadow, so neither may open a draw of its own.
  atlas.glyphs = {};
  auto t = run({0, 0, 100, 20}, TextAlign{});
  t.decoration = TextDecoration::Underline;
  t.shadow = core::TextShadow{};
  push(t);
  EXPECT_TRUE(process().empty());
  // The shaper now has a glyph to give, so only the empty text can account for the empty result.
  atlas.glyphs = {glyph(0, 0, 8, 8)};
  list.clear();
  t.text.clear();
  push(t);
  EXPECT_TRUE(process().empty());
}

TEST_F(TextEmissionTest, CursorIsABarAfterTheMeasuredPrefix) {
  display_list::TextCursor c;
  c.text = "héllo";
  c.cursor = 100;  // past the end: after the last character
  c.x = 5;
  c.y = 7;
  c.height = 18;
  c.font_size = 0.4f;  // stays pixel size 0
  c.font_weight = 600;
  c.font_family = "Mono";
  c.color = {1, 0, 0, 1};
  list.push_opacity(0.5f);
  push(c);
  auto ops = process(2);
  const Draw* d = find(ops, PipelineKind::Rect);
  ASSERT_NE(d, nullptr);
  // The string is 6 bytes but 5 characters; the cursor is clamped to the end and the limit counts
  // characters.
  EXPECT_EQ(atlas.limits, (std::vector<std::size_t>{5}));
  // 0.4 · 2 = 0.8 is truncated to 0. Unlike a text run or a selection, a cursor does not raise the
  // size to 1.
  EXPECT_EQ(atlas.measured_px, 0);
  // Cursors measure as bold from weight 600, whereas text runs are shaped bold from 700.
  EXPECT_TRUE(atlas.measured_bold);
  EXPECT_EQ(atlas.measured_family, "Mono");
  // Five characters measure 50 device pixels, which is 25 logical at scale 2. The bar is 1.5
  // logical pixels wide and as tall as the cursor's height.
  EXPECT_EQ(d->vertices[0].position, (Vec2{5 + 50 / 2.0f, 7}));
  EXPECT_EQ(d->vertices[2].position, (Vec2{5 + 25 + 1.5f, 25}));
  EXPECT_EQ(d->vertices[0].color[3], 0.5f);

  // Inside the two-byte é: counted from its first byte.
  atlas.limits.clear();
  list.clear();
  // A byte offset: h is byte 0 and é takes bytes 1 and 2, so the offset steps back to 1 and only h
  // is measured.
  c.cursor = 2;
  c.font_weight = 599;
  push(c);
  process();
  EXPECT_EQ(atlas.limits, (std::vector<std::size_t>{1}));
  EXPECT_FALSE(atlas.measured_bold);
}

TEST_F(TextEmissionTest, SelectionSpansTheMeasuredRange) {
  display_list::TextSelection sel;
  sel.text = "abcdef";
  sel.start = 1;
  sel.end = 4;
  sel.x = 10;
  sel.y = 2;
  sel.height = 18;
  sel.font_size = 16;
  sel.color = {0, 0, 1, 0.3f};
  push(sel);
  auto ops = process();
  const Draw* d = find(ops, PipelineKind::Rect);
  ASSERT_NE(d, nullptr);
  // Both ends are measured from the start of the text, start first, and the highlight is the span
  // between them.
  EXPECT_EQ(atlas.limits, (std::vector<std::size_t>{1, 4}));
  // The selection is pushed without a weight, so it is measured as regular text.
  EXPECT_FALSE(atlas.measured_bold);
  // Rounded by 2: the quad grows one pixel on each side.
  EXPECT_EQ(d->vertices[0].position, (Vec2{19, 1}));
  // The measured range 10 to 40 is shifted by x to 20 to 50, and the extra pixel makes the right
  // edge 51. The bottom is 2 + 18 + 1 = 21.
  EXPECT_EQ(d->vertices[2].position, (Vec2{51, 21}));
  EXPECT_EQ(d->vertices[0].data, (Vec4{2, 2, 2, 2}));

  // Both ends measuring alike still give a 1-pixel highlight; size 0 is 1.
  atlas.advance = 0;
  list.clear();
  sel.font_size = 0;
  push(sel);
  ops = process();
  d = find(ops, PipelineKind::Rect);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(atlas.measured_px, 1);
  // The minimum width 1 plus one pixel of growth on either side.
  EXPECT_EQ(d->vertices[2].position[0] - d->vertices[0].position[0], 1 + 2);
}

}  // namespace
}  // namespace lumbra2::render::batcher
