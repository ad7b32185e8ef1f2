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

// Starts argv[0], found on PATH, with the arguments as given, and returns
// without waiting for it (an opener, a browser, a print command): the
// programs the user sees. While they are recorded, it only keeps the
// argument vector.
[[nodiscard]] std::expected<void, ProcessError> start_program(const std::vector<std::string>& argv);

// Tests and tools: start_program records instead of starting; off drops
// what was recorded.
void record_started_programs(bool on);
// The recorded argument vectors in order, forgotten here.
[[nodiscard]] std::vector<std::vector<std::string>> take_started_programs();

}  // namespace dravik_quorin::platform
