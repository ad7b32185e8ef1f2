#pragma once
// At most one running instance per application id and user: the first
// holds a lock file and listens on a local socket, a later start writes
// "activate\n" there and ends. Both live in the user's runtime directory.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::app::single_instance {

struct SingleInstanceError {
  enum class Kind : std::uint8_t { InvalidInput, System };
  Kind kind = Kind::System;
  std::string message;

  std::string to_string() const { return message; }
};

// How long the listener waits for a connection before it looks at the stop
// flag again, and how long after an unexpected accept error.
inline constexpr std::chrono::milliseconds kListenerPoll{150};
inline constexpr std::chrono::milliseconds kListenerErrorPause{500};
// A client that connects and stays silent is given up on after this.
inline constexpr std::chrono::milliseconds kClientReadTimeout{1000};

// Where the lock and the socket live: `dir` when given, else
// $XDG_RUNTIME_DIR. Either must be a directory of this user with mode 0700.
[[nodiscard]] std::expected<std::string, SingleInstanceError> runtime_dir(
    const std::optional<std::string>& dir = std::nullopt);

class SingleInstanceLock;

struct Acquired;
struct AlreadyRunning {};
struct Error {
  SingleInstanceError error;
};
using SingleInstanceOutcome = std::variant<Acquired, AlreadyRunning, Error>;

class SingleInstanceLock {
 public:
  // Takes the lock for `id` and starts the thread "lumbra2-single-instance",
  // which posts Activate for every "activate" request.
  [[nodiscard]] static SingleInstanceOutcome try_acquire(std::string_view id, window::EventLoopProxy proxy,
                                                         const std::optional<std::string>& dir = std::nullopt);

  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // Stops and joins the listener, removes the socket file, releases the lock.
  ~SingleInstanceLock();

  const std::string& socket_path() const { return socket_path_; }

 private:
  SingleInstanceLock() = default;
  void release();

  int lock_fd_ = -1;
  std::string socket_path_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread listener_;
};

struct Acquired {
  SingleInstanceLock lock;
};

// The listener thread's body: serves connections on `listener` (a bound,
// listening, non-blocking AF_UNIX socket, closed on return) until `stop` is
// set. Only peers with this process's user id are read.
void run_listener(int listener, window::EventLoopProxy proxy, std::shared_ptr<std::atomic<bool>> stop);

// Asks the instance holding the lock for `id` to come forward.
[[nodiscard]] std::expected<void, SingleInstanceError> notify_running_instance(
    std::string_view id, const std::optional<std::string>& dir = std::nullopt);

// What the run entry does with a single-instance id before running the loop.
struct RunGuard {
  bool end_run = false;                     // another instance runs: end without a window
  std::optional<SingleInstanceLock> lock;   // held for the handler
};

// Takes the lock; when another instance holds it, notifies it and asks the
// run to end. Failures are written to `diagnostics` as the run entry's
// "[lumbra2] " lines.
[[nodiscard]] RunGuard guard_run(std::string_view id, const window::EventLoopProxy& proxy,
                                 std::FILE* diagnostics = stderr,
                                 const std::optional<std::string>& dir = std::nullopt);

}  // namespace lumbra2::app::single_instance
