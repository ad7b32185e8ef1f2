// app: an element tree in the JSON element form run as an application.
// `app run` opens a real window and prints what the elements receive;
// `app shot` draws the first frame headless into a PNG.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app_runner.hpp"
#include "element_json.hpp"
#include "inspect.hpp"
#include "lumbra2/gpu/api/device.hpp"
#include "lumbra2/window/headless.hpp"
#include "lumbra2/window/sdl_platform.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::app::handler::AppHandler;
using namespace lumbra2_inspect::elements;

// Brackets mark what may be left out; for `app shot` the code insists on --size and --out, while
// `app run` falls back to the defaults in Common.
constexpr std::string_view kUsage =
    "app run [--tree F] [--size WxH] [--title T] [--copy TEXT] [--tray] [--single-instance ID] [--secondary F]\n"
    "app shot [--tree F] --size WxH --out PNG";

// A line at once: a test reads the output while the window is still open.
void say(std::string_view line) {
  // Output to a pipe or file is buffered by the C library, so without the flush a reader would see
  // the line only when the buffer fills or the program ends.
  out(line);
  std::fflush(stdout);
}

// What both subcommands need before an application can start. The size here is used only by `app
// run` without --size.
struct Common {
  ElementDesc tree;
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
};

// --tree and --size; nullopt after reporting a problem in `rc`.
std::optional<Common> common_options(const ParsedArgs& parsed, bool size_required, int& rc) {
  // `rc` is written only on the paths that return nullopt, so a caller must return it exactly when
  // the result is empty. The size is checked before the tree file is read, so with both wrong the
  // size is the one reported.
  Common c;
  if (const auto size = parsed.value("--size")) {
    const auto wh = parse_window_size(*size);
    if (!wh) {
      rc = usage_error("app", "--size takes WxH, whole numbers from 1");
      return std::nullopt;
    }
    // "800x600" arrives here as 800 and 600; "0x600" has already been turned away.
    c.width = wh->first;
    c.height = wh->second;
  } else if (size_required) {
    rc = usage_error("app", "--size is required");
    return std::nullopt;
  }
  // An absent --tree is passed on as an empty optional, and load_tree decides what that means. Its
  // FormError must not leave this function, since the callers have no handler for it.
  try {
    c.tree = load_tree(parsed.value("--tree"));
  } catch (const FormError& e) {
    rc = fail(e.what());
    return std::nullopt;
  }
  return c;
}

