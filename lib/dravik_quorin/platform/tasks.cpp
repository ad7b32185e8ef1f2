/*
 * Puts the blocking dialogs and file work behind awaitables. Saving and picking each run two jobs
 * in turn: one asks for a path, the next writes or reads it, and without a path the second job is
 * skipped. The file functions beneath them report failure through their return value alone.
 */
#include "dravik_quorin/platform/tasks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "dravik_quorin/platform/fd_io.hpp"
#include "support/utf8.hpp"

namespace dravik_quorin::platform {

boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration) {
  boost::asio::steady_timer timer(lumbra2::async_runtime::runtime_handle().executor(), duration);
  // Held to the end of the coroutine, so the mark covers the whole wait.
  const lumbra2::async_runtime::IdleMark idle;
  co_await timer.async_wait(boost::asio::use_awaitable);
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_TRUNC empties an existing file, so shorter content leaves no old tail. The old content is
  // lost even when the write then fails.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
  // close comes first in the expression so that the descriptor is released after a failed write
  // too. Its result counts because some file systems report a write error only at close.
  return ::close(fd) == 0 && written;
}

std::optional<PickedFile> read_picked_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  PickedFile picked;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error drops what was gathered so far, so a caller never gets a partial file.
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    picked.content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::string name = path.filename().string();
  if (support::utf8::is_valid(name)) picked.name = std::move(name);
  return picked;
}

// The blocking jobs are named before they are awaited: g++ 12 destroys a
// lambda made inside a co_await expression twice.
boost::asio::awaitable<bool> download_file(std::string suggested_name, std::string bytes) {
  const auto& runtime = lumbra2::async_runtime::runtime_handle();
  auto ask = [name = std::move(suggested_name)] { return save_file_dialog(name); };
  auto path = co_await runtime.spawn_blocking(std::move(ask));
  // Two layers: the outer optional comes from spawn_blocking, the inner one from the dialog. Both
  // must hold a value before the path is taken.
  if (!path || !*path) co_return false;
  auto write = [p = std::move(**path), b = std::move(bytes)] { return write_file(p, b); };
  auto written = co_await runtime.spawn_blocking(std::move(write));
  co_return written && *written;
}

boost::asio::awaitable<std::optional<PickedFile>> pick_file(std::string title, std::vector<FileFilter> filters) {
  const auto& runtime = lumbra2::async_runtime::runtime_handle();
  auto ask = [t = std::move(title), f = std::move(filters)] { return open_file_dialog(t, f); };
  auto path = co_await runtime.spawn_blocking(std::move(ask));
  if (!path || !*path) co_return std::nullopt;
  auto read = [p = std::move(**path)] { return read_picked_file(p); };
  auto picked = co_await runtime.spawn_blocking(std::move(read));
  if (!picked) co_return std::nullopt;
  co_return std::move(*picked);
}

}  // namespace dravik_quorin::platform
