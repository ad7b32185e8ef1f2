/*
 * Asks the user for a file through up to three sources in turn: a script if one is set, the
 * desktop portal over D-Bus, then zenity. Each source yields an Outcome, and just Unavailable
 * moves on to the next, so a cancelled portal dialog does not open a second one. Callers get a
 * path or none, with cancel and failure alike. The calls block until there is an answer.
 */
#include "dravik_quorin/platform/dialogs.hpp"

#include <poll.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include <sdbus-c++/sdbus-c++.h>

#include "dravik_quorin/platform/process.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::platform {

namespace {

// Cancelled is a final answer from the user; Unavailable means that this source could not ask.
enum class Answer { Chosen, Cancelled, Unavailable };

struct Outcome {
  // The default makes `return {}` mean that the next source should be tried.
  Answer answer = Answer::Unavailable;
  std::filesystem::path path;
};

// -1 for anything but a hex digit, which path_of_uri uses to leave a stray '%' as it is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///a%20b" -> "/a b"; none for any other scheme.
std::optional<std::filesystem::path> path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  uri.remove_prefix(slash);  // a host part, "localhost" at most, is dropped
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // Needs two hex digits after the '%'; "%2" at the end or "%zz" is copied literally. For "%20"
    // the byte is 2 * 16 + 0 = 32, a space.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  return std::filesystem::path(path);
}

// Asks the portal and waits for its Response signal on the request object.
Outcome ask_portal(const std::string& method, const std::string& title, std::map<std::string, sdbus::Variant> options) {
  try {
    auto connection = sdbus::createSessionBusConnection();
    // Becomes the last part of an object path, where D-Bus allows letters, digits and underscores,
    // hence the hyphens of the UUID are replaced. A fresh one per call keeps requests apart.
    std::string token = "dravik_quorin_" + quorin_common::wire::Uuid::new_v4().to_string();
    for (char& c : token) {
      if (c == '-') c = '_';
    }
    // The portal builds request paths from the unique name without its colon and with dots
    // replaced: ":1.42" becomes "1_42".
    std::string sender = connection->getUniqueName().substr(1);
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    // Worked out beforehand so that the signal can be subscribed to before the call is made; a
    // fast answer would otherwise be missed.
    const std::string request_path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    auto request = sdbus::createProxy(*connection, "org.freedesktop.portal.Desktop", request_path);
    std::atomic<bool> done = false;
    // Starts as Cancelled, so a response without a usable path ends as a cancel and does not open
    // zenity.
    Outcome outcome{Answer::Cancelled, {}};
    request->uponSignal("Response")
        .onInterface("org.freedesktop.portal.Request")
        .call([&](std::uint32_t response, std::map<std::string, sdbus::Variant> results) {
          // Set before the early returns, so any response ends the wait below.
          done = true;
          // 1 and 2 (Escape) both mean the user cancelled.
          if (response != 0) return;
          auto uris = results.find("uris");
          if (uris == results.end()) return;
          auto list = uris->second.get<std::vector<std::string>>();
          if (list.empty()) return;
          if (auto path = path_of_uri(list.front())) outcome = {Answer::Chosen, std::move(*path)};
        });
    request->finishRegistration();

    auto desktop = sdbus::createProxy(*connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop");
    // Tells the portal to use the token that request_path was built from.
    options["handle_token"] = sdbus::Variant(token);
    sdbus::ObjectPath handle;
    // Returns with the request's handle, not with the user's choice; that comes in the Response
    // signal.
    desktop->callMethod(method)
        .onInterface("org.freedesktop.portal.FileChooser")
        .withArguments(std::string(), title, options)
        .storeResultsTo(handle);
    // Handles what has already arrived before it sleeps. The poll has no time limit, as the user
    // may take any time, so done is checked once more just before it.
    while (!done) {
      if (connection->processPendingRequest()) continue;
      if (done) break;
      const auto poll_data = connection->getEventLoopPollData();
      pollfd fd{poll_data.fd, poll_data.events, 0};
      ::poll(&fd, 1, -1);
    }
    return outcome;
  } catch (const sdbus::Error&) {
    // No session bus, no portal or a failed call: all count as Unavailable, and the caller turns
    // to zenity.
    return {};
  }
}

// The fallback: exit 0 and a path is a choice, 1 a cancel.
Outcome ask_zenity(const std::vector<std::string>& arguments) {
  // None if the program could not be run, which counts as Unavailable, as do exit codes other than
  // 0 and 1.
  auto run = run_process(arguments);
  if (!run) return {};
  if (run->exit_code == 1) return {Answer::Cancelled, {}};
  if (run->exit_code != 0) return {};
  std::string path = std::move(run->out);
  // Takes off one newline, the one that ends the output, so others in a file name stay.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) return {Answer::Cancelled, {}};
  return {Answer::Chosen, std::filesystem::path(path)};
}

// From here on a cancel and a failure look the same to the caller.
std::optional<std::filesystem::path> chosen(const Outcome& o) {
  if (o.answer != Answer::Chosen) return std::nullopt;
  return o.path;
}

struct DialogKindRow {
  DialogKind kind;
  std::string_view text;
};
constexpr DialogKindRow kDialogKinds[] = {{DialogKind::Open, "open"}, {DialogKind::Save, "save"}};
// Adding a kind and raising the count without a text here fails to compile.
static_assert(std::size(kDialogKinds) == kDialogKindCount);

// Process-wide and guarded by the mutex, since dialogs may run on several threads.
struct Script {
  std::mutex mutex;
  UnansweredDialog on_unanswered;  // empty: no script, the desktop answers
  // One queue per kind, indexed by the enum's value. An entry without a path is a scripted cancel,
  // unlike an empty queue, which is an unanswered dialog.
  std::array<std::deque<std::optional<std::filesystem::path>>, kDialogKindCount> answers;
};

Script& script() {
  static Script* s = new Script;  // dialogs may still run on the pool at exit
  return *s;
}

// The script's answer; none when no script runs.
std::optional<Outcome> scripted(DialogKind kind, std::string_view title) {
  Script& s = script();
  // Copied under the lock and called after it is released, so the callback may itself queue
  // answers or change the script without a deadlock.
  UnansweredDialog tell;
  {
    std::lock_guard lock(s.mutex);
    if (!s.on_unanswered) return std::nullopt;
    auto& queue = s.answers[static_cast<std::size_t>(kind)];
    if (!queue.empty()) {
      std::optional<std::filesystem::path> answer = std::move(queue.front());
      queue.pop_front();
      if (!answer) return Outcome{Answer::Cancelled, {}};
      return Outcome{Answer::Chosen, std::move(*answer)};
    }
    tell = s.on_unanswered;
  }
  tell(kind, title);
  // Still an answer, so no real dialog opens while a script runs.
  return Outcome{Answer::Cancelled, {}};
}

}  // namespace

