/*
 * Checks the property grid by feeding events straight to its element and comparing the callbacks,
 * the stored rows and the public interaction state afterwards. A shared rig builds and lays out
 * the grid, sends each event with a fresh context and logs the callbacks as text lines. Other
 * tests go around the rig to check value display, text conversion and measuring, and two read the
 * commands of a display list. The coordinates depend on the default row height of 32 and a name
 * column of 0.4 of the width, so a change to either moves many of the presses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/data/property_grid.hpp"
#include "lumbra2/widgets/data/property_grid/element.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::data::property_grid {
namespace {

namespace dl = render::display_list;
// Stands for an unbounded slot, where a percentage has nothing to refer to.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Loose constraints: anything from 0 up to the given size on both axes, so the measured size is
// the grid's own choice.
layout::Constraints up_to(float width, float height) { return {width, height, 0, width, 0, height}; }

// Rows named p0, p1 and so on, each with the value "v". The drawing test tells names from values
// by the leading p.
std::vector<Property> rows(std::size_t n) {
  std::vector<Property> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({"p" + std::to_string(i), PropertyValue::text("v")});
  return out;
}

// What the callbacks saw, with the row's value at the moment of each call.
struct Log {
  std::vector<std::string> lines;
};

// The displayed colour carries no alpha, so it is appended as a percentage: a half transparent
// orange reads "#FF7F00/50". Without it the transparency checks would have nothing to compare.
std::string value_text(const PropertyValue& v) {
  if (const auto* c = std::get_if<PropertyValue::Color>(&v.kind)) {
    return v.display() + "/" + std::to_string(static_cast<int>(std::round(c->value.a * 100)));
  }
  return v.display();
}

// A grid laid out at (0, 0) in a 300 × 400 slot, fed events directly.
struct Rig {
  // The change callback captures this, so a Rig must stay where it was built; the tests use it as
  // a local and do not copy or move it.
  explicit Rig(PropertyGrid grid, float width = 300, float height = 400)
      : log(std::make_shared<Log>()),
        element(std::move(grid)
                    .on_add([log = log](std::string_view name, PropertyValue v) {
                      log->lines.push_back("add " + std::string(name) + " " + value_text(v));
                    })
                    .on_change([log = log, this](std::size_t i, PropertyValue v) {
                      // Reads the stored row during the call. The "was" part therefore shows the
                      // old value only as long as the element calls back before it stores.
                      log->lines.push_back("change " + std::to_string(i) + " " + value_text(v) + " (was " +
                                           value_text(this->grid().props.properties[i].value) + ")");
                    })
                    .on_remove([log = log](std::size_t i, std::string_view name) {
                      log->lines.push_back("remove " + std::to_string(i) + " " + std::string(name));
                    })
                    .create_element()) {
    (void)element->layout(up_to(width, height));
  }
  // The cast is to a reference, so a different element type throws instead of giving a null
  // pointer.
  PropertyGridElement& grid() { return dynamic_cast<PropertyGridElement&>(*element); }
  EventResult send(const lumbra2::input::Event& event, lumbra2::input::Modifiers mods = {}) {
    // Each event starts from an empty context, so ctx shows what the last event alone asked for.
    ctx = widget::EventContext{};
    ctx.modifiers = mods;
    return element->handle_event(event, ctx) ? EventResult::Handled : EventResult::Ignored;
  }
  EventResult press(float x, float y) {
    return send(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {x, y}});
  }
  void type(std::string_view text) {
    // Sends one event per byte, so the text has to be ASCII.
    for (char c : text) send(lumbra2::input::CharInput{static_cast<char32_t>(c)});
  }
  EventResult key(lumbra2::input::Key k) { return send(lumbra2::input::KeyDown{k}); }

  // Declared before element because members are initialised in this order and the callbacks copy
  // this pointer while element is being built.
  std::shared_ptr<Log> log;
  std::unique_ptr<widget::Element> element;
  widget::EventContext ctx;
};

TEST(PropertyValue, Display) {
  struct Case {
    PropertyValue value;
    const char* shown;
  };
  // Whole numbers show no decimals and others show two. 1e20 is whole but too large for a 64-bit
  // integer, so it takes the decimal form, while -2^63 just fits. Colour channels are held to
  // 0..1, NaN counts as 0, and 0.5 gives 127.5, cut to 7F. A choice whose index is past its
  // options shows nothing.
  const Case cases[] = {
      {PropertyValue::number(12.0), "12"},
      {PropertyValue::number(-3.0), "-3"},
      {PropertyValue::number(0.5), "0.50"},
      {PropertyValue::number(1e20), "100000000000000000000.00"},
      {PropertyValue::number(-9223372036854775808.0), "-9223372036854775808"},
      {PropertyValue::number(std::numeric_limits<double>::infinity()), "inf"},
      {PropertyValue::text("a b"), "a b"},
      {PropertyValue::boolean(true), "true"},
      {PropertyValue::color({1.0f, 0.5f, 0.0f, 1.0f}), "#FF7F00"},
      {PropertyValue::color({2.0f, -1.0f, NAN, 0.5f}), "#FF0000"},
      {PropertyValue::choice({"a", "b"}, 1), "b"},
      {PropertyValue::choice({"a", "b"}, 2), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.display(), c.shown);
}

TEST(PropertyGrid, Measures) {
  struct Case {
    const char* name;
    PropertyGrid grid;
    widget::Size size;
  };
  std::vector<Property> wide = {{"a", PropertyValue::text(std::string(30, 'x'))}};
  // Rows are 32 high. Twenty of them plus the add row would need 21 × 32 = 672, which the default
  // limit cuts to 400. An empty grid still takes the minimum width of 300. With a name width of
  // 200 the natural width is 200 + 216 + 40 = 456, and half of the 1000 on offer is 500.
  const Case cases[] = {
      {"only the add row", PropertyGrid().allow_add_remove(true), {300, 32}},
      {"20 rows: at most 400", PropertyGrid().properties(rows(20)).allow_add_remove(true), {300, 400}},
      {"nothing", PropertyGrid(), {300, 0}},
      // 120 + 30 × 12 × 0.6 + 40.
      {"natural width", PropertyGrid().properties(wide), {376, 32}},
      {"name column in the natural width", PropertyGrid().properties(wide).name_width(200), {456, 32}},
      {"builder width", PropertyGrid().width(zss::Dimension::percent(50)), {500, 0}},
      {"builder height", PropertyGrid().height(zss::Dimension::px(90)), {300, 90}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all of them share one assertion.
    SCOPED_TRACE(c.name);
    auto e = c.grid.create_element();
    EXPECT_EQ(e->layout(up_to(1000, 1000)), c.size);
  }
  // A percentage of an unbounded width is 0, held up to the minimum.
  auto e = PropertyGrid().width(zss::Dimension::percent(50)).create_element();
  EXPECT_EQ(e->layout(up_to(kInf, 1000)).width, 300);
}

TEST(PropertyGrid, WhenTheMinimumPassesTheMaximumTheMaximumWins) {
  auto e = PropertyGrid().create_element();
  zss::ComputedStyle style;
  // The two limits contradict each other on purpose: 500 at least, 200 at most.
  style.set("min-width", widget::style_value(500.0f));
  style.set("max-width", widget::style_value(200.0f));
  e->apply_computed_style(style);
  EXPECT_EQ(e->layout(up_to(1000, 1000)).width, 200);
}

TEST(PropertyGrid, DrawsTheVisibleRowsAndTheDivider) {
  Rig rig(PropertyGrid().properties(rows(20)).width(zss::Dimension::px(500)), 500, 400);
  // Row 3 starts at 96, 4 px above the scrolled top, and is still partly in view. The bottom edge
  // lies at 500 in the content, inside row 15 (480 to 512). That makes p3 to p15, 13 rows.
  rig.grid().scroll_offset = 100;
  render::DisplayList list;
  rig.element->build_display_list(list, {0, 0, 500, 400});
  std::vector<std::string> names;
  bool divider = false;
  for (const auto& cmd : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&cmd); t && t->text[0] == 'p') names.push_back(t->text);
    // The divider is recognised by its width of 1 and its place at 0.4 × 500 = 200.
    if (const auto* r = std::get_if<dl::RoundedRect>(&cmd); r && r->rect.width == 1 && r->rect.x == 200) divider = true;
  }
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names.front(), "p3");
  EXPECT_EQ(names.back(), "p15");
  EXPECT_TRUE(divider);
}

TEST(PropertyGrid, ConvertsEditedTexts) {
  struct Case {
    PropertyValue current;
    const char* text;
    std::optional<PropertyValue> result;
  };
  // Hex 80 is 128, so the expected green is 128/255 and not 0.5.
  const core::Color orange{1.0f, 128.0f / 255, 0, 1};
  // Numbers must be read whole, with no blanks and a single sign. A boolean is true for "true",
  // "yes" and "1" as written here; "True" gives false, not a failure. Leading # signs are dropped
  // and six characters must remain, read in pairs: "+FFF+0" is +F, FF, +0, so 15, 255, 0. "ééé"
  // has six bytes but no hex digits. An unknown choice falls back to the first option.
  const Case cases[] = {
      {PropertyValue::number(1), "1e3", PropertyValue::number(1000)},
      {PropertyValue::number(1), "+2.5", PropertyValue::number(2.5)},
      {PropertyValue::number(1), "-inf", PropertyValue::number(-std::numeric_limits<double>::infinity())},
      {PropertyValue::number(1), " 1", std::nullopt},
      {PropertyValue::number(1), "1,5", std::nullopt},
      {PropertyValue::number(1), "+-1", std::nullopt},
      {PropertyValue::number(1), "", std::nullopt},
      {PropertyValue::boolean(false), "true", PropertyValue::boolean(true)},
      {PropertyValue::boolean(false), "yes", PropertyValue::boolean(true)},
      {PropertyValue::boolean(false), "1", PropertyValue::boolean(true)},
      {PropertyValue::boolean(true), "True", PropertyValue::boolean(false)},
      {PropertyValue::color({0, 0, 0, 1}), "#ff8000", PropertyValue::color(orange)},
      {PropertyValue::color({0, 0, 0, 1}), "##FF8000", PropertyValue::color(orange)},
      {PropertyValue::color({0, 0, 0, 1}), "FF8000", PropertyValue::color(orange)},
      {PropertyValue::color({0, 0, 0, 1}), "+FFF+0", PropertyValue::color({15.0f / 255, 1, 0, 1})},
      {PropertyValue::color({0, 0, 0, 1}), "F80", std::nullopt},
      {PropertyValue::color({0, 0, 0, 1}), "GG8000", std::nullopt},
      {PropertyValue::color({0, 0, 0, 1}), "ééé", std::nullopt},
      {PropertyValue::choice({"a", "b"}, 1), "x", PropertyValue::choice({"a", "b"}, 0)},
      {PropertyValue::choice({"a", "b"}, 0), "b", PropertyValue::choice({"a", "b"}, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(convert_edit(c.current, c.text), c.result);
  }
}

TEST(PropertyGrid, EditsAValueInItsCell) {
  Rig rig(PropertyGrid().properties({{"n", PropertyValue::number(2)}, {"t", PropertyValue::text("x")}}));
  // The value column starts at 0.4 × 300.
  EXPECT_EQ(rig.press(200, 10), EventResult::Handled);
  EXPECT_EQ(rig.grid().editing_row, 0u);
  EXPECT_EQ(rig.grid().edit_text, "2");
  // The edit opens with its caret at the end, so one Backspace removes the whole "2".
  rig.key(lumbra2::input::Key::Backspace);
  rig.type("1e3");
  EXPECT_EQ(rig.key(lumbra2::input::Key::Enter), EventResult::Handled);
  // The one line shows both that a single change was reported and that the row still held 2 at
  // that moment.
  EXPECT_EQ(rig.log->lines, std::vector<std::string>{"change 0 1000 (was 2)"});
  EXPECT_EQ(rig.grid().props.properties[0].value.display(), "1000");
  EXPECT_FALSE(rig.grid().editing_row);

  // A text that does not read keeps the edit open as typed.
  rig.press(200, 10);
  // Typed after the existing text, which gives "1000,5"; the comma keeps it from reading as a
  // number.
  rig.type(",5");
  rig.key(lumbra2::input::Key::Enter);
  EXPECT_EQ(rig.grid().editing_row, 0u);
  EXPECT_EQ(rig.grid().edit_text, "1000,5");
  // Escape ends it without a change.
  rig.key(lumbra2::input::Key::Escape);
  EXPECT_FALSE(rig.grid().editing_row);
  // Still the one entry from the first edit: neither the failed Enter nor Escape reported a
  // change.
  EXPECT_EQ(rig.log->lines.size(), 1u);

  // A press outside commits and is not handled; Ctrl characters are not typed.
  rig.press(200, 40);
  rig.key(lumbra2::input::Key::End);
  EXPECT_EQ(rig.send(lumbra2::input::CharInput{U'a'}, {.ctrl = true}), EventResult::Ignored);
  rig.type("y");
  // y = 500 is below the 400 px slot. The edit is taken although the press itself is ignored.
  EXPECT_EQ(rig.press(200, 500), EventResult::Ignored);
  EXPECT_EQ(rig.log->lines.back(), "change 1 xy (was x)");
  EXPECT_FALSE(rig.grid().editing_row);
}

TEST(PropertyGrid, TogglesBooleansAndCyclesChoices) {
  Rig rig(PropertyGrid().properties(
      {{"b", PropertyValue::boolean(false)}, {"c", PropertyValue::choice({"x", "y", "z"}, 2)},
       {"e", PropertyValue::choice({}, 0)}}));
  // The rows start at 0, 32 and 64, so the three presses hit one row each.
  rig.press(200, 10);
  rig.press(200, 40);
  // A choice without options takes the press but changes nothing, which is why the log below has
  // two lines.
  EXPECT_EQ(rig.press(200, 70), EventResult::Handled);
  EXPECT_EQ(rig.log->lines, (std::vector<std::string>{"change 0 true (was false)", "change 1 x (was z)"}));
}

TEST(PropertyGrid, AddsRowsWithCompletions) {
  const std::vector<std::string> names = {"padding-left", "padding-right", "gap"};
  Rig rig(PropertyGrid()
              .properties({{"Padding-Left", PropertyValue::text("1")}})
              .suggestions(names)
              .allow_add_remove(true));
  // The add row is the second.
  EXPECT_EQ(rig.press(10, 40), EventResult::Handled);
  EXPECT_TRUE(rig.grid().adding);
  rig.type("pad");
  // "padding-left" is left out because the row "Padding-Left" has the same name apart from case,
  // and "gap" does not contain "pad". What remains is index 1 of the suggestions.
  EXPECT_EQ(rig.grid().filtered_suggestions, std::vector<std::size_t>{1});
  EXPECT_TRUE(rig.grid().suggestions_open);
  // Deleting all three letters empties the text, and an empty text keeps the list closed even
  // though it matches every suggestion.
  for (int i = 0; i < 3; ++i) rig.key(lumbra2::input::Key::Backspace);
  EXPECT_FALSE(rig.grid().suggestions_open);

  // Three blanks trim to no name, so Enter leaves the add row without calling back.
  rig.type("   ");
  rig.key(lumbra2::input::Key::Enter);
  EXPECT_FALSE(rig.grid().adding);
  EXPECT_TRUE(rig.log->lines.empty());

  rig.press(10, 40);
  // Works only because the press above cleared the blanks left from before; the name is then
  // trimmed to "gap".
  rig.type(" gap ");
  rig.key(lumbra2::input::Key::Enter);
  // The line ends in a space because the new row's value is an empty text.
  EXPECT_EQ(rig.log->lines, std::vector<std::string>{"add gap "});
  ASSERT_EQ(rig.grid().props.properties.size(), 2u);
  EXPECT_EQ(rig.grid().props.properties[1], (Property{"gap", PropertyValue::text("")}));

  // A completion chosen with the keys.
  rig.press(10, 70);
  // Of the names not yet used, "padding-right" is the one with an r. Down highlights it, and Enter
  // takes it instead of adding a row called "r".
  rig.type("r");
  rig.key(lumbra2::input::Key::Down);
  rig.key(lumbra2::input::Key::Enter);
  EXPECT_EQ(rig.log->lines.back(), "add padding-right ");
}

TEST(PropertyGrid, RemovesTheHoveredRow) {
  Rig rig(PropertyGrid().properties(rows(2)).allow_add_remove(true));
  // The remove button answers for the hovered row alone, so the pointer has to move there before
  // the press.
  rig.send(lumbra2::input::MouseMove{{150, 40}});
  EXPECT_EQ(rig.grid().hovered_row, 1u);
  // The button: 16 × 16 at (300 − 24, 32 + 8).
  EXPECT_EQ(rig.press(280, 45), EventResult::Handled);
  EXPECT_EQ(rig.log->lines, std::vector<std::string>{"remove 1 p1"});
  EXPECT_EQ(rig.grid().props.properties.size(), 1u);
  EXPECT_FALSE(rig.grid().hovered_row);
}

TEST(PropertyGrid, ScrollsWithinItsContent) {
  Rig rig(PropertyGrid().properties(rows(20)).allow_add_remove(true));
  // 21 rows of 32 make 672, less the 400 in view.
  EXPECT_FLOAT_EQ(rig.grid().max_scroll(), 272);
  // At the top a positive delta would lead to -40; held to 0 it moves nothing and is ignored.
  EXPECT_EQ(rig.send(lumbra2::input::MouseWheel{40, 0, {10, 10}}), EventResult::Ignored);
  EXPECT_EQ(rig.send(lumbra2::input::MouseWheel{-1000, 0, {10, 10}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(rig.grid().scroll_offset, 272);
  // The grid could scroll back by 10 here, but the pointer lies below it.
  EXPECT_EQ(rig.send(lumbra2::input::MouseWheel{-10, 0, {10, 500}}), EventResult::Ignored);
}

TEST(PropertyGrid, ThePickerDragsWithinItsSquareAndKeepsTransparency) {
  Rig rig(PropertyGrid().properties({{"c", PropertyValue::color({1, 0.5f, 0, 0.5f})},
                                     {"o", PropertyValue::color({0, 0, 1, 1})}}));
  EXPECT_EQ(rig.press(200, 10), EventResult::Handled);
  ASSERT_EQ(rig.grid().picker_row, 0u);
  // (1, 128/255, 0): hue 30.1, full saturation and value.
  EXPECT_NEAR(rig.grid().picker_hue, 30.1176f, 1e-3f);
  EXPECT_FLOAT_EQ(rig.grid().picker_saturation, 1);
  EXPECT_FLOAT_EQ(rig.grid().picker_value, 1);
  // The area from (V, y) down to the panel's bottom, not capturing.
  EXPECT_EQ(rig.ctx.open_overlay, false);
  EXPECT_EQ(rig.ctx.overlay_position, (lumbra2::input::Point{120, 0}));
  EXPECT_EQ(rig.ctx.overlay_size, (widget::Size{188, 32 + 2 + 164}));

  // The hue bar at (V + 160, 46): its middle is hue 180.
  const widget::Rect bar = rig.grid().picker_bar();
  // 70 of the bar's 140 px is hue 180, which at full saturation and value is cyan. The old colour
  // reads 7F because display cuts 127.5 where the picker rounds it.
  rig.press(bar.x + 8, bar.y + 70);
  EXPECT_EQ(rig.log->lines.back(), "change 0 #00FFFF/50 (was #FF7F00/50)");
  rig.send(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {bar.x + 8, bar.y + 70}});

  // Dragged from the square to far outside: saturation and value held to 0..1.
  const widget::Rect sq = rig.grid().picker_square();
  rig.press(sq.x + 70, sq.y + 70);
  // Far to the upper right, saturation and value both stop at 1 and the colour is full cyan again.
  rig.send(lumbra2::input::MouseMove{{sq.x + 1000, sq.y - 1000}});
  EXPECT_FLOAT_EQ(rig.grid().picker_saturation, 1);
  EXPECT_FLOAT_EQ(rig.grid().picker_value, 1);
  // Far to the lower left both fall to 0, which gives black.
  rig.send(lumbra2::input::MouseMove{{sq.x - 1000, sq.y + 1000}});
  EXPECT_FLOAT_EQ(rig.grid().picker_value, 0);
  EXPECT_EQ(rig.log->lines.back(), "change 0 #000000/50 (was #00FFFF/50)");
  // One change for the press on the bar, one for the press in the square and one for each of the
  // two moves; releasing the button reports none.
  EXPECT_EQ(rig.log->lines.size(), 4u);

  // A typed colour keeps the row's alpha too; an opaque row stays opaque.
  EXPECT_EQ(convert_edit(rig.grid().props.properties[0].value, "00FF00"),
            PropertyValue::color({0, 1, 0, 0.5f}));
  rig.send(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {0, 0}});
  rig.press(250, 300);  // outside the panel: closes it
  EXPECT_FALSE(rig.grid().picker_row);
  EXPECT_TRUE(rig.ctx.close_overlay);
  // Opens the picker on the second row, blue and opaque. The top of the bar is hue 0, and since
  // saturation and value stay at 1 the row turns red.
  rig.press(200, 40);
  rig.press(rig.grid().picker_bar().x + 8, rig.grid().picker_bar().y);
  EXPECT_EQ(rig.log->lines.back(), "change 1 #FF0000/100 (was #0000FF/100)");
}

TEST(PropertyGrid, AnUpdateKeepsTheInteractionState) {
  Rig rig(PropertyGrid().properties(rows(3)));
  rig.press(200, 40);
  widget::UpdateContext u;
  // Leaves one row while row 1 is being edited. The index is kept although it now points past the
  // end.
  rig.element->update(PropertyGrid().properties(rows(1)).row_height(36), u);
  EXPECT_EQ(rig.grid().editing_row, 1u);
  EXPECT_FLOAT_EQ(rig.grid().props.row_height, 36);
  // The edited row is gone: Enter ends the edit and changes nothing.
  rig.key(lumbra2::input::Key::Enter);
  EXPECT_FALSE(rig.grid().editing_row);
  EXPECT_TRUE(rig.log->lines.empty());
}

}  // namespace
}  // namespace lumbra2::widgets::data::property_grid

namespace lumbra2::widgets::data::property_grid {
namespace {

TEST(PropertyGrid, ThePickerSquareFollowsTheHue) {
  Rig rig(PropertyGrid().properties({{"c", PropertyValue::color({1, 0, 0, 1})}}));
  rig.press(200, 10);
  // Draws afresh on every call, so it shows the cells as they are for the hue at that moment.
  const auto top_right_cell = [&] {
    render::DisplayList list;
    rig.element->build_display_list(list, {0, 0, 300, 400});
    const widget::Rect sq = rig.grid().picker_square();
    // The picker is drawn into the first overlay, not among the grid's own commands.
    for (const auto& cmd : list.overlays().at(0)) {
      // The square has 14 × 14 cells, 10 px apart and 10.5 px wide. The last one in the top row
      // starts at 130, and its centre gives a saturation of 13.5/14 = 27/28 and a value of 1 -
      // 0.5/14 = 27/28.
      const auto* r = std::get_if<dl::RoundedRect>(&cmd);
      if (r && r->rect == core::Rect{sq.x + 130, sq.y, 10.5f, 10.5f}) return r->color;
    }
    ADD_FAILURE() << "no cell";
    return core::Color{};
  };
  // Saturation and value 27/28: red, then green once the hue moves to 120.
  EXPECT_EQ(top_right_cell(), hsv_to_color(0, 27.0f / 28, 27.0f / 28));
  // Sets the hue without an event, so drawing itself has to notice that the cells kept from the
  // first call belong to another hue.
  rig.grid().picker_hue = 120;
  const core::Color green = top_right_cell();
  EXPECT_EQ(green, hsv_to_color(120, 27.0f / 28, 27.0f / 28));
  // Checks the colour without relying on hsv_to_color, which the comparison above uses for its
  // expected value.
  EXPECT_GT(green.g, green.r);
}

}  // namespace
}  // namespace lumbra2::widgets::data::property_grid
