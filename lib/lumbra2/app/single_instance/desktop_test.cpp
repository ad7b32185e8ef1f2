/*
 * Tests the single-instance lock with real files, sockets, threads and processes, in temporary
 * directories under /tmp. Locks run the actual listener thread, small socket clients talk to it,
 * and a UserEventInbox behind the event-loop proxy collects what it posts. After send_raw the
 * inbox can be read at once, even to show that it is empty, while notify_running_instance returns
 * earlier and needs wait_for. Inboxes are declared before the locks that post to them, so the
 * listener is joined before its inbox goes away.
 */
#include "lumbra2/app/single_instance/desktop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lumbra2/testing/memory_file.hpp"
#include "lumbra2/testing/user_event_inbox.hpp"
#include "support/log.hpp"

namespace lumbra2::app::single_instance {
namespace {

using namespace std::chrono_literals;
using lumbra2_testing::UserEventInbox;
using window::LumbraUserEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// mkdtemp creates the directory with mode 0700, which is just what runtime_dir demands. It
// replaces the X's in place, so the name has to be a writable array.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/lumbra2-instance-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// lstat looks at the entry itself, so a link counts even when its target is missing.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Gives 0 for a file that cannot be examined, which no expected mode equals.
unsigned mode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
}

// A client that writes `bytes` (maybe nothing), then waits (at most 5 s)
// until the listener has closed the connection, so what it posted is in the
// inbox on return; false when it could not connect or write.
bool send_raw(const std::string& socket_path, std::string_view bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (ok && !bytes.empty()) ok = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  // Ending the write side lets the listener see the end of input at once, so an empty payload does
  // not have to sit out the read timeout.
  if (ok) {
    ::shutdown(fd, SHUT_WR);
    timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    char byte;
    // Closed unread (another user's request) shows as a reset.
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    // 0 is an orderly close. A wait that runs out gives another error and makes the result false.
    ok = got == 0 || (got < 0 && errno == ECONNRESET);
  }
  ::close(fd);
  return ok;
}

// A connected client that writes nothing; -1 when it cannot connect.
int connect_silent(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  ::close(fd);
  return -1;
}

// On failure the message is recorded first; std::get then throws, which ends the test instead of
// going on without a lock.
SingleInstanceLock acquire(const TempDir& dir, const std::string& id, UserEventInbox& inbox) {
  SingleInstanceOutcome outcome = SingleInstanceLock::try_acquire(id, inbox.proxy(), dir.path());
  if (auto* error = std::get_if<Error>(&outcome)) ADD_FAILURE() << error->error.message;
  EXPECT_TRUE(std::holds_alternative<Acquired>(outcome));
  return std::move(std::get<Acquired>(outcome).lock);
}

std::string error_of(const SingleInstanceOutcome& outcome) {
  const auto* error = std::get_if<Error>(&outcome);
  return error ? error->error.message : "(no error)";
}

TEST(SingleInstanceGuard, SecondStartFindsTheLockAndActivatesTheFirst) {
  TempDir dir;
  // A lock file left with a wider mode is narrowed.
  ::close(::open(dir.file("app.lock").c_str(), O_CREAT | O_WRONLY, 0644));
  UserEventInbox first;
  SingleInstanceLock lock = acquire(dir, "app", first);
  EXPECT_EQ(mode_of(dir.file("app.lock")), 0600u);
  EXPECT_EQ(lock.socket_path(), dir.file("app.sock"));

  UserEventInbox second;
  // An flock belongs to the open file description, so a second open conflicts even within one
  // process and no child is needed here.
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(SingleInstanceLock::try_acquire("app", second.proxy(), dir.path())));
  lumbra2_testing::MemoryFile diagnostics;
  RunGuard guard = guard_run("app", second.proxy(), diagnostics.file(), dir.path());
  EXPECT_TRUE(guard.end_run);
  EXPECT_FALSE(guard.lock.has_value());
  // Finding another instance is a normal outcome, so nothing may be written.
  EXPECT_EQ(diagnostics.str(), "");

  // The request has been sent but perhaps not yet read by the listener thread, hence the wait.
  ASSERT_TRUE(first.wait_for(1, 2s));
  EXPECT_THAT(first.take(), ElementsAre(LumbraUserEvent::activate()));
  // The second start never came to listen, so its own proxy must have received nothing.
  EXPECT_THAT(second.take(), IsEmpty());
}

