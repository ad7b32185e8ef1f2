// lumbra2-inspect input: raw platform events played into a headless main
// window, printing what its elements receive and what the window is asked
// to do; and `window flags`, the window-state flags line and restyle.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "element_json.hpp"
#include "inspect.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/window/headless.hpp"
#include "support/utf8.hpp"
#include "window_group.hpp"

namespace lumbra2_inspect {
namespace {

namespace app = lumbra2::app;
namespace input = lumbra2::input;
namespace win = lumbra2::window;
using app::handler::AppHandler;

constexpr char kUsage[] = "input replay [--secondary] [--tree F] [--size WxH] [--scale F] < EVENTS";
constexpr char kFlagsUsage[] = "window flags < STATES";

// W3C UI Events code names and their USB HID positions.
struct CodeName {
  std::string_view name;
  std::uint32_t scancode;
};
constexpr CodeName kCodes[] = {
    {"Enter", 40},        {"Escape", 41},      {"Backspace", 42},     {"Tab", 43},         {"Space", 44},
    {"Minus", 45},        {"Equal", 46},       {"BracketLeft", 47},   {"BracketRight", 48}, {"Backslash", 49},
    {"Semicolon", 51},    {"Quote", 52},       {"Backquote", 53},     {"Comma", 54},       {"Period", 55},
    {"Slash", 56},        {"CapsLock", 57},    {"Insert", 73},        {"Home", 74},        {"PageUp", 75},
    {"Delete", 76},       {"End", 77},         {"PageDown", 78},      {"ArrowRight", 79},  {"ArrowLeft", 80},
    {"ArrowDown", 81},    {"ArrowUp", 82},     {"NumpadEnter", 88},   {"Numpad5", 93},     {"F13", 104},
    {"ControlLeft", 224}, {"ShiftLeft", 225},  {"AltLeft", 226},      {"MetaLeft", 227},   {"ControlRight", 228},
    {"ShiftRight", 229},  {"AltRight", 230},   {"MetaRight", 231},    {"BrowserBack", 270},
};
constexpr std::uint32_t kBrowserBackScancode = 270;

std::optional<std::uint32_t> scancode_of(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return input::scancode::kA + static_cast<std::uint32_t>(code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? input::scancode::kDigit0 : input::scancode::kDigit1 + (code[5] - '1');
  }
  if (code.size() >= 2 && code[0] == 'F' && code != "F13") {
    int n = 0;
    const auto [p, ec] = std::from_chars(code.data() + 1, code.data() + code.size(), n);
    if (ec == std::errc() && p == code.data() + code.size() && n >= 1 && n <= 12) {
      return input::scancode::kF1 + static_cast<std::uint32_t>(n - 1);
    }
  }
  for (const CodeName& c : kCodes) {
    if (c.name == code) return c.scancode;
  }
  return std::nullopt;
}

// The layout's key code of a US keyboard for the position.
std::uint32_t keycode_of(std::uint32_t sc) {
  namespace s = input::scancode;
  namespace k = input::keycode;
  if (sc >= s::kA && sc <= s::kZ) return k::kA + (sc - s::kA);
  if (sc >= s::kDigit1 && sc <= s::kDigit9) return '1' + (sc - s::kDigit1);
  switch (sc) {
    case s::kDigit0: return k::kDigit0;
    case s::kReturn: return k::kReturn;
    case s::kEscape: return k::kEscape;
    case s::kBackspace: return k::kBackspace;
    case s::kTab: return k::kTab;
    case s::kSpace: return k::kSpace;
    case s::kDelete: return k::kDelete;
    default: return k::from_scancode(sc);
  }
}

// Splits a line into words; a word in double quotes may hold blanks and the
// escapes \" \\ \n \t \r and \uXXXX. `quoted[i]` tells which were quoted.
struct Words {
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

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
    w.words.push_back(std::move(word));
    w.quoted.push_back(true);
  }
  return w;
}

template <class T>
bool number(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  const auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

using Played = std::variant<win::WindowEvent, win::LumbraUserEvent>;

struct Step {
  std::int64_t ms = 0;
  Played event;
};

std::optional<input::MouseButton> button_named(const std::string& word) {
  if (word == "left") return input::MouseButton::Left;
  if (word == "right") return input::MouseButton::Right;
  if (word == "middle") return input::MouseButton::Middle;
  if (word == "x1") return input::MouseButton::Back;
  if (word == "x2") return input::MouseButton::Forward;
  std::uint16_t n = 0;
  if (number(word, n)) return input::MouseButton::other(n);
  return std::nullopt;
}

// One event line: `MS KIND ARGS`.
std::optional<Step> parse_step(std::string_view line, std::string* error) {
  const std::optional<Words> split = split_words(line, error);
  if (!split) return std::nullopt;
  const std::vector<std::string>& w = split->words;
  const auto bad = [&](std::string_view why) -> std::optional<Step> {
    *error = std::string(why) + ": " + std::string(line);
    return std::nullopt;
  };
  const auto text_at = [&](std::size_t i) { return i < w.size() && split->quoted[i]; };
  if (w.size() < 2) return bad("a time and an event are needed");
  Step step;
  if (!number(w[0], step.ms) || step.ms < 0) return bad("the time is not a whole number of milliseconds");
  const std::string& kind = w[1];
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
    if (i != w.size()) return bad("wheel DY [DX] [lines|pixels]");
    step.event = win::WindowEvent(e);
  } else if (kind == "key" && (n == 2 || n == 4)) {
    const std::optional<std::uint32_t> sc = scancode_of(w[2]);
    if (!sc) return bad("unknown key code");
    win::KeyboardInput k;
    k.scancode = *sc;
    k.keycode = keycode_of(*sc);
    if (*sc == kBrowserBackScancode) k.named = win::NamedKey::BrowserBack;
    if (w[3] == "down") {
      k.state = win::ElementState::Pressed;
    } else if (w[3] == "up") {
      k.state = win::ElementState::Released;
    } else if (w[3] == "repeat") {
      k.state = win::ElementState::Pressed;
      k.repeat = true;
    } else {
      return bad("a key goes down, up or repeat");
    }
    if (n == 4) {
      if (w[4] != "text" || !text_at(5)) return bad("key CODE down|up|repeat [text \"…\"]");
      k.text = w[5];
    }
    step.event = win::WindowEvent(k);
  } else if (kind == "text" && n == 1 && text_at(2)) {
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
  } else {
    return bad("unknown event or wrong arguments");
  }
  return step;
}

// Forwards to the handler and prints, in order, the calls every window of
// the platform got and the loop's end.
class Replay final : public win::ApplicationHandler {
 public:
  Replay(AppHandler& handler, win::HeadlessPlatform& platform) : handler_(handler), platform_(platform) {}

