#pragma once
// Writing a whole buffer to a file descriptor.
#include <string_view>

namespace dravik_quorin::platform {

// Every byte, across short writes and interruptions; false with errno set.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

}  // namespace dravik_quorin::platform
