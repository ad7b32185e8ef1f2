// dravik-quorin-inspect shell: the client's start-up as the program does
// it, without a window: the builder's settings, the page tables, the server
// check and the demo settings the run script uses.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/app/start.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "inspect.hpp"
#include "lumbra2/app/tray.hpp"
#include "support/log.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

using dravik_quorin::config::Settings;

// Also the key by which demo_config finds its entry again: with another name here, the next run
// would add a second server beside the one saved under the old name.
constexpr std::string_view kDemoName = "Демо-сервер";

// Escapes the quote and the backslash and passes other bytes through, line breaks included. Going
// byte by byte cannot split a UTF-8 character, as its multi-byte sequences contain no ASCII bytes.
std::string text_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The settings as the file gives them, tokens never read.
Settings load_settings() { return Settings::load(std::make_shared<dravik_quorin::config::MemoryTokenStore>()); }

int page(std::string_view id) {
  using dravik_quorin::i18n::Lang;
  std::string line;
  // The order Ru, Kz, En is part of the output, as the labels carry no language mark.
  for (auto lang : {Lang::Ru, Lang::Kz, Lang::En}) line += text_quoted(dravik_quorin::context::page_label(id, lang)) + " ";
  out(line + code_point(dravik_quorin::context::page_icon(id)));
  return 0;
}

// Returns 0 for an unreachable server too; the answer is in the printed word, not in the exit
// code.
int server_check(std::chrono::milliseconds timeout) {
  const auto url = load_settings().active_connection().first;
  dravik_quorin::api::HttpOptions http;
  http.connect_timeout = timeout;
  // The cast drops the fraction and the added second makes up for it, so the stall limit stays
  // above the connect limit: 2500 ms gives 3 s, and 500 ms gives 1 s.
  http.stall_timeout = std::chrono::duration_cast<std::chrono::seconds>(timeout) + std::chrono::seconds(1);
  auto api = dravik_quorin::api::ApiClient::new_(url, http);
  bool up = false;
  {
    LogTap quiet;  // the ping's own log lines are not part of the answer
    up = run_task(api.ping());
  }
  out(url + (up ? " reachable" : " unreachable"));
  return 0;
}

int demo_config(std::string_view url) {
  Settings s = load_settings();
  // Stays equal to servers.size() when no name matches. The lines after the branch then use it for
  // the new entry, which relies on add_server appending at the end.
  std::size_t index = 0;
  for (; index < s.servers.size(); ++index)
    if (s.servers[index].name == kDemoName) break;
  if (index == s.servers.size()) s.add_server(std::string(kDemoName), std::string(url));
  else s.servers[index].url = std::string(url);
  s.active_server_id = s.servers[index].id;
  // The demo line is printed after a successful save, so a caller that sees it can count on the
  // entry being in the settings.
  if (auto saved = s.save(); !saved) return fail("cannot save the settings: " + saved.error().to_string());
  // Counted from 1, in the "@N" form of the settings steps: index 0 prints "demo @1".
  out("demo @" + std::to_string(index + 1) + " " + std::string(url));
  return 0;
}

int startup(bool sheet) {
  // In place before prepare_app, so that start-up runs under the tap; optional, so that the sheet
  // branch can end it early.
  std::optional<LogTap> tap(std::in_place);
  auto prepared = dravik_quorin::app::prepare_app(load_settings);
  const auto& b = prepared.builder;
  if (sheet) {
    tap.reset();  // the sheet alone, byte for byte
    // Without theme styles the output is empty and the result still 0.
    const std::string text = b.theme_styles ? b.theme_styles->get_untracked() : "";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  tap->flush();
  // The tap is still engaged here, since the branch that resets it has returned.
  auto line = [&](std::string text) { tap->line(std::move(text)); };
  line("title " + text_quoted(b.title));
  line("window " + std::to_string(b.width) + "x" + std::to_string(b.height) + " min=" + std::to_string(b.min_width) +
       "x" + std::to_string(b.min_height) + " maximized=" + (b.maximized ? "true" : "false") +
       " fullscreen=" + (b.fullscreen ? "true" : "false"));
  // Both icon sizes are fixed text; the font size alone comes from the builder.
  line("icons window=256x256 tray=32x32 font=" + std::to_string(b.icon_font ? b.icon_font->size() : 0));
  line("single_instance " + text_quoted(b.single_instance_id.value_or("")));
  if (b.tray) {
    line("tray " + text_quoted(b.tray->tooltip.value_or("")) +
         " leave_on_close=" + (b.tray->exit_on_close ? "true" : "false") +
         " toggle=" + (b.tray->left_click_toggles ? "true" : "false"));
    // The menu lines are literals as well, so a change to the tray menu has to be repeated here.
    line("tray show \"Показать окно\"");
    line("tray separator");
    line("tray exit \"Выход\"");
  }
  return 0;
}

int log_filter(std::span<const std::string_view> pairs) {
  if (pairs.size() % 2 != 0) return usage_error("shell", "log-filter takes TARGET LEVEL pairs");
  // Must precede installed(), whose filter and colour are what this command reports.
  dravik_quorin::app::install_logging();
  const auto installed = support::log::installed();
  out(std::string("colour ") + (installed.colour ? "true" : "false"));
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    auto level = support::log::parse_level(pairs[i + 1]);
    // Pairs before the unknown level have been printed by then, whereas an odd word count is
    // refused before any output.
    if (!level) return usage_error("shell", "unknown level " + std::string(pairs[i + 1]));
    out(std::string(pairs[i]) + " " + std::string(pairs[i + 1]) + " " +
        (installed.filter.enabled(pairs[i], *level) ? "on" : "off"));
  }
  return 0;
}

}  // namespace

int shell_group(Args args) {
  if (args.empty()) return usage_error("shell");
  // Handed over before split_args, which would judge the words of run by the options of the other
  // commands.
  if (args[0] == "run") return shell_run(args.subspan(1));
  std::string error;
  auto split = split_args(args.subspan(1), {"--timeout-ms"}, {"--sheet"}, error);
  if (!split) return usage_error("shell", error);
  const auto& pos = split->positional;
  if (args[0] == "page" && pos.size() == 1) return page(pos[0]);
  if (args[0] == "log-filter") return log_filter(args.subspan(1));
  if (args[0] == "server-check" && pos.empty()) {
    // Used when the option is absent; server_check turns it into a 2 s connect limit and a 3 s
    // stall limit.
    std::uint64_t ms = 2000;
    if (auto v = split->value("--timeout-ms")) {
      auto parsed = support::parse_u64(*v);
      if (!parsed) return usage_error("shell", "--timeout-ms: expected a number");
      ms = *parsed;
    }
    return server_check(std::chrono::milliseconds(ms));
  }
  if (args[0] == "demo-config" && pos.size() == 1) return demo_config(pos[0]);
  if (args[0] == "startup" && pos.empty()) return startup(split->has("--sheet"));
  // Reached by an unknown command and by a known one with the wrong number of words.
  return usage_error("shell");
}

}  // namespace dravik_quorin_inspect
