/*
 * Exercises the text element and the centring container from construction to drawing. Many tests
 * build an element from a Text with a measure of fixed character width, so that widths, wraps and
 * hit positions can be worked out by hand. They then lay it out and read its size, its display
 * text or the commands it records; layout comes before hit tests and drawing, which depend on the
 * bounds and the offered width it stores. The input tests share a fixture whose clock is moved by
 * hand, so click runs need no waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {
namespace {

namespace dl = render::display_list;
using namespace std::chrono_literals;
using core::Color;
using zss::StyleValue;

// As a maximum width or height it makes the offer unbounded.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every character `advance` wide whatever the size; the caret goes to the
// nearest boundary.
class FixedMeasure : public TextMeasure {
 public:
  explicit FixedMeasure(float advance) : advance(advance) {}
  // Goes through the styled form, so a plain request is counted as well, and only once.
  float measure_text_width(std::string_view text, float size, std::size_t max_chars) override {
    return measure_text_width_styled(text, size, max_chars, false, std::nullopt);
  }
  float measure_text_width_styled(std::string_view text, float, std::size_t max_chars, bool bold,
                                  std::optional<std::string_view> family) override {
    ++calls;
    last_bold = bold;
    // The family comes as a view that may not outlive the call, so the field keeps an owning copy.
    last_family = family ? std::optional<std::string>(*family) : std::nullopt;
    // Counts characters, not bytes, and stops at `max_chars`: "жук!" with an advance of 10 is 40
    // wide, or 20 when limited to two characters.
    return advance * static_cast<float>(std::min(max_chars, support::utf8::char_count(text)));
  }
  std::size_t hit_test_char(std::string_view text, float size, float x) override {
    return hit_test_char_styled(text, size, x, std::nullopt);
  }
  std::size_t hit_test_char_styled(std::string_view text, float, float x, std::optional<std::string_view>) override {
    const auto n = support::utf8::char_count(text);
    // At an advance of 10, an x of 14 gives 1 and 16 gives 2. The lower limit is applied before
    // the cast, because converting a negative float to an unsigned type is undefined.
    return std::min(n, static_cast<std::size_t>(std::max(0.0f, std::round(x / advance))));
  }

  float advance;
  // Raised once per width request; the layout test reads it to see that a line which fits is not
  // measured character by character.
  int calls = 0;
  bool last_bold = false;
  std::optional<std::string> last_family;
};

// Only the maxima are set, and the height is unbounded unless a test gives one.
layout::Constraints loose(float max_w, float max_h = kInf) { return {0, 0, 0, max_w, 0, max_h}; }

StyleValue px(float v) { return {StyleValue::Length{v, zss::LengthUnit::Px}}; }
StyleValue text(std::string t) { return {std::move(t)}; }

zss::ComputedStyle style(std::initializer_list<std::pair<std::string_view, StyleValue>> props) {
  zss::ComputedStyle s;
  for (const auto& [name, value] : props) s.set(name, value);
  return s;
}

// With no measure the element estimates widths from its font size, which is what the tests passing
// none are after.
std::unique_ptr<TextElement> element(Text widget, std::shared_ptr<TextMeasure> measure = nullptr) {
  auto e = std::make_unique<TextElement>(widget);
  e->set_text_measure(std::move(measure));
  return e;
}

// Finds the last text command in the list. The static fallback lets a failed search be reported
// and still return a valid reference. Otherwise the reference points into the list and ends when
// the list is cleared, so a test that needs the command for longer has to copy it.
const dl::Text& only_text(const render::DisplayList& list) {
  const dl::Text* found = nullptr;
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) found = t;
  }
  static const dl::Text none;
  EXPECT_NE(found, nullptr);
  return found ? *found : none;
}

TEST(TextWidget, ElementStartsFromTheWidget) {
  auto on = std::make_shared<SharedSwitch>(false);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  TextElement e(Text("hi").max_lines(2).weight(700).selectable(true).alt_color(on, blue).color(red));
  EXPECT_EQ(e.id(), 0u);  // the tree numbers it
  EXPECT_EQ(e.max_lines(), 2u);
  EXPECT_EQ(e.font_weight(), 700);
  EXPECT_TRUE(e.selectable());
  EXPECT_EQ(e.effective_color(), red);
  // The switch is shared with the element, so flipping it changes the colour without an update.
  on->set(true);
  EXPECT_EQ(e.effective_color(), blue);
  EXPECT_TRUE(e.is_dirty(kDirtyAll));

  TextElement plain(Text("x"));
  EXPECT_EQ(plain.color, (Color{0, 0, 0, 1}));
  EXPECT_EQ(plain.font_weight(), 400);
  EXPECT_EQ(plain.accessibility_info()->label, "x");
  EXPECT_EQ(plain.accessibility_info()->role, widget::A11yRole::Label);
  EXPECT_TRUE(Text("y").can_update(plain));
  EXPECT_FALSE(Text("y").can_update(CenterElement()));
}

TEST(TextWidget, UpdateKeepsWhatTheWidgetLeavesOut) {
  const Color red{1, 0, 0, 1};
  TextElement e(Text("hello").color(red).weight(600).max_lines(3).selectable(true).alt_color(
      std::make_shared<SharedSwitch>(true), Color{0, 1, 0, 1}));
  e.selection.anchor = 1;
  e.cursor = 4;
  UpdateContext ctx;

  // A new element has its dirty flags set; they are cleared here so that the word read later shows
  // only what the update raised.
  e.clear_dirty(kDirtyAll);
  e.update(Text("hello").selectable(true), ctx);
  EXPECT_EQ(e.selection.anchor, 1u);  // same text: the selection stays
  EXPECT_EQ(e.cursor, 4u);
  EXPECT_EQ(e.color, red);
  EXPECT_EQ(e.font_weight(), 600);
  EXPECT_EQ(e.max_lines(), 3u);
  EXPECT_FALSE(e.alt_color().has_value());  // always replaced
  // Losing the alternative colour changes the paint and not the size, so the render flag is
  // enough. The new clamp in the next step can change the height and raises them all.
  EXPECT_EQ(e.dirty_word(), kDirtyRender);

  e.clear_dirty(kDirtyAll);
  e.update(Text("hello").max_lines(1), ctx);
  EXPECT_EQ(e.dirty_word(), kDirtyAll);
  // Selectability is not among the options that are kept: a widget that does not name it turns it
  // off.
  EXPECT_FALSE(e.selectable());

  e.clear_dirty(kDirtyAll);
  // Offsets into the old text mean nothing in the new one, so the anchor is dropped and the cursor
  // goes back to 0.
  e.update(Text("world"), ctx);
  EXPECT_EQ(e.selection, TextSelectionState{});
  EXPECT_EQ(e.cursor, 0u);
  EXPECT_EQ(e.dirty_word(), kDirtyAll);
  EXPECT_EQ(e.text, "world");
}

// A widget leaves the element unchanged exactly when an update with it
// would change none of the element's options; the update then indeed
// changes nothing.
TEST(TextWidget, AWidgetLeavesTheElementUnchangedOnlyWhenAnUpdateWouldChangeNothing) {
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const auto on = std::make_shared<SharedSwitch>(true);
  // Builds a new widget on each call, so a row can change one option without affecting the others.
  const auto full = [&] { return Text("hi").color(red).weight(700).max_lines(2).selectable(true).alt_color(on, blue); };
  // Gathers the options, the selection and the dirty flags into one value, so a single comparison
  // shows that the update left them alone.
  const auto state = [](const TextElement& e) {
    return std::tuple(e.text, e.max_lines(), e.color, e.font_weight(), e.selectable(), e.alt_color(), e.alt_switch,
                      e.selection, e.cursor, e.dirty_word());
  };
  const struct {
    const char* name;
    Text next;
    bool unchanged;
  } cases[] = {
      {"the same widget", full(), true},
      {"options left out keep the element's", Text("hi").selectable(true).alt_color(on, blue), true},
      {"the same options given twice", full().max_lines(2).color(red).weight(700), true},
      {"other text", Text("ho").color(red).weight(700).max_lines(2).selectable(true).alt_color(on, blue), false},
      {"another colour", full().color(blue), false},
      {"another weight", full().weight(400), false},
      {"another clamp", full().max_lines(3), false},
      {"not selectable", full().selectable(false), false},
      {"no alternative colour", Text("hi").selectable(true), false},
      {"another switch", full().alt_color(std::make_shared<SharedSwitch>(true), blue), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextElement e(full());
    e.selection.anchor = 1;
    e.cursor = 2;
    // Clears the layout flag, so that an update which raised it again would show in the snapshot.
    e.clear_dirty(kDirtyLayout);
    const auto before = state(e);
    // Asked before the update; afterwards the element would already match the widget and the
    // answer would prove nothing.
    EXPECT_EQ(e.unchanged_by(c.next), c.unchanged);
    UpdateContext ctx;
    e.update(c.next, ctx);
    if (c.unchanged) {
      EXPECT_EQ(state(e), before);
    }
  }

  TextElement styled_colour(Text("hi").color(red));
  // The style turns red into green, so the element no longer matches the widget it was built from.
  styled_colour.apply_style(style({{"color", {zss::Color{0, 255, 0, 255}}}}));
  EXPECT_FALSE(styled_colour.unchanged_by(Text("hi").color(red))) << "the update brings the widget's colour back";
  EXPECT_TRUE(styled_colour.unchanged_by(Text("hi"))) << "a widget without a colour keeps the style's";
  TextElement with_class(Text("hi"));
  with_class.set_classes({"a"});
  EXPECT_FALSE(with_class.unchanged_by(Text("hi"))) << "the update drops the class";
  EXPECT_FALSE(TextElement(Text("hi")).unchanged_by(Center())) << "another widget type";
}

TEST(TextWidget, StyleFillsTheTextFieldsAndNeverResetsThem) {
  TextElement e(Text("x"));
  // The values take several forms: the word "bold" becomes 700, the quotes are dropped from the
  // family name, and a clamp of 2.7 is cut to 2.
  e.apply_style(style({{"color", {zss::Color{255, 128, 0, 51}}},
                       {"font-size", px(20)},
                       {"font-weight", text("bold")},
                       {"text-align", text("right")},
                       {"text-decoration", text("underline")},
                       {"font-family", text("\"Mono\"")},
                       {"letter-spacing", px(1.5f)},
                       {"text-transform", text("uppercase")},
                       {"text-shadow", text("1 2 3")},
                       {"line-height", {1.5f}},
                       {"line-clamp", {2.7f}},
                       {"selection-color", {zss::Color{255, 0, 0, 255}}}}));
  EXPECT_FLOAT_EQ(e.color.r, 1);
  EXPECT_NEAR(e.color.g, 0.2158605f, 1e-6);  // sRGB 128 decoded
  EXPECT_EQ(e.color.b, 0);
  // Alpha is scaled but not decoded from sRGB: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(e.color.a, 0.2f);
  EXPECT_EQ(e.font_size, 20);
  EXPECT_EQ(e.font_weight(), 700);
  EXPECT_EQ(e.text_align(), dl::TextAlign::make(dl::TextAlign::kRight, dl::TextAlign::kMiddle));
  EXPECT_EQ(e.text_decoration(), dl::TextDecoration::Underline);
  EXPECT_EQ(e.font_family(), "Mono");
  EXPECT_EQ(e.letter_spacing(), 1.5f);
  EXPECT_EQ(e.text_transform(), TextTransform::Uppercase);
  ASSERT_TRUE(e.text_shadow().has_value());
  EXPECT_EQ(e.text_shadow()->offset_y, 2);
  EXPECT_EQ(e.line_height, LineHeight::multiplier(1.5f));
  EXPECT_EQ(e.max_lines(), 2u);
  EXPECT_EQ(e.selection_color, (Color{1, 0, 0, 1}));

  // A restyle without those properties leaves them; the font size has a
  // default of its own.
  e.clear_dirty(kDirtyAll);
  e.apply_style(style({{"line-height", {StyleValue::Length{120, zss::LengthUnit::Percent}}},
                       {"text-transform", text("shout")}}));
  EXPECT_EQ(e.font_size, 16);
  EXPECT_EQ(e.font_weight(), 700);
  EXPECT_EQ(e.font_family(), "Mono");
  EXPECT_EQ(e.line_height, LineHeight::multiplier(1.5f));  // a percentage is not read
  EXPECT_EQ(e.text_transform(), std::nullopt);             // an unknown word removes it
  EXPECT_EQ(e.dirty_word(), kDirtyAll);

  // A length in pixels is an absolute line height, while the bare 1.5 above multiplied the font
  // size.
  e.apply_style(style({{"line-height", px(20)}}));
  EXPECT_EQ(e.line_height, LineHeight::px(20));
}

TEST(TextWidget, LineClampFromStyleIsAtLeastOne) {
  // A clamp of zero can be set through the widget, where it leaves no lines, but a style cannot
  // bring it about.
  for (float v : {0.0f, -3.0f, std::nanf("")}) {
    TextElement e(Text("x"));
    e.apply_style(style({{"line-clamp", {v}}}));
    EXPECT_EQ(e.max_lines(), 1u) << v;
  }
}

TEST(TextWidget, PaddingTopAloneSetsEverySide) {
  TextElement e(Text("x"));
  e.apply_style(style({{"padding-top", px(8)}}));
  EXPECT_EQ(e.padding(), (Edges{8, 8, 8, 8}));
  TextElement f(Text("x"));
  // The left side has a value of its own, a bare number read as pixels, and it wins over the 8
  // that the top spreads to the other sides.
  f.apply_style(style({{"padding-top", px(8)}, {"padding-left", {2.0f}}}));
  EXPECT_EQ(f.padding(), (Edges{2, 8, 8, 8}));
}

TEST(TextWidget, LayoutMeasuresAndCountsLines) {
  // At font size 10, four estimated characters take 4 × 6.5 = 26. Offered only 13, they fill two
  // lines of two characters, so the size is 13 by 26. The measured rows use 8 per character: "ab
  // cd" is 5 × 8 = 40.
  struct Case {
    const char* name;
    std::string text;
    bool measured;
    float max_w;
    // An explicit break counts as a character of the run: "ab\n" is 3 × 8 = 24 wide, and the empty
    // line after the break still adds 13 to the height.
    Size size;
  } const cases[] = {
      // Estimates: 0.65 × 10 per character; one line is 13.
      {"estimate", "abcd", false, kInf, {26, 13}},
      {"estimate wraps", "abcd", false, 13, {13, 26}},
      {"measured", "ab cd", true, 1000, {40, 13}},
      // Unbounded: explicit breaks only; the width is the whole run's.
      {"two lines unbounded", "ab\ncd", true, kInf, {40, 26}},
      {"trailing break", "ab\n", true, 1000, {24, 26}},
      {"empty", "", true, 1000, {0, 13}},
      // "ab cd" at 24: "ab " then "cd".
      {"wrap at space", "ab cd", true, 24, {24, 26}},
      // A word wider than the line breaks between characters: abc|de.
      {"long word", "abcde", true, 24, {24, 26}},
      // "a bcdefgh": a, then bcd|efg|h.
      {"word moves then breaks", "a bcdefgh", true, 24, {24, 52}},
  };
  for (const auto& c : cases) {
    auto e = element(Text(c.text), c.measured ? std::make_shared<FixedMeasure>(8) : nullptr);
    e->font_size = 10;
    const Size got = e->layout(loose(c.max_w));
    EXPECT_NEAR(got.width, c.size.width, 1e-4) << c.name;
    EXPECT_NEAR(got.height, c.size.height, 1e-4) << c.name;
    EXPECT_EQ(e->bounds().width, got.width) << c.name;
    // What is kept is the offer itself, infinity included, not the width that came out.
    EXPECT_EQ(e->last_max_width(), c.max_w) << c.name;
  }
}

TEST(TextWidget, LayoutWithClampPaddingAndAlignment) {
  auto e = element(Text("a\nb\nc\nd\ne").max_lines(2), std::make_shared<FixedMeasure>(8));
  e->font_size = 10;
  // Top and bottom add 1 + 4 = 5 to the height. The clamp leaves two of the five lines, 2 × 13 =
  // 26, yet the width is still taken from the whole text.
  e->set_padding({.left = 2, .top = 1, .right = 3, .bottom = 4});
  // Whole run: 9 characters × 8 + 5.
  EXPECT_EQ(e->layout(loose(1000)), (Size{77, 5 + 26}));
  // Once an alignment is set, even a default one, the element takes the whole offer to have room
  // to align in. An unbounded offer cannot be filled, so the size falls back to that of the
  // content.
  e->set_text_align(dl::TextAlign{});
  EXPECT_EQ(e->layout(loose(300, 200)), (Size{300, 200}));
  EXPECT_EQ(e->layout(loose(kInf)), (Size{77, 31}));

  // With no lines allowed, only the top padding is left of the height.
  auto zero = element(Text("abc").max_lines(0));
  zero->set_padding({.top = 4});
  EXPECT_EQ(zero->layout(loose(1000)).height, 4);

  // Only a piece that must wrap is measured per character.
  auto measure = std::make_shared<FixedMeasure>(8);
  auto fits = element(Text("short\nlines"), measure);
  (void)fits->layout(loose(1000));
  EXPECT_EQ(measure->calls, 3);  // the whole run, then each piece once
}

TEST(TextWidget, ClampCutsWithAndWithoutAMeasure) {
  struct Case {
    std::string text;
    std::size_t lines;
    // Without a measure the surplus lines are dropped and no ellipsis is added.
    bool measured;
    float width;
    // At 8 per character, a width of 40 has five places; the ellipsis takes one and "hell" the
    // other four. A width of 56 leaves six places beside the ellipsis, which "ab" and its four
    // spaces fill, and the spaces are then removed.
    std::string drawn;
  } const cases[] = {
      {"a\nb\nc\nd\ne", 2, true, 100, "a\nb…"},
      {"a\nb\nc\nd\ne", 2, false, 100, "a\nb"},
      {"abc\n", 1, true, 100, "abc…"},
      {"", 1, true, 100, ""},
      // The ellipsis alone fills the width.
      {"abcdef", 1, true, 8, "…"},
      // A first character wider than the room beside the ellipsis stays.
      {"abcdef", 1, true, 15, "a…"},
      // The last line keeps what fits beside the ellipsis, mid-word.
      {"hello world", 1, true, 40, "hell…"},
      // "world" moves to the last line; the space after it does not fit.
      {"hello world again", 2, true, 48, "hello world…"},
      // Trailing spaces go before the ellipsis.
      {"ab    cdefgh", 1, true, 56, "ab…"},
      {"fits", 1, true, 100, "fits"},
  };
  for (const auto& c : cases) {
    auto e = element(Text(c.text).max_lines(c.lines), c.measured ? std::make_shared<FixedMeasure>(8) : nullptr);
    (void)e->layout(loose(c.width));
    // The layout just done supplies the width at which the text is cut.
    EXPECT_EQ(e->display_text(), c.drawn) << c.text << " in " << c.width;
  }
}

TEST(TextWidget, DisplayTextTransforms) {
  // Capitalising raises the first letter of a word, even behind a digit. White space starts a new
  // word, the no-break space included, but a hyphen does not. The result can be longer than the
  // input: "ß" becomes "SS", so offsets into the shown text need not fit the original.
  struct Case {
    std::string text;
    TextTransform transform;
    std::string shown;
  } const cases[] = {
      {"1st place", TextTransform::Capitalize, "1St Place"},
      {"non-stop", TextTransform::Capitalize, "Non-stop"},
      {"ßtraße\u00A0éte", TextTransform::Capitalize, "SStraße\u00A0Éte"},
      {"straße", TextTransform::Uppercase, "STRASSE"},
      {"ПРИВЕТ", TextTransform::Lowercase, "привет"},
      {"As Is", TextTransform::None, "As Is"},
  };
  for (const auto& c : cases) EXPECT_EQ(transform_text(c.text, c.transform), c.shown) << c.text;
}

TEST(TextWidget, DrawingChoosesTheCommand) {
  auto e = element(Text("hello"), std::make_shared<FixedMeasure>(8));
  e->set_position(10, 20);
  (void)e->layout(loose(200, 40));
  render::DisplayList list;
  e->build_display_list(list, {});
  const dl::Text& plain = only_text(list);
  EXPECT_EQ(plain.text, "hello");
  // The command is as wide as the offer of 200, not as the 5 × 8 = 40 of the text. Its height is
  // one line at the default size, 16 × 1.3 = 20.8.
  EXPECT_EQ(plain.bounds, (Rect{10, 20, 200, 20.8f}));
  EXPECT_EQ(plain.align, dl::TextAlign{4});
  EXPECT_EQ(plain.font_weight, 400);

  // A padding set since the layout shows in the next drawing.
  e->set_padding({.left = 2, .top = 3, .right = 4, .bottom = 5});
  list.clear();
  e->build_display_list(list, {});
  // Left and top move the origin to 10 + 2 and 20 + 3; the width loses 2 + 4 and the height 3 + 5.
  // No new layout was needed.
  EXPECT_EQ(only_text(list).bounds, (Rect{12, 23, 194, 20.8f - 8}));

  // Unbounded: wraps at the bounds or 10000, whichever is wider.
  e->set_padding({.left = 5});
  e->set_font_weight(700);
  e->set_text_transform(TextTransform::Uppercase);
  (void)e->layout(loose(kInf, kInf));
  list.clear();
  e->build_display_list(list, {});
  const dl::Text& full = only_text(list);
  EXPECT_EQ(full.text, "HELLO");
  EXPECT_EQ(full.bounds.x, 15);
  // The left padding moves the text but does not narrow this limit to 9995.
  EXPECT_EQ(full.bounds.width, 10000);
  EXPECT_EQ(full.font_weight, 700);
}

// Each setter, called on a text already drawn plain, shows in the next
// drawing; put back, the text draws plain again.
TEST(TextWidget, SettersTakeADrawnTextOffThePlainPathAndBack) {
  const auto on = std::make_shared<SharedSwitch>(true);
  const Color blue{0, 0, 1, 1};
  const dl::TextAlign right = dl::TextAlign::make(dl::TextAlign::kRight, dl::TextAlign::kMiddle);
  struct Case {
    const char* name;
    std::function<void(TextElement&)> set;
    std::function<void(TextElement&)> reset;
    // Tells whether the drawn command carries the setting. It has to be false for the plain
    // drawing, or the row would prove nothing.
    std::function<bool(const dl::Text&)> shows;
  };
  const std::vector<Case> cases = {
      {"weight", [](TextElement& e) { e.set_font_weight(700); }, [](TextElement& e) { e.set_font_weight(400); },
       [](const dl::Text& t) { return t.font_weight == 700; }},
      {"align", [&](TextElement& e) { e.set_text_align(right); }, [](TextElement& e) { e.set_text_align(std::nullopt); },
       [&](const dl::Text& t) { return t.align == right; }},
      {"decoration", [](TextElement& e) { e.set_text_decoration(dl::TextDecoration::Underline); },
       [](TextElement& e) { e.set_text_decoration(dl::TextDecoration::None); },
       [](const dl::Text& t) { return t.decoration == dl::TextDecoration::Underline; }},
      {"family", [](TextElement& e) { e.set_font_family("Mono"); },
       [](TextElement& e) { e.set_font_family(std::nullopt); },
       [](const dl::Text& t) { return t.font_family == "Mono"; }},
      {"spacing", [](TextElement& e) { e.set_letter_spacing(1.5f); }, [](TextElement& e) { e.set_letter_spacing(0); },
       [](const dl::Text& t) { return t.letter_spacing == 1.5f; }},
      {"shadow", [&](TextElement& e) { e.set_text_shadow(core::TextShadow{blue, 0, 1, 2}); },
       [](TextElement& e) { e.set_text_shadow(std::nullopt); },
       [](const dl::Text& t) { return t.shadow.has_value(); }},
      {"transform", [](TextElement& e) { e.set_text_transform(TextTransform::Uppercase); },
       [](TextElement& e) { e.set_text_transform(std::nullopt); },
       [](const dl::Text& t) { return t.text == "A\nB"; }},
      {"clamp", [](TextElement& e) { e.set_max_lines(1); }, [](TextElement& e) { e.set_max_lines(std::nullopt); },
       [](const dl::Text& t) { return t.text == "a"; }},
      {"alt colour", [&](TextElement& e) { e.set_alt_color(blue); },
       [](TextElement& e) { e.set_alt_color(std::nullopt); }, [&](const dl::Text& t) { return t.color == blue; }},
  };
  for (const auto& c : cases) {
    TextElement e(Text("a\nb").alt_color(on, Color{1, 0, 0, 1}));
    // Taking the alternative colour away leaves the switch on the element, still on, so the last
    // row needs to set only a colour for it to show.
    e.set_alt_color(std::nullopt);
    (void)e.layout(loose(200));
    render::DisplayList list;
    e.build_display_list(list, {});
    // A copy, because the list is cleared before the comparison at the end of the loop.
    const dl::Text before = only_text(list);
    ASSERT_TRUE(e.plain()) << c.name;
    ASSERT_FALSE(c.shows(before)) << c.name;
    // No layout follows the setter or the reset, so each must show in the next drawing by itself.
    c.set(e);
    EXPECT_FALSE(e.plain()) << c.name;
    list.clear();
    e.build_display_list(list, {});
    EXPECT_TRUE(c.shows(only_text(list))) << c.name;
    c.reset(e);
    EXPECT_TRUE(e.plain()) << c.name;
    list.clear();
    e.build_display_list(list, {});
    EXPECT_EQ(only_text(list), before) << c.name;
  }
}

TEST(TextWidget, HighlightCoversTheOwnTextBeforeTheRun) {
  auto e = element(Text("hello world").selectable(true), std::make_shared<FixedMeasure>(8));
  // The transform applies to the drawn run only. The highlight keeps the element's own text, to
  // which the anchor and the cursor refer.
  e->set_text_transform(TextTransform::Uppercase);
  e->selection.anchor = 20;  // past the end: cut to the text
  e->cursor = 6;
  e->set_position(3, 4);
  (void)e->layout(loose(500));
  render::DisplayList list;
  e->build_display_list(list, {});
  // The highlight is recorded first, so that the text is painted over it.
  ASSERT_EQ(list.commands().size(), 2u);
  const auto* sel = std::get_if<dl::TextSelection>(&list.commands()[0]);
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->text, "hello world");
  // The cursor at 6 lies before the anchor, so the ends are put in order; the anchor's 20 becomes
  // 11, the length of the text.
  EXPECT_EQ(sel->start, 6u);
  EXPECT_EQ(sel->end, 11u);
  EXPECT_EQ(sel->x, 3);
  EXPECT_EQ(sel->height, 18);
  EXPECT_FALSE(sel->font_family.has_value());
  EXPECT_TRUE(std::holds_alternative<dl::Text>(list.commands()[1]));
}

TEST(TextWidget, HitTestByteIsClampedToTheText) {
  auto e = element(Text("жук!"), std::make_shared<FixedMeasure>(10));
  e->set_position(100, 0);
  (void)e->layout(loose(1000));
  // A point to the left of the element gives the start of the text.
  EXPECT_EQ(e->hit_test_byte(0), 0u);
  // 116 - 100 = 16, and 16 / 10 = 1.6 rounds to the second boundary.
  EXPECT_EQ(e->hit_test_byte(116), 4u);  // two characters: two bytes each
  EXPECT_EQ(e->hit_test_byte(5000), 7u);
  // Estimated: 0.55 × 16 = 8.8 per character.
  auto estimated = element(Text("abcdef"));
  (void)estimated->layout(loose(1000));
  // 17.5 / 8.8 is just under 2 and 17.7 / 8.8 just over it: the estimate counts the characters
  // fully passed and does not round to the nearest boundary as the fixed measure does.
  EXPECT_EQ(estimated->hit_test_byte(17.5f), 1u);
  EXPECT_EQ(estimated->hit_test_byte(17.7f), 2u);
}

// Holds a selectable text of eleven characters, each 10 wide, so x / 10 is the offset that a press
// hits. Tests advance `now` to space their presses, and what they set in `ctx`, such as a held
// modifier, stays for the events that follow.
class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e = element(Text("hello world").selectable(true), std::make_shared<FixedMeasure>(10));
    // Captures the fixture and not a time, so each reading sees the current `now`.
    e->set_clock([this] { return now; });
    (void)e->layout(loose(1000, 20));
  }
  bool send(const input::Event& event) { return e->handle_event(event, ctx); }
  bool press(float x, input::MouseButton button = input::MouseButton::Left) {
    // y is 5, inside the single line; tests that need a miss send the event themselves or pass a
    // far x.
    return send(input::MouseDown{button, {x, 5}});
  }

  std::unique_ptr<TextElement> e;
  EventContext ctx;
  std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
};

TEST_F(TextInputTest, QuickPressesSelectAWordThenEverything) {
  EXPECT_TRUE(press(72));  // over the o of "world"
  EXPECT_TRUE(e->dragging);
  // 72 / 10 = 7.2 rounds to 7, inside "world", which spans 6 to 11.
  EXPECT_EQ(e->cursor, 7u);
  EXPECT_TRUE(send(input::MouseUp{input::MouseButton::Left, {72, 5}}));
  now += 250ms;
  EXPECT_TRUE(press(72));
  EXPECT_EQ(e->selection.anchor, 6u);
  EXPECT_EQ(e->cursor, 11u);
  // Selecting a word ends the drag, so a later move does not pull the cursor away from the word's
  // end.
  EXPECT_FALSE(e->dragging);
  for (int i = 0; i < 2; ++i) {  // the count stays at 3
    // The gap counts from the previous press, not from the first, so the run goes on although it
    // has lasted far longer than 300 ms.
    now += 299ms;
    EXPECT_TRUE(press(80));
    EXPECT_EQ(e->selection.anchor, 0u);
    EXPECT_EQ(e->cursor, 11u);
    EXPECT_EQ(e->click_count, 3);
  }
  // 300 ms is already too long: a press continues the run only after a shorter gap.
  now += 300ms;
  EXPECT_TRUE(press(20));
  EXPECT_EQ(e->click_count, 1);
  EXPECT_EQ(e->selection.anchor, 2u);
  EXPECT_TRUE(e->dragging);
}

TEST_F(TextInputTest, DoubleClickIsTheSecondPressOfTheRun) {
  EXPECT_TRUE(press(80));
  now += 200ms;
  // Comes with no button press of its own and counts as the second one, so the press after it is
  // the third and selects everything.
  EXPECT_TRUE(send(input::DoubleClick{input::MouseButton::Left, {80, 5}}));
  EXPECT_EQ(e->selection.range(e->cursor), (ByteRange{6, 11}));
  now += 100ms;
  EXPECT_TRUE(press(80));
  EXPECT_EQ(e->selection.range(e->cursor), (ByteRange{0, 11}));
  // A double click after a long pause still selects the word.
  now += 5s;
  EXPECT_TRUE(send(input::DoubleClick{input::MouseButton::Left, {10, 5}}));
  EXPECT_EQ(e->selection.range(e->cursor), (ByteRange{0, 5}));
  // Another button is refused, and so is a point at y 50, below the text.
  EXPECT_FALSE(send(input::DoubleClick{input::MouseButton::Right, {10, 5}}));
  EXPECT_FALSE(send(input::DoubleClick{input::MouseButton::Left, {10, 50}}));
}

TEST_F(TextInputTest, DragSelectsAndTheHighlightOutlivesTheRelease) {
  // The press puts the anchor at 20 / 10 = 2 and the move takes the cursor to 5, which selects
  // "llo".
  EXPECT_TRUE(press(20));
  EXPECT_TRUE(send(input::MouseMove{{50, 5}}));
  EXPECT_EQ(ctx.cursor, CursorKind::Text);
  EXPECT_TRUE(send(input::MouseUp{input::MouseButton::Left, {50, 5}}));
  // The first release ended the drag, so a second one has nothing to do and is left to others.
  EXPECT_FALSE(send(input::MouseUp{input::MouseButton::Left, {50, 5}}));
  EXPECT_EQ(e->selection.range(e->cursor), (ByteRange{2, 5}));
  // Not dragging: a move only asks for the I-beam inside the bounds.
  ctx.cursor.reset();
  EXPECT_FALSE(send(input::MouseMove{{60, 5}}));
  EXPECT_EQ(ctx.cursor, CursorKind::Text);
  EXPECT_EQ(e->cursor, 5u);
  ctx.cursor.reset();
  // y 25 is below the line, so no cursor shape is asked for.
  EXPECT_FALSE(send(input::MouseMove{{60, 25}}));
  EXPECT_EQ(ctx.cursor, std::nullopt);

  UpdateContext u;
  e->update(Text("hello world").selectable(true), u);
  EXPECT_EQ(e->selection.range(e->cursor), (ByteRange{2, 5}));
  // The new text has the same length, so the old offsets would still fit; it is the changed
  // content that drops the selection.
  e->update(Text("hello there").selectable(true), u);
  EXPECT_EQ(e->selection.range(e->cursor), std::nullopt);
}

TEST_F(TextInputTest, KeysSelectAllAndCopy) {
  struct Board : Clipboard {
    bool set_text(std::string_view t) override {
      got = std::string(t);
      return true;
    }
    std::optional<std::string> get_text() override { return got; }
    std::string got;
  };
  auto board = std::make_unique<Board>();
  // Stays valid because the shared clipboard in `ctx` owns the board until the fixture is
  // destroyed.
  Board* seen = board.get();
  ctx.clipboard = std::make_shared<SharedClipboard>(std::move(board));
  EXPECT_FALSE(send(input::KeyDown{input::Key::C}));
  // Stays held for the remaining keys of this test.
  ctx.modifiers.ctrl = true;
  EXPECT_FALSE(send(input::KeyDown{input::Key::C}));  // nothing selected: left to others
  EXPECT_TRUE(send(input::KeyDown{input::Key::A}));
  EXPECT_TRUE(send(input::KeyDown{input::Key::C}));
  EXPECT_EQ(seen->got, "hello world");
  // Ctrl is still held and everything is selected, yet the key is not taken: the text can be
  // copied here but not cut.
  EXPECT_FALSE(send(input::KeyDown{input::Key::X}));
}

TEST_F(TextInputTest, FocusLossEndsTheRunAndOtherInputIsLeft) {
  EXPECT_TRUE(press(20));
  // The event resets the drag and the click run but is still reported as not handled.
  EXPECT_FALSE(send(input::FocusLost{}));
  EXPECT_FALSE(e->dragging);
  EXPECT_EQ(e->click_count, 0);
  EXPECT_FALSE(e->last_click.has_value());
  // Soon enough to be the second press of a run, so a count of 1 shows that losing the focus ended
  // the old one.
  now += 100ms;
  EXPECT_TRUE(press(20));
  EXPECT_EQ(e->click_count, 1);

  EXPECT_FALSE(press(20, input::MouseButton::Right));
  EXPECT_FALSE(press(2000));
  // Without selectability both the left press and Ctrl+A, which worked before, are refused.
  e->set_selectable(false);
  EXPECT_FALSE(press(20));
  ctx.modifiers.ctrl = true;
  EXPECT_FALSE(send(input::KeyDown{input::Key::A}));
}

TEST(CenterWidget, TakesTheOfferAndMountsItsOneChild) {
  CenterElement c;
  c.set_position(5, 5);
  EXPECT_EQ(c.layout(loose(300, 200)), (Size{300, 200}));
  // Layout puts the origin back to 0, 0, unlike the text element, which keeps a position set
  // before it. A centre therefore has to be placed after it is laid out.
  EXPECT_EQ(c.bounds(), (Rect{0, 0, 300, 200}));
  EXPECT_TRUE(c.passthrough_hit_test());
  EXPECT_EQ(c.element_type_name(), "Center");
  EXPECT_EQ(c.accessibility_info(), std::nullopt);
  c.clear_dirty(kDirtyAll);
  UpdateContext u;
  c.update(Center(), u);
  // The update raises the flags again even though the new widget does not differ from the old.
  EXPECT_EQ(c.dirty_word(), kDirtyAll);

  ElementTree tree;
  const Center empty;
  const ElementId bare = tree.insert_with_type_id(empty.create_element(), std::nullopt, typeid(Center));
  empty.mount(tree, bare);
  EXPECT_TRUE(empty.child_widgets().empty());
  EXPECT_TRUE(tree.storage.get(bare)->children().empty());

  // There is room for one child, so the second call replaces the first.
  const Center center = Center().child(Text("first")).child(Text("second"));
  ASSERT_EQ(center.child_widgets().size(), 1u);
  const ElementId id = tree.insert_with_type_id(center.create_element(), std::nullopt, typeid(Center));
  // Creating the element does not add the child; mounting inserts it as a node of its own under
  // `id`, with the child's widget type recorded.
  center.mount(tree, id);
  const auto& children = tree.storage.get(id)->children();
  ASSERT_EQ(children.size(), 1u);
  const auto* child = dynamic_cast<const TextElement*>(tree.get(children[0]));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->text, "second");
  EXPECT_EQ(tree.storage.get(children[0])->type_id, std::type_index(typeid(Text)));
}

}  // namespace
}  // namespace lumbra2::widget
