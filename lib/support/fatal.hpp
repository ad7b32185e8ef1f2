#pragma once
#include <string_view>

namespace support {

// Stops the program after writing `message` and a newline to standard error.
// Reserved for programming errors that must never pass silently.
[[noreturn]] void fatal(std::string_view message);

namespace detail {
// Stops with "check failed: <why> (<file>:<line>)".
[[noreturn, gnu::cold]] void check_failed(std::string_view why, const char* file, int line);
}  // namespace detail

}  // namespace support

// Checks an internal rule (an index inside its table, a balanced writer);
// when it does not hold, the program stops through support::fatal.
#define QUORIN_CHECK(cond, why)                                            \
  do {                                                                     \
    if (!(cond)) [[unlikely]]                                              \
      ::support::detail::check_failed((why), __FILE__, __LINE__);          \
  } while (false)