  void flush() {
    for (win::WindowId id = 1; id <= platform_.windows_created(); ++id) {
      const std::shared_ptr<win::HeadlessWindow> w = platform_.window(id);
      if (!w) continue;
      std::size_t& printed = printed_[id];
      for (; printed < w->calls().size(); ++printed) out("window: " + w->calls()[printed]);
    }
  }

  void on_resume(win::ActiveEventLoop& loop) override {
    handler_.on_resume(loop);
    after(loop);
  }
  void on_window_event(win::ActiveEventLoop& loop, win::WindowId id, const win::WindowEvent& event) override {
    handler_.on_window_event(loop, id, event);
    after(loop);
  }
  void on_user_event(win::ActiveEventLoop& loop, win::LumbraUserEvent event) override {
    handler_.on_user_event(loop, std::move(event));
    after(loop);
  }
  void before_wait(win::ActiveEventLoop& loop) override {
    handler_.before_wait(loop);
    after(loop);
  }

 private:
  void after(win::ActiveEventLoop& loop) {
    flush();
    if (loop.exiting() && !exit_printed_) {
      exit_printed_ = true;
      out("exit");
    }
  }

  AppHandler& handler_;
  win::HeadlessPlatform& platform_;
  std::map<win::WindowId, std::size_t> printed_;
  bool exit_printed_ = false;
};

bool parse_size(std::string_view text, std::uint32_t& w, std::uint32_t& h) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  return number(std::string(text.substr(0, x)), w) && number(std::string(text.substr(x + 1)), h) && w > 0 && h > 0;
}

