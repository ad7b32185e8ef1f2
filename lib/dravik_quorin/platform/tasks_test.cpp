/*
 * Drives the save and pick tasks end to end, then the program starters, then task spawning with
 * its busy count. The dialog tests share a fixture: a test sets the stub's answer in the
 * environment, runs the task through await_task, and compares the arguments the stub left in a
 * file. The answer must be set before the task runs, since the stub takes its environment at its
 * start. The other tests work with real processes, a FIFO, the shared runtime or an io_context of
 * their own.
 */
#include "dravik_quorin/platform/tasks.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include "dravik_quorin/platform/process.hpp"
#include "dravik_quorin/testing/await_task.hpp"
#include "dravik_quorin/testing/config_home.hpp"

namespace dravik_quorin::platform {
namespace {

namespace fs = std::filesystem;
using testing::await_task;
using testing::ConfigHome;

// A `zenity` first on PATH: it records its arguments (NUL after each),
// prints $STUB_PATH and exits with $STUB_EXIT. The portal is out of reach.
class StubDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "quorin-dialogs-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    const fs::path stub = dir_ / "zenity";
    std::ofstream(stub) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$STUB_ARGS\"\n"
                           "[ -n \"$STUB_PATH\" ] && printf '%s\\n' \"$STUB_PATH\"\n"
                           "exit \"${STUB_EXIT:-0}\"\n";
    // The stub needs its execute bit, or the search along PATH would not run it.
    fs::permissions(stub, fs::perms::owner_all);
    // The old values are kept before setenv replaces them. An unset PATH is remembered as an empty
    // one.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_bus_ = bus;
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
    ::setenv("STUB_ARGS", (dir_ / "args").c_str(), 1);
    // A test that sets no answer gets a cancel: no path printed, exit status 1.
    answer(std::nullopt, 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    // The optional tells a variable that was unset from one that was empty, so each returns to its
    // former state.
    if (old_bus_) ::setenv("DBUS_SESSION_BUS_ADDRESS", old_bus_->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // No path becomes an empty STUB_PATH, for which the stub prints nothing. A path and a failing
  // status can be combined, to show that the status decides.
  void answer(const std::optional<fs::path>& path, int exit_code) {
    ::setenv("STUB_PATH", path ? path->c_str() : "", 1);
    ::setenv("STUB_EXIT", std::to_string(exit_code).c_str(), 1);
  }
  // Splits the stub's file at the NULs: "a\0b c\0" gives "a" and "b c", and an empty argument
  // survives as an empty string. When the stub never ran there is no file, and the list is empty.
  std::vector<std::string> arguments() const {
    std::vector<std::string> args;
    const std::string text = ConfigHome::read(dir_ / "args").value_or("");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      args.push_back(text.substr(start, end - start));
    }
    return args;
  }

  fs::path dir_;
  std::string old_path_;
  std::optional<std::string> old_bus_;
};

TEST_F(StubDialogs, TheSuggestedNameArrivesAsOneArgument) {
  // Quotes, spaces, a semicolon and a command substitution: a shell would split this name or run
  // part of it.
  const std::string name = R"(a'b; $(rm x) "c".csv)";
  std::ofstream(dir_ / "x") << "kept";
  // The fixture's default answer is a cancel, so the task gives false, yet the arguments have been
  // recorded.
  EXPECT_EQ(await_task(download_file(name, "data")), false);
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--save", "--filename=" + name}));
  EXPECT_TRUE(fs::exists(dir_ / "x"));
}

TEST_F(StubDialogs, DownloadWritesExactlyTheBytesWhereTheUserChose) {
  const fs::path target = dir_ / "report.csv";
  // Longer than the 6 new bytes, so a write that did not truncate would leave a tail and fail the
  // comparison.
  std::ofstream(target) << "an older and much longer content";
  answer(target, 0);
  // The explicit length keeps the embedded NUL and the z after it; built from the literal alone,
  // the string would stop at 4 bytes.
  EXPECT_EQ(await_task(download_file("report.csv", std::string("a;b\n\0z", 6))), true);
  EXPECT_EQ(ConfigHome::read(target), std::string("a;b\n\0z", 6));
}

TEST_F(StubDialogs, DownloadFailuresAreFalse) {
  struct Case {
    std::string_view what;
    std::optional<fs::path> path;
    int exit_code;
  };
  // A regular file used as a parent directory makes the open fail, whatever the user's
  // permissions.
  std::ofstream(dir_ / "plain") << "";
  const Case cases[] = {
      {"cancelled", dir_ / "never.csv", 1},
      {"dialog failed", dir_ / "never.csv", 5},
      {"unwritable place", dir_ / "plain" / "under-a-file.csv", 0},
  };
  for (const Case& c : cases) {
    answer(c.path, c.exit_code);
    EXPECT_EQ(await_task(download_file("n.csv", "x")), false) << c.what;
  }
  // In the first two cases the stub did print this path, so its absence shows that a non-zero exit
  // status overrides the printed path.
  EXPECT_FALSE(fs::exists(dir_ / "never.csv"));
}

TEST_F(StubDialogs, PickGivesNameAndContent) {
  const fs::path file = dir_ / "Приборы.xlsx";
  std::ofstream(file) << "PK\x03\x04";
  answer(file, 0);
  auto picked = await_task(pick_file("Импорт приборов из Excel (Varmix)", {FileFilter{"Excel", {"xls", "xlsx", "xml"}}}));
  // The outer optional says that the task finished in time, the inner one that a file was picked
  // and read.
  ASSERT_TRUE(picked && *picked);
  EXPECT_EQ((*picked)->name, "Приборы.xlsx");
  EXPECT_EQ((*picked)->content, "PK\x03\x04");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Импорт приборов из Excel (Varmix)",
                                                   "--file-filter=Excel | *.xls *.xlsx *.xml"}));
}