// Fills the configuration from the options, sets the hooks and stays in run_app until the window's
// loop ends. Option and file problems return before run_app, so no window opens for a bad command
// line.
int run(std::span<const std::string_view> args) {
  constexpr OptionSpec kSpecs[] = {{"--tree", true},  {"--size", true},          {"--title", true},
                                   {"--copy", true},  {"--single-instance", true}, {"--secondary", true},
                                   {"--tray", false}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("app", error);
  if (!parsed->positional().empty()) return usage_error("app");
  int rc = 0;
  std::optional<Common> c = common_options(*parsed, false, rc);
  if (!c) return rc;

  lumbra2::app::AppBuilder config = tool_config(c->width, c->height);
  // Set before the loop starts, so that what the session logs while the window is open goes
  // through `say` and is flushed line by line.
  widget_form::session().log = say;
  if (const auto title = parsed->value("--title")) config.title = std::string(*title);
  if (parsed->has("--tray")) {
    // The tooltip copies the title, so this has to come after --title has been applied.
    config.tray = lumbra2::app::TrayConfig{}.menu_show("Show").menu_exit("Exit").with_tooltip(config.title);
  }
  if (const auto id = parsed->value("--single-instance")) config.single_instance_id = std::string(*id);
  if (const auto file = parsed->value("--secondary")) {
    // Loaded up front, so a bad second tree ends the command before the main window is opened.
    ElementDesc desc;
    try {
      desc = load_tree(*file);
    } catch (const FormError& e) {
      return fail(e.what());
    }
    lumbra2::app::WindowConfig window;
    window.id = "secondary";
    window.width = 320;
    window.height = 240;
    window.relative_to_main = true;
    window.offset = {40, 40};
    // Its elements' events print like the main window's.
    const lumbra2::app::RootFactory factory =
        root_factory(desc, [](std::string_view name, const lumbra2::input::Event& event) {
          say(event_line(name, event));
        });
    config.secondary_windows.emplace_back(window, *factory);
  }

  // A view, not a copy of the text. The hook that captures it runs inside run_app, while the
  // arguments are still alive.
  const std::optional<std::string_view> copy = parsed->value("--copy");
  AppRunHooks hooks;
  hooks.ready = [copy](AppHandler&, lumbra2::window::ActiveEventLoop&) {
    // The clipboard of a live window, so other programs can read it while
    // the loop runs.
    if (copy && !lumbra2::window::SdlClipboard().set_text(*copy)) say("copy failed");
    // Printed after the clipboard attempt, so a reader that waits for this line can go straight to
    // the clipboard. A failed copy adds its own line first and does not stop the run.
    say("ready");
  };
  hooks.user_event = [](const lumbra2::window::LumbraUserEvent& event) {
    say("user: " + lumbra2::window::to_string(event));
  };
  // Without a platform run_app uses SDL, which is what makes this a real window.
  run_app(std::move(config),
          root_factory(c->tree, [](std::string_view name, const lumbra2::input::Event& event) {
            say(event_line(name, event));
          }),
          nullptr, hooks);
  // Also printed when the single-instance guard makes run_app return early; in that case no
  // "ready" line comes before it.
  say("exit");
  return 0;
}

// Runs the application headless and reads the surface back in the `finished` hook, the last moment
// at which the handler and its GPU state exist. The hook cannot return a value, so it reports
// through the locals `problem`, `w` and `h`.
int shot(std::span<const std::string_view> args) {
  constexpr OptionSpec kSpecs[] = {{"--tree", true}, {"--size", true}, {"--out", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("app", error);
  if (!parsed->positional().empty()) return usage_error("app");
  const std::optional<std::string_view> out_path = parsed->value("--out");
  if (!out_path) return usage_error("app", "--out is required");
  int rc = 0;
  std::optional<Common> c = common_options(*parsed, true, rc);
  if (!c) return rc;

  // Nothing is scripted: the loop ends at its first wait, after the first
  // frame.
  auto platform = std::make_shared<lumbra2::window::HeadlessPlatform>();
  std::optional<std::string> problem;
  std::uint32_t w = 0, h = 0;
  AppRunHooks hooks;
  hooks.finished = [&](AppHandler& app) {
    // No GPU state or no surface means there is nothing to read, and the members used below would
    // be null.
    if (!app.gpu || !app.gpu->surface) {
      problem = "no frame was drawn";
      return;
    }
    auto frame = app.gpu->surface->get_current_texture();
    if (!frame) {
      problem = "no surface texture";
      return;
    }
    // Taken from the surface's configuration and not from --size, so the PNG and the printed line
    // describe the pixels that were read.
    w = app.gpu->config.width;
    h = app.gpu->config.height;
    const auto pixels = app.gpu->device->read_texture(*frame->texture);
    const std::string file(*out_path);
    if (!write_png(file, w, h, pixels)) {
      problem = "cannot write " + file;
    }
  };
  // The empty sink means that element events are not printed here.
  run_app(tool_config(c->width, c->height), root_factory(c->tree, {}), platform, hooks);
  if (problem) return fail(*problem);
  out("wrote " + std::string(*out_path) + " " + std::to_string(w) + "x" + std::to_string(h));
  return 0;
}

// The subcommand name is cut off before the rest is parsed; otherwise it would count as a
// positional argument, which both subcommands refuse.
int app_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("app");
  const std::string_view sub = args[0];
  if (sub == "run") return run(args.subspan(1));
  if (sub == "shot") return shot(args.subspan(1));
  return usage_error("app");
}

const GroupRegistration kApp("app", kUsage, app_main);

}  // namespace
}  // namespace lumbra2_inspect
