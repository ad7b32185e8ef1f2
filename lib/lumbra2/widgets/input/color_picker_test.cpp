/*
 * Checks the colour conversions first, then the picker element through simulated presses, moves,
 * releases and keys. Most element tests place a picker through Rig, open it with a press at (10,
 * 10) and aim at the controls by offsets from the panel's content corner. They then compare the
 * element's state with the list of colours its callback received. Two tests use a widget tree
 * instead, to cover event routing and a custom trigger.
 */
#include "lumbra2/widgets/input/color_picker.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/placed_element.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace dl = render::display_list;
using testing::PlacedElement;
using Drag = ColorPickerElement::Drag;

// With the field at the origin the panel opens below: its content starts
// at (16, 60).
constexpr float kCx = 16;
constexpr float kCy = 60;
// The middle of the red row, whose top is 206 below the content corner and whose height is 20.
constexpr float kRedRow = kCy + 206 + 10;

// The callback holds this object's address, so a Rig has to stay where it was built.
struct Rig {
  explicit Rig(ColorValue c, widget::Point at = {0, 0}, widget::Size window = {1280, 800})
      : placed(ColorPicker(c).on_change([this](ColorValue v) { changes.push_back(v); }), at, window),
        e(placed.as<ColorPickerElement>()) {}

  // Members are built in this order: the list exists before the picker that reports into it, and e
  // refers into placed.
  std::vector<ColorValue> changes;
  PlacedElement placed;
  ColorPickerElement& e;
};

TEST(ColorValues, FromHexReadsSixOrEightDigitsAfterAnyHashes) {
  using C = std::optional<ColorValue>;
  // A "+" stands only for the first digit of a pair, so "+F" is 15 while "F+" and "++" fail. The
  // two accented texts have six bytes after the hash: they pass the length check and fail on the
  // digits.
  const std::vector<std::pair<std::string, C>> cases = {
      {"#FF8000", ColorValue{255, 128, 0, 255}},
      {"##ff8000", ColorValue{255, 128, 0, 255}},
      {"FF800080", ColorValue{255, 128, 0, 128}},
      {"#+F+F+F", ColorValue{15, 15, 15, 255}},
      {"#FFF", std::nullopt},
      {"#FF80001", std::nullopt},
      {"", std::nullopt},
      {"#GG0000", std::nullopt},
      {"#F+0000", std::nullopt},
      {"#++0000", std::nullopt},
      {"#FF 000", std::nullopt},
      {"#FF80\u00e9", std::nullopt},   // a two-byte character as the last pair
      {"#F\u00e9000", std::nullopt},   // a pair boundary inside it
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ColorValue::from_hex(text), want) << text;
}

TEST(ColorValues, ToHexWritesUpperCaseWithoutAlpha) {
  // Channels below 16 need the leading zero; the alpha of 200 leaves no trace.
  EXPECT_EQ((ColorValue{10, 11, 12, 200}.to_hex()), "#0A0B0C");
  EXPECT_EQ((ColorValue{255, 0, 171, 255}.to_hex()), "#FF00AB");
}

