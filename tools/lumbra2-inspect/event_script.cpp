/*
 * Turns the text of an event script into timed steps and plays them into an application handler.
 * parse_steps gives each event line to parse_step, which cuts it up with split_words and builds
 * one step from the words; the first bad line ends the parse. play sorts the steps and then loops:
 * deliver what the platform woke with, play the steps due at `now`, draw the windows that asked
 * for it, choose the next instant. `now` is play's own copy of the script time and has to move
 * together with the platform's clock. Failures leave their reason in `error`, which is written
 * without a null check.
 */
#include "event_script.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>

#include "lumbra2/input/key_mapping.hpp"

namespace lumbra2_inspect::script {
namespace {

namespace input = lumbra2::input;
namespace win = lumbra2::window;

// Shared by the `key` and `back` events, so that both report NamedKey::BrowserBack for the same
// scancode.
constexpr std::uint32_t kBrowserBackScancode = 270;

// The lead byte carries the top bits and each byte after it six more. U+20AC takes the third
// branch: 0x20AC >> 12 is 2 and gives E2, the middle six bits are 02 and give 82, the low six are
// 2C and give AC. Surrogates are not filtered here; split_words refuses them before the call.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Goes through the line once, with `i` on the next unread character. A quote opens quoted text
// only at the start of a word; inside a bare word it is an ordinary character, so `["a"]` stays
// one word with its quotes. A closing quote ends the word even with no blank after it, so `"a"b`
// gives two words. `""` gives an empty word that still counts as quoted, and an empty line gives
// no words at all.
std::optional<Words> split_words(std::string_view line, std::string* error) {
  Words w;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
      w.words.push_back(std::move(word));
      w.quoted.push_back(false);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        word += c;
        continue;
      }
      // A backslash as the last character leaves `closed` false, so it is reported below as
      // unterminated text.
      if (i >= line.size()) break;
      const char e = line[i++];
      switch (e) {
        case 'n': word += '\n'; break;
        case 't': word += '\t'; break;
        case 'r': word += '\r'; break;
        case '"': word += '"'; break;
        case '\\': word += '\\'; break;
        case 'u': {
          std::uint32_t v = 0;
          const auto [p, ec] = std::from_chars(line.data() + i, line.data() + std::min(line.size(), i + 4), v, 16);
          if (ec != std::errc() || p != line.data() + i + 4 || (v >= 0xD800 && v <= 0xDFFF)) {
            *error = "\\u needs four hex digits of a scalar value";
            return std::nullopt;
          }
          i += 4;
          append_utf8(word, v);
          break;
        }
        default:
          *error = std::string("unknown escape \\") + e;
          return std::nullopt;
      }
    }
    if (!closed) {
      *error = "unterminated quoted text";
      return std::nullopt;
    }
    // The two vectors grow together, here and for bare words, so that quoted[i] describes
    // words[i].
    w.words.push_back(std::move(word));
    w.quoted.push_back(true);
  }
  return w;
}

