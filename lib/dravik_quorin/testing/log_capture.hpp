#pragma once
// Collects the log lines of info and above ("level target: text") while it
// lives, then puts back the filter it found. Background tasks may still be
// logging while a test looks, so the lines are read as a copy.
#include <string>
#include <vector>

#include "support/log.hpp"

namespace dravik_quorin::testing {

class LogCapture {
 public:
  LogCapture() : was_(support::log::installed()) {
    support::log::install(support::log::Filter(support::log::Level::Info), false);
    support::log::set_capture(&lines_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture() {
    support::log::set_capture(nullptr);
    support::log::install(was_.filter, was_.colour);
  }

  std::vector<std::string> lines() const { return support::log::captured_lines(); }
  void clear() { support::log::clear_captured_lines(); }

 private:
  std::vector<std::string> lines_;
  support::log::Installed was_;
};

}  // namespace dravik_quorin::testing
