// lumbra2-inspect input: raw platform events played into a headless main
// window, printing what its elements receive and what the window is asked
// to do; and `window flags`, the window-state flags line and restyle.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_runner.hpp"
#include "element_json.hpp"
#include "event_script.hpp"
#include "inspect.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/window/headless.hpp"
#include "support/number_text.hpp"
#include "widget_form.hpp"
#include "window_group.hpp"

namespace lumbra2_inspect {
namespace {

namespace app = lumbra2::app;
namespace input = lumbra2::input;
namespace win = lumbra2::window;
using app::handler::AppHandler;

constexpr char kUsage[] = "input replay [--secondary] [--tree F] [--size WxH] [--scale F] < EVENTS";
constexpr char kFlagsUsage[] = "window flags < STATES";

// Prints, in order, the calls every window of the platform got and the
// loop's end.
class WindowLog {
 public:
  explicit WindowLog(win::HeadlessPlatform& platform) : platform_(platform) {}

  // Prints just the calls added since the last flush. printed_ holds a count per window, zero for
  // one not seen before: with 3 printed and 5 recorded, the fourth and fifth come out. Ids are
  // walked from 1 to the number of windows created, and an id whose window is gone is skipped.
  // Within one flush all new calls of window 1 precede those of window 2.
  void flush() {
    for (win::WindowId id = 1; id <= platform_.windows_created(); ++id) {
      const std::shared_ptr<win::HeadlessWindow> w = platform_.window(id);
      if (!w) continue;
      std::size_t& printed = printed_[id];
      for (; printed < w->calls().size(); ++printed) out("window: " + w->calls()[printed]);
    }
  }
  void after(const win::ActiveEventLoop& loop) {
    flush();
    // `exit` is printed once, however many calls follow while the loop is exiting, and after the
    // window calls that came before it.
    if (loop.exiting() && !exit_printed_) {
      exit_printed_ = true;
      out("exit");
    }
  }