namespace {

// The whole word has to be the number: `12px` stops at p and is refused, as are an empty word and
// a value too large for T. `out` may already be overwritten when this returns false, so callers
// drop it or fail.
template <class T>
bool number(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  const auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

std::optional<input::MouseButton> button_named(const std::string& word) {
  if (word == "left") return input::MouseButton::Left;
  if (word == "right") return input::MouseButton::Right;
  if (word == "middle") return input::MouseButton::Middle;
  if (word == "x1") return input::MouseButton::Back;
  if (word == "x2") return input::MouseButton::Forward;
  std::uint16_t n = 0;
  // Other buttons go by number, which must fit 16 bits: 65535 is taken, 70000 overflows and is
  // unknown.
  if (number(word, n)) return input::MouseButton::other(n);
  return std::nullopt;
}

// One event line: `MS KIND ARGS`.
std::optional<Step> parse_step(std::string_view line, bool signals, std::string* error) {
  const std::optional<Words> split = split_words(line, error);
  if (!split) return std::nullopt;
  const std::vector<std::string>& w = split->words;
  // Adds the offending line to the reason. Errors from split_words are passed on as they are,
  // without the line.
  const auto bad = [&](std::string_view why) -> std::optional<Step> {
    *error = std::string(why) + ": " + std::string(line);
    return std::nullopt;
  };
  // Tells whether word i exists and was quoted. Free text must be quoted, so `text abc` matches no
  // branch below and ends as an unknown event.
  const auto text_at = [&](std::size_t i) { return i < w.size() && split->quoted[i]; };
  // Must come before `n` is computed, since w.size() - 2 would wrap around for a shorter line.
  if (w.size() < 2) return bad("a time and an event are needed");
  Step step;
  if (!number(w[0], step.ms) || step.ms < 0) return bad("the time is not a whole number of milliseconds");
  const std::string& kind = w[1];
  // Counts the arguments after the time and the kind; the arguments themselves start at w[2]. Most
  // branches test n first, which is what makes their indexing valid.
  const std::size_t n = w.size() - 2;
  const auto f64 = [&](std::size_t i, double& v) { return i < w.size() && number(w[i], v); };

  if (kind == "move" && n == 2) {
    win::CursorMoved e;
    if (!f64(2, e.x) || !f64(3, e.y)) return bad("move needs X Y");
    step.event = win::WindowEvent(e);
  } else if (kind == "leave" && n == 0) {
    step.event = win::WindowEvent(win::CursorLeft{});
  } else if ((kind == "press" || kind == "release") && n == 1) {
    const std::optional<input::MouseButton> b = button_named(w[2]);
    if (!b) return bad("unknown button");
    step.event = win::WindowEvent(win::MouseInput{
        kind == "press" ? win::ElementState::Pressed : win::ElementState::Released, *b});
  } else if (kind == "wheel" && n >= 1 && n <= 3) {
    win::MouseWheel e;
    if (!f64(2, e.y)) return bad("wheel needs DY");
    std::size_t i = 3;
    // DX is optional, so a word that is no number is left for the unit test below. In `wheel 1
    // lines` i stays at 3 and `lines` is read as the unit; in `wheel 1 2 lines` it moves on to 4.
    if (i < w.size() && number(w[i], e.x)) ++i;
    if (i < w.size()) {
      if (w[i] == "lines") {
        e.unit = win::MouseWheel::Unit::Lines;
      } else if (w[i] == "pixels") {
        e.unit = win::MouseWheel::Unit::Pixels;
      } else {
        return bad("wheel units are lines or pixels");
      }
      ++i;
    }
    // Refuses words left over after the unit, as in `wheel 1 pixels 2`, where i ends at 4 of 5
    // words.
    if (i != w.size()) return bad("wheel DY [DX] [lines|pixels]");
    step.event = win::WindowEvent(e);
  } else if (kind == "key" && (n == 2 || n == 4)) {
    const std::optional<std::uint32_t> sc = input::scancode_of_code(w[2]);
    if (!sc) return bad("unknown key code");
    win::KeyboardInput k;
    k.scancode = *sc;
    // The keycode is the one of the US layout, whatever layout the machine running the script has.
    k.keycode = input::us_keycode(*sc);
    if (*sc == kBrowserBackScancode) k.named = win::NamedKey::BrowserBack;
    if (w[3] == "down") {
      k.state = win::ElementState::Pressed;
    } else if (w[3] == "up") {
      k.state = win::ElementState::Released;
    } else if (w[3] == "repeat") {
      k.state = win::ElementState::Pressed;
      // A repeat is a press with the flag set, not a state of its own.
      k.repeat = true;
    } else {
      return bad("a key goes down, up or repeat");
    }
    if (n == 4) {
      // `text` is followed by a quoted word at index 5; n == 4 makes w[4] and w[5] exist.
      if (w[4] != "text" || !text_at(5)) return bad("key CODE down|up|repeat [text \"…\"]");
      k.text = w[5];
    }
    step.event = win::WindowEvent(k);
  } else if (kind == "text" && n == 1 && text_at(2)) {
    // Text without a key: only `text` is filled in, and the scancode, keycode and state keep their
    // defaults.
    win::KeyboardInput k;
    k.text = w[2];
    step.event = win::WindowEvent(k);
  } else if (kind == "preedit" && (n == 1 || n == 3) && text_at(2)) {
    win::ImePreedit e{w[2], std::nullopt};
    if (n == 3) {
      std::size_t s = 0, end = 0;
      if (!number(w[3], s) || !number(w[4], end)) return bad("preedit \"…\" [S E]");
      e.cursor = std::make_pair(s, end);
    }
    step.event = win::WindowEvent(e);
  } else if (kind == "commit" && n == 1 && text_at(2)) {
    step.event = win::WindowEvent(win::ImeCommit{w[2]});
  } else if (kind == "mods") {
    // Starts from a fresh set, so each `mods` line names all the modifiers held from then on;
    // nothing carries over from an earlier line.
    input::Modifiers m;
    for (std::size_t i = 2; i < w.size(); ++i) {
      if (w[i] == "shift") {
        m.shift = true;
      } else if (w[i] == "ctrl") {
        m.ctrl = true;
      } else if (w[i] == "alt") {
        m.alt = true;
      } else if (w[i] == "super") {
        m.super_key = true;
      } else {
        return bad("unknown modifier");
      }
    }
    step.event = win::WindowEvent(win::ModifiersChanged{m});
  } else if (kind == "touch" && n == 4) {
    win::Touch t;
    if (w[2] == "start") {
      t.phase = win::Touch::Phase::Started;
    } else if (w[2] == "move") {
      t.phase = win::Touch::Phase::Moved;
    } else if (w[2] == "end") {
      t.phase = win::Touch::Phase::Ended;
    } else if (w[2] == "cancel") {
      t.phase = win::Touch::Phase::Cancelled;
    } else {
      return bad("touch start|move|end|cancel ID X Y");
    }
    if (!number(w[3], t.id) || !f64(4, t.x) || !f64(5, t.y)) return bad("touch start|move|end|cancel ID X Y");
    step.event = win::WindowEvent(t);
  } else if (kind == "drop" && n == 1 && text_at(2)) {
    step.event = win::WindowEvent(win::DroppedFile{w[2]});
  } else if (kind == "hover" && n == 1 && text_at(2)) {
    step.event = win::WindowEvent(win::HoveredFile{w[2]});
  } else if (kind == "hover-cancel" && n == 0) {
    step.event = win::WindowEvent(win::HoveredFileCancelled{});
  } else if (kind == "focus" && n == 1 && (w[2] == "in" || w[2] == "out")) {
    step.event = win::WindowEvent(win::Focused{w[2] == "in"});
  } else if (kind == "resize" && n == 2) {
    win::Resized r;
    if (!number(w[2], r.width) || !number(w[3], r.height)) return bad("resize W H");
    step.event = win::WindowEvent(r);
  } else if (kind == "scale" && n == 1) {
    win::ScaleFactorChanged s;
    // The negated comparison also refuses NaN, which from_chars can read from the word `nan`.
    if (!f64(2, s.scale_factor) || !(s.scale_factor > 0)) return bad("scale F");
    step.event = win::WindowEvent(s);
  } else if (kind == "close" && n == 0) {
    step.event = win::WindowEvent(win::CloseRequested{});
  } else if (kind == "back" && n == 0) {
    win::KeyboardInput k;
    k.scancode = kBrowserBackScancode;
    k.keycode = input::keycode::from_scancode(kBrowserBackScancode);
    k.named = win::NamedKey::BrowserBack;
    step.event = win::WindowEvent(k);
  } else if (kind == "user" && n >= 1) {
    const std::string& what = w[2];
    if (what == "show" && n == 1) {
      step.event = win::LumbraUserEvent::show();
    } else if (what == "hide" && n == 1) {
      step.event = win::LumbraUserEvent::hide();
    } else if (what == "toggle" && n == 1) {
      step.event = win::LumbraUserEvent::toggle_visibility();
    } else if (what == "exit" && n == 1) {
      step.event = win::LumbraUserEvent::exit();
    } else if (what == "activate" && n == 1) {
      step.event = win::LumbraUserEvent::activate();
    } else if (what == "menu" && n == 2) {
      step.event = win::LumbraUserEvent::menu_item(w[3]);
    } else {
      return bad("user show|hide|toggle|exit|activate|menu ID");
    }
  } else if (kind == "signal" && signals && n == 2) {
    SignalSet s{w[2], w[3]};
    // The value must be a bare word, because split_words strips the quotes and the JSON text would
    // be lost. `5` and `["a"]` pass, `"a"` does not.
    if (split->quoted[2] || split->quoted[3] || !nlohmann::json::accept(w[3])) return bad("signal S V");
    step.event = std::move(s);
  } else if (kind == "navigate" && signals && n == 2) {
    if (split->quoted[2] || !text_at(3)) return bad("navigate ROUTER \"PATH\"");
    step.event = RouterNavigate{w[2], w[3]};
  } else if (kind == "end" && n == 0) {
    step.event = End{};
  } else {
    return bad("unknown event or wrong arguments");
  }
  return step;
}

// The headless platform moves its clock only in a blocking wait for a
// scripted event, so the clock is moved by one scripted for no window.
constexpr lumbra2::window::WindowId kNoWindow = 999;
// Frames drawn at one instant for elements still dirty after a frame.
constexpr int kMaxSameInstant = 8;

}  // namespace

// Stops at the first bad line and returns none of the steps before it. The order of the lines is
// kept as written; sorting is left to play.
std::optional<std::vector<Step>> parse_steps(std::string_view text, bool signals, std::string* error) {
  std::vector<Step> steps;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::optional<Step> step = parse_step(line, signals, error);
    if (!step) return std::nullopt;
    steps.push_back(std::move(*step));
  }
  return steps;
}

