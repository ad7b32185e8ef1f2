/*
 * Checks the three button widgets through a small test rig: sizes, drawn commands, pointer and key
 * handling, signal binding and accessibility reports. A test builds a rig around one description,
 * usually runs a frame so that styles and layout are applied, then either sends events through the
 * rig or calls the element directly. Direct calls to `layout` use constraints chosen by the test
 * in place of the rig's own. Callbacks write into logs held by shared pointers, which the test
 * reads afterwards.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"

namespace lumbra2::widgets::buttons {
namespace {

namespace dl = render::display_list;
using testing::WidgetRig;

// An unbounded maximum, under which there is no width to fill and no base for a percentage.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// No minimum and a maximum of 400 by 300, so a width of 50% comes out as 200.
const layout::Constraints kLoose{400, 300, 0, 400, 0, 300};
constexpr std::string_view kCheck = "\xee\x97\x8a";

// `E` must match the widget the rig was built with.
template <class E>
E& root_of(WidgetRig& rig) {
  return rig.element<E>(rig.root);
}

// Widths by label; every other text is 0 wide.
class TableMeasure final : public widget::TextMeasure {
 public:
  explicit TableMeasure(std::vector<std::pair<std::string, float>> widths) : widths_(std::move(widths)) {}
  // Font size, weight and family are ignored, so expected widths in the tests depend on the label
  // alone.
  float measure_text_width(std::string_view text, float, std::size_t) override { return width(text); }
  float measure_text_width_styled(std::string_view text, float, std::size_t, bool,
                                  std::optional<std::string_view>) override {
    return width(text);
  }
  std::size_t hit_test_char(std::string_view, float, float) override { return 0; }
  std::size_t hit_test_char_styled(std::string_view, float, float, std::optional<std::string_view>) override {
    return 0;
  }

 private:
  // The first entry with an equal label wins. An unlisted label measures 0, so a misspelt one
  // shows up as a width too small.
  float width(std::string_view text) const {
    for (const auto& [label, w] : widths_) {
      if (label == text) return w;
    }
    return 0;
  }
  std::vector<std::pair<std::string, float>> widths_;
};

// Counts plain clicks and keeps the points apart, so a test can tell that both callbacks ran and
// where the click was placed.
struct Clicks {
  int clicks = 0;
  std::vector<lumbra2::input::Point> at;
};

// Both callbacks hold their own reference to the log, so it outlives copies of the description
// made for the element.
template <class B>
B counted(B button, const std::shared_ptr<Clicks>& log) {
  return std::move(button)
      .on_click([log] { ++log->clicks; })
      .on_click_at([log](lumbra2::input::Point p) { log->at.push_back(p); });
}

// The pointer leads into `list`, which must therefore stay alive while the result is used. It is
// null when nothing in the list is text.
const dl::Text* first_text(const render::DisplayList& list) {
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) return t;
  }
  return nullptr;
}

// --- Button ------------------------------------------------------------------

TEST(Buttons, LayoutWithoutStyleOrMeasure) {
  // The plain case is 2 × 14 × 0.6 = 16.8 for the label plus 32 of padding, and 16.8 for the line
  // plus 16. The icon adds 18, and 8 more beside a label. A width of 0 falls back to the content
  // while a height of 0 stands. With conflicting limits the minimum wins for the width and the
  // maximum for the height.
  const struct {
    std::string_view label;
    bool icon;
    std::string_view style;
    widget::Size size;
  } cases[] = {
      {"OK", false, "", {48.8f, 32.8f}},
      {"", true, "", {50, 32.8f}},
      {"OK", true, "", {74.8f, 32.8f}},
      {"OK", false, "width: 0px", {48.8f, 32.8f}},
      {"OK", false, "height: 0px", {48.8f, 0}},
      {"OK", false, "height: 0px; min-height: 10px", {48.8f, 10}},
      {"OK", false, "min-width: 120px; max-width: 80px", {120, 32.8f}},
      {"OK", false, "min-height: 50px; max-height: 30px", {48.8f, 30}},
      {"OK", false, "width: 50%", {200, 32.8f}},
      // 84 wide in 28: three lines of 16.8, the label still one run.
      {"ABCDEFGHIJ", false, "width: 60px", {60, 8 + 14 * 1.2f * 3 + 8}},
  };
  for (const auto& c : cases) {
    Button button{std::string(c.label)};
    if (c.icon) button = std::move(button).icon(std::string(kCheck));
    WidgetRig rig(button, "Button { " + std::string(c.style) + " }");
    // The frame applies the style to the element; the size compared is that of the second, direct
    // layout under `kLoose`.
    rig.frame();
    const widget::Size size = root_of<ButtonElement>(rig).layout(kLoose);
    EXPECT_FLOAT_EQ(size.width, c.size.width) << c.style;
    EXPECT_FLOAT_EQ(size.height, c.size.height) << c.style;
  }
}

TEST(Buttons, TheLabelIsMeasuredWhole) {
  WidgetRig rig(Button("Сохранить"));
  auto& button = root_of<ButtonElement>(rig);
  // Nine Cyrillic letters take 18 bytes in UTF-8. Counting characters gives 75.6 + 32 = 107.6;
  // counting bytes would give 183.2.
  EXPECT_FLOAT_EQ(button.layout(kLoose).width, 9 * 14 * 0.6f + 32) << "characters, not bytes";
  // Once a measure is present its 70 replaces the estimate, and the padding of 32 makes 102.
  button.text_measure = std::make_shared<TableMeasure>(std::vector<std::pair<std::string, float>>{{"Сохранить", 70}});
  EXPECT_FLOAT_EQ(button.layout(kLoose).width, 102);
}

// The button keeps the family text as written, quotes included.
TEST(Buttons, TheFamilyIsTakenAsWritten) {
  // A length is not family text, so the third case must leave the field as empty as having no rule
  // at all.
  const struct {
    std::string_view style;
    std::optional<std::string> family;
  } cases[] = {
      {"font-family: 'Mono'", "'Mono'"},
      {"font-family: Sans", "Sans"},
      {"font-family: 12px", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    WidgetRig rig(Button("OK"), "Button { " + std::string(c.style) + " }");
    rig.frame();
    EXPECT_EQ(root_of<ButtonElement>(rig).fields.font_family, c.family) << c.style;
  }
}

// Also pins which events count as handled, since the rig returns that for each call.
TEST(Buttons, PressInsideReleaseOutsideClearsPressedWithoutAClick) {
  auto log = std::make_shared<Clicks>();
  WidgetRig rig(counted(Button("OK"), log), "Button { width: 100px; height: 40px }");
  rig.frame();
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(root_of<ButtonElement>(rig).pressed);
  // A press does not set the hover flag, so it was still false. Moving outside changes nothing and
  // the move is ignored.
  EXPECT_FALSE(rig.move(150, 10));
  // The release is handled although it lands outside, because the button was holding the press.
  EXPECT_TRUE(rig.release(150, 10));
  EXPECT_FALSE(root_of<ButtonElement>(rig).pressed);
  EXPECT_EQ(log->clicks, 0);

  // A second, complete click shows that the abandoned press left nothing behind. The reported
  // point is that of the release, not of the press.
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.release(20, 30));
  EXPECT_EQ(log->clicks, 1);
  EXPECT_EQ(log->at, (std::vector<lumbra2::input::Point>{{20, 30}}));
}

TEST(Buttons, KeysClickOnlyWhileFocused) {
  auto log = std::make_shared<Clicks>();
  WidgetRig rig(counted(Button("OK"), log), "Button { width: 100px; height: 40px }");
  rig.frame();
  auto& button = root_of<ButtonElement>(rig);
  // Events go straight to the element with this context, so the answers do not depend on how the
  // tree routes keys or focus.
  widget::EventContext ctx;
  // The same kind of key that clicks later is refused here, since the element has not yet gained
  // focus.
  EXPECT_FALSE(button.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}, ctx));
  EXPECT_TRUE(button.handle_event(lumbra2::input::FocusGained{}, ctx));
  EXPECT_TRUE(button.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Space}, ctx));
  EXPECT_FALSE(button.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::A}, ctx));
  EXPECT_EQ(log->clicks, 1);
  // A key has no position of its own, so the centre of the 100 by 40 button is reported.
  EXPECT_EQ(log->at, (std::vector<lumbra2::input::Point>{{50, 20}}));
  EXPECT_FALSE(button.pressed);
}

// `ButtonElement::handle` does not look at `disabled` itself, so this test holds the filtering
// that comes before it. The button must neither react nor report the events as handled.
TEST(Buttons, ADisabledButtonIgnoresEverything) {
  auto log = std::make_shared<Clicks>();
  WidgetRig rig(counted(Button("OK"), log).disabled(true), "Button { width: 100px; height: 40px }");
  rig.frame();
  EXPECT_FALSE(rig.move(10, 10));
  EXPECT_FALSE(rig.press(10, 10));
  EXPECT_FALSE(rig.release(10, 10));
  const auto& button = root_of<ButtonElement>(rig);
  EXPECT_FALSE(button.hovered || button.pressed);
  EXPECT_EQ(log->clicks, 0);
}

TEST(Buttons, Drawing) {
  const std::string look =
      "Button { width: 100px; height: 40px; background-color: #ff0000; color: #00ff00; border-width: 2px; "
      "border-color: #0000ff }";
  // The body is the first command only because this look has no shadow; shadows would come before
  // it.
  const auto body = [](const render::DisplayList& list) { return std::get<dl::RoundedRect>(list.commands()[0]); };

  // Two buttons with the same look differ only in `disabled`, so their alphas can be compared as a
  // ratio. Body, border and text must each be halved.
  WidgetRig enabled(Button("OK"), look);
  enabled.frame();
  const render::DisplayList shown = enabled.draw();
  WidgetRig disabled(Button("OK").disabled(true), look);
  disabled.frame();
  const render::DisplayList dimmed = disabled.draw();
  ASSERT_TRUE(body(shown).border && body(dimmed).border);
  EXPECT_FLOAT_EQ(body(dimmed).color.a, body(shown).color.a * 0.5f);
  EXPECT_FLOAT_EQ(body(dimmed).border->color.a, body(shown).border->color.a * 0.5f);
  EXPECT_FLOAT_EQ(first_text(dimmed)->color.a, first_text(shown)->color.a * 0.5f);
  EXPECT_EQ(first_text(shown)->bounds.x, 12) << "drawn 12 in, though layout measured 16";

  // Of the two shadows the inset one is skipped. Without a background or a border no body is
  // pushed either, which leaves two commands.
  WidgetRig clear(Button("OK"), "Button { box-shadow: 0px 2px 4px #000000, inset 0px 1px 2px #000000 }");
  clear.frame();
  const render::DisplayList list = clear.draw();
  ASSERT_EQ(list.commands().size(), 2u) << "one shadow and the label, no body";
  EXPECT_TRUE(std::holds_alternative<dl::BoxShadow>(list.commands()[0]));
  EXPECT_TRUE(std::holds_alternative<dl::Text>(list.commands()[1]));
}

class BoundButtons : public testing::ReactiveTest {};

// Both state rules match at the end, and the button must turn red, not stay blue.
TEST_F(BoundButtons, PressedOutranksSelected) {
  const auto page = signal::use_signal<std::size_t>(1);
  WidgetRig rig(Button("OK").selected_when(page, 1),
                "Button { width: 100px; height: 40px; background-color: #000000 } "
                "Button:selected { background-color: #0000ff } Button:active { background-color: #ff0000 }");
  rig.frame();
  // The signal starts at the bound value, so one frame is enough to select the button. Without
  // this check a broken binding could pass as a matter of precedence.
  ASSERT_TRUE(root_of<ButtonElement>(rig).selected);
  EXPECT_EQ(std::get<dl::RoundedRect>(rig.draw().commands()[0]).color, (core::Color{0, 0, 1, 1}));
  // The style declares no transition, so the new colour shows in the next drawing with no
  // animation pass between.
  rig.press(10, 10);
  EXPECT_EQ(std::get<dl::RoundedRect>(rig.draw().commands()[0]).color, (core::Color{1, 0, 0, 1}));
}

TEST_F(BoundButtons, AnUpdateOntoAnotherSignalFollowsTheNewOneOnly) {
  const auto a = signal::use_signal<std::size_t>(0);
  const auto b = signal::use_signal<std::size_t>(0);
  WidgetRig rig(Button("OK").selected_when(a, 1));
  rig.frame();
  auto& button = root_of<ButtonElement>(rig);
  widget::UpdateContext ctx;
  // The new description waits for the same value on another signal, so only the subscription tells
  // the two apart.
  button.update(Button("OK").selected_when(b, 1), ctx);

  // This would select the button if it still followed `a`.
  a.set(1);
  EXPECT_FALSE(button.needs_rebuild()) << "the old signal no longer reaches the button";
  rig.frame();
  EXPECT_FALSE(button.selected);

  // Setting the signal only asks for a rebuild. The flag `selected` changes in the frame that
  // follows, which also clears the request.
  b.set(1);
  EXPECT_TRUE(button.needs_rebuild());
  rig.frame();
  EXPECT_TRUE(button.selected);
  EXPECT_FALSE(button.needs_rebuild());
}

TEST(Buttons, TheAccessibilityReport) {
  WidgetRig rig(Button("Сохранить").disabled(true));
  const auto info = root_of<ButtonElement>(rig).accessibility_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "Сохранить");
  EXPECT_EQ(info->role, widget::A11yRole::Button);
  EXPECT_TRUE(info->disabled);
  // A plain button does not report a checked state.
  EXPECT_FALSE(info->checked);
}

// --- Segmented button --------------------------------------------------------

TEST(SegmentedButtons, Layout) {
  // With a padding of 16 the segments want 24 + 16 = 40, 60 and 100, together 200. The last label
  // has no width, for the case where there is nothing to share in proportion.
  const auto natural = std::make_shared<TableMeasure>(
      std::vector<std::pair<std::string, float>>{{"a", 24}, {"b", 44}, {"c", 84}, {"z", 0}});
  // A finite maximum is filled: 400 over a natural 200 doubles the widths to 80, 120 and 200.
  // Without a bound the natural widths stand unless the minimum is larger: 250 scales them by
  // 1.25. Two segments that want nothing share 90 equally, and an empty row still takes the width.
  // Padding reads the same with or without the unit.
  const struct {
    std::vector<Segment> segments;
    std::string_view padding;
    layout::Constraints constraints;
    float width;
    std::vector<float> widths;
  } cases[] = {
      {{"a", "b", "c"}, "16px", {400, 300, 0, 400, 0, 300}, 400, {80, 120, 200}},
      {{"a", "b", "c"}, "16", {400, 300, 0, kInfinity, 0, 300}, 200, {40, 60, 100}},
      {{"a", "b", "c"}, "16px", {400, 300, 250, kInfinity, 0, 300}, 250, {50, 75, 125}},
      {{"z", "z"}, "0px", {400, 300, 0, 90, 0, 300}, 90, {45, 45}},
      {{}, "16px", {400, 300, 0, 90, 0, 300}, 90, {}},
  };
  for (const auto& c : cases) {
    WidgetRig rig(SegmentedButton(c.segments), "SegmentedButton { segment-padding: " + std::string(c.padding) + " }");
    rig.frame();
    auto& e = root_of<SegmentedButtonElement>(rig);
    // The measure is set after the frame, so the direct layout below is the one that uses the
    // table.
    e.text_measure = natural;
    EXPECT_EQ(e.layout(c.constraints), (widget::Size{c.width, 36}));
    EXPECT_EQ(e.widths(), c.widths);
  }
}

// An empty list is a valid description: it draws no frame or background, and a position finds no
// segment.
TEST(SegmentedButtons, NoSegmentsDrawNothingAndHitNothing) {
  WidgetRig rig(SegmentedButton({}));
  rig.frame();
  auto& e = root_of<SegmentedButtonElement>(rig);
  EXPECT_TRUE(rig.draw().commands().empty());
  EXPECT_EQ(e.index_at_x(10), std::nullopt);
}

TEST(SegmentedButtons, AnIndexBeforeLayoutIsTheLastSegment) {
  WidgetRig rig(SegmentedButton({"a", "b", "c"}));
  auto& e = root_of<SegmentedButtonElement>(rig);
  // A position alone gives the element no extent, so even x = 0 finds no segment until a layout
  // has run.
  e.set_position(0, 0);
  EXPECT_EQ(e.index_at_x(0), std::nullopt) << "no width yet";
  (void)e.layout(kLoose);
  // The hit range includes the left edge and excludes the right: in a width of 400, 399 is the
  // last segment and 400 is outside.
  EXPECT_EQ(e.index_at_x(-1), std::nullopt);
  EXPECT_EQ(e.index_at_x(400), std::nullopt);
  EXPECT_EQ(e.index_at_x(399), 2u);
}

TEST(SegmentedButtons, APercentageHeightIsNoExplicitHeight) {
  WidgetRig rig(SegmentedButton({"a"}), "SegmentedButton { height: 50% }");
  rig.frame();
  auto& e = root_of<SegmentedButtonElement>(rig);
  // Asked for explicit dimensions, a percentage height answers 0, while layout resolves it: 50% of
  // 300 is 150. With no bound there is nothing to take a share of, and the height is 0.
  EXPECT_EQ(e.explicit_dimensions(400, 300), (widget::ExplicitDimensions{std::nullopt, 0}));
  EXPECT_EQ(e.layout(kLoose).height, 150);
  EXPECT_EQ(e.layout({400, 300, 0, 400, 0, kInfinity}).height, 0);
}

// Changes are collected in order, so the log shows both which actions report an index and which
// stay silent.
TEST(SegmentedButtons, PointerAndKeys) {
  auto changes = std::make_shared<std::vector<std::size_t>>();
  WidgetRig rig(SegmentedButton({"a", "b", "c"}).selected_index(1).on_change([changes](std::size_t i) {
    changes->push_back(i);
  }));
  rig.frame(300, 36);
  auto& e = root_of<SegmentedButtonElement>(rig);
  // Fixes the geometry the clicks rely on: 10, 150 and 290 fall into the first, middle and last
  // segment.
  ASSERT_EQ(e.index_at_x(10), 0u);
  ASSERT_EQ(e.index_at_x(290), 2u);

  // A click needs press and release on the same segment, and on one not yet selected. Neither pair
  // here may report anything.
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.release(290, 10)) << "released on another segment";
  EXPECT_TRUE(rig.press(150, 10));
  EXPECT_TRUE(rig.release(150, 10)) << "a click on the selected segment";
  EXPECT_TRUE(changes->empty());
  EXPECT_EQ(e.selected_index(), 1u);
  EXPECT_TRUE(rig.press(290, 10));
  EXPECT_TRUE(rig.release(290, 10));
  EXPECT_EQ(*changes, (std::vector<std::size_t>{2}));

  widget::EventContext ctx;
  EXPECT_FALSE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Left}, ctx)) << "not focused";
  ASSERT_TRUE(e.handle_event(lumbra2::input::FocusGained{}, ctx));
  // A fresh context shows what this one event asks for, without the marks left by earlier ones.
  widget::EventContext right;
  EXPECT_TRUE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Right}, right));
  EXPECT_EQ(right.dirty, 0u) << "Right on the last index asks for nothing";
  // Enter reports the current index again, unlike a click on the selected segment. Together with
  // the click before and Left after, the log reads 2, 2, 1.
  EXPECT_TRUE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}, ctx));
  EXPECT_TRUE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Left}, ctx));
  EXPECT_EQ(*changes, (std::vector<std::size_t>{2, 2, 1}));
}

TEST(SegmentedButtons, AnIndexPastTheEndFillsNoSegment) {
  // Index 5 is beyond the three segments and must be accepted without selecting one of them.
  WidgetRig rig(SegmentedButton({"a", "b", "c"}).selected_index(5));
  rig.frame(300, 36);
  const core::Color accent = core::Color::from_hex("#3B82F6");
  int fills = 0;
  int separators = 0;
  const render::DisplayList list = rig.draw();
  for (const dl::DrawCommand& c : list.commands()) {
    const auto* r = std::get_if<dl::RoundedRect>(&c);
    // Bordered rectangles are left out of the count. Of the rest, a width of 1 marks a separator:
    // three segments have three fills and two separators between them.
    if (!r || r->border) continue;
    EXPECT_NE(r->color, accent);
    (r->rect.width == 1 ? separators : fills) += 1;
  }
  EXPECT_EQ(fills, 3);
  EXPECT_EQ(separators, 2);
  auto& e = root_of<SegmentedButtonElement>(rig);
  widget::EventContext ctx;
  (void)e.handle_event(lumbra2::input::FocusGained{}, ctx);
  // Left counts down from the stored 5, not from the last segment, so the index becomes 4.
  EXPECT_TRUE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Left}, ctx));
  EXPECT_EQ(e.selected_index(), 4u);
}

// Segment labels are joined in order with a comma and a space, so a reader hears the choices as
// well as the kind of control.
TEST(SegmentedButtons, TheAccessibilityReportNamesTheSegments) {
  WidgetRig rig(SegmentedButton({"День", "Неделя"}));
  const auto info = root_of<SegmentedButtonElement>(rig).accessibility_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "Segmented button: День, Неделя");
  EXPECT_EQ(info->role, widget::A11yRole::RadioGroup);
}

// --- Tool button -------------------------------------------------------------

TEST(ToolButtons, Layout) {
  // The side of 40 shrinks to the maximum offered. The two labels have three characters each but
  // differ in bytes, and equal widths show that characters are counted.
  const struct {
    std::optional<std::string> label;
    layout::Constraints constraints;
    widget::Size size;
  } cases[] = {
      {std::nullopt, {100, 100, 0, 100, 0, 100}, {40, 40}},
      {std::nullopt, {30, 30, 0, 30, 0, 30}, {30, 30}},
      {"abc", {400, 400, 0, 400, 0, 400}, {70, 40}},
      {"абв", {400, 400, 0, 400, 0, 400}, {70, 40}},
  };
  for (const auto& c : cases) {
    ToolButton button{std::string(kCheck)};
    if (c.label) button = std::move(button).label(*c.label);
    WidgetRig rig(button);
    EXPECT_EQ(root_of<ToolButtonElement>(rig).layout(c.constraints), c.size) << c.label.value_or("-");
  }
}

TEST(ToolButtons, ColourRules) {
  const core::Color foreground = core::Color::from_hex("#374151");
  const core::Color accent = core::Color::from_hex("#3B82F6");
  const core::Color fill = core::Color::from_hex("#F3F4F6");
  // Braces are needed: with parentheses this would declare a function instead of building a rig.
  WidgetRig rig{ToolButton(std::string(kCheck))};
  auto& e = root_of<ToolButtonElement>(rig);
  using Colors = std::pair<core::Color, core::Color>;
  EXPECT_EQ(e.colors(), (Colors{{0, 0, 0, 0}, foreground}));
  // The flags are set by hand, so the colours are checked without any event handling between.
  e.hovered = true;
  EXPECT_EQ(e.colors(), (Colors{fill, foreground}));
  e.pressed = true;
  // Pressing darkens the hover fill by 5% in each colour channel and leaves alpha and text alone.
  EXPECT_EQ(e.colors(), (Colors{{fill.r * 0.95f, fill.g * 0.95f, fill.b * 0.95f, fill.a}, foreground}));
  // Hover and press are still set here, so the clear fill shows that `disabled` outranks both. The
  // text keeps its colour and gets an alpha of 0.4.
  e.disabled = true;
  core::Color dim = foreground;
  dim.a = 0.4f;
  EXPECT_EQ(e.colors(), (Colors{{0, 0, 0, 0}, dim})) << "no fill whatever the hover";
  // The flags are cleared first, because an active button has the same fill as a hovered one; only
  // the text colour tells them apart.
  e.disabled = false;
  e.pressed = false;
  e.hovered = false;
  widget::UpdateContext ctx;
  e.update(ToolButton(std::string(kCheck)).active(true), ctx);
  EXPECT_EQ(e.colors(), (Colors{fill, accent}));
}

// Once the sheet has a rule for a state, the built-in rules give way: the hover fill shows on a
// disabled button and the text is not dimmed.
TEST(ToolButtons, PseudoStateStylesOutrankTheRest) {
  WidgetRig rig(ToolButton(std::string(kCheck)).disabled(true),
                "ToolButton { color: #000000 } ToolButton:hover { background-color: #ff0000 }");
  rig.frame();
  auto& e = root_of<ToolButtonElement>(rig);
  e.hovered = true;
  EXPECT_EQ(e.colors(), (std::pair<core::Color, core::Color>{{1, 0, 0, 1}, {0, 0, 0, 1}}))
      << "disabled plays no part under state styles";
}

// An idle button's fill is clear, so `active` is set to give the body something to draw. Half of
// the side of 40 makes 20, a full circle.
TEST(ToolButtons, AHalfRadiusIsHalfTheSide) {
  WidgetRig rig(ToolButton(std::string(kCheck)).active(true), "ToolButton { border-radius: 50% }");
  rig.frame(400, 400);
  const render::DisplayList list = rig.draw();
  const auto& body = std::get<dl::RoundedRect>(list.commands()[0]);
  EXPECT_EQ(body.rect, (core::Rect{0, 0, 40, 40}));
  EXPECT_EQ(body.corner_radii, (dl::Radii{20, 20, 20, 20}));
}

TEST(ToolButtons, PointerAndKeys) {
  auto log = std::make_shared<Clicks>();
  WidgetRig rig(counted(ToolButton(std::string(kCheck)), log));
  rig.frame(400, 400);
  auto& e = root_of<ToolButtonElement>(rig);
  EXPECT_TRUE(rig.move(5, 5));
  // A new context, because the move that entered the button has already asked for a repaint.
  widget::EventContext still;
  EXPECT_TRUE(e.handle_event(lumbra2::input::MouseMove{{6, 6}}, still)) << "moves inside stay handled";
  EXPECT_EQ(still.dirty, 0u) << "and ask for no repaint";

  EXPECT_TRUE(rig.press(5, 5));
  // Released outside: the press ends, but nothing is logged.
  EXPECT_TRUE(rig.release(100, 100));
  EXPECT_FALSE(e.pressed);
  EXPECT_EQ(log->clicks, 0);
  EXPECT_TRUE(rig.press(5, 5));
  EXPECT_TRUE(rig.release(6, 7));
  EXPECT_EQ(log->at, (std::vector<lumbra2::input::Point>{{6, 7}}));
  EXPECT_FALSE(e.active()) << "a click does not flip active";

  widget::EventContext ctx;
  EXPECT_FALSE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}, ctx));
  EXPECT_TRUE(e.handle_event(lumbra2::input::FocusGained{}, ctx));
  EXPECT_TRUE(e.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}, ctx));
  // Enter does two things at once: it flips `active`, which the mouse click before did not, and it
  // runs the click callbacks.
  EXPECT_TRUE(e.active());
  EXPECT_EQ(log->clicks, 2);
  // As with the plain button, a key click is placed at the centre, here of 40 by 40.
  EXPECT_EQ(log->at.back(), (lumbra2::input::Point{20, 20}));
}

TEST(ToolButtons, TheAccessibleName) {
  // The explicit accessible name comes before the visible label, and the icon text is the last
  // resort, so the name is never empty in these cases.
  const struct {
    std::optional<std::string> accessible;
    std::optional<std::string> label;
    std::string name;
  } cases[] = {
      {"Назад", "Back", "Назад"},
      {std::nullopt, "Back", "Back"},
      {std::nullopt, std::nullopt, std::string(kCheck)},
  };
  for (const auto& c : cases) {
    ToolButton button{std::string(kCheck)};
    if (c.accessible) button = std::move(button).accessible_label(*c.accessible);
    if (c.label) button = std::move(button).label(*c.label);
    WidgetRig rig(button);
    const auto info = root_of<ToolButtonElement>(rig).accessibility_info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->label, c.name);
    EXPECT_EQ(info->role, widget::A11yRole::Button);
  }
}

}  // namespace
}  // namespace lumbra2::widgets::buttons