TEST(ColorValues, HsvRoundTripsKeepTheRemaindersSignAndRoundHalvesUp) {
  struct Case {
    ColorValue c;
    Hsv hsv;
  };
  const std::vector<Case> to = {
      {{255, 0, 0, 255}, {0, 1, 1}},
      {{0, 255, 255, 255}, {180, 1, 1}},
      {{255, 0, 128, 7}, {329.88f, 1, 1}},  // g - b < 0: the remainder is negative, then + 360
      {{0, 0, 0, 255}, {0, 0, 0}},
      {{0, 0, 255, 255}, {240, 1, 1}},
  };
  for (const Case& c : to) {
    const Hsv h = c.c.to_hsv();
    // The expected 329.88 is itself rounded, from 360 - 60 * 128 / 255, hence the tolerance.
    EXPECT_NEAR(h.hue, c.hsv.hue, 0.01) << c.c.to_hex();
    EXPECT_FLOAT_EQ(h.saturation, c.hsv.saturation) << c.c.to_hex();
    EXPECT_FLOAT_EQ(h.value, c.hsv.value) << c.c.to_hex();
  }
  EXPECT_EQ(ColorValue::from_hsv({0, 0, 0.5f}), (ColorValue{128, 128, 128, 255})) << "127.5 rounds up";
  // The top of the range has to meet its start, as the hue bar can yield exactly 360.
  EXPECT_EQ(ColorValue::from_hsv({360, 1, 1}), (ColorValue{255, 0, 0, 255}));
  EXPECT_EQ(ColorValue::from_hsv({120, 1, 1}), (ColorValue{0, 255, 0, 255}));
  // Half saturation gives c = 0.5 and m = 0.5, so red and green stay at 127.5, rounded to 128.
  EXPECT_EQ(ColorValue::from_hsv({240, 0.5f, 1}), (ColorValue{128, 128, 255, 255}));
  EXPECT_EQ(ColorValue::from_hsv({330, 1, 1}), (ColorValue{255, 0, 128, 255}));
}

TEST(ColorPickers, ThePanelOpensUpwardOnlyWhenItDoesNotFitBelowAndFitsAbove) {
  struct Case {
    float y, window;
    bool upward;
    float panel_y;
  };
  // The last case sits on the limit: 390 is exactly the panel's height plus the gap, so the
  // panel's top lands on 0.
  const std::vector<Case> cases = {
      {500, 800, true, 110},   // 500 >= 390 and 800 < 930
      {300, 800, false, 344},  // fits below
      {300, 500, false, 344},  // neither: below, past the window's bottom
      {390, 800, true, 0},
  };
  for (const Case& c : cases) {
    Rig rig(ColorValue{1, 2, 3, 255}, {20, c.y}, {1280, c.window});
    EXPECT_TRUE(rig.placed.press(30, c.y + 10));
    EXPECT_TRUE(rig.e.open());
    EXPECT_EQ(rig.e.open_upward(), c.upward) << c.y;
    EXPECT_EQ(rig.e.panel_rect(), (Rect{20, c.panel_y, 260, 386})) << c.y;
    // The overlay area takes in the field: 40 + 4 + 386 = 430.
    EXPECT_EQ(rig.placed.overlay(), (Rect{20, c.upward ? c.y - 390 : c.y, 260, 430})) << c.y;
    EXPECT_TRUE(rig.changes.empty()) << "opening reports nothing";
  }
}

TEST(ColorPickers, ASliderClickSetsItsChannelFromTheTrackAndKeepsAlpha) {
  struct Case {
    float x;
    std::uint8_t red;
  };
  // Track start, middle and end, then the number and the label, which clamp to 255 and 0.
  const std::vector<Case> cases = {{kCx + 20, 0}, {kCx + 106, 128}, {kCx + 192, 255}, {kCx + 227, 255}, {kCx + 2, 0}};
  for (const Case& c : cases) {
    Rig rig(ColorValue{10, 20, 30, 128});
    (void)rig.placed.press(10, 10);
    EXPECT_TRUE(rig.placed.press(c.x, kRedRow)) << c.x;
    const ColorValue want{c.red, 20, 30, 128};
    EXPECT_EQ(rig.e.color(), want) << c.x;
    EXPECT_EQ(rig.e.hex_text(), want.to_hex());
    // Exact equality holds because a slider derives the triple from the bytes, unlike a drag.
    EXPECT_EQ(rig.e.hsv(), want.to_hsv());
    EXPECT_EQ(rig.changes, std::vector<ColorValue>{want});
    EXPECT_EQ(rig.e.drag(), Drag::None) << "single clicks only";
  }
  Rig blue(ColorValue{0, 0, 0, 255});
  (void)blue.placed.press(10, 10);
  (void)blue.placed.press(kCx + 192, kCy + 258 + 5);
  EXPECT_EQ(blue.e.color(), (ColorValue{0, 0, 255, 255}));
}

