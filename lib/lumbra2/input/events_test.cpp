#include "lumbra2/input/events.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::input;

DragData sample_drag() { return DragData{"device", "id-7", 3, std::string("Счётчик")}; }

TEST(Event, VariantIndexFollowsDeclarationOrder) {
  const std::vector<std::pair<Event, std::size_t>> cases = {
      {Resized{1, 2}, 0},
      {CloseRequested{}, 1},
      {MouseMove{{1, 2}}, 2},
      {MouseDown{MouseButton::Left, {}}, 3},
      {MouseUp{MouseButton::Left, {}}, 4},
      {MouseWheel{}, 5},
      {KeyDown{Key::A}, 6},
      {KeyUp{Key::A}, 7},
      {CharInput{U'a'}, 8},
      {TouchStart{}, 9},
      {TouchMove{}, 10},
      {TouchEnd{}, 11},
      {DoubleClick{}, 12},
      {FocusGained{}, 13},
      {FocusLost{}, 14},
      {BackPressed{}, 15},
      {Custom{"x"}, 16},
      {DragStart{}, 17},
      {DragMove{}, 18},
      {DragEnter{}, 19},
      {DragLeave{}, 20},
      {Drop{}, 21},
      {DragEnd{}, 22},
      {ImePreedit{}, 23},
      {ImeCommit{}, 24},
      {ImeEnabled{}, 25},
      {ImeDisabled{}, 26},
      {ImeReplace{}, 27},
  };
  for (const auto& [event, index] : cases) EXPECT_EQ(event.index(), index) << to_string(event);
  EXPECT_EQ(std::variant_size_v<EventVariant>, 28u);
}

TEST(Event, WithOffsetMovesEveryPosition) {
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

TEST(Event, ReadsLikeAVariant) {
  const Event e = MouseDown{MouseButton::Right, {4, 5}};
  ASSERT_TRUE(std::holds_alternative<MouseDown>(e));
  const MouseDown* down = std::get_if<MouseDown>(&e);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->button, MouseButton::Right);
  EXPECT_EQ(std::get_if<MouseUp>(&e), nullptr);
  const bool is_press = std::visit(
      [](const auto& v) { return std::is_same_v<std::decay_t<decltype(v)>, MouseDown>; }, e);
  EXPECT_TRUE(is_press);
  EXPECT_NE(e, Event(MouseDown{MouseButton::Left, {4, 5}}));
}

TEST(Event, WithOffsetCopiesEventsWithoutPosition) {
  const std::vector<Event> cases = {
      Resized{800, 600}, CloseRequested{}, KeyDown{Key::Enter}, KeyUp{Key::unknown(77)},
      CharInput{U'ж'},   FocusGained{},    FocusLost{},         BackPressed{},
      Custom{"refresh"}, DragLeave{},      DragEnd{true},       ImePreedit{"ни", std::pair{0u, 2u}},
      ImeCommit{"ниша"}, ImeEnabled{},     ImeDisabled{},       ImeReplace{"x"},
  };
  for (const Event& event : cases) EXPECT_EQ(event.with_offset(5, -2), event) << to_string(event);
}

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
    EXPECT_EQ(d.source_id, 0u);
    EXPECT_EQ(d.label, c.label) << c.path;
  }
}

TEST(DragData, ExternalFileReplacesInvalidBytes) {
  DragData d = DragData::external_file(std::string("/tmp/\xff\xfe-\xe2\x82.txt"));
  EXPECT_EQ(d.payload, "/tmp/\uFFFD\uFFFD-\uFFFD.txt");
  EXPECT_EQ(d.label, "\uFFFD\uFFFD-\uFFFD.txt");
}

TEST(CharInput, ControlCharactersAreLeftOut) {
  std::vector<Event> got = char_inputs_from_text("a\tb");
  EXPECT_EQ(got, (std::vector<Event>{CharInput{U'a'}, CharInput{U'b'}}));

  got = char_inputs_from_text("\x7f\xc2\x85\xc2\xa0Ж\x1b\xff€");
  EXPECT_EQ(got, (std::vector<Event>{CharInput{U'\u00A0'}, CharInput{U'Ж'}, CharInput{U'\uFFFD'},
                                     CharInput{U'€'}}));
  EXPECT_FALSE(is_char_input(U'\u009F'));
  EXPECT_TRUE(is_char_input(U' '));
}

TEST(MouseButtonAndKey, VariantOrder) {
  EXPECT_EQ(MouseButton::Left, 0);
  EXPECT_EQ(MouseButton::Other, 5);
  EXPECT_EQ(MouseButton::other(4), MouseButton::other(4));
  EXPECT_NE(MouseButton::other(4), MouseButton::other(5));
  EXPECT_NE(MouseButton(MouseButton::Left), MouseButton::other(0));

  EXPECT_EQ(Key::A, 0);
  EXPECT_EQ(Key::Z, 25);
  EXPECT_EQ(Key::Num0, 26);
  EXPECT_EQ(Key::F1, 36);
  EXPECT_EQ(Key::F12, 47);
  EXPECT_EQ(Key::Escape, 48);
  EXPECT_EQ(Key::PageDown, 57);
  EXPECT_EQ(Key::Left, 58);
  EXPECT_EQ(Key::Shift, 62);
  EXPECT_EQ(Key::Space, 66);
  EXPECT_EQ(Key::Unknown, 67);
  EXPECT_EQ(kKeyVariantCount, 68);
  EXPECT_NE(Key::unknown(1), Key::unknown(2));
}

TEST(TextForm, ShowsVariantsAndFields) {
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
