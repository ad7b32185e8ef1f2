// instance: the single-instance guard as two starts of an application see it.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/app/single_instance/desktop.hpp"
#include "lumbra2/testing/user_event_inbox.hpp"
#include "support/debug_text.hpp"

namespace lumbra2_inspect {
namespace {

namespace si = lumbra2::app::single_instance;
using namespace std::chrono_literals;

// Takes the single-instance lock for an ID in one of three ways and prints what the lock and its
// event inbox report. instance_main parses the shared --dir option and hands over to probe, hold
// or start. probe and hold take the lock directly, and probe then also plays the client by writing
// raw bytes to the lock's socket; start goes through guard_run. In all three the inbox is declared
// before the lock or guard that got its proxy, so it is destroyed after it.
constexpr char kUsage[] =
    "instance probe [--dir D] ID PAYLOAD...\n"
    "instance hold [--dir D] ID\n"
    "instance start [--dir D] ID";

// Flushes at once because stdout is block-buffered on a pipe: a process driving `hold` could
// otherwise wait for "Acquired" or an event line that is still in the buffer.
void out_now(std::string_view line) {
  out(line);
  std::fflush(stdout);
}

// "\n" and "\xHH" escapes (and "\\"); nullopt for any other.
std::optional<std::string> unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // A lone backslash at the end has nothing to escape, so the whole text is refused.
    if (i + 1 >= text.size()) return std::nullopt;
    const char kind = text[++i];
    if (kind == 'n') {
      bytes += '\n';
    } else if (kind == '\\') {
      bytes += '\\';
    } else if (kind == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // Both digits are known to be hex here, so stoi cannot throw. For `a\x00b` the result is
      // three bytes with a NUL in the middle, which std::string keeps.
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // Leaves i on the second digit; the loop's own increment then steps past it.
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// Connects, writes the bytes once and closes. An empty payload still connects, so the lock sees a
// client that says nothing.
bool send_as_client(const std::string& socket_path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds; the zeroed struct supplies the terminating
  // NUL.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of a SIGPIPE
  // that would end the tool. A partial send counts as failure.
  if (ok && !bytes.empty()) ok = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// Prints an outcome other than Acquired; returns its exit code.
int print_not_acquired(const si::SingleInstanceOutcome& outcome) {
  if (std::holds_alternative<si::AlreadyRunning>(outcome)) {
    out("AlreadyRunning");
    return 0;
  }
  // std::get throws on any other alternative, so callers must have ruled out Acquired first.
  out("Error " + std::get<si::Error>(outcome).error.to_string());
  return 1;
}

int probe(const ParsedArgs& args) {
  if (args.positional().size() < 2) return usage_error("instance");
  std::vector<std::string> payloads;
  // Decodes every payload before a directory or lock exists, so a bad escape returns with nothing
  // to undo.
  for (std::size_t i = 1; i < args.positional().size(); ++i) {
    auto bytes = unescape(args.positional()[i]);
    if (!bytes) return fail("bad escape in payload " + support::debug_quote(args.positional()[i]));
    payloads.push_back(std::move(*bytes));
  }
  // Set only when the directory was made here; a directory given with --dir is never removed.
  std::optional<std::string> fresh;
  std::optional<std::string> dir;
  if (auto given = args.value("--dir")) {
    dir = std::string(*given);
  } else {
    char name[] = "/tmp/lumbra2-inspect-XXXXXX";
    if (::mkdtemp(name) == nullptr) return fail("cannot make a temporary directory");
    fresh = dir = name;
  }
  int code = 0;
  {
    // The inner scope destroys the outcome, and the lock in it, before the directory is removed
    // below.
    lumbra2_testing::UserEventInbox inbox;
    si::SingleInstanceOutcome outcome =
        si::SingleInstanceLock::try_acquire(args.positional()[0], inbox.proxy(), dir);
    if (auto* acquired = std::get_if<si::Acquired>(&outcome)) {
      for (const std::string& payload : payloads) {
        if (!send_as_client(acquired->lock.socket_path(), payload)) {
          code = fail("cannot reach " + acquired->lock.socket_path());
          // Leaves the loop rather than returning, so the temporary directory is still removed.
          break;
        }
        // Waits at most one second per payload; a payload that yields no event in that time prints
        // "none".
        const bool got = inbox.wait_for(1, 1s);
        out(support::debug_quote(payload) + " -> " + (got ? to_string(inbox.take().front()) : "none"));
      }
    } else {
      (void)print_not_acquired(outcome);
      // AlreadyRunning fails here too, although print_not_acquired returns 0 for it, because no
      // payload was tried.
      code = 1;
    }
  }
  if (fresh) std::filesystem::remove_all(*fresh);
  return code;
}

int hold(const ParsedArgs& args) {
  if (args.positional().size() != 1) return usage_error("instance");
  std::optional<std::string> dir;
  if (auto given = args.value("--dir")) dir = std::string(*given);
  lumbra2_testing::UserEventInbox inbox;
  si::SingleInstanceOutcome outcome = si::SingleInstanceLock::try_acquire(args.positional()[0], inbox.proxy(), dir);
  if (!std::holds_alternative<si::Acquired>(outcome)) return print_not_acquired(outcome);
  // Moved into an optional so that the lock can be released by reset() while the inbox is still
  // there to be read.
  std::optional<si::SingleInstanceLock> lock = std::move(std::get<si::Acquired>(outcome).lock);
  out_now("Acquired");
  auto print_events = [&] {
    for (const auto& event : inbox.take()) out_now("user: " + to_string(event));
  };
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The 20 ms timeout lets events be printed while stdin stays idle.
    const int ready = ::poll(&input, 1, 20);
    print_events();
    if (ready > 0) {
      char buffer[256];
      // Input is read only to notice its end: the bytes are dropped, and end of file or a read
      // error stops the loop.
      if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) break;
    }
  }
  lock.reset();
  // Prints events that came in after the last poll, so none of them follows "released".
  print_events();
  out_now("released");
  return 0;
}

int start(const ParsedArgs& args) {
  if (args.positional().size() != 1) return usage_error("instance");
  std::optional<std::string> dir;
  if (auto given = args.value("--dir")) dir = std::string(*given);
  lumbra2_testing::UserEventInbox inbox;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* diagnostics = ::open_memstream(&text, &size);
  si::RunGuard guard = si::guard_run(args.positional()[0], inbox.proxy(), diagnostics, dir);
  // The memory stream's buffer and size are only settled by a flush or close, so both are read
  // after this. The buffer then belongs to the caller and is freed once copied.
  std::fclose(diagnostics);
  const std::string written(text, size);
  std::free(text);
  // Any diagnostics count as failure and are passed on unchanged, without an added newline.
  if (!written.empty()) {
    std::fwrite(written.data(), 1, written.size(), stdout);
    return 1;
  }
  out(guard.end_run ? "AlreadyRunning notified" : "Acquired");
  return 0;
}

int instance_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("instance");
  static constexpr OptionSpec kOptions[] = {{"--dir", true}};
  std::string error;
  // The subcommand is skipped by position, so --dir has to follow it.
  auto parsed = parse_args(args.subspan(1), kOptions, &error);
  if (!parsed) return usage_error("instance", error);
  if (args[0] == "probe") return probe(*parsed);
  if (args[0] == "hold") return hold(*parsed);
  if (args[0] == "start") return start(*parsed);
  return usage_error("instance");
}

const GroupRegistration kInstance("instance", kUsage, instance_main);

}  // namespace
}  // namespace lumbra2_inspect