TEST(ColorPickers, DragsInTheSquareAndTheHueBarReportEveryMoveAndMakeTheColourOpaque) {
  Rig rig(ColorValue{255, 0, 0, 128});
  (void)rig.placed.press(10, 10);
  // Just inside the square's right edge: 199.9 / 200 = 0.9995, hence the tolerance on the
  // saturation.
  EXPECT_TRUE(rig.placed.press(kCx + 199.9f, kCy));
  EXPECT_EQ(rig.e.drag(), Drag::Square);
  EXPECT_FLOAT_EQ(rig.e.hsv().value, 1);
  EXPECT_NEAR(rig.e.hsv().saturation, 1, 0.001);
  EXPECT_EQ(rig.e.color().a, 255);
  // The point is far below the square, yet the move still counts because the drag is running.
  EXPECT_TRUE(rig.placed.move(kCx + 100, kCy + 500));
  EXPECT_FLOAT_EQ(rig.e.hsv().value, 0) << "below the square the value clamps";
  // Black converted back would have saturation 0; the triple is kept through the drag instead.
  EXPECT_FLOAT_EQ(rig.e.hsv().saturation, 0.5f);
  EXPECT_EQ(rig.e.color(), (ColorValue{0, 0, 0, 255}));
  EXPECT_TRUE(rig.placed.move(kCx + 100, kCy + 500));
  EXPECT_EQ(rig.changes.size(), 3u) << "the press and each move, even an unchanged one";
  EXPECT_TRUE(rig.placed.release(900, 900));
  EXPECT_EQ(rig.e.drag(), Drag::None);
  // The first release ended the drag, so a second one and a plain move out here are both ignored.
  EXPECT_FALSE(rig.placed.release(900, 900));
  EXPECT_FALSE(rig.placed.move(900, 900));

  Rig hue(ColorValue{255, 0, 0, 255});
  (void)hue.placed.press(10, 10);
  // The bar starts 212 from the content corner and is 20 wide; halfway down its 200 is hue 180.
  EXPECT_TRUE(hue.placed.press(kCx + 220, kCy + 100));
  EXPECT_EQ(hue.e.drag(), Drag::Hue);
  EXPECT_FLOAT_EQ(hue.e.hsv().hue, 180);
  EXPECT_EQ(hue.e.color(), (ColorValue{0, 255, 255, 255}));
  EXPECT_EQ(hue.e.hex_text(), "#00FFFF");
  // The x coordinate lies outside the bar and plays no part in a hue drag.
  EXPECT_TRUE(hue.placed.move(kCx + 400, kCy - 50));
  EXPECT_FLOAT_EQ(hue.e.hsv().hue, 0) << "above the bar the hue clamps";
}

TEST(ColorPickers, TheHexBoxCompletesAColourAndRefusesASeventhDigit) {
  Rig rig(ColorValue{0x12, 0x34, 0x56, 255});
  (void)rig.placed.press(10, 10);
  EXPECT_TRUE(rig.placed.key(ev::Key::Backspace));
  EXPECT_EQ(rig.e.hex_text(), "#12345");
  EXPECT_EQ(rig.e.color(), (ColorValue{0x12, 0x34, 0x56, 255})) << "an unfinished code changes nothing";
  // The last pair becomes 5F, which is 95, and the sixth digit brings the one report.
  EXPECT_TRUE(rig.placed.send(ev::CharInput{U'F'}));
  EXPECT_EQ(rig.e.hex_text(), "#12345F");
  EXPECT_EQ(rig.changes, (std::vector<ColorValue>{{18, 52, 95, 255}}));
  EXPECT_FALSE(rig.placed.send(ev::CharInput{U'0'}));
  EXPECT_EQ(rig.e.hex_text(), "#12345F");
  for (const char32_t c : {U'g', U' ', U'\u00e9'}) EXPECT_FALSE(rig.placed.send(ev::CharInput{c}));
}

