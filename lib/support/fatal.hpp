#pragma once
#include <string_view>

namespace support {

// Stops the program after writing `message` and a newline to standard error.
// Reserved for programming errors that must never pass silently.
[[noreturn]] void fatal(std::string_view message);

}  // namespace support