int replay(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {
      {"--tree", true}, {"--size", true}, {"--scale", true}, {"--secondary", false}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("input", error);
  if (!parsed->positional().empty()) return usage_error("input");
  app::AppBuilder config = app::AppBuilder::new_();
  if (auto s = parsed->value("--size")) {
    if (!parse_size(*s, config.width, config.height)) return usage_error("input", "--size takes WxH");
    config.min_width = std::min(config.min_width, config.width);
    config.min_height = std::min(config.min_height, config.height);
  }
  double scale = 1.0;
  if (auto s = parsed->value("--scale"); s && (!number(std::string(*s), scale) || !(scale > 0))) {
    return usage_error("input", "--scale takes a positive number");
  }

  elements::ElementDesc desc;
  try {
    const std::optional<std::string_view> tree = parsed->value("--tree");
    desc = elements::load_tree(tree ? std::optional<std::string>(std::string(*tree)) : std::nullopt);
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }

  std::vector<Step> steps;
  const std::string text = read_stdin();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::optional<Step> step = parse_step(line, &error);
    if (!step) return fail(error);
    steps.push_back(std::move(*step));
  }

  // With --secondary the tree is shown by a secondary window of the same
  // size (the second window made) and the main window holds one quiet box.
  const bool secondary = parsed->has("--secondary");
  const win::WindowId target = secondary ? 2 : 1;

  auto platform = std::make_shared<win::HeadlessPlatform>();
  platform->set_primary_monitor(win::Monitor{{3840, 2160}, scale});
  for (Step& s : steps) {
    const auto at = std::chrono::milliseconds(s.ms);
    if (auto* e = std::get_if<win::WindowEvent>(&s.event)) {
      platform->play(at, target, std::move(*e));
    } else {
      platform->play(at, std::get<win::LumbraUserEvent>(std::move(s.event)));
    }
  }

  Replay* replaying = nullptr;
  const elements::EventSink sink = [&](std::string_view name, const input::Event& event) {
    if (replaying) replaying->flush();
    out(elements::event_line(name, event));
  };
  app::RootFactory main_root = elements::root_factory(desc, sink);
  if (secondary) {
    app::WindowConfig window;
    window.id = "secondary";
    window.width = config.width;
    window.height = config.height;
    config.secondary_windows.emplace_back(std::move(window), *main_root);
    main_root = elements::root_factory(elements::default_tree(), {});
  }
  win::EventLoop loop = win::EventLoop::with_platform(platform);
  AppHandler handler(std::move(config), std::move(main_root), lumbra2::zss::StyleEngine(), false,
                     loop.active().now());
  Replay driver(handler, *platform);
  replaying = &driver;
  if (auto run = win::run_event_loop(loop, driver); !run) return fail(run.error().to_string());
  return 0;
}

int input_main(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != "replay") return usage_error("input");
  return replay(args.subspan(1));
}

const GroupRegistration kInput("input", kUsage, input_main);

// `maximized=B fullscreen=B focused=B`.
bool parse_flags(const std::string& line, bool& maximized, bool& fullscreen, bool& focused) {
  std::istringstream words(line);
  std::string m, f, k, extra;
  if (!(words >> m >> f >> k) || (words >> extra)) return false;
  const auto read = [](const std::string& word, std::string_view key, bool& out) {
    if (word == std::string(key) + "=true") {
      out = true;
    } else if (word == std::string(key) + "=false") {
      out = false;
    } else {
      return false;
    }
    return true;
  };
  return read(m, "maximized", maximized) && read(f, "fullscreen", fullscreen) && read(k, "focused", focused);
}

int flags(std::span<const std::string_view> args) {
  if (!args.empty()) return window_usage_error();
  win::HeadlessPlatform platform;
  const std::shared_ptr<win::Window> made = platform.create_window(win::WindowBuilder::new_());
  auto* window = static_cast<win::HeadlessWindow*>(made.get());
  // The flags start cleared, as on a window that is neither maximised,
  // full screen nor focused.
  window->state().focused = false;

  AppHandler handler(app::AppBuilder::new_(), elements::root_factory(elements::default_tree(), {}),
                     lumbra2::zss::StyleEngine(), false, platform.now());
  handler.main_window = made;
  handler.main_window_id = made->id();
  handler.window_flags_log = stdout;

  const std::string text = read_stdin();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    bool maximized = false, fullscreen = false, focused = false;
    if (!parse_flags(line, maximized, fullscreen, focused)) {
      return fail("expected maximized=B fullscreen=B focused=B, got " + line);
    }
    window->state().maximized = maximized;
    window->state().fullscreen = fullscreen;
    window->state().focused = focused;
    const std::uint8_t before = handler.tree.window_flags;
    handler.sync_window_flags();
    std::fflush(stdout);
    if (handler.tree.window_flags != before) out("restyled");
  }
  return 0;
}

const WindowSubcommand kFlags("flags", kFlagsUsage, flags);

}  // namespace
}  // namespace lumbra2_inspect
