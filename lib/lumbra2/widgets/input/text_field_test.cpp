/*
 * Drives a text field element with synthetic input events and checks its text, caret, selection,
 * scroll offset and drawing commands. The `Field` fixture passes a builder through `recording`,
 * creates and lays out the element, then sends events to it. Their effects are read from the
 * element itself, from `ctx`, from the clipboard behind `board()` and from the `changes` and
 * `submits` lists. Tests that type or press keys give the field focus first. Those that need a
 * tree's focus state or a stylesheet run in a `WidgetRig` instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/input/text_field.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace ev = lumbra2::input;
using ev::Key;
using testing::FixedMeasure;

// A laid-out field 200 x 40 at the origin.
struct Field : testing::TextInputRig {
  explicit Field(TextField builder, std::shared_ptr<widget::TextMeasure> measure = nullptr) {
    owner = recording(std::move(builder)).create_element();
    target = owner.get();
    e = dynamic_cast<TextFieldElement*>(owner.get());
    e->text_measure = std::move(measure);
    e->layout({200, 40, 0, 200, 0, 40});
  }

  // Sends one event per code point, so typing "ab" into an empty field reports two changes, "a"
  // and "ab". It does not focus the field; call `focus()` before it.
  void type(std::u32string_view text) {
    for (const char32_t c : text) send(ev::CharInput{c});
  }
  void focus() { send(ev::FocusGained{}); }
  // The selection state does not hold the caret, so the range is worked out against the element's
  // current `cursor`; without a selection the result is empty.
  std::optional<widget::ByteRange> selected() const { return e->selection.range(e->cursor); }

  // Owns the element that `target` and `e` point to, so both stay valid just as long as the
  // fixture.
  std::unique_ptr<widget::Element> owner;
  TextFieldElement* e = nullptr;
};

TEST(TextField, ANewFieldHasItsCaretAtTheEndAndAPressPastTheTextPutsItThere) {
  Field f(TextField::with_text("abc"));
  EXPECT_EQ(f.e->cursor, 3u);
  EXPECT_FALSE(f.selected());
  f.send(ev::MouseDown{ev::MouseButton::Left, {10, 20}});
  EXPECT_EQ(f.e->cursor, 0u);
  EXPECT_TRUE(f.e->focused);
  f.send(ev::MouseUp{ev::MouseButton::Left, {10, 20}});
  // x = 190 lies right of the three characters, so the caret goes to the text's length, 3. The
  // release sent before it ends the first press, which keeps the two clicks apart.
  f.send(ev::MouseDown{ev::MouseButton::Left, {190, 20}});
  EXPECT_EQ(f.e->cursor, 3u);
}

TEST(TextField, ArrowsMoveByCharactersAndCollapseASelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<Key, bool>> keys;  // key, shift
    std::size_t cursor;
    std::optional<widget::ByteRange> selection;
  };
  // After Home and two shifted Rights the selection is 0 to 2 with the caret at 2. A plain Left
  // then goes to the selection's start, 0, not to 1, and a plain Right to its end, 2, not to 3.
  const Case cases[] = {
      {"shift right twice", {{Key::Home, false}, {Key::Right, true}, {Key::Right, true}}, 2, widget::ByteRange{0, 2}},
      {"then left", {{Key::Home, false}, {Key::Right, true}, {Key::Right, true}, {Key::Left, false}}, 0, {}},
      {"then right", {{Key::Home, false}, {Key::Right, true}, {Key::Right, true}, {Key::Right, false}}, 2, {}},
      {"shift end", {{Key::Home, false}, {Key::End, true}}, 5, widget::ByteRange{0, 5}},
      {"left at the start", {{Key::Home, false}, {Key::Left, false}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(TextField::with_text("hello"));
    f.focus();
    // The key must count as handled even when the caret cannot move, as with Left at the start.
    for (const auto& [k, shift] : c.keys) EXPECT_TRUE(f.key(k, shift));
    EXPECT_EQ(f.e->cursor, c.cursor);
    EXPECT_EQ(f.selected(), c.selection);
  }
}

// The characters start at bytes 0, 1 and 3, since the middle one takes two bytes. The caret
// therefore goes 4, 3, 1, 0 on the way left; two Rights bring it back to 3, and Backspace removes
// bytes 1 and 2 together, leaving the caret at 1.
TEST(TextField, CaretAndBackspaceStepOverWholeCharacters) {
  Field f(TextField::with_text("a\u00e9b"));  // 4 bytes
  f.focus();
  f.key(Key::Left);
  EXPECT_EQ(f.e->cursor, 3u);
  f.key(Key::Left);
  EXPECT_EQ(f.e->cursor, 1u);
  f.key(Key::Left, false, true);  // Ctrl moves like the plain arrow
  EXPECT_EQ(f.e->cursor, 0u);
  f.key(Key::Right);
  f.key(Key::Right);
  f.key(Key::Backspace);
  EXPECT_EQ(f.e->text, "ab");
  EXPECT_EQ(f.e->cursor, 1u);
  EXPECT_EQ(*f.changes, std::vector<std::string>{"ab"});
}

// Selecting all of nothing must not leave an anchor behind at 0. With one, the typed "a" would end
// up selected and "b" would replace it, giving "b" instead of "ab".
TEST(TextField, SelectAllOfAnEmptyFieldThenTyping) {
  Field f(TextField::with_text(""));
  f.focus();
  EXPECT_TRUE(f.key(Key::A, false, true));
  f.type(U"ab");
  EXPECT_EQ(f.e->text, "ab");
  EXPECT_FALSE(f.selected());
  EXPECT_EQ(*f.changes, (std::vector<std::string>{"a", "ab"}));
}

TEST(TextField, TypedControlCharactersAndCtrlCharactersAreRefused) {
  struct Case {
    char32_t ch;
    bool ctrl;
    bool inserted;
  };
  // The values sit on the edges of the control ranges: 0x1F ends the first, 0x7F to 0x9F is the
  // second, and 0xA0 is the first character accepted again. The letter with Ctrl held is refused,
  // so a shortcut does not also insert its letter.
  const Case cases[] = {{U'a', false, true},   {U'a', true, false},  {0x1F, false, false}, {0x7F, false, false},
                        {0x80, false, false},  {0x9F, false, false}, {0xA0, false, true},  {U'\u0436', false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.ch));
    Field f(TextField::with_text(""));
    f.focus();
    f.mods.ctrl = c.ctrl;
    EXPECT_EQ(f.send(ev::CharInput{c.ch}), c.inserted);
    EXPECT_EQ(f.e->text.empty(), !c.inserted);
  }
}

TEST(TextField, PastingTurnsLineBreaksIntoSpacesAndDropsOtherControls) {
  struct Case {
    std::string clip;
    std::string text;
  };
  // CR LF must give one space, not two, while a tab is dropped rather than turned into a space.
  // The last clip filters down to nothing, yet the paste is still handled and reports one change
  // with the empty text.
  const Case cases[] = {{"a\r\nb\nc", "a b c"}, {"a\tb\u0007c\u009Bd", "abcd"}, {"\x7f", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    Field f(TextField::with_text(""));
    f.focus();
    f.board() = c.clip;
    EXPECT_TRUE(f.key(Key::V, false, true));
    EXPECT_EQ(f.e->text, c.text);
    EXPECT_EQ(*f.changes, std::vector<std::string>{c.text});
  }
}

TEST(TextField, InputMethodTextIsFilteredAndTheCompositionStaysOutOfTheText) {
  Field f(TextField::with_text("ab"));
  f.focus();
  // Text still being composed goes to `composition` alone: the field's text stays "ab" and no
  // change is reported until a commit.
  EXPECT_TRUE(f.send(ev::ImePreedit{"xy", std::nullopt}));
  EXPECT_EQ(f.e->composition, "xy");
  EXPECT_EQ(f.e->text, "ab");
  EXPECT_TRUE(f.changes->empty());
  // The commit loses its tab and escape, is inserted at the caret after "ab", and ends the
  // composition.
  EXPECT_TRUE(f.send(ev::ImeCommit{"c\td\x1b"}));
  EXPECT_EQ(f.e->text, "abcd");
  EXPECT_FALSE(f.e->composition);
  // A replace swaps out the whole text, not just a selection, and leaves the caret at the end of
  // what remains after filtering, byte 2.
  EXPECT_TRUE(f.send(ev::ImeReplace{"z\u0085z"}));
  EXPECT_EQ(f.e->text, "zz");
  EXPECT_EQ(f.e->cursor, 2u);
}

TEST(TextField, APasswordFieldKeepsItsTextToItself) {
  Field f(TextField::with_text("ab cd").password(true));
  f.focus();
  EXPECT_FALSE(f.ctx.focused_text);
  EXPECT_EQ(f.ctx.ime_allowed, false);
  // In a password field a double click selects all five bytes, since stopping at a word would show
  // where the space is. The same click in the plain field below selects just "ab".
  f.send(ev::DoubleClick{ev::MouseButton::Left, {14, 20}});
  EXPECT_EQ(f.selected(), (widget::ByteRange{0, 5}));
  f.board() = "before";
  f.key(Key::C, false, true);
  f.key(Key::X, false, true);
  EXPECT_EQ(f.board(), "before");
  EXPECT_EQ(f.e->text, "");  // the cut still deleted
  // Three bytes but two characters, so two bullets are shown: the mask counts characters.
  f.type(U"q\u00e9");
  EXPECT_EQ(f.e->display_text(), "\u2022\u2022");
  EXPECT_FALSE(f.e->accessibility_info()->value);

  Field plain(TextField::with_text("ab cd"));
  plain.focus();
  EXPECT_EQ(plain.ctx.focused_text, "ab cd");
  EXPECT_EQ(plain.ctx.ime_allowed, true);
  plain.send(ev::DoubleClick{ev::MouseButton::Left, {14, 20}});
  EXPECT_EQ(plain.selected(), (widget::ByteRange{0, 2}));
  plain.key(Key::C, false, true);
  EXPECT_EQ(plain.board(), "ab");
}

TEST(TextField, TheTreeKeepsTheFocusedTextOfAPlainFieldOnly) {
  testing::WidgetRig plain(TextField::with_text("ab cd"));
  plain.tree.focused = plain.root;
  plain.tree.handle_event(plain.root, ev::FocusGained{});
  EXPECT_EQ(plain.tree.focused_text, "ab cd");

  testing::WidgetRig hidden(TextField::with_text("ab cd").password(true));
  // Starting from another widget's text shows that focusing the password field clears it; with
  // nothing there beforehand, a field that did nothing would pass as well.
  hidden.tree.focused_text = "left by another";
  hidden.tree.focused = hidden.root;
  hidden.tree.handle_event(hidden.root, ev::FocusGained{});
  EXPECT_FALSE(hidden.tree.focused_text);
}

TEST(TextField, AReadOnlyFieldOnlyMovesSelectsAndCopies) {
  struct Case {
    const char* name;
    std::function<bool(Field&)> act;
    bool handled;
  };
  // Editing keys, Enter and Escape come back unhandled, and cut is refused as a whole rather than
  // acting as a copy. Moving and selecting are still handled.
  const Case cases[] = {
      {"typing", [](Field& f) { return f.send(ev::CharInput{U'x'}); }, false},
      {"backspace", [](Field& f) { return f.key(Key::Backspace); }, false},
      {"delete", [](Field& f) { return f.key(Key::Delete); }, false},
      {"enter", [](Field& f) { return f.key(Key::Enter); }, false},
      {"escape", [](Field& f) { return f.key(Key::Escape); }, false},
      {"cut", [](Field& f) { return f.key(Key::X, false, true); }, false},
      {"paste", [](Field& f) { return f.key(Key::V, false, true); }, false},
      {"home", [](Field& f) { return f.key(Key::Home); }, true},
      {"left", [](Field& f) { return f.key(Key::Left); }, true},
      {"select all", [](Field& f) { return f.key(Key::A, false, true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(TextField::with_text("abc").read_only(true));
    f.focus();
    // Gives the paste case something to insert, so the unchanged text proves that the paste was
    // refused.
    f.board() = "zz";
    EXPECT_EQ(c.act(f), c.handled);
    EXPECT_EQ(f.e->text, "abc");
    EXPECT_TRUE(f.changes->empty());
    EXPECT_TRUE(f.submits->empty());
  }
  Field f(TextField::with_text("abc").read_only(true));
  f.focus();
  f.key(Key::A, false, true);
  f.key(Key::C, false, true);
  EXPECT_EQ(f.board(), "abc");
}

TEST(TextField, EnterAndTheLossOfFocusSubmit) {
  Field f(TextField::with_text("v"));
  f.focus();
  EXPECT_TRUE(f.key(Key::Enter));
  f.send(ev::FocusLost{});
  // Leaving the field submits again although the text has not changed since Enter, hence two equal
  // entries.
  EXPECT_EQ(*f.submits, (std::vector<std::string>{"v", "v"}));
  EXPECT_FALSE(f.e->focused);
  EXPECT_EQ(f.ctx.ime_allowed, false);

  Field enter_only(TextField::with_text("v").submit_on_focus_loss(false));
  enter_only.focus();
  enter_only.send(ev::FocusLost{});
  EXPECT_TRUE(enter_only.submits->empty());
  enter_only.focus();
  EXPECT_TRUE(enter_only.key(Key::Enter));
  EXPECT_EQ(*enter_only.submits, (std::vector<std::string>{"v"}));
}

TEST(TextField, APressThatIsNotALeftPressInsideDropsFocusAndSelection) {
  // One press has the wrong button inside the field, the other the right button at x = 250, beyond
  // the 200 px width. Both drop focus but return unhandled.
  for (const ev::Event& press : {ev::Event(ev::MouseDown{ev::MouseButton::Right, {20, 20}}),
                                 ev::Event(ev::MouseDown{ev::MouseButton::Left, {250, 20}})}) {
    Field f(TextField::with_text("abc"));
    f.focus();
    f.key(Key::A, false, true);
    EXPECT_FALSE(f.send(press));
    EXPECT_FALSE(f.e->focused);
    EXPECT_FALSE(f.selected());
  }
}

TEST(TextField, ADisabledFieldIgnoresEverything) {
  Field f(TextField::with_text("abc").disabled(true));
  for (const ev::Event& e : {ev::Event(ev::FocusGained{}), ev::Event(ev::MouseDown{ev::MouseButton::Left, {20, 20}}),
                             ev::Event(ev::CharInput{U'x'}), ev::Event(ev::KeyDown{Key::Backspace})}) {
    EXPECT_FALSE(f.send(e));
  }
  EXPECT_FALSE(f.e->focused);
  EXPECT_EQ(f.e->text, "abc");
}

TEST(TextField, TheTextScrollsToKeepTheCaretTwoPixelsInside) {
  // 200 wide: 176 visible; 10 px a character.
  Field f(TextField::with_text(""), std::make_shared<FixedMeasure>(10.0f));
  f.focus();
  f.type(std::u32string(20, U'x'));
  // Twenty characters put the caret at 200 px. With 176 px visible, the text must shift by 24 to
  // reach the edge and by 2 more for the margin, which gives 26.
  EXPECT_FLOAT_EQ(f.e->scroll_x, 200 - 176 + 2);
  f.key(Key::Home);
  EXPECT_FLOAT_EQ(f.e->scroll_x, 0);
  f.key(Key::End);
  EXPECT_FLOAT_EQ(f.e->scroll_x, 26);
}

TEST(TextField, UpdateKeepsTheCaretOnACharacterAndEqualTextKeepsEverything) {
  // At 60 px a character the text is 240 px wide, more than the visible 176, so the scroll offset
  // matters here too.
  Field f(TextField::with_text("abcd"), std::make_shared<FixedMeasure>(60.0f));
  f.focus();
  f.key(Key::Left);
  f.key(Key::Left, true);
  ASSERT_EQ(f.e->cursor, 2u);
  const float scroll = f.e->scroll_x;
  widget::UpdateContext u;
  f.e->update(TextField::with_text("abcd"), u);
  EXPECT_EQ(f.e->cursor, 2u);
  EXPECT_EQ(f.selected(), (widget::ByteRange{2, 3}));
  EXPECT_EQ(f.e->scroll_x, scroll);

  f.key(Key::Right, true);  // caret at byte 3
  // The new text has two letters of two bytes each, so byte 3 falls inside the second one and the
  // caret drops back to that letter's start, 2. The selection goes with the old text, and since
  // the update comes from the builder and not from the user, no change is reported.
  f.e->update(TextField::with_text("\u043f\u0440"), u);
  EXPECT_EQ(f.e->cursor, 2u);
  EXPECT_FALSE(f.selected());
  EXPECT_TRUE(f.changes->empty());
}

TEST(TextField, APrefixIconPushesTheTextTo34Pixels) {
  Field f(TextField::with_text("abc").prefix_icon("\ue8b6"));
  EXPECT_FLOAT_EQ(f.e->prefix_width, 16);
  EXPECT_FLOAT_EQ(f.e->text_start(), 34);
  // The clip must start where the text does, at 34, so that scrolled text is not drawn over the
  // icon.
  render::DisplayList list;
  f.e->build_display_list(list, {0, 0, 200, 40});
  bool clipped = false;
  for (const auto& c : list.commands()) {
    if (const auto* clip = std::get_if<render::display_list::PushClip>(&c)) {
      EXPECT_FLOAT_EQ(clip->rect.x, 34);
      clipped = true;
    }
  }
  // Without this flag the loop would also pass on a list that holds no clip command.
  EXPECT_TRUE(clipped);
}

TEST(TextField, APrefixIconTakesTheFieldsNewColourWithoutANewLayout) {
  testing::WidgetRig rig(TextField::with_text("abc").prefix_icon("\ue8b6"), "TextField { color: #FF0000 }");
  rig.frame();
  auto& field = rig.element<TextFieldElement>(rig.root);
  ASSERT_TRUE(field.prefix);
  auto parsed = zss::parse_stylesheet_str("TextField { color: #00FF00 }");
  ASSERT_TRUE(parsed);
  rig.engine = zss::StyleEngine(std::move(*parsed));
  // Marks the style alone, so the new colour has to reach the icon through the style pass and not
  // by way of a layout.
  rig.tree.mark_needs_style(rig.root);
  rig.frame();
  const std::optional<core::Color> colour = field.prefix->zss()->color;
  ASSERT_TRUE(colour);
  EXPECT_NEAR(colour->r, 0, 1e-3) << "the field's green";
  EXPECT_NEAR(colour->g, 1, 1e-3);
  EXPECT_NEAR(colour->a, 0.6f, 1e-2) << "at 60%";
}

TEST(TextField, ThePlaceholderShowsUntilFocusAndThenTheCaret) {
  Field f(TextField::with_text("").placeholder("Name"));
  // Builds a fresh list on each call and returns texts and caret in drawing order, so the
  // comparisons check the order as well.
  const auto texts = [&] {
    render::DisplayList list;
    f.e->build_display_list(list, {0, 0, 200, 40});
    std::vector<std::string> seen;
    for (const auto& c : list.commands()) {
      if (const auto* t = std::get_if<render::display_list::Text>(&c)) seen.push_back(t->text);
      if (std::holds_alternative<render::display_list::TextCursor>(c)) seen.emplace_back("caret");
    }
    return seen;
  };
  EXPECT_EQ(texts(), std::vector<std::string>{"Name"});
  f.focus();
  // Focus hides the placeholder although the text is still empty; an empty text command is drawn
  // in its place, followed by the caret.
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "caret"}));
}

}  // namespace
}  // namespace lumbra2::widgets::input
