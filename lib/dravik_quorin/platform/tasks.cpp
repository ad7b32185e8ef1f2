#include "dravik_quorin/platform/tasks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "support/utf8.hpp"

namespace dravik_quorin::platform {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration) {
  boost::asio::steady_timer timer(lumbra2::async_runtime::runtime_handle().executor(), duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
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

boost::asio::awaitable<bool> download_file(std::string suggested_name, std::string bytes) {
  const auto& runtime = lumbra2::async_runtime::runtime_handle();
  auto path = co_await runtime.spawn_blocking([name = std::move(suggested_name)] { return save_file_dialog(name); });
  if (!path || !*path) co_return false;
  auto written = co_await runtime.spawn_blocking(
      [p = std::move(**path), b = std::move(bytes)] { return write_file(p, b); });
  co_return written && *written;
}

boost::asio::awaitable<std::optional<PickedFile>> pick_file(std::string title, std::vector<FileFilter> filters) {
  const auto& runtime = lumbra2::async_runtime::runtime_handle();
  auto path = co_await runtime.spawn_blocking(
      [t = std::move(title), f = std::move(filters)] { return open_file_dialog(t, f); });
  if (!path || !*path) co_return std::nullopt;
  auto picked = co_await runtime.spawn_blocking([p = std::move(**path)] { return read_picked_file(p); });
  if (!picked) co_return std::nullopt;
  co_return std::move(*picked);
}

}  // namespace dravik_quorin::platform