TEST_F(StubDialogs, PickEdgeCases) {
  // The task finished, with no selection.
  const std::optional<std::optional<PickedFile>> kNoSelection(std::in_place, std::nullopt);
  // The byte 0xFF occurs in no valid UTF-8 text, yet it is allowed in a Linux file name.
  const fs::path odd = dir_ / "bad\xFFname.xls";
  std::ofstream(odd) << "bytes";
  answer(odd, 0);
  auto picked = await_task(pick_file("t", {}));
  ASSERT_TRUE(picked && *picked);
  EXPECT_EQ((*picked)->name, "") << "a name that is not text";
  EXPECT_EQ((*picked)->content, "bytes");

  // The dialog succeeds here but the file does not exist, so it is the read that gives none.
  answer(dir_ / "missing.xls", 0);
  EXPECT_EQ(await_task(pick_file("t", {})), kNoSelection);
  // The file is readable and its path is printed, but exit status 1 still means no selection.
  answer(odd, 1);
  EXPECT_EQ(await_task(pick_file("t", {})), kNoSelection);
}

// A script answers in place of the desktop: the answers queued for each
// kind in order, a queued cancel, and an unanswered dialog that cancels and
// is told of.
TEST_F(StubDialogs, AScriptAnswersInsteadOfTheDesktop) {
  // The callback runs on the thread that asked, which is not the test's, so the list it fills is
  // locked.
  std::mutex mutex;
  std::vector<std::string> told;
  script_dialogs([&](DialogKind kind, std::string_view title) {
    std::lock_guard lock(mutex);
    told.push_back(std::string(to_string(kind)) + " " + std::string(title));
  });
  const fs::path target = dir_ / "a.csv";
  // Answers are matched by kind: the Open one between the two Save ones does not disturb their
  // order.
  queue_dialog_answer(DialogKind::Save, target);
  queue_dialog_answer(DialogKind::Open, target);
  queue_dialog_answer(DialogKind::Save, std::nullopt);
  EXPECT_EQ(await_task(download_file("report.csv", "1;2\n")), true);
  EXPECT_EQ(ConfigHome::read(target), "1;2\n");
  using Picked = std::optional<std::optional<PickedFile>>;
  // Reads back the file that the download above wrote, so these two steps depend on their order.
  EXPECT_EQ(await_task(pick_file("Импорт", {})), Picked(std::in_place, PickedFile{"a.csv", "1;2\n"}));
  EXPECT_EQ(await_task(download_file("b.csv", "x")), false) << "the queued cancel";
  // Both Save answers are used up, so this dialog goes unanswered, as does the pick after it.
  EXPECT_EQ(await_task(download_file("c.csv", "x")), false);
  EXPECT_EQ(await_task(pick_file("Импорт", {})), Picked(std::in_place, std::nullopt));
  // Ends the script before the locals its callback refers to go out of scope, and lets later tests
  // reach the stub again.
  script_dialogs({});
  // Only the two unanswered dialogs were reported; the queued cancel for b.csv counts as an
  // answer.
  EXPECT_EQ(told, (std::vector<std::string>{"save c.csv", "open Импорт"}));
  EXPECT_TRUE(arguments().empty()) << "the desktop was never asked";
  EXPECT_FALSE(fs::exists(dir_ / "b.csv"));
}

