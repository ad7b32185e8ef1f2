/*
 * Keeps one process-wide filter, spdlog logger and optional capture list behind a single mutex. A
 * line passes through two separate lock holds: emit asks enabled, which consults the filter, then
 * formats the message and calls write, which does no filtering of its own. The first call that
 * needs the settings installs defaults from the environment, unless install ran before it. Filters
 * are parsed from comma-separated text into a list with one directive per target.
 */
#include "support/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "support/fatal.hpp"

namespace support::log {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct LevelInfo {
  Level level;
  std::string_view name;  // the filter's and the capture's word for it
  spdlog::level::level_enum spd;
};

constexpr std::array<LevelInfo, kLevelCount> kLevels = {{
    {Level::Trace, "trace", spdlog::level::trace},
    {Level::Debug, "debug", spdlog::level::debug},
    {Level::Info, "info", spdlog::level::info},
    {Level::Warn, "warn", spdlog::level::warn},
    {Level::Error, "error", spdlog::level::err},
    {Level::Off, "off", spdlog::level::off},
}};

// Evaluated at compile time because info() indexes the table by the enum's value: a row out of
// place would give a level another level's name and spdlog value.
constexpr bool in_enumeration_order() {
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    if (std::to_underlying(kLevels[i].level) != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(in_enumeration_order(), "kLevels lists every level once, in enumeration order");

const LevelInfo& info(Level level) {
  const auto index = static_cast<std::size_t>(std::to_underlying(level));
  QUORIN_CHECK(index < kLevels.size(), "log level inside its table");
  return kLevels[index];
}

struct State {
  std::mutex mutex;
  bool installed = false;
  Filter filter;
  bool colour = false;
  std::shared_ptr<spdlog::logger> logger;
  // Not owned: the caller's vector must stay alive until set_capture replaces it or clears it with
  // nullptr.
  std::vector<std::string>* capture = nullptr;
};

// Never destroyed: threads may still log while static objects are torn
// down at exit.
State& state() {
  static State* s = new State;
  return *s;
}

// The caller holds the mutex, here and in ensure_installed. It is not recursive, so neither may go
// through install(), which locks it again.
void install_locked(State& s, Filter filter, bool colour) {
  s.filter = std::move(filter);
  s.colour = colour;
  spdlog::sink_ptr sink;
  if (colour) {
    sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::always);
  } else {
    sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  }
  s.logger = std::make_shared<spdlog::logger>("quorin", std::move(sink));
  s.logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%5l%$ %v", spdlog::pattern_time_type::utc);
  // The logger lets every level through, as filtering is done per target beforehand; spdlog's own
  // default of info would drop trace and debug lines that the filter had accepted.
  s.logger->set_level(spdlog::level::trace);
  s.installed = true;
}

void ensure_installed(State& s) {
  if (s.installed) return;
  Filter f(Level::Warn);
  if (const char* env = std::getenv("SPDLOG_LEVEL")) f.add_directives(env);
  install_locked(s, std::move(f), colour_from_env());
}

}  // namespace

std::string_view to_string(Level level) { return info(level).name; }

std::optional<Level> parse_level(std::string_view text) {
  std::string t;
  for (char c : trim(text)) t.push_back(lower(c));
  for (const LevelInfo& l : kLevels) {
    if (t == l.name) return l.level;
  }
  // The other spellings the filter variable accepts.
  if (t == "warning") return Level::Warn;
  if (t == "err") return Level::Error;
  if (t == "none") return Level::Off;
  return std::nullopt;
}

bool target_matches(std::string_view target, std::string_view prefix) {
  if (prefix.empty()) return true;
  if (target.size() < prefix.size() || target.substr(0, prefix.size()) != prefix) return false;
  if (target.size() == prefix.size()) return true;
  // For the prefix "a", "a::b" matches and "ab" does not. A single character left over cannot
  // equal "::" either.
  return target.substr(prefix.size(), 2) == "::";
}

// A repeated target overwrites its level in place, so the last one added counts. This is how a
// bare level replaces the default, which is held under the empty target.
void Filter::add(std::string target, Level level) {
  for (auto& d : directives_) {
    if (d.target == target) {
      d.level = level;
      return;
    }
  }
  directives_.push_back({std::move(target), level});
}

void Filter::add_directives(std::string_view text) {
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    // The rest is cut off before the item is looked at, so that each continue below still moves
    // forward and the loop ends.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(item)) {
        add("", *level);
      } else {
        // A bare target enables everything for it.
        add(std::string(item), Level::Trace);
      }
      continue;
    }
    auto level = parse_level(item.substr(eq + 1));
    std::string_view target = trim(item.substr(0, eq));
    // An unknown level drops the entry. "=debug" has an empty target and so sets the default.
    if (level) add(std::string(target), *level);
  }
}

bool Filter::enabled(std::string_view target, Level level) const {
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    // The longest match wins whatever the order of the list. Two matching prefixes of equal length
    // would be the same text, which add() keeps only once.
    if (target_matches(target, d.target) && (!best || d.target.size() > best->target.size())) best = &d;
  }
  Level threshold = best ? best->level : Level::Error;
  return level != Level::Off && level >= threshold;
}

bool colour_from_env() {
  const char* v = std::getenv("NO_COLOR");
  return !(v && *v);
}

void install(Filter filter, bool colour) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  install_locked(s, std::move(filter), colour);
}

void install_from_env(Level default_level, std::vector<Directive> fixed) {
  Filter f(default_level);
  if (const char* env = std::getenv("SPDLOG_LEVEL")) f.add_directives(env);
  // Added last, so a fixed directive replaces the variable's entry for the same target; a longer
  // target from the variable still wins for what lies under it.
  for (auto& d : fixed) f.add(std::move(d.target), d.level);
  install(std::move(f), colour_from_env());
}

Installed installed() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensure_installed(s);
  return {s.filter, s.colour};
}

bool enabled(std::string_view target, Level level) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensure_installed(s);
  return s.filter.enabled(target, level);
}

void write(Level level, std::string_view target, std::string_view message) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensure_installed(s);
  if (s.capture) s.capture->push_back(fmt::format("{} {}: {}", to_string(level), target, message));
  s.logger->log(info(level).spd, "{}: {}", target, message);
}

void set_capture(std::vector<std::string>* lines) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.capture = lines;
}

std::vector<std::string> captured_lines() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.capture ? *s.capture : std::vector<std::string>{};
}

void clear_captured_lines() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.capture) s.capture->clear();
}

}  // namespace support::log
