/*
 * Table-driven checks of input events as plain values. Most tests build an event or a `DragData`,
 * run one function on it and compare the outcome with `==`, so a case covers all compared fields
 * at once. The two offset tests split the events into those that carry a position and those that
 * do not. Their failure messages are made with `to_string`, whose exact output the `TextForm`
 * tests pin down. The remaining tests cover how outside text and paths enter the system, including
 * invalid UTF-8 and control characters.
 */
#include "lumbra2/input/events.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::input;

DragData sample_drag() { return DragData{"device", "id-7", 3, std::string("Счётчик")}; }

// The offset (5, -2) differs in size and sign per axis, so swapped or dropped axes show up: (1, 2)
// must become (6, 0). Other fields stay put; the wheel case moves (10, 10) to (15, 8) and keeps
// its delta of 3.
TEST(Event, WithOffsetMovesEveryPosition) {
  // Used on both sides of the drag cases, so equality also requires the drag data to come through
  // unchanged.
  const DragData d = sample_drag();
  const std::vector<std::pair<Event, Event>> cases = {
      {MouseMove{{1, 2}}, MouseMove{{6, 0}}},
      {MouseDown{MouseButton::Right, {1, 2}}, MouseDown{MouseButton::Right, {6, 0}}},
      {MouseUp{MouseButton::other(9), {1, 2}}, MouseUp{MouseButton::other(9), {6, 0}}},
      {MouseWheel{3, 0, {10, 10}}, MouseWheel{3, 0, {15, 8}}},
      {TouchStart{4, {1, 2}}, TouchStart{4, {6, 0}}},
      {TouchMove{4, {1, 2}}, TouchMove{4, {6, 0}}},
      {TouchEnd{4, {1, 2}}, TouchEnd{4, {6, 0}}},
      {DoubleClick{MouseButton::Middle, {1, 2}}, DoubleClick{MouseButton::Middle, {6, 0}}},
      {DragStart{{1, 2}, d}, DragStart{{6, 0}, d}},
      {DragMove{{1, 2}, d}, DragMove{{6, 0}, d}},
      {DragEnter{{1, 2}, d}, DragEnter{{6, 0}, d}},
      {Drop{{1, 2}, d}, Drop{{6, 0}, d}},
  };
  for (const auto& [event, expected] : cases) {
    EXPECT_EQ(event.with_offset(5, -2), expected) << to_string(event);
  }
}

// `DragLeave` and `DragEnd` belong here although they are drag events: neither holds a position,
// so the result must equal the input. The preedit cursor pair holds text indices and must not be
// shifted either.
TEST(Event, WithOffsetCopiesEventsWithoutPosition) {
  const std::vector<Event> cases = {
      Resized{800, 600}, CloseRequested{}, KeyDown{Key::Enter}, KeyUp{Key::unknown(77)},
      CharInput{U'ж'},   FocusGained{},    FocusLost{},         BackPressed{},
      Custom{"refresh"}, DragLeave{},      DragEnd{true},       ImePreedit{"ни", std::pair{0u, 2u}},
      ImeCommit{"ниша"}, ImeEnabled{},     ImeDisabled{},       ImeReplace{"x"},
  };
  for (const Event& event : cases) EXPECT_EQ(event.with_offset(5, -2), event) << to_string(event);
}

// The payload keeps the path exactly as given, while the label is reduced to its last named
// component: "/home/op/exports/" stays whole as payload and gives the label "exports".
TEST(DragData, ExternalFile) {
  struct Case {
    std::string path;
    std::optional<std::string> label;
  };
  const std::vector<Case> cases = {
      {"/home/op/readings.xlsx", "readings.xlsx"},
      {"report.pdf", "report.pdf"},
      {"/home/op/exports/", "exports"},  // trailing separator: last named component
      {"/home/op/./a.csv", "a.csv"},
      {"/", std::nullopt},            // a root has no file name
      {"/home/op/..", std::nullopt},  // nor does a parent-directory component
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    DragData d = DragData::external_file(c.path);
    EXPECT_EQ(d.drag_type, "file") << c.path;
    EXPECT_EQ(d.payload, c.path);
    // Expected to be 0 whatever the path.
    EXPECT_EQ(d.source_id, 0u);
    // Compared as optionals, so a missing label is not the same as an empty one.
    EXPECT_EQ(d.label, c.label) << c.path;
  }
}

// One U+FFFD stands for each maximal invalid run, not for each byte. FF and FE can start no
// sequence and give one each; E2 82 is the start of a three-byte sequence cut short by the dot and
// gives a single one. Payload and label must agree on this.
TEST(DragData, ExternalFileReplacesInvalidBytes) {
  DragData d = DragData::external_file(std::string("/tmp/\xff\xfe-\xe2\x82.txt"));
  EXPECT_EQ(d.payload, "/tmp/\uFFFD\uFFFD-\uFFFD.txt");
  EXPECT_EQ(d.label, "\uFFFD\uFFFD-\uFFFD.txt");
}

