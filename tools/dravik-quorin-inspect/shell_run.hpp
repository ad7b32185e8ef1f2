#pragma once
// What the groups of `shell run`'s steps share: the run (the client, its
// contexts, its log), a parsed step and a step's row of the step table.
// shell_run.cpp holds the session, navigation and state steps;
// shell_pages.cpp the steps every page is checked with.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client_loop.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "inspect.hpp"

namespace dravik_quorin_inspect {

inline constexpr std::chrono::milliseconds kDefaultWait{10'000};

// What the client logs, taken from the capture between turns of the loop:
// written to the --log file as `LEVEL TARGET TEXT` and kept for `wait log`.
class RunLog {
 public:
  explicit RunLog(std::FILE* file) : file_(file) {}
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog();

  void pull();
  // A line after the last one found whose text holds `text`; the search
  // goes on after it next time.
  [[nodiscard]] bool find(std::string_view text);
  // A line of the subcommand's own output, from any thread.
  void print(std::string text) const { tap_.line(std::move(text)); }

 private:
  // Trace and up: the client's own filter decides what reaches it.
  LogTap tap_{support::log::Level::Trace};
  std::FILE* file_;
  std::vector<std::string> lines_;
  std::size_t searched_ = 0;
};

struct Run {
  ClientLoop& loop;
  RunLog& log;
  dravik_quorin::context::AppCtx app;
  dravik_quorin::auth::AuthCtx auth;
  // The login page's four entries.
  lumbra2::signal::RwSignal<std::string> username = lumbra2::signal::use_signal(std::string());
  lumbra2::signal::RwSignal<std::string> password = lumbra2::signal::use_signal(std::string());
  lumbra2::signal::RwSignal<std::string> display_name = lumbra2::signal::use_signal(std::string());
  lumbra2::signal::RwSignal<std::string> server = lumbra2::signal::use_signal(std::string());
  // The value the context started with, shown as `default`.
  quorin_common::models::SchedulerConfig first_config = app.scheduler_config.get_untracked();

  // The loop's clock at the last press of a click step.
  bool clicked = false;
  lumbra2::window::Clock::duration last_click{};

  void print(std::string line) const { log.print(std::move(line)); }
};

// One parsed step: the words after its name (`@N` read as its row says), and
// the text after the name as written.
struct Step {
  std::vector<std::string> args;
  std::string_view tail;
};

// Ok(true): go on; Ok(false): the step failed as the script asked to know
// (its line printed), the run ends with 1; an error: a malformed step.
using StepResult = std::expected<bool, std::string>;

// How a step's `@N` and `@N.M` words read.
enum class Refs {
  None,
  MenuId,  // `@N.M`: the account menu's item id, "SERVER:ACCOUNT"
};

inline constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

struct StepSpec {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;
  Refs refs;
  std::string_view usage;
  StepResult (*run)(Run&, const Step&);
};

// The page steps (shell_pages.cpp).
[[nodiscard]] std::span<const StepSpec> page_steps();
// Before the client starts: its work is counted, its dialogs answer from
// the `dialog` steps (an unanswered one prints and logs its line), the
// programs it starts are recorded. After the run: all as it was.
void begin_page_steps(const RunLog& log);
void end_page_steps();

[[nodiscard]] std::expected<std::size_t, std::string> count_of(std::string_view word);
// The bound in args[at], else the default wait.
[[nodiscard]] std::expected<std::chrono::milliseconds, std::string> bound_of(const std::vector<std::string>& args,
                                                                             std::size_t at);

}  // namespace dravik_quorin_inspect