 private:
  // Held by reference, so the platform must outlive the log.
  win::HeadlessPlatform& platform_;
  std::map<win::WindowId, std::size_t> printed_;
  bool exit_printed_ = false;
};

// Checks all options, the tree and the whole script before anything is played, so a bad event line
// yields an error and no partial output. Wrong options return 2, a bad tree, script or platform
// failure 1.
int replay(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {
      {"--tree", true}, {"--size", true}, {"--scale", true}, {"--secondary", false}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("input", error);
  if (!parsed->positional().empty()) return usage_error("input");
  app::AppBuilder config = app::AppBuilder::new_();
  if (auto s = parsed->value("--size")) {
    const auto size = parse_window_size(*s);
    if (!size) return usage_error("input", "--size takes WxH");
    config = tool_config(size->first, size->second);
  }
  double scale = 1.0;
  if (auto s = parsed->value("--scale")) {
    const std::optional<double> v = support::parse_f64(*s);
    // Written as a negation so that NaN is refused along with zero and negative numbers.
    if (!v || !(*v > 0)) return usage_error("input", "--scale takes a positive number");
    scale = *v;
  }

  elements::ElementDesc desc;
  try {
    desc = elements::load_tree(parsed->value("--tree"));
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }

  // The `false` turns off `signal` and `navigate` lines; this command sets no hooks for them.
  const std::optional<std::vector<script::Step>> steps = script::parse_steps(read_stdin(), false, &error);
  if (!steps) return fail(error);

  // With --secondary the tree is shown by a secondary window of the same
  // size (the second window made) and the main window holds one quiet box.
  const bool secondary = parsed->has("--secondary");
  const win::WindowId target = secondary ? 2 : 1;

  auto platform = std::make_shared<win::HeadlessPlatform>();
  platform->set_primary_monitor(win::Monitor{{3840, 2160}, scale});
  WindowLog log(*platform);
  // Prints the pending window calls first, so that a call made before an element received an event
  // also appears before that event's line.
  const auto say = [&](std::string_view line) {
    log.flush();
    out(line);
  };
  // Lines from the widget form take the same way out and keep their place among the window calls.
  widget_form::session().log = say;
  const elements::EventSink sink = [&](std::string_view name, const input::Event& event) {
    say(elements::event_line(name, event));
  };
  app::RootFactory main_root = elements::root_factory(desc, sink);
  if (secondary) {
    app::WindowConfig window;
    window.id = "secondary";
    window.width = config.width;
    window.height = config.height;
    // The tree goes to the secondary window before main_root is replaced. The default tree gets an
    // empty sink, so the main window's elements print no events.
    config.secondary_windows.emplace_back(std::move(window), *main_root);
    main_root = elements::root_factory(elements::default_tree(), {});
  }
  win::EventLoop loop = win::EventLoop::with_platform(platform);
  AppHandler handler(std::move(config), std::move(main_root), lumbra2::zss::StyleEngine(), false,
                     loop.active().now());
  script::PlayHooks hooks;
  // play runs this after each call into the handler, which ties the printed window calls to the
  // event that caused them.
  hooks.after_call = [&] { log.after(loop.active()); };
  if (!script::play(handler, loop, *platform, *steps, target, hooks, &error)) return fail(error);
  return 0;
}

int input_main(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != "replay") return usage_error("input");
  return replay(args.subspan(1));
}

const GroupRegistration kInput("input", kUsage, input_main);

// `maximized=B fullscreen=B focused=B`.
bool parse_flags(const std::string& line, bool& maximized, bool& fullscreen, bool& focused) {
  // Exactly three words in this fixed order: the first test fails on fewer, reading `extra`
  // catches a fourth.
  std::istringstream words(line);
  std::string m, f, k, extra;
  if (!(words >> m >> f >> k) || (words >> extra)) return false;
  // Accepts `key=true` and `key=false` literally and leaves `out` alone for anything else.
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

// Drives the handler without an event loop: each input line is written into the window's state,
// then the handler is told to compare. Takes no arguments; the states come from stdin.
int flags(std::span<const std::string_view> args) {
  if (!args.empty()) return window_usage_error();
  win::HeadlessPlatform platform;
  const std::shared_ptr<win::Window> made = platform.create_window(win::WindowBuilder::new_());
  // The headless platform makes headless windows, so the cast holds; it gives access to the state
  // that the loop below sets by hand.
  auto* window = static_cast<win::HeadlessWindow*>(made.get());
  // The flags start cleared, as on a window that is neither maximised,
  // full screen nor focused.
  window->state().focused = false;

  AppHandler handler(app::AppBuilder::new_(), elements::root_factory(elements::default_tree(), {}),
                     lumbra2::zss::StyleEngine(), false, platform.now());
  // Nothing here resumes the handler, so its main window is put in place directly.
  handler.main_window = made;
  handler.main_window_id = made->id();
  handler.window_flags_log = stdout;

  const std::string text = read_stdin();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    bool maximized = false, fullscreen = false, focused = false;
    if (!parse_flags(line, maximized, fullscreen, focused)) {
      // The lines before a malformed one have already been handled and printed by then.
      return fail("expected maximized=B fullscreen=B focused=B, got " + line);
    }
    window->state().maximized = maximized;
    window->state().fullscreen = fullscreen;
    window->state().focused = focused;
    // Kept to tell whether the sync changed the flags in the tree: `restyled` appears only when
    // they differ, so repeating a state prints none.
    const std::uint8_t before = handler.tree.window_flags;
    handler.sync_window_flags();
    std::fflush(stdout);
    if (handler.tree.window_flags != before) out("restyled");
  }
  return 0;
}

// Registered under the `window` group rather than as a group of its own, which is why bad
// arguments go to window_usage_error.
const WindowSubcommand kFlags("flags", kFlagsUsage, flags);

}  // namespace
}  // namespace lumbra2_inspect