// Empty for a value that is not in the table.
std::string_view to_string(DialogKind kind) {
  for (const DialogKindRow& row : kDialogKinds) {
    if (row.kind == kind) return row.text;
  }
  return {};
}

// An empty callback ends the script and drops the answers left over. Setting one keeps answers
// that were queued before it.
void script_dialogs(UnansweredDialog on_unanswered) {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  if (!on_unanswered) {
    for (auto& queue : s.answers) queue.clear();
  }
  s.on_unanswered = std::move(on_unanswered);
}

// Answers are used in the order queued within their kind, and not before a script is set.
void queue_dialog_answer(DialogKind kind, std::optional<std::filesystem::path> answer) {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  s.answers[static_cast<std::size_t>(kind)].push_back(std::move(answer));
}

std::vector<std::string> zenity_save_arguments(std::string_view suggested_name) {
  return {"zenity", "--file-selection", "--save", "--filename=" + std::string(suggested_name)};
}

std::vector<std::string> zenity_open_arguments(std::string_view title, std::span<const FileFilter> filters) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + std::string(title)};
  for (const FileFilter& f : filters) {
    // For the name "Images" with "png" and "jpg" this gives "--file-filter=Images | *.png *.jpg".
    // It is one argument, so spaces need no quoting.
    std::string arg = "--file-filter=" + f.name + " |";
    for (const std::string& ext : f.extensions) arg += " *." + ext;
    args.push_back(std::move(arg));
  }
  return args;
}

// The suggested name also serves as the title that a script's callback is told, as this dialog has
// none of its own.
std::optional<std::filesystem::path> save_file_dialog(std::string_view suggested_name) {
  if (auto answer = scripted(DialogKind::Save, suggested_name)) return chosen(*answer);
  std::map<std::string, sdbus::Variant> options;
  options["current_name"] = sdbus::Variant(std::string(suggested_name));
  Outcome o = ask_portal("SaveFile", "", std::move(options));
  if (o.answer == Answer::Unavailable) o = ask_zenity(zenity_save_arguments(suggested_name));
  return chosen(o);
}

std::optional<std::filesystem::path> open_file_dialog(std::string_view title, std::span<const FileFilter> filters) {
  if (auto answer = scripted(DialogKind::Open, title)) return chosen(*answer);
  using Pattern = sdbus::Struct<std::uint32_t, std::string>;
  using Filter = sdbus::Struct<std::string, std::vector<Pattern>>;
  std::vector<Filter> portal_filters;
  for (const FileFilter& f : filters) {
    std::vector<Pattern> patterns;
    // 0 marks a glob pattern in the portal's filter format, as opposed to a MIME type.
    for (const std::string& ext : f.extensions) patterns.emplace_back(0u, "*." + ext);
    portal_filters.emplace_back(f.name, std::move(patterns));
  }
  std::map<std::string, sdbus::Variant> options;
  // Left out when there are no filters, so the portal gets no empty list.
  if (!portal_filters.empty()) options["filters"] = sdbus::Variant(portal_filters);
  Outcome o = ask_portal("OpenFile", std::string(title), std::move(options));
  if (o.answer == Answer::Unavailable) o = ask_zenity(zenity_open_arguments(title, filters));
  return chosen(o);
}

}  // namespace dravik_quorin::platform