TEST(CharInput, ControlCharactersAreLeftOut) {
  // The tab vanishes without a substitute, and the letters around it still arrive in order.
  std::vector<Event> got = char_inputs_from_text("a\tb");
  EXPECT_EQ(got, (std::vector<Event>{CharInput{U'a'}, CharInput{U'b'}}));

  // Dropped here are U+007F, U+0085 (C2 85) and U+001B. U+00A0 (C2 A0) lies just past the C1
  // controls and stays, and the lone FF byte arrives as U+FFFD instead of being lost.
  got = char_inputs_from_text("\x7f\xc2\x85\xc2\xa0Ж\x1b\xff€");
  EXPECT_EQ(got, (std::vector<Event>{CharInput{U'\u00A0'}, CharInput{U'Ж'}, CharInput{U'\uFFFD'},
                                     CharInput{U'€'}}));
  // Both edges of the ranges: U+009F is the last C1 control, and the space is the first character
  // after the C0 controls.
  EXPECT_FALSE(is_char_input(U'\u009F'));
  EXPECT_TRUE(is_char_input(U' '));
}

TEST(TextForm, NamesEveryButtonAndKeyKind) {
  // `other(0)` shows that the number is printed even when it is zero.
  const std::vector<std::pair<MouseButton, std::string>> buttons = {
      {MouseButton::Left, "Left"},       {MouseButton::Right, "Right"},
      {MouseButton::Middle, "Middle"},   {MouseButton::Back, "Back"},
      {MouseButton::Forward, "Forward"}, {MouseButton::other(0), "Other(0)"},
  };
  for (const auto& [button, text] : buttons) EXPECT_EQ(to_string(button), text);

  // Takes both ends of the letter, digit and function key runs, where a shifted name table would
  // show first.
  const std::vector<std::pair<Key, std::string>> keys = {
      {Key::A, "A"},          {Key::Z, "Z"},         {Key::Num0, "Num0"},
      {Key::Num9, "Num9"},    {Key::F1, "F1"},       {Key::F12, "F12"},
      {Key::Escape, "Escape"}, {Key::PageDown, "PageDown"}, {Key::Left, "Left"},
      {Key::Down, "Down"},    {Key::Shift, "Shift"}, {Key::Meta, "Meta"},
      {Key::Space, "Space"},  {Key::unknown(0), "Unknown(0)"},
  };
  for (const auto& [key, text] : keys) EXPECT_EQ(to_string(key), text);
}

TEST(TextForm, ShowsVariantsAndFields) {
  // Single unnamed fields go in parentheses and named ones in braces; whole floats keep ".0". Only
  // the enclosing kind of quote is escaped. The string with an embedded NUL needs its explicit
  // length of 8 (1+1+3+2+1 bytes), since a plain literal would end at the NUL.
  const std::vector<std::pair<Event, std::string>> cases = {
      {FocusGained{}, "FocusGained"},
      {KeyDown{Key::PageUp}, "KeyDown(PageUp)"},
      {KeyUp{Key::unknown(1073741912)}, "KeyUp(Unknown(1073741912))"},
      {CharInput{U'я'}, "CharInput('я')"},
      {MouseMove{{-1, -1}}, "MouseMove((-1.0, -1.0))"},
      {MouseDown{MouseButton::other(8), {1.5f, 2}},
       "MouseDown { button: Other(8), position: (1.5, 2.0) }"},
      {MouseWheel{-40, 0, {3, 4}},
       "MouseWheel { delta: -40.0, delta_x: 0.0, position: (3.0, 4.0) }"},
      {Resized{800, 600}, "Resized { width: 800, height: 600 }"},
      {Custom{"a\"b"}, "Custom(\"a\\\"b\")"},
      {Custom{std::string("\0\t\u200B\u0301\xff", 8)}, "Custom(\"\\0\\t\\u{200b}\\u{301}\uFFFD\")"},
      {CharInput{U'\''}, "CharInput('\\'')"},
      {CharInput{U'"'}, "CharInput('\"')"},
      {DragEnd{false}, "DragEnd { cancelled: false }"},
      {ImePreedit{"ab", std::nullopt}, "ImePreedit { text: \"ab\", cursor: None }"},
      {ImePreedit{"ab", std::pair{1u, 2u}}, "ImePreedit { text: \"ab\", cursor: Some((1, 2)) }"},
      {Drop{{0, 0}, DragData{"file", "/a", 0, std::string("a")}},
       "Drop { position: (0.0, 0.0), data: DragData { drag_type: \"file\", payload: \"/a\", "
       "source_id: 0, label: Some(\"a\") } }"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(to_string(event), text);
}

}  // namespace