bool play(lumbra2::app::handler::AppHandler& handler, win::EventLoop& loop, win::HeadlessPlatform& platform,
          std::vector<Step> steps, win::WindowId target, const PlayHooks& hooks, std::string* error) {
  // The parser accepts times in any order, while the loop below relies on ascending ones. The
  // stable sort keeps steps of one millisecond in script order, which matters for a press and
  // release at the same time.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.ms < b.ms; });
  // With the last step at 500 ms frames may run until 10500; an `end` at 200 makes the limit 200
  // instead. After sorting, the first End found is the earliest one.
  std::int64_t stop = steps.empty() ? kFramesAfterMs : steps.back().ms + kFramesAfterMs;
  for (const Step& s : steps) {
    if (std::holds_alternative<End>(s.event)) {
      stop = s.ms;
      break;
    }
  }

  win::ActiveEventLoop& active = loop.active();
  const auto called = [&] {
    if (hooks.after_call) hooks.after_call();
  };
  std::vector<win::PlatformEvent> woken;
  // User events posted by other threads, and events a window queued for
  // itself (text input turned on or off); the clock's own event is dropped.
  const auto deliver_woken = [&] {
    // User events are moved out of `woken`, and the list is cleared at the end so that the next
    // wait starts from an empty one.
    for (win::PlatformEvent& item : woken) {
      if (auto* user = std::get_if<win::LumbraUserEvent>(&item)) {
        handler.on_user_event(active, std::move(*user));
        called();
      } else if (auto* own = std::get_if<win::EventFor>(&item); own != nullptr && own->window != kNoWindow) {
        handler.on_window_event(active, own->window, own->event);
        called();
      }
    }
    woken.clear();
  };

  // The handler is resumed before the first wait, so what its windows queue while being made is
  // delivered in the first pass, ahead of steps at 0 ms.
  handler.on_resume(active);
  called();
  std::int64_t now = 0;
  std::size_t next = 0;
  int same_instant = 0;  // frames drawn at `now` for dirty elements
  while (!active.exiting()) {
    if (auto waited = platform.wait(false, woken); !waited) {
      *error = waited.error().to_string();
      return false;
    }
    deliver_woken();
    bool ended = false;
    // Plays every step that is due, stopping as soon as the handler asks to exit or an End is
    // reached. Steps listed before an `end` of the same millisecond are still played, those after
    // it are not.
    for (; next < steps.size() && steps[next].ms <= now && !active.exiting() && !ended; ++next) {
      Step& s = steps[next];
      if (auto* e = std::get_if<win::WindowEvent>(&s.event)) {
        // The window takes the event before the handler hears of it. If the target window does not
        // exist, the handler is still called.
        if (const auto window = platform.window(target)) window->apply(*e);
        handler.on_window_event(active, target, *e);
      } else if (auto* user = std::get_if<win::LumbraUserEvent>(&s.event)) {
        handler.on_user_event(active, std::move(*user));
      } else if (auto* set = std::get_if<SignalSet>(&s.event)) {
        if (hooks.signal) hooks.signal(*set);
      } else if (auto* nav = std::get_if<RouterNavigate>(&s.event)) {
        if (hooks.navigate) hooks.navigate(*nav);
      } else {
        ended = true;
      }
      called();
    }
    if (ended || active.exiting()) break;

    // The requests themselves are read from the windows in the loop below, so the queued wakes for
    // them are not needed.
    platform.discard_redraw_wakes();
    if (hooks.before_frame) hooks.before_frame();
    for (const auto& window : active.live_windows()) {
      if (!window->take_redraw_request()) continue;
      handler.on_window_event(active, window->id(), win::RedrawRequested{});
      called();
    }
    handler.before_wait(active);
    called();
    if (active.exiting()) break;

    // A changed signal is drawn at once, as an idle loop would; what keeps
    // asking for frames after that gets one per frame interval.
    if (lumbra2::app::handler::AppHandler::holds_dirty_element(handler.tree) && same_instant < kMaxSameInstant) {
      ++same_instant;
      continue;
    }
    // The maximum stands for no step left; unless a window wants a frame it lies beyond `stop` and
    // ends the loop. With now at 100, a redraw pending and the next step at 110, `at` becomes 110;
    // with the step at 200 it becomes 116.
    std::int64_t at = next < steps.size() ? steps[next].ms : std::numeric_limits<std::int64_t>::max();
    const auto windows = active.live_windows();
    if (std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->redraw_pending(); })) {
      at = std::min(at, now + kFrameMs);
    }
    if (at > stop) break;
    same_instant = 0;
    // The wakes of redraws asked for since are handled above, by the
    // windows' pending flags; left queued they would end the wait below
    // before the clock moved, and an animation would get frames of 0 s.
    platform.discard_redraw_wakes();
    // The event for kNoWindow gives the blocking wait something to wake for at `at`; deliver_woken
    // then drops it.
    platform.play(std::chrono::milliseconds(at), kNoWindow, win::CursorEntered{});
    if (auto waited = platform.wait(true, woken); !waited) {
      *error = waited.error().to_string();
      return false;
    }
    deliver_woken();
    // Set only after the wait has moved the platform's clock. The steps due at this time are
    // played at the top of the next pass.
    now = at;
  }
  // What the last frame made a window queue for itself still arrives.
  if (!active.exiting()) {
    if (auto waited = platform.wait(false, woken); !waited) {
      *error = waited.error().to_string();
      return false;
    }
    deliver_woken();
  }
  // An exit asked for by the handler counts as success too; only a failed wait returns false.
  return true;
}

}  // namespace lumbra2_inspect::script
