/*
 * Checks how runs are measured, broken into lines, sized and drawn. The Rig fixture gives the
 * element a fixed measure of 10 per character, so a run of six letters is 60 wide and the expected
 * lines and sizes can be worked out by hand. Table-driven cases cover line breaking and layout;
 * the later tests read the display list by position or look at the dirty flags. With the defaults
 * a line is 14 × 1.4 = 19.6 high, a number that recurs throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/visual/rich_text.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Only maxima are set, the minima being 0. The height is unlimited unless a case is about height.
layout::Constraints up_to(float width, float height = kInf) { return {width, height, 0, width, 0, height}; }

// An element of runs whose widths are their lengths × 10, through a measure.
struct Rig {
  explicit Rig(RichText text) : element(text.create_element()) {
    // Set before the first layout, since without a measure the widths would be estimates that
    // depend on the font size.
    rich().text_measure = std::make_shared<testing::FixedMeasure>(10);
  }
  RichTextElement& rich() { return dynamic_cast<RichTextElement&>(*element); }
  // Reduces each line to its run indices, so that the expected breaks can be written as plain
  // lists.
  std::vector<std::vector<std::size_t>> runs_per_line(float max_width) {
    std::vector<std::vector<std::size_t>> out;
    for (const auto& line : rich().compute_lines(max_width)) {
      out.emplace_back();
      for (const auto& entry : line) out.back().push_back(entry.run);
    }
    return out;
  }
  std::unique_ptr<widget::Element> element;
};

// One run per number, that many letters long: {6, 5, 3} makes runs 60, 50 and 30 wide under the
// Rig's measure.
RichText runs(std::initializer_list<int> lengths) {
  RichText text;
  for (int n : lengths) text = std::move(text).text(std::string(static_cast<std::size_t>(n), 'x'));
  return text;
}

TEST(RichText, EstimatesARunWithoutAMeasure) {
  // 3 characters × 14 × 0.6; the bold factor of 0.66 below gives 27.72.
  EXPECT_FLOAT_EQ(RichTextElement::span_width(nullptr, TextSpan("abc"), 14), 25.2f);
  EXPECT_FLOAT_EQ(RichTextElement::span_width(nullptr, TextSpan("abc").bold(true), 14), 27.72f);
  // Characters, not bytes; a run's own size wins.
  EXPECT_FLOAT_EQ(RichTextElement::span_width(nullptr, TextSpan("ёж").size(10), 14), 12.0f);
  testing::FixedMeasure measure(7);
  // Four characters at 7 each; counting the eight UTF-8 bytes would give 56.
  EXPECT_FLOAT_EQ(RichTextElement::span_width(&measure, TextSpan("ёжик"), 14), 28.0f);
}

TEST(RichText, BreaksOnlyBetweenWholeRuns) {
  struct Case {
    const char* name;
    RichText text;
    float max_width;
    std::vector<std::vector<std::size_t>> lines;
  };
  // In the first case 60 + 50 passes 100 and breaks, while 50 + 30 fits. An empty run still breaks
  // after an overlong one, because 250 + 0 is over 100. At a wrap width of 0 the first run joins
  // the empty first line, and each later one breaks.
  const Case cases[] = {
      {"60 50 30 at 100", runs({6, 5, 3}), 100, {{0}, {1, 2}}},
      {"ending exactly at the width stays", runs({4, 6}), 100, {{0, 1}}},
      {"an overlong run stands alone", runs({25}), 100, {{0}}},
      {"an empty run after an overflow starts a line", runs({25, 0}), 100, {{0}, {1}}},
      {"a zero wrap width: a line each", runs({1, 2, 3}), 0, {{0}, {1}, {2}}},
      {"wrapping off: one line", runs({6, 5, 3}).wrap(false), 100, {{0, 1, 2}}},
      {"no runs: no lines", RichText(), 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.text);
    EXPECT_EQ(rig.runs_per_line(c.max_width), c.lines);
  }
}

TEST(RichText, MeasuresToTheWrapWidthOrTheWidestLine) {
  struct Case {
    const char* name;
    RichText text;
    layout::Constraints constraints;
    widget::Size size;
  };
  // Width and height are worked out separately: the wrap width or the widest line gives the width,
  // the number of lines times 19.6 the height. For example, 50% of 100 is 50, so two runs of 30
  // need two lines, 39.2 high. With an unlimited maximum the same percentage counts as 0 and still
  // gives two lines.
  const Case cases[] = {
      // Two lines of 14 px × 1.4.
      {"wrapping fills the width", runs({6, 5, 3}), up_to(100), {100, 39.2f}},
      {"an overlong run is cut to the width", runs({25}), up_to(100), {100, 19.6f}},
      {"wrapping off: the sum", runs({6, 5, 3}).wrap(false), up_to(1000), {140, 19.6f}},
      {"wrapping off: the sum held to the maximum", runs({6, 5, 3}).wrap(false), up_to(100), {100, 19.6f}},
      {"pixels below the maximum", runs({6}).width(zss::Dimension::px(80)), up_to(100), {80, 19.6f}},
      {"pixels above it", runs({6}).width(zss::Dimension::px(300)), up_to(100), {100, 19.6f}},
      {"a percentage of the maximum", runs({3, 3}).width(zss::Dimension::percent(50)), up_to(100), {50, 39.2f}},
      {"a percentage of nothing: 0 wide, a line a run", runs({3, 3}).width(zss::Dimension::percent(50)),
       up_to(kInf), {0, 39.2f}},
      {"no width and no limit: one line as wide as the runs", runs({6, 5, 3}), up_to(kInf), {140, 19.6f}},
      {"no runs", RichText(), up_to(300), {300, 19.6f}},
      {"no runs, wrapping off", RichText().wrap(false), up_to(300), {0, 19.6f}},
      {"height held to the maximum", runs({6, 5, 3}), up_to(100, 30), {100, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.text);
    const widget::Size size = rig.element->layout(c.constraints);
    EXPECT_FLOAT_EQ(size.width, c.size.width);
    EXPECT_FLOAT_EQ(size.height, c.size.height);
    // layout() also stores the size it returns, at the origin until a position is set.
    EXPECT_EQ(rig.element->bounds(), (widget::Rect{0, 0, c.size.width, c.size.height}));
  }
}

TEST(RichText, DrawsEachRunCentredOnItsLineWithItsUnderline) {
  const core::Color white = core::Color::from_hex("#FFFFFF");
  Rig rig(RichText()
              .span("ab", [](TextSpan s) { return std::move(s).underline(true); })
              .span("cde", [&](TextSpan s) { return std::move(s).size(20).bold(true).color(white); })
              .text("next"));
  (void)rig.element->layout(up_to(60));  // "ab" + "cde" is 50 wide; "next" goes below
  // Moved after layout, so the 3 shows up in each y below and proves that drawing starts from the
  // bounds.
  rig.element->set_position(0, 3);
  render::DisplayList list;
  rig.element->build_display_list(list, {0, 0, 100, 100});
  const auto& cmds = list.commands();
  // Three runs and one underline, which directly follows the text it belongs to.
  ASSERT_EQ(cmds.size(), 4u);

  const core::Color text = core::Color::from_hex("#1F2937");
  // The first line is 20 × 1.4 = 28 high: the 14-px run's top lies 7 below
  // the line's, the 20-px run's 4.
  const auto& ab = std::get<dl::Text>(cmds[0]);
  EXPECT_EQ(ab.text, "ab");
  // y is the position 3 plus the 7 of centring; the width is the measured 2 × 10.
  EXPECT_EQ(ab.bounds, (core::Rect{0, 10, 20, 0}));
  EXPECT_EQ(ab.color, text);
  EXPECT_EQ(ab.font_weight, 400);
  EXPECT_EQ(ab.align, dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle));
  const auto& underline = std::get<dl::RoundedRect>(cmds[1]);
  // Text top 10, plus size 14, plus a gap of 1.
  EXPECT_EQ(underline.rect, (core::Rect{0, 25, 20, 1}));
  EXPECT_EQ(underline.color, text);
  const auto& cde = std::get<dl::Text>(cmds[2]);
  // x follows the 20 of the first run, and y is 3 + (28 - 20) / 2 = 7.
  EXPECT_EQ(cde.bounds, (core::Rect{20, 7, 30, 0}));
  EXPECT_FLOAT_EQ(cde.font_size, 20);
  EXPECT_EQ(cde.font_weight, 700);
  EXPECT_EQ(cde.color, white);
  // The second line starts 28 lower and is 14 × 1.4 high.
  const auto& next = std::get<dl::Text>(cmds[3]);
  EXPECT_FLOAT_EQ(next.bounds.y, 3 + 28 + (19.6f - 14) * 0.5f);
  EXPECT_FLOAT_EQ(next.bounds.x, 0);
}

TEST(RichText, StyleColourAndWidthOverTheBuilders) {
  // The colour set here has to lose to the style's red in the draw below.
  Rig rig(runs({3, 3}).color(core::Color::from_hex("#949BA4")));
  zss::ComputedStyle style;
  style.set("color", widget::style_value(core::Color::from_hex("#FF0000")));
  style.set("width", widget::style_value(30.0f));
  rig.element->apply_computed_style(style);
  EXPECT_TRUE(rig.element->is_dirty(widget::kDirtyLayout | widget::kDirtyRender));
  // 30 wide: the two 30-wide runs take a line each.
  EXPECT_EQ(rig.element->layout(up_to(100)), (widget::Size{30, 39.2f}));
  render::DisplayList list;
  rig.element->build_display_list(list, {0, 0, 100, 100});
  ASSERT_EQ(list.commands().size(), 2u);
  EXPECT_EQ(std::get<dl::Text>(list.commands()[0]).color, core::Color::from_hex("#FF0000"));
  // The second line starts 19.6 down, and its text is centred in the line by half of 19.6 - 14.
  EXPECT_FLOAT_EQ(std::get<dl::Text>(list.commands()[1]).bounds.y, 19.6f + (19.6f - 14) * 0.5f);
}

TEST(RichText, NothingDrawnWithoutRuns) {
  Rig rig{RichText()};
  (void)rig.element->layout(up_to(100));
  render::DisplayList list;
  // Layout still reserved a line's height for the empty paragraph, yet no command comes out.
  rig.element->build_display_list(list, {0, 0, 100, 100});
  EXPECT_TRUE(list.commands().empty());
}

TEST(RichText, AnUpdateTakesTheNewRunsAndConsumesNoEvent) {
  Rig rig(runs({3}));
  // A new element may already be dirty; clearing first means the flags seen later come from
  // update().
  rig.element->clear_dirty(widget::kDirtyAll);
  widget::UpdateContext u;
  rig.element->update(runs({1, 2}).font_size(20).wrap(false), u);
  EXPECT_EQ(rig.rich().props.spans.size(), 2u);
  EXPECT_FLOAT_EQ(rig.rich().props.font_size, 20);
  EXPECT_FALSE(rig.rich().props.wrap);
  EXPECT_TRUE(rig.element->is_dirty(widget::kDirtyLayout | widget::kDirtyRender));
  EXPECT_TRUE(RichText().can_update(*rig.element));

  (void)rig.element->layout(up_to(100));
  widget::EventContext ctx;
  // Inside the bounds, yet left unconsumed, as the text is for display only.
  EXPECT_FALSE(rig.element->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {1, 1}}, ctx));
  EXPECT_TRUE(rig.element->hit_test(0, 0));
  // Unwrapped, the runs are 10 + 20 = 30 wide, and the right edge itself lies outside.
  EXPECT_FALSE(rig.element->hit_test(30, 0));
}

}  // namespace
}  // namespace lumbra2::widgets::visual
