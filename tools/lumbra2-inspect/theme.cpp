// theme: what the application reads from a theme's text, and themes applied
// to a running (headless) application.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_runner.hpp"
#include "element_json.hpp"
#include "inspect.hpp"
#include "lumbra2/app/luminance.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/window/headless.hpp"
#include "support/log.hpp"

namespace lumbra2_inspect {
namespace {

// "warn TARGET: message" → "message".
std::string message_of(const std::string& line) {
  // Cuts at the first colon and space, so "warn a: b: c" gives "b: c"; a line without one comes
  // back whole.
  const std::size_t colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

int apply(std::span<const std::string_view> args) {
  constexpr OptionSpec kSpecs[] = {{"--base", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("theme", error);
  if (parsed->positional().empty()) return usage_error("theme", "no theme files");
  // Every file is read before the application is set up, so an unreadable path fails before any
  // theme is applied.
  std::vector<std::string> texts;
  for (std::string_view path : parsed->positional()) {
    const std::optional<std::string> text = read_file(std::string(path));
    if (!text) return fail("cannot read " + std::string(path));
    texts.push_back(*text);
  }
  lumbra2::app::AppBuilder config = tool_config(200, 100);
  std::vector<std::string> logged;
  if (const auto base = parsed->value("--base")) {
    const std::optional<std::string> text = read_file(std::string(*base));
    if (!text) return fail("cannot read " + std::string(*base));
    // The capture points at a local vector, so it is switched off again before that vector can go
    // out of scope.
    support::log::set_capture(&logged);
    config = std::move(config).with_styles_str(*text);
    support::log::set_capture(nullptr);
  }
  for (const std::string& line : logged) out("base warning " + message_of(line));
  // A warning in the base theme ends the command with status 1, and none of the theme files is
  // applied.
  if (!logged.empty()) return 1;

  // The application config and the ready hook share this signal: setting it in the hook is how a
  // new text reaches the running application.
  const auto theme = lumbra2::signal::use_signal(std::string());
  config.theme_styles = theme;
  AppRunHooks hooks;
  hooks.ready = [&](lumbra2::app::handler::AppHandler& app, lumbra2::window::ActiveEventLoop& loop) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Copied before the signal changes, because the result is judged by comparing the
      // application's text afterwards. Giving the same file twice can therefore print "1 applied"
      // and then "2 unchanged".
      const std::string before = app.theme_text;
      std::vector<std::string> warnings;
      support::log::set_capture(&warnings);
      theme.set(texts[i]);
      // Called by hand inside the capture, so that warnings logged while the application takes up
      // this text are counted to this file and not to the next.
      app.before_wait(loop);
      support::log::set_capture(nullptr);
      const std::string n = std::to_string(i + 1);
      out(n + (app.theme_text != before ? " applied" : " unchanged") + " dark=" + (app.dark ? "true" : "false"));
      for (const std::string& w : warnings) out(n + " warning " + message_of(w));
    }
  };
  run_app(std::move(config), elements::root_factory(elements::default_tree(), {}),
          std::make_shared<lumbra2::window::HeadlessPlatform>(), hooks);
  return 0;
}

int theme_main(std::span<const std::string_view> args) {
  // The word "apply" is dropped and the rest goes on as options and paths; the luminance form
  // takes no further arguments, as its text comes from stdin.
  if (!args.empty() && args[0] == "apply") return apply(args.subspan(1));
  if (args.size() != 1 || args[0] != "luminance") return usage_error("theme");
  out(lumbra2::app::theme_background_is_dark(read_stdin()) ? "dark" : "light");
  return 0;
}

const GroupRegistration kTheme("theme", "theme luminance < THEME_TEXT\ntheme apply [--base FILE] FILE...", theme_main);

}  // namespace
}  // namespace lumbra2_inspect
