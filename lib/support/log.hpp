#pragma once
// Levelled logging facade. Targets are module-path texts
// ("dravik_quorin::api::client"); filtering is by target prefix.
#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support::log {

// In increasing severity; Off stays last (the level count follows from it).
enum class Level { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Off = 5 };
inline constexpr std::size_t kLevelCount = static_cast<std::size_t>(Level::Off) + 1;

[[nodiscard]] std::string_view to_string(Level level);
// "trace" … "off", in any case; also "warning", "err" and "none".
[[nodiscard]] std::optional<Level> parse_level(std::string_view text);

struct Directive {
  std::string target;  // empty: every target
  Level level;
};

// A parsed filter: the most specific matching directive decides.
class Filter {
 public:
  Filter() = default;
  explicit Filter(Level default_level) { directives_.push_back({"", default_level}); }

  // Adds "target=level,level,..." directives; malformed entries are ignored.
  void add_directives(std::string_view text);
  void add(std::string target, Level level);
  [[nodiscard]] bool enabled(std::string_view target, Level level) const;
  [[nodiscard]] const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
};

// True when `target` equals `prefix` or continues it after a "::".
[[nodiscard]] bool target_matches(std::string_view target, std::string_view prefix);

// Installs the process-wide filter and output style. Without a call, warnings
// and errors are written, and SPDLOG_LEVEL is read on first use.
void install(Filter filter, bool colour);
// Builds a filter from `default_level` plus SPDLOG_LEVEL; colour unless
// NO_COLOR is non-empty.
void install_from_env(Level default_level, std::vector<Directive> fixed = {});
[[nodiscard]] bool colour_from_env();

// The filter and output style in use; the defaults when nothing was
// installed yet. Lets a test put back what it found.
struct Installed {
  Filter filter;
  bool colour = false;
};
[[nodiscard]] Installed installed();

[[nodiscard]] bool enabled(std::string_view target, Level level);
void write(Level level, std::string_view target, std::string_view message);

// Test hook: every written line also goes to the capture (nullptr stops it).
void set_capture(std::vector<std::string>* lines);
// A copy of the capture's lines, taken under the lock writers hold (other
// threads may still be logging into it).
std::vector<std::string> captured_lines();
void clear_captured_lines();

template <class... Args>
void emit(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!enabled(target, level)) return;
  write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
  emit(Level::Trace, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
  emit(Level::Debug, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
  emit(Level::Info, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
  emit(Level::Warn, target, f, std::forward<Args>(a)...);
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... a) {
  emit(Level::Error, target, f, std::forward<Args>(a)...);
}

}  // namespace support::log
