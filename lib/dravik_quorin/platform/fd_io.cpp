/*
 * Repeats write(2), cutting the accepted bytes off the front of the view, until none remain or a
 * real error stops it.
 */
#include "dravik_quorin/platform/fd_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace dravik_quorin::platform {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that took 3 of 10 bytes leaves 7 for the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace dravik_quorin::platform
