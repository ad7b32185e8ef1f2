/*
 * Starts programs with posix_spawnp in two ways: one captures standard output through a pipe and
 * waits for the exit status, the other returns at once and leaves the waiting to a detached
 * thread. Both first turn the argument strings into a null-terminated pointer array, and both
 * report a failed start as an errno value. The second consults a mutex-guarded recorder first,
 * which may take the argument vector in place of a start.
 */
#include "dravik_quorin/platform/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace dravik_quorin::platform {

std::string ProcessError::to_string() const { return std::strerror(error); }

namespace {

// The pointers lead into argv's own strings, so argv must outlive the result unchanged. The
// closing null tells posix_spawnp where the list ends.
std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

struct Recorded {
  std::mutex mutex;
  bool on = false;
  std::vector<std::vector<std::string>> programs;
};

Recorded& recorded() {
  static Recorded* r = new Recorded;  // tasks may still start programs at exit
  return *r;
}

}  // namespace

std::expected<ProcessOutput, ProcessError> run_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(ProcessError{EINVAL});
  std::vector<char*> args = c_arguments(argv);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(ProcessError{errno});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 does not carry close-on-exec, so the child keeps it as standard output
  // while the original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // The parent has closed its write end by now; held open, it would keep the read loop below from
  // ever seeing end of file. posix_spawnp returns its error number instead of setting errno.
  if (started != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(ProcessError{started});
  }
  ProcessOutput output;
  char buffer[4096];
  // The pipe is drained before waitpid: a child that filled it would block in its write and never
  // exit.
  while (true) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(ProcessError{errno});
  }
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::expected<void, ProcessError> start_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(ProcessError{EINVAL});
  {
    Recorded& r = recorded();
    std::lock_guard lock(r.mutex);
    // Checked after the empty test, so an empty vector fails even while recording.
    if (r.on) {
      r.programs.push_back(argv);
      return {};
    }
  }
  std::vector<char*> args = c_arguments(argv);
  // It reads nothing of ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return std::unexpected(ProcessError{started});
  // Reaped when it ends, whenever that is, so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

void record_started_programs(bool on) {
  Recorded& r = recorded();
  std::lock_guard lock(r.mutex);
  r.on = on;
  if (!on) r.programs.clear();
}

std::vector<std::vector<std::string>> take_started_programs() {
  Recorded& r = recorded();
  std::lock_guard lock(r.mutex);
  // Recording stays on; only the list is emptied.
  return std::exchange(r.programs, {});
}

}  // namespace dravik_quorin::platform