TEST(ColorPickers, DeletingStopsAtTheLeadingHash) {
  Rig rig(ColorValue{1, 2, 3, 255});
  EXPECT_FALSE(rig.placed.key(ev::Key::Backspace)) << "closed";
  (void)rig.placed.press(10, 10);
  // Five deletions here and one by the control character remove all six digits.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(rig.placed.key(ev::Key::Backspace));
  EXPECT_TRUE(rig.placed.send(ev::CharInput{U'\b'})) << "the control character deletes as well";
  EXPECT_EQ(rig.e.hex_text(), "#");
  EXPECT_FALSE(rig.placed.key(ev::Key::Backspace));
  EXPECT_EQ(rig.e.hex_text(), "#");
  // No code on the way down had six digits, so none was read as a colour.
  EXPECT_TRUE(rig.changes.empty());
  EXPECT_FALSE(rig.placed.key(ev::Key::Escape)) << "Escape does not close";
  EXPECT_TRUE(rig.e.open());
}

// The window layer makes no character of Backspace, and the box starts full:
// the key deletes, or the box could never be edited.
TEST(ColorPickers, BackspaceAndTypedDigitsEditTheBoxThroughTheTree) {
  // Shared with the callback, which moves into the tree along with the picker.
  auto changes = std::make_shared<std::vector<ColorValue>>();
  testing::WidgetRig rig(containers::Column()
                             .child(ColorPicker(ColorValue{0x10, 0x20, 0x30, 255}).on_change([changes](ColorValue c) {
                               changes->push_back(c);
                             }))
                             .child(testing::Probe()));
  rig.tree.window_size = {400, 800};
  (void)rig.frame(400, 800);
  auto& e = rig.element<ColorPickerElement>(rig.at({0}));
  // The focus is put on the sibling before the press, so the picker is not given it by hand.
  rig.tree.focused = rig.at({1});
  (void)rig.press(10, 10);
  (void)rig.release(10, 10);
  ASSERT_TRUE(e.open());
  // The text goes from #102030 to #1020, then #10204 and #102040; only the last step reads as a
  // colour, which gives the single report.
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Backspace}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Backspace}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'4'}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'0'}));
  EXPECT_EQ(e.hex_text(), "#102040");
  EXPECT_EQ(*changes, (std::vector<ColorValue>{{16, 32, 64, 255}}));
}

TEST(ColorPickers, APressOutsideThePanelClosesItAndInsideChangesNothing) {
  Rig rig(ColorValue{1, 2, 3, 255});
  EXPECT_FALSE(rig.placed.press(600, 600)) << "closed";
  (void)rig.placed.press(10, 10);
  EXPECT_TRUE(rig.placed.press(kCx + 10, kCy + 300)) << "the HEX label";
  EXPECT_TRUE(rig.placed.press(kCx + 205, kCy + 100)) << "between the square and the bar";
  EXPECT_TRUE(rig.e.open());
  EXPECT_TRUE(rig.changes.empty());
  // The point is inside the square, so it is the right button that makes the press ignored.
  EXPECT_FALSE(rig.placed.send(ev::MouseDown{ev::MouseButton::Right, {kCx + 10, kCy + 10}}));
  // No drag is running, so the move only sets the cursor and the colour stays.
  EXPECT_TRUE(rig.placed.move(kCx + 10, kCy + 10));
  EXPECT_EQ(rig.placed.ctx.cursor, widget::CursorKind::Crosshair);
  EXPECT_TRUE(rig.placed.press(600, 600));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(rig.placed.ctx.close_overlay);
}

