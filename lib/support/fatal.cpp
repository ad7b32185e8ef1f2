/*
 * Ends the program with a message on standard error; a failed check first builds its text with
 * file and line and then takes the same way out.
 */
#include "support/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace support {

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

namespace detail {

void check_failed(std::string_view why, const char* file, int line) {
  std::string message = "check failed: ";
  message += why;
  message += " (";
  message += file;
  message += ':';
  message += std::to_string(line);
  message += ')';
  fatal(message);
}

}  // namespace detail

}  // namespace support