TEST(SingleInstanceGuard, OnlyALeadingActivateIsARequest) {
  TempDir dir;
  UserEventInbox inbox;
  std::vector<std::string> log_lines;
  support::log::set_capture(&log_lines);
  SingleInstanceLock lock = acquire(dir, "app", inbox);
  // The last payload needs its explicit length, as the literal would otherwise end at the NUL. Its
  // eighth byte is that NUL instead of "e", so the comparison fails although nine bytes arrive.
  const struct {
    std::string_view payload;
    bool activates;
  } cases[] = {
      {"activate\n", true}, {"activate", true},  {"activate and more", true},
      {"activ", false},     {"hello", false},    {"", false},
      {"\nactivate", false}, {std::string_view("activat\0e", 9), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(send_raw(lock.socket_path(), c.payload));
    // The listener posts before it closes the connection, so the count is final once send_raw
    // returns.
    EXPECT_EQ(inbox.take().size(), c.activates ? 1u : 0u) << c.payload;
  }
  // The listener is still running here, so the capture is undone while log_lines still exists.
  support::log::set_capture(nullptr);
  EXPECT_THAT(log_lines, IsEmpty());
}

TEST(SingleInstanceGuard, TwoIdsNeverInterfere) {
  TempDir dir;
  UserEventInbox a, b;
  SingleInstanceLock lock_a = acquire(dir, "a", a);
  SingleInstanceLock lock_b = acquire(dir, "b", b);
  EXPECT_NE(lock_a.socket_path(), lock_b.socket_path());
  ASSERT_TRUE(send_raw(lock_b.socket_path(), "activate\n"));
  // Both inboxes are checked after each request, so a request delivered to the wrong id would
  // show.
  EXPECT_THAT(a.take(), IsEmpty());
  EXPECT_EQ(b.take().size(), 1u);
  ASSERT_TRUE(send_raw(lock_a.socket_path(), "activate\n"));
  EXPECT_EQ(a.take().size(), 1u);
  EXPECT_THAT(b.take(), IsEmpty());
}

TEST(SingleInstanceGuard, DropRemovesTheSocketAndFreesTheId) {
  TempDir dir;
  UserEventInbox inbox;
  {
    SingleInstanceLock lock = acquire(dir, "app", inbox);
    EXPECT_TRUE(exists(dir.file("app.sock")));
  }
  EXPECT_FALSE(exists(dir.file("app.sock")));
  // Succeeds although "app.lock" is still on disk, because only the flock on it counts.
  EXPECT_TRUE(std::holds_alternative<Acquired>(SingleInstanceLock::try_acquire("app", inbox.proxy(), dir.path())));
}

TEST(SingleInstanceGuard, ASilentClientHoldsNeitherLaterRequestsNorTheDrop) {
  TempDir dir;
  UserEventInbox inbox;
  // Held by pointer so that the test can destroy the lock at a chosen moment and time it.
  auto lock = std::make_unique<SingleInstanceLock>(acquire(dir, "app", inbox));
  const int silent = connect_silent(lock->socket_path());
  ASSERT_GE(silent, 0);
  // The silent client was queued first, so this request is served only after that one's read
  // timeout of 1000 ms, well within the 5 s that send_raw allows.
  ASSERT_TRUE(send_raw(lock->socket_path(), "activate\n"));
  EXPECT_TRUE(inbox.wait_for(1, 5s));
  const int silent_at_exit = connect_silent(lock->socket_path());
  ASSERT_GE(silent_at_exit, 0);
  const auto before = std::chrono::steady_clock::now();
  lock.reset();
  // At worst the listener has just begun to read the second silent client: 1000 ms for that and
  // one more poll of 150 ms make 1150 ms, below the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  ::close(silent);
  ::close(silent_at_exit);
}

TEST(SingleInstanceGuard, AKilledHoldersLeftoversDoNotBlockTheNextStart) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The holder is a separate process, so it can be killed without any destructor running.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    UserEventInbox inbox;
    SingleInstanceOutcome outcome = SingleInstanceLock::try_acquire("app", inbox.proxy(), dir.path());
    const char state = std::holds_alternative<Acquired>(outcome) ? 'A' : 'x';
    (void)!::write(ready[1], &state, 1);
    // Keeps the lock and the listener alive until the parent kills this process.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  // The parent has closed its own write end, so a child that dies early gives end of file here
  // instead of an endless wait.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(state, 'A');
  UserEventInbox inbox;
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(SingleInstanceLock::try_acquire("app", inbox.proxy(), dir.path())));

  ::kill(holder, SIGKILL);
  // Once the child has been reaped its descriptors are closed, and its flock is gone with them.
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_TRUE(exists(dir.file("app.sock")));
  // The socket file is there but nobody listens on it, so connect fails.
  EXPECT_FALSE(notify_running_instance("app", dir.path()));

  // Works only if the leftover socket is removed before the new bind.
  SingleInstanceLock lock = acquire(dir, "app", inbox);
  ASSERT_TRUE(notify_running_instance("app", dir.path()));
  ASSERT_TRUE(inbox.wait_for(1, 2s));
  EXPECT_THAT(inbox.take(), ElementsAre(LumbraUserEvent::activate()));
}

