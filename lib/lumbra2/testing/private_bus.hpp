#pragma once
// A private session bus for one test run: `dbus-daemon --session` started
// and waited for (at most 5 s), killed when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

extern char** environ;

namespace lumbra2_testing {

class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Its complaints about fd limits are noise in a test log.
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"),
                    const_cast<char*>("--print-address"), nullptr};
    const bool spawned = ::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!spawned) {
      pid_ = -1;
      ::close(out[0]);
      return;
    }
    address_ = read_line(out[0]);
    ::close(out[0]);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Absent when dbus-daemon is missing or printed no address in time.
  const std::optional<std::string>& address() const { return address_; }

 private:
  static std::optional<std::string> read_line(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
      char c;
      if (::read(fd, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line.empty() ? std::nullopt : std::optional<std::string>(line);
      line += c;
    }
  }

  pid_t pid_ = -1;
  std::optional<std::string> address_;
};

}  // namespace lumbra2_testing
