#pragma once
// Shared plumbing of lumbra2-inspect: group registration, argument splitting
// and exact output. Each group (zss, paint, layout, ...) lives in its own
// source file and registers itself with a static GroupRegistration.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbra2_inspect {

// Runs one group; `args` are the words after the group name. Returns the
// exit code: 0 result, 1 refused or malformed input, 2 usage error.
using GroupFn = int (*)(std::span<const std::string_view> args);

struct GroupRegistration {
  // `usage` holds the group's usage lines without the program name, e.g.
  // "zss color [--linear] TEXT\nzss value TEXT".
  GroupRegistration(std::string_view name, std::string_view usage, GroupFn fn);
};

// Writes `text` and a newline to stdout by its length (a NUL stays).
void out(std::string_view text);
// "error: <reason>" on stderr; returns 1.
int fail(std::string_view reason);
// The group's usage on stderr, after an optional reason line; returns 2.
int usage_error(std::string_view group, std::string_view reason = {});
std::string read_stdin();
// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
// w x h RGBA pixels, rows top to bottom, as a PNG file; false when it cannot
// be written.
bool write_png(const std::string& path, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> rgba);

// Options come before positional arguments; the first positional argument,
// or "--", ends them, so a later "-0.5em" is positional.
struct OptionSpec {
  std::string_view name;  // "--linear"
  bool takes_value = false;
};

class ParsedArgs {
 public:
  bool has(std::string_view name) const;
  // The last value given for the option.
  std::optional<std::string_view> value(std::string_view name) const;
  std::vector<std::string_view> values(std::string_view name) const;
  const std::vector<std::string_view>& positional() const { return positional_; }

 private:
  friend std::optional<ParsedArgs> parse_args(std::span<const std::string_view>, std::span<const OptionSpec>,
                                              std::string* error);
  std::vector<std::pair<std::string_view, std::string_view>> options_;
  std::vector<std::string_view> positional_;
};

// Splits `args` by `specs`; an unknown option or a missing value gives
// nullopt with the reason in `error`.
std::optional<ParsedArgs> parse_args(std::span<const std::string_view> args, std::span<const OptionSpec> specs,
                                     std::string* error);

}  // namespace lumbra2_inspect
