/*
 * Feeds hand-made SDL_Event values to SdlEventTranslator and compares the window events that come
 * out, written as text. The helpers fill in one SDL event each, and the fixture's batch()
 * translates a list of them, flushes, and turns the results into strings. The translator keeps
 * state from one batch to the next, so the order of batches within a test matters, while
 * googletest builds a new fixture for each test. The metrics are held by reference, which lets a
 * test change the scale or ratio between batches.
 */
#include "lumbra2/window/sdl_events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "lumbra2/input/key_mapping.hpp"

namespace lumbra2::window {
namespace {

using ::testing::ElementsAre;

// Stands in for real windows. The position is fixed at 95, 70 so that it differs from the 100, 100
// a moved event carries, and a check can tell which of the two was reported.
class FixedMetrics : public SdlWindowMetrics {
 public:
  double ratio = 1.0;
  double scale = 1.0;
  double pixel_ratio(WindowId) const override { return ratio; }
  std::optional<PhysicalSize> pixel_size(WindowId) const override { return PhysicalSize{800, 600}; }
  std::optional<double> scale_factor(WindowId) const override { return scale; }
  std::optional<PhysicalPosition> outer_position(WindowId) const override { return PhysicalPosition{95, 70}; }
};

// The expected texts spell this id out as a leading 7, so the two must change together.
constexpr WindowId kWin = 7;

SDL_Event key(std::uint32_t type, SDL_Scancode sc, SDL_Keycode sym, std::uint16_t mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = kWin;
  // The state follows from the type: whatever is not SDL_KEYDOWN counts as released.
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = kWin;
  std::strncpy(e.text.text, t, sizeof(e.text.text) - 1);
  return e;
}

SDL_Event editing(const char* t, int start, int length) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = kWin;
  std::strncpy(e.edit.text, t, sizeof(e.edit.text) - 1);
  // Both numbers count characters, not bytes, which matters once the text is not ASCII.
  e.edit.start = start;
  e.edit.length = length;
  return e;
}

SDL_Event window_event(std::uint8_t which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = kWin;
  e.window.event = which;
  return e;
}

struct TranslatorTest : ::testing::Test {
  FixedMetrics metrics;
  // The types are wake, redraw and ime in that order; tests that build such events by hand repeat
  // 0x9001 and 0x9002. The metrics member must stay declared above this one, since its reference
  // is taken here.
  SdlEventTranslator translator{metrics, {0x9000, 0x9001, 0x9002}};

  // One batch: the events, then the end of the batch; the texts of what came out.
  std::vector<std::string> batch(std::initializer_list<SDL_Event> events) {
    std::vector<PlatformEvent> out;
    for (const auto& e : events) translator.translate(e, out);
    // A press in last place is still held by the translator at this point; without the flush the
    // F11 check below would get an empty list.
    translator.flush(out);
    std::vector<std::string> texts;
    for (const auto& item : out) {
      if (const auto* e = std::get_if<EventFor>(&item)) {
        texts.push_back(std::to_string(e->window) + " " + to_string(e->event));
      } else if (const auto* r = std::get_if<RedrawFor>(&item)) {
        texts.push_back("redraw " + std::to_string(r->window));
      }
    }
    return texts;
  }
};

// The caller puts the quotes into `text` itself, so that None can be passed as well. The name is
// fixed to None, so keys with a name need their text written out.
std::string key_text(std::uint32_t sc, std::uint32_t kc, const char* text, const char* state, bool repeat = false) {
  return "7 KeyboardInput { scancode: " + std::to_string(sc) + ", keycode: " + std::to_string(kc) +
         ", named: None, text: " + text + ", state: " + state + ", repeat: " + (repeat ? "true" : "false") + " }";
}

TEST_F(TranslatorTest, TextRightAfterAKeyPressIsThatKeysText) {
  EXPECT_THAT(batch({key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), text("a"), key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)}),
              ElementsAre(key_text(4, 'a', "\"a\"", "Pressed"), key_text(4, 'a', "None", "Released")));
  // A dead key: the second stroke carries the composed text, joined over
  // consecutive text events; auto-repeat is kept.
  EXPECT_THAT(batch({key(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e, 0, true), text("\xC3\xA9"), text("x")}),
              ElementsAre(key_text(8, 'e', "\"éx\"", "Pressed", true)));
  // A key press waits for its text only until the batch ends.
  EXPECT_THAT(batch({key(SDL_KEYDOWN, SDL_SCANCODE_F11, SDLK_F11)}),
              ElementsAre(key_text(68, input::keycode::from_scancode(68), "None", "Pressed")));
}

