#pragma once
// Tasks on the process-wide async runtime, and the two file helpers the
// pages use: saving bytes where the user says, and reading a file the user
// picks. The dialogs and the file I/O run on the blocking pool, never on the
// UI thread.
#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "dravik_quorin/platform/dialogs.hpp"
#include "lumbra2/async_runtime/activity.hpp"
#include "lumbra2/async_runtime/runtime.hpp"

namespace dravik_quorin::platform {

namespace detail {

// The task with the mark made when it was spawned: busy from the spawn, not
// only from its first step, to its end.
template <class Task>
boost::asio::awaitable<void> counted(lumbra2::async_runtime::BusyMark mark, Task task) {
  (void)mark;
  if constexpr (std::is_invocable_v<Task&>) {
    co_await std::invoke(task);
  } else {
    co_await std::move(task);
  }
}

}  // namespace detail

// Starts the task (an awaitable<void>, or a callable returning one) on the
// executor and returns at once; nobody joins it. While a test or tool counts
// the runtime's activity, the task is busy from here to its end.
template <class Executor, class Task>
void spawn_on(const Executor& executor, Task&& task) {
  using lumbra2::async_runtime::detail::TaskCompletion;
  if (!lumbra2::async_runtime::activity_tracked()) {
    boost::asio::co_spawn(executor, std::forward<Task>(task), TaskCompletion{});
    return;
  }
  boost::asio::co_spawn(executor,
                        detail::counted(lumbra2::async_runtime::BusyMark(), std::decay_t<Task>(std::forward<Task>(task))),
                        TaskCompletion{});
}

// spawn_on the runtime's own executor.
template <class Task>
void spawn(Task&& task) {
  spawn_on(lumbra2::async_runtime::runtime_handle().executor(), std::forward<Task>(task));
}

// Awaits `task` as an idle wait of the task around it (a message from
// outside, a timer): it is not busy meanwhile.
template <class T>
[[nodiscard]] boost::asio::awaitable<T> idle_while(boost::asio::awaitable<T> task) {
  const lumbra2::async_runtime::IdleMark idle;
  co_return co_await std::move(task);
}

// Waits on the runtime's timer, an idle wait; only inside a task.
[[nodiscard]] boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration);

// True only when the user chose a path and the bytes were written there.
[[nodiscard]] boost::asio::awaitable<bool> download_file(std::string suggested_name, std::string bytes);

struct PickedFile {
  std::string name;  // the last path component; empty when it is not valid text
  std::string content;

  friend bool operator==(const PickedFile&, const PickedFile&) = default;
};
// None when the user cancels or the file cannot be read.
[[nodiscard]] boost::asio::awaitable<std::optional<PickedFile>> pick_file(std::string title,
                                                                          std::vector<FileFilter> filters);

// The blocking halves, on the calling thread.
[[nodiscard]] bool write_file(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] std::optional<PickedFile> read_picked_file(const std::filesystem::path& path);

}  // namespace dravik_quorin::platform
