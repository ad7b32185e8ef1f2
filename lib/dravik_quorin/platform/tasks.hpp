#pragma once
// Tasks on the process-wide async runtime, and the two file helpers the
// pages use: saving bytes where the user says, and reading a file the user
// picks. The dialogs and the file I/O run on the blocking pool, never on the
// UI thread.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "dravik_quorin/platform/dialogs.hpp"
#include "lumbra2/async_runtime/runtime.hpp"

namespace dravik_quorin::platform {

// Starts the task on the runtime and returns at once; nobody joins it.
template <class Task>
void spawn(Task&& task) {
  lumbra2::async_runtime::runtime_handle().spawn(std::forward<Task>(task));
}

// Waits on the runtime's timer; only inside a task.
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