TEST(ColorPickers, AnUpdateShowsTheWidgetsColourAndKeepsThePanelOpen) {
  Rig rig(ColorValue{1, 2, 3, 255});
  (void)rig.placed.press(10, 10);
  (void)rig.placed.press(kCx + 100, kCy + 100);
  widget::UpdateContext uc;
  rig.e.update(ColorPicker(ColorValue{0, 255, 255, 9}), uc);
  EXPECT_EQ(rig.e.color(), (ColorValue{0, 255, 255, 9}));
  EXPECT_EQ(rig.e.hex_text(), "#00FFFF");
  EXPECT_FLOAT_EQ(rig.e.hsv().hue, 180);
  EXPECT_TRUE(rig.e.open());
  EXPECT_EQ(rig.e.drag(), Drag::Square);
}

TEST(ColorPickers, ChannelBytesAreDrawnDividedBy255) {
  Rig rig(ColorValue{59, 130, 246, 128});
  (void)rig.placed.press(10, 10);
  dl::DisplayList list;
  rig.e.build_display_list(list, {0, 0, 1280, 800});
  const core::Color bytes{59.0f / 255, 130.0f / 255, 246.0f / 255, 128.0f / 255};
  // The field's commands come in a fixed order: 0 the box, 1 the swatch, 2 the code.
  const auto* swatch = std::get_if<dl::RoundedRect>(&list.commands().at(1));
  ASSERT_TRUE(swatch);
  EXPECT_EQ(swatch->rect, (Rect{8, 8, 24, 24}));
  EXPECT_EQ(swatch->color, bytes);
  EXPECT_EQ(std::get<dl::Text>(list.commands().at(2)).text, "#3B82F6");
  ASSERT_EQ(list.overlays().size(), 1u);
  std::size_t cells = 0;
  bool preview = false;
  for (const dl::DrawCommand& c : list.overlays()[0]) {
    const auto* r = std::get_if<dl::RoundedRect>(&c);
    if (!r) continue;
    // Counts the square's cells by their 13 x 13 size, which no other rectangle in the panel has.
    cells += r->rect.width == 13 && r->rect.height == 13;
    // Matches the left half of the preview, the one that carries the alpha.
    preview |= r->rect == Rect{kCx, kCy + 322, 114, 32} && r->color == bytes;
  }
  EXPECT_EQ(cells, 256u);
  EXPECT_TRUE(preview);
}

TEST(ColorPickers, AChildTriggerFillsThePickerInPlaceOfTheField) {
  testing::WidgetRig rig(ColorPicker(ColorValue{1, 2, 3, 255}).child(containers::Column()));
  rig.tree.window_size = {400, 800};
  (void)rig.frame(300, 120);
  auto& e = rig.element<ColorPickerElement>(rig.root);
  EXPECT_EQ(e.bounds(), (Rect{0, 0, 300, 120}));
  EXPECT_TRUE(e.layout_hint().is<widget::LayoutHint::Padding>());
  ASSERT_EQ(rig.tree.storage.get(rig.root)->children().size(), 1u);
  EXPECT_TRUE(rig.press(150, 100));
  EXPECT_TRUE(e.open());
  // The trigger is 120 high, so the panel starts at 120 + 4.
  EXPECT_EQ(e.panel_rect(), (Rect{0, 124, 260, 386}));
  const dl::DisplayList list = rig.draw();
  // The panel's texts are in the overlay; a text found here would come from the built-in field.
  for (const dl::DrawCommand& c : list.commands()) {
    EXPECT_FALSE(std::holds_alternative<dl::Text>(c)) << "no code drawn";
  }
  EXPECT_EQ(list.overlays().size(), 1u);
  // Without a trigger the size falls back to the automatic width and the fixed height, however
  // much room is offered.
  ColorPickerElement plain(ColorPicker(ColorValue{}));
  EXPECT_EQ(plain.layout({1000, 800, 0, 1000, 0, 800}), (Size{260, 40}));
  EXPECT_TRUE(plain.layout_hint().is<widget::LayoutHint::Center>());
}

}  // namespace
}  // namespace lumbra2::widgets::input
