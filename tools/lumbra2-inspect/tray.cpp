// tray: the tray menu as the notification area's host is served it, and
// a stand-in for that host on the session bus.
#include <signal.h>

#include <cstdio>
#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "inspect.hpp"
#include "lumbra2/app/tray/menu.hpp"
#include "support/debug_text.hpp"

namespace lumbra2_inspect {
namespace {

namespace app = lumbra2::app;

constexpr char kUsage[] = "tray menu [--no-toggle] < ITEMS\ntray host";

// "show|hide|exit LABEL", "separator" or "custom ID LABEL".
std::optional<app::TrayMenuItem> parse_item(std::string_view line, std::string* error) {
  // Without a space, find gives npos and the word is the whole line. "show" alone is then an
  // error, while "show " with a trailing space gives an empty label.
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  // Matches only the bare word: "separator x" passes this test by and ends as an unknown item.
  if (word == "separator" && space == std::string_view::npos) return app::TraySeparatorItem{};
  if (space == std::string_view::npos) {
    *error = "a label is missing in " + support::debug_quote(line);
    return std::nullopt;
  }
  if (word == "show") return app::TrayShowItem{std::string(rest)};
  if (word == "hide") return app::TrayHideItem{std::string(rest)};
  if (word == "exit") return app::TrayExitItem{std::string(rest)};
  if (word == "custom") {
    // Only the first space after the id divides, so "custom a b c" has the id "a" and the label "b
    // c".
    const std::size_t id_end = rest.find(' ');
    if (id_end == std::string_view::npos) {
      *error = "custom needs an id and a label: " + support::debug_quote(line);
      return std::nullopt;
    }
    return app::TrayCustomItem{std::string(rest.substr(0, id_end)), std::string(rest.substr(id_end + 1))};
  }
  *error = "unknown menu item " + support::debug_quote(line);
  return std::nullopt;
}

// The notification area's watcher on the session bus, so that tray icons
// start there: each registration prints, until SIGTERM or SIGINT.
int host() {
  // Both signals are blocked before the connection exists, so that neither ends the process by its
  // default action and sigwait can collect them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // The bus thread inherits the mask: the signal waits for sigwait.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  try {
    auto connection = sdbus::createSessionBusConnection("org.kde.StatusNotifierWatcher");
    auto watcher = sdbus::createObject(*connection, "/StatusNotifierWatcher");
    watcher->registerMethod("RegisterStatusNotifierItem")
        .onInterface("org.kde.StatusNotifierWatcher")
        .implementedAs([](const std::string& name) {
          out("registered " + name);
          // Output to a pipe is buffered, and this process then stays blocked; without the flush a
          // reader would not see the line until exit.
          std::fflush(stdout);
        });
    watcher->finishRegistration();
    // Runs the bus on its own thread, which leaves this one free to wait for the signal. The
    // method is registered before that, so calls find it in place.
    connection->enterEventLoopAsync();
    // Printed once the bus name is held and the object is served, so a script can wait for this
    // line before it starts an application.
    out("ready");
    std::fflush(stdout);
    int got = 0;
    sigwait(&stop, &got);
    connection->leaveEventLoop();
  } catch (const sdbus::Error& e) {
    return fail(e.getName() + ": " + e.getMessage());
  }
  return 0;
}

int tray_main(std::span<const std::string_view> args) {
  if (args.size() == 1 && args[0] == "host") return host();
  if (args.empty() || args[0] != "menu") return usage_error("tray");
  static constexpr OptionSpec kOptions[] = {{"--no-toggle", false}};
  std::string error;
  auto parsed = parse_args(args.subspan(1), kOptions, &error);
  if (!parsed) return usage_error("tray", error);
  if (!parsed->positional().empty()) return usage_error("tray");

  app::TrayConfig config;
  config.left_click_toggles = !parsed->has("--no-toggle");
  const std::string input = read_stdin();
  // Views into input, which must stay alive and unchanged while the lines are cut from it.
  std::string_view rest = input;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline still counts: end is npos, the line takes all that is left,
    // and rest becomes empty, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    auto item = parse_item(line, &error);
    // Stops at the first bad line; nothing has been printed yet, so a failure gives no partial
    // menu.
    if (!item) return fail(error);
    config.menu_items.push_back(std::move(*item));
  }

  // Relies on each entry that is not a separator having an on_click, which is dereferenced without
  // a check.
  for (const app::tray::MenuEntry& entry : app::tray::menu_entries(config)) {
    if (entry.separator) {
      out(std::to_string(entry.id) + " separator");
    } else {
      out(std::to_string(entry.id) + " item " + support::debug_quote(entry.label) + " -> " +
          to_string(*entry.on_click));
    }
  }
  const auto activated = app::tray::activate_event(config);
  out("activate -> " + (activated ? to_string(*activated) : std::string("nothing")));
  return 0;
}

const GroupRegistration kTray("tray", kUsage, tray_main);

}  // namespace
}  // namespace lumbra2_inspect