// Each Cyrillic letter takes two bytes, so start 1 and length 1 in characters become bytes 2 to 4.
// The commit ends the composition, which is why the z after it is a keyless press again.
TEST_F(TranslatorTest, TextWithoutAKeyIsKeylessAndDuringAPreeditACommit) {
  EXPECT_THAT(batch({text("z")}),
              ElementsAre("7 KeyboardInput { scancode: 0, keycode: 0, named: None, text: \"z\", state: Pressed, "
                          "repeat: false }"));
  // The cursor counts characters; the event counts bytes.
  EXPECT_THAT(batch({editing("\xD0\xB0\xD0\xB1\xD0\xB2", 1, 1), text("\xD0\xB0\xD0\xB1\xD0\xB2"), text("z")}),
              ElementsAre("7 ImePreedit { text: \"абв\", cursor: (2, 4) }", "7 ImeCommit(\"абв\")",
                          "7 KeyboardInput { scancode: 0, keycode: 0, named: None, text: \"z\", state: Pressed, "
                          "repeat: false }"));
  // The first empty edit closes the composition and clears the cursor; the second finds none open
  // and adds nothing.
  EXPECT_THAT(batch({editing("ab", 0, 0), editing("", 0, 0), editing("", 0, 0)}),
              ElementsAre("7 ImePreedit { text: \"ab\", cursor: (0, 0) }", "7 ImePreedit { text: \"\", cursor: None }"));
}

// Three of the events carry Shift or its loss, yet only a difference from the last known modifiers
// is reported: LSHIFT, LSHIFT, 0 gives two changes. The held A leaves with its text before the
// change that the Shift release brings.
TEST_F(TranslatorTest, ModifierChangesPrecedeTheirKey) {
  EXPECT_THAT(batch({key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
                     key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A"),
                     key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0)}),
              ElementsAre("7 ModifiersChanged { shift: true, ctrl: false, alt: false, super: false }",
                          key_text(225, SDLK_LSHIFT, "None", "Pressed"), key_text(4, 'a', "\"A\"", "Pressed"),
                          "7 ModifiersChanged { shift: false, ctrl: false, alt: false, super: false }",
                          key_text(225, SDLK_LSHIFT, "None", "Released")));
}

TEST_F(TranslatorTest, WindowAndPointerEvents) {
  metrics.ratio = 2.0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = kWin;
  motion.motion.x = 10;
  motion.motion.y = 20;
  SDL_Event synthetic = motion;
  // A motion that SDL made up from a touch gives nothing, so the expected list has a single
  // CursorMoved.
  synthetic.motion.which = SDL_TOUCH_MOUSEID;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = kWin;
  press.button.button = SDL_BUTTON_X1;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = kWin;
  wheel.wheel.preciseY = 1.5f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_Event redraw{};
  redraw.type = 0x9001;
  redraw.user.windowID = kWin;
  // The keycode is the scancode with bit 30 set: 1073741824 + 270 = 1073742094.
  SDL_Event back = key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK);
  SDL_Event moved = window_event(SDL_WINDOWEVENT_MOVED);
  moved.window.data1 = 100;
  moved.window.data2 = 100;
  EXPECT_THAT(batch({moved}), ElementsAre("7 Moved(95, 70)"));
  EXPECT_THAT(batch({quit, window_event(SDL_WINDOWEVENT_EXPOSED), window_event(SDL_WINDOWEVENT_MINIMIZED),
                     window_event(SDL_WINDOWEVENT_RESTORED), window_event(SDL_WINDOWEVENT_CLOSE), motion, synthetic,
                     press, wheel, redraw, back}),
              ElementsAre("7 RedrawRequested", "7 Resized(0, 0)", "7 Resized(800, 600)", "7 CloseRequested",
                          "7 CursorMoved(20, 40)", "7 MouseInput { state: Pressed, button: Back }",
                          "7 MouseWheel { lines: (0, -1.5) }", "redraw 7",
                          "7 KeyboardInput { scancode: 270, keycode: 1073742094, named: BrowserBack, text: None, "
                          "state: Pressed, repeat: false }"));
}

TEST_F(TranslatorTest, TextInputTurnedOnAndOffIsTheWindowsImeEvent) {
  SDL_Event on{};
  on.type = 0x9002;
  on.user.windowID = kWin;
  on.user.code = 1;
  SDL_Event off = on;
  off.user.code = 0;
  EXPECT_THAT(batch({on, off}), ElementsAre("7 ImeEnabled", "7 ImeDisabled"));
}

TEST_F(TranslatorTest, AMoveToADisplayOfAnotherScaleChangesTheScale) {
  translator.remember_scale(kWin, 1.0);
  EXPECT_THAT(batch({window_event(SDL_WINDOWEVENT_DISPLAY_CHANGED)}), ElementsAre());
  // The first event after this reports 2 and stores it, so the second one finds no difference.
  metrics.scale = 2.0;
  EXPECT_THAT(batch({window_event(SDL_WINDOWEVENT_DISPLAY_CHANGED), window_event(SDL_WINDOWEVENT_DISPLAY_CHANGED)}),
              ElementsAre("7 ScaleFactorChanged(2)"));
}

}  // namespace
}  // namespace lumbra2::window
