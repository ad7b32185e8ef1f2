#pragma once
// Shared plumbing of dravik-quorin-inspect: exact output, argument
// splitting and running a task of the client to its end. Each group (api,
// records, geo) lives in its own source file.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/async_runtime/runtime.hpp"
#include "support/log.hpp"

namespace dravik_quorin::config {
struct Settings;
struct SavedServer;
struct SavedAccount;
}  // namespace dravik_quorin::config

namespace dravik_quorin_inspect {

// Each group gets the words after its name and returns the exit code: 0
// result, 1 refused or malformed input, 2 usage error.
using Args = std::span<const std::string_view>;
int api_group(Args args);
int records_group(Args args);
int geo_group(Args args);
int t_group(Args args);
int param_group(Args args);
int lang_group(Args args);
int theme_group(Args args);
int logo_group(Args args);
int settings_group(Args args);
int files_group(Args args);
int ws_group(Args args);
int listen_group(Args args);
int shell_group(Args args);
// `shell run`: the words after "run".
int shell_run(Args args);

// `text` and a newline on stdout.
void out(std::string_view text);
// "error: <reason>" on stderr; returns 1.
int fail(std::string_view reason);
// The group's usage lines on stderr, after an optional reason; returns 2.
int usage_error(std::string_view group, std::string_view reason = {});
std::string read_stdin();

// An icon-font glyph as U+XXXX.
[[nodiscard]] std::string code_point(std::string_view glyph);

// A step of a script: bare words, or JSON strings for texts with spaces and
// the empty text.
[[nodiscard]] std::optional<std::vector<std::string>> split_step(std::string_view line, std::string& error);
// A whole decimal number.
[[nodiscard]] std::optional<std::size_t> number_of(std::string_view text);

// `@N` names the N-th saved server, `@N.M` its M-th account (both from 1);
// `account` is null for `@N`.
struct SavedRef {
  const dravik_quorin::config::SavedServer* server = nullptr;
  const dravik_quorin::config::SavedAccount* account = nullptr;
};
[[nodiscard]] std::optional<SavedRef> saved_ref(const dravik_quorin::config::Settings& settings, std::string_view word,
                                                std::string& error);
// The `@N` of a saved server's id or the `@N.M` of an account's; absent
// when no saved one has it.
[[nodiscard]] std::optional<std::string> saved_ref_name(const dravik_quorin::config::Settings& settings,
                                                        std::string_view id);

// Options come before positional arguments; the first positional argument,
// or "--", ends them.
struct SplitArgs {
  std::vector<std::pair<std::string_view, std::string_view>> options;
  std::vector<std::string_view> positional;
  [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const;
  [[nodiscard]] bool has(std::string_view name) const;
};
// `valued` options take the next word; an unknown option gives none and the
// reason in `error`.
[[nodiscard]] std::optional<SplitArgs> split_args(Args args, std::initializer_list<std::string_view> valued,
                                                  std::initializer_list<std::string_view> flags, std::string& error);

// The library's log while a subcommand runs: its own writer (standard
// output) goes to /dev/null, and what it logged prints as `log LEVEL TEXT`
// on the real standard output at each flush, between the subcommand's own
// lines.
class LogTap {
 public:
  explicit LogTap(support::log::Level level = support::log::Level::Info);
  LogTap(const LogTap&) = delete;
  LogTap& operator=(const LogTap&) = delete;
  ~LogTap();
  // Prints the lines logged so far, from any thread, in order.
  void flush();
  // The lines logged since the last take or flush, as the capture holds
  // them ("level target: text"), instead of printing them.
  [[nodiscard]] std::vector<std::string> take();
  // One line of the subcommand's own output.
  void line(std::string text) const;

 private:
  int real_ = -1;
  support::log::Installed was_;
  // Logging threads append to one while the other is printed.
  std::vector<std::string> buffers_[2];
  int active_ = 0;
};

// Runs the task on the shared async runtime and waits for its end (the
// client's own time limits bound it).
template <class T>
T run_task(boost::asio::awaitable<T> task) {
  return boost::asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), std::move(task),
                               boost::asio::use_future)
      .get();
}

}  // namespace dravik_quorin_inspect