TEST(SingleInstanceGuard, IgnoresClientsOfOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TempDir dir;
  // The other user has to be able to reach the socket. try_acquire would refuse this mode, so the
  // test binds its own socket and calls run_listener directly.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("open.sock");
  // Non-blocking, as run_listener requires of the socket it is given.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

  UserEventInbox inbox;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread thread(run_listener, listener, inbox.proxy(), stop);

  const pid_t stranger = ::fork();
  ASSERT_GE(stranger, 0);
  if (stranger == 0) {
    // The group goes first, since the process may no longer change it after giving up root. _exit
    // runs no destructors, so the child does not delete the parent's directory.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The listener may close before the write lands: only the connect counts.
    const int fd = connect_silent(path);
    if (fd < 0) ::_exit(1);
    (void)::send(fd, "activate\n", 9, MSG_NOSIGNAL);
    // The read returns once the listener has closed the connection, so the request has been dealt
    // with before the parent's waitpid ends.
    char byte;
    (void)::recv(fd, &byte, 1, 0);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stranger could not connect";

  EXPECT_THAT(inbox.take(), IsEmpty());
  // The same bytes from this user do get through, so the empty inbox above is not due to a
  // listener that is not working.
  ASSERT_TRUE(send_raw(path, "activate\n"));
  EXPECT_THAT(inbox.take(), ElementsAre(LumbraUserEvent::activate()));
  // run_listener closes the socket itself, so the test only sets the flag and joins.
  stop->store(true);
  thread.join();
}

TEST(SingleInstanceGuard, RefusesARuntimeDirectoryOthersCanReach) {
  TempDir dir;
  UserEventInbox inbox;
  // mkdir's mode is cut by the umask, so chmod sets the exact bits that the message must show.
  const std::string open_dir = dir.file("open");
  ::mkdir(open_dir.c_str(), 0700);
  ::chmod(open_dir.c_str(), 0755);
  const std::string plain_file = dir.file("file");
  ::close(::open(plain_file.c_str(), O_CREAT | O_WRONLY, 0600));
  const struct {
    std::string dir;
    std::string message;
  } cases[] = {
      {open_dir, "single-instance lock failed: runtime directory " + open_dir + " has mode 0755, not 0700"},
      {plain_file, "single-instance lock failed: runtime directory " + plain_file + " is not a directory"},
      {dir.file("missing"),
       "single-instance lock failed: runtime directory " + dir.file("missing") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(SingleInstanceLock::try_acquire("app", inbox.proxy(), c.dir)), c.message);
  }
  // Only root can give a directory to another user, so this case is left out otherwise.
  if (::geteuid() == 0) {
    const std::string foreign = dir.file("foreign");
    ::mkdir(foreign.c_str(), 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(error_of(SingleInstanceLock::try_acquire("app", inbox.proxy(), foreign)),
              "single-instance lock failed: runtime directory " + foreign + " is not owned by this user");
  }

  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string, because changing the environment may invalidate the pointer from getenv.
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::unsetenv("XDG_RUNTIME_DIR");
  // Without a directory argument the environment variable is what counts.
  EXPECT_EQ(error_of(SingleInstanceLock::try_acquire("app", inbox.proxy())),
            "single-instance lock failed: XDG_RUNTIME_DIR is not set");
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_TRUE(std::holds_alternative<Acquired>(SingleInstanceLock::try_acquire("app", inbox.proxy())));
  // Puts the variable back as it was, unset included, so that later tests are not affected.
  if (restore) ::setenv("XDG_RUNTIME_DIR", restore->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstanceGuard, IdsThatCannotNameTheFilesAreInvalidInput) {
  TempDir dir;
  UserEventInbox inbox;
  // Too long for a socket address but, with ".lock" 125 bytes, still a valid file name. The lock
  // is therefore taken first and the failure comes only at the socket, which is why its message
  // lacks the "lock failed" prefix.
  const std::string long_id(120, 'x');
  const struct {
    std::string id;
    std::string lock_message;
    std::string notify_message;
  } cases[] = {
      {"", "single-instance lock failed: invalid single-instance id \"\"", "invalid single-instance id \"\""},
      {"a/b", "single-instance lock failed: invalid single-instance id \"a/b\"",
       "invalid single-instance id \"a/b\""},
      {std::string("a\0b", 3), "single-instance lock failed: invalid single-instance id \"a\\0b\"",
       "invalid single-instance id \"a\\0b\""},
      {long_id, "listener bind (" + dir.file(long_id) + ".sock): socket path too long: " + dir.file(long_id) + ".sock",
       "socket path too long: " + dir.file(long_id) + ".sock"},
  };
  for (const auto& c : cases) {
    SingleInstanceOutcome outcome = SingleInstanceLock::try_acquire(c.id, inbox.proxy(), dir.path());
    ASSERT_TRUE(std::holds_alternative<Error>(outcome));
    // The prefixes change only the message; the kind has to come through unchanged.
    EXPECT_EQ(std::get<Error>(outcome).error.kind, SingleInstanceError::Kind::InvalidInput);
    EXPECT_EQ(std::get<Error>(outcome).error.message, c.lock_message);
    auto sent = notify_running_instance(c.id, dir.path());
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, SingleInstanceError::Kind::InvalidInput);
    EXPECT_EQ(sent.error().message, c.notify_message);
  }
  // The refused long id left its lock free.
  EXPECT_EQ(::flock(::open(dir.file(long_id + ".lock").c_str(), O_RDWR | O_CLOEXEC), LOCK_EX | LOCK_NB), 0);
}

TEST(SingleInstanceGuard, RunGuardReportsWhatTheRunEntryWrites) {
  TempDir dir;
  UserEventInbox inbox;
  {
    lumbra2_testing::MemoryFile diagnostics;
    RunGuard guard = guard_run("app", inbox.proxy(), diagnostics.file(), dir.path());
    EXPECT_FALSE(guard.end_run);
    EXPECT_TRUE(guard.lock.has_value());
    EXPECT_EQ(diagnostics.str(), "");
  }
  {
    // A holder without a listener: the lock is taken, nobody answers.
    const int held = ::open(dir.file("mute.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // This stands for a holder that has the lock but has not bound its socket, so the notification
    // finds no file to connect to.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    lumbra2_testing::MemoryFile diagnostics;
    RunGuard guard = guard_run("mute", inbox.proxy(), diagnostics.file(), dir.path());
    // The run ends even though the notification failed.
    EXPECT_TRUE(guard.end_run);
    EXPECT_EQ(diagnostics.str(), "[lumbra2] failed to notify running instance: No such file or directory\n");
    ::close(held);
  }
  {
    const std::string open_dir = dir.file("open");
    ::mkdir(open_dir.c_str(), 0700);
    ::chmod(open_dir.c_str(), 0711);
    lumbra2_testing::MemoryFile diagnostics;
    RunGuard guard = guard_run("app", inbox.proxy(), diagnostics.file(), open_dir);
    // A refused directory lets the run go on without a lock. The line carries both prefixes,
    // guard_run's and then try_acquire's, and mode 0711 shows that the execute bits alone are
    // enough for a refusal.
    EXPECT_FALSE(guard.end_run);
    EXPECT_FALSE(guard.lock.has_value());
    EXPECT_EQ(diagnostics.str(),
              "[lumbra2] single-instance setup failed, continuing without lock: single-instance lock failed: "
              "runtime directory " + open_dir + " has mode 0711, not 0700\n");
  }
}

}  // namespace
}  // namespace lumbra2::app::single_instance
