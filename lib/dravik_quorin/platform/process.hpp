#pragma once
// Starting helper programs (the file-dialog fallback, the opener) from an
// argument vector: no shell ever sees the arguments.
#include <expected>
#include <string>
#include <vector>

namespace dravik_quorin::platform {

struct ProcessOutput {
  // The exit status; -1 when a signal ended the program.
  int exit_code = -1;
  std::string out;  // what it wrote to standard output
};

struct ProcessError {
  int error = 0;  // errno of the failed start
  [[nodiscard]] std::string to_string() const;
};

// Runs argv[0], found on PATH, with the arguments as given, and waits for it.
[[nodiscard]] std::expected<ProcessOutput, ProcessError> run_process(const std::vector<std::string>& argv);

}  // namespace dravik_quorin::platform