TEST(Process, ArgumentsAndExitStatusComeBackUnchanged) {
  // The second "sh" becomes $0 and the four strings after it become "$@". printf repeats its
  // format for each, so the empty argument shows up as two bars in a row.
  auto run = run_process({"sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$(x)", "", "'q'"});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_EQ(run->out, "a b|$(x)||'q'|");
  EXPECT_FALSE(run_process({"quorin-no-such-program"}));
  EXPECT_FALSE(run_process({}));
}

// A started program runs on its own with exactly its arguments (here it
// copies a file into a pipe the test reads); one that cannot start fails;
// while recording, only the argument vectors are kept.
TEST(Process, StartedProgramsRunOnTheirOwnOrAreRecorded) {
  std::string pattern = (fs::temp_directory_path() / "quorin-start-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path in = dir / "a b $(x)";
  const fs::path pipe = dir / "pipe";
  std::ofstream(in) << "copied";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer that has not been started yet. With the
  // reader in place, cp can open its end at once.
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(start_program({"cp", in.string(), pipe.string()}));
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // The time left is worked out anew on each turn, so the 20 seconds bound the whole loop and
    // not a single poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Zero is end of file: cp has closed its end and the copy is complete.
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_EQ(got, "copied");
  EXPECT_FALSE(start_program({"quorin-no-such-program"}));
  EXPECT_FALSE(start_program({}));

  record_started_programs(true);
  EXPECT_TRUE(start_program({"xdg-open", "/tmp/a b.pdf"}));
  // This name failed to start above; while recording it succeeds, because nothing is looked up or
  // run.
  EXPECT_TRUE(start_program({"quorin-no-such-program", ""}));
  EXPECT_EQ(take_started_programs(), (std::vector<std::vector<std::string>>{{"xdg-open", "/tmp/a b.pdf"},
                                                                             {"quorin-no-such-program", ""}}));
  // Recording is still on here, so the empty list comes from the take before it and not from
  // switching off.
  EXPECT_TRUE(take_started_programs().empty()) << "forgotten once taken";
  record_started_programs(false);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(Tasks, SpawnRunsTheTaskAndSleepWaits) {
  std::promise<std::thread::id> ran;
  auto done = ran.get_future();
  // Passed as a callable and not called here: the closure is then kept with the task, so its
  // captures stay valid after the first suspension.
  spawn([&ran]() -> boost::asio::awaitable<void> {
    const auto start = std::chrono::steady_clock::now();
    co_await sleep(std::chrono::milliseconds(5));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    ran.set_value(std::this_thread::get_id());
  });
  // The bounded wait turns a task that never runs into a failure instead of a hang; get() below
  // would block forever.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_NE(done.get(), std::this_thread::get_id());
}

// With the runtime's activity counted, a task is busy from its spawn (before
// its first step) to its end, and idle while it sleeps. The task runs on a
// context of the test's own, so each step happens when the test says.
TEST(Tasks, ASpawnedTaskIsBusyFromItsSpawnToItsEndButNotAsleep) {
  using lumbra2::async_runtime::activity;
  lumbra2::async_runtime::track_activity(true);
  // The counts belong to the whole process, so the checks compare with this starting point and not
  // with zero.
  const auto before = activity();
  boost::asio::io_context io;
  bool woke = false;
  spawn_on(io.get_executor(), [&woke]() -> boost::asio::awaitable<void> {
    co_await sleep(std::chrono::milliseconds(50));
    woke = true;
  });
  // Nothing has run the context yet, so this one can only come from the mark made at the spawn.
  EXPECT_EQ(activity().busy, before.busy + 1) << "not started yet";
  // poll runs what is ready and does not wait, so the task advances just to its sleep.
  io.poll();
  EXPECT_EQ(activity().busy, before.busy) << "asleep";
  EXPECT_FALSE(woke);
  // Returns once the task has ended and left the context without work; the 20 seconds are only an
  // upper bound.
  io.run_for(std::chrono::seconds(20));
  EXPECT_TRUE(woke);
  EXPECT_EQ(activity().busy, before.busy);
  EXPECT_EQ(activity().ended, before.ended + 1);
  // Tracking is a process-wide switch, so it is turned off again for the tests that follow.
  lumbra2::async_runtime::track_activity(false);
}

}  // namespace
}  // namespace dravik_quorin::platform
