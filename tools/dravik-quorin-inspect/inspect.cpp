// dravik-quorin-inspect: the client library's inspection command, so that
// the API client, its reply records and the address lookup can be driven
// from a shell. The subcommands are listed in README.md.
#include "inspect.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>

namespace dravik_quorin_inspect {

namespace {

struct Group {
  std::string_view name;
  std::string_view usage;
  int (*run)(Args);
};

constexpr Group kGroups[] = {
    {"api", "api url BASE PATH\n"
            "api auth-header [--token T]\n"
            "api OP [--token T] BASE [ARG...]   (OP: one of the fourteen operations, or readings_with_overrides)",
     api_group},
    {"records", "records decode SchedulerStatusResponse|XlsImportResponse|SchedulerJournalDto [--list] < DOC",
     records_group},
    {"geo", "geo urlencode TEXT\ngeo lookup [--service URL] ADDRESS", geo_group},
    {"t", "t [--lang ru|kz|en] KEY\nt --keys [--missing ru|kz|en]", t_group},
    {"param", "param [--lang ru|kz|en] NAME\nparam --names [--missing ru|kz|en]", param_group},
    {"lang", "lang read CODE\nlang code|label|next Ru|Kz|En", lang_group},
    {"theme", "theme dark-hex TEXT\ntheme palette|map dark|light\ntheme keys|builtin|components\n"
              "theme sheet ID|- [< {\"theme\":CustomTheme,\"overrides\":ZssOverrides}]\ntheme base [--check]",
     theme_group},
    {"logo", "logo get VARIANT\nlogo rasterize --height H [--pixel X,Y]... < SVG", logo_group},
    {"settings", "settings run [--store memory|unavailable|secret] < STEPS", settings_group},
    {"files", "files download NAME < BYTES\nfiles pick TITLE [NAME:ext,ext]...", files_group},
    {"ws", "ws session [--token T] [--idle-ms N] [--debug] BASE < STEPS", ws_group},
    {"listen", "listen [--token T] [--wait-ms N] [--changes N] [--for MS] [--stop] BASE [DEVICE...]", listen_group},
    {"shell", "shell startup [--sheet]\nshell log-filter [TARGET LEVEL]...\nshell page ID\nshell server-check [--timeout-ms N]\nshell demo-config URL",
     shell_group},
};

void err_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void print_usage(std::string_view usage) {
  while (!usage.empty()) {
    const auto nl = usage.find('\n');
    err_line("usage: dravik-quorin-inspect " + std::string(usage.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    usage.remove_prefix(nl + 1);
  }
}

}  // namespace

void out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int fail(std::string_view reason) {
  err_line("error: " + std::string(reason));
  return 1;
}

int usage_error(std::string_view group, std::string_view reason) {
  if (!reason.empty()) err_line(reason);
  for (const Group& g : kGroups) {
    if (g.name == group) print_usage(g.usage);
  }
  return 2;
}

std::string read_stdin() {
  return std::string((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
}

LogTap::LogTap(support::log::Level level) : was_(support::log::installed()) {
  std::fflush(stdout);
  real_ = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  // The capture sees what the filter lets through.
  support::log::install(support::log::Filter(level), false);
  support::log::set_capture(&buffers_[active_]);
}

LogTap::~LogTap() {
  support::log::set_capture(nullptr);
  support::log::install(was_.filter, was_.colour);
  std::fflush(stdout);
  ::dup2(real_, STDOUT_FILENO);
  ::close(real_);
}

void LogTap::flush() {
  std::vector<std::string>& full = buffers_[active_];
  active_ = 1 - active_;
  // Once the capture has moved on, nothing writes to `full` any more.
  support::log::set_capture(&buffers_[active_]);
  for (const std::string& l : full) {
    // "level target: text"
    const std::size_t space = l.find(' ');
    const std::size_t colon = l.find(": ", space);
    line("log " + l.substr(0, space) + " " + l.substr(colon + 2));
  }
  full.clear();
}

void LogTap::line(std::string text) const {
  text.push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(real_, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<std::string_view> SplitArgs::value(std::string_view name) const {
  std::optional<std::string_view> found;
  for (const auto& [key, value] : options) {
    if (key == name) found = value;
  }
  return found;
}

bool SplitArgs::has(std::string_view name) const { return value(name).has_value(); }

std::optional<SplitArgs> split_args(Args args, std::initializer_list<std::string_view> valued,
                                    std::initializer_list<std::string_view> flags, std::string& error) {
  auto among = [](std::initializer_list<std::string_view> names, std::string_view word) {
    for (std::string_view n : names) {
      if (n == word) return true;
    }
    return false;
  };
  SplitArgs split;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (!a.starts_with("--")) break;
    if (among(flags, a)) {
      split.options.emplace_back(a, std::string_view());
    } else if (among(valued, a)) {
      if (i + 1 >= args.size()) {
        error = "option " + std::string(a) + " needs a value";
        return std::nullopt;
      }
      split.options.emplace_back(a, args[++i]);
    } else {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  for (; i < args.size(); ++i) split.positional.push_back(args[i]);
  return split;
}

}  // namespace dravik_quorin_inspect

int main(int argc, char** argv) {
  using namespace dravik_quorin_inspect;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (const Group& g : kGroups) {
    if (!args.empty() && args[0] == g.name) return g.run(Args(args).subspan(1));
  }
  if (!args.empty() && args[0] != "--help") err_line("unknown group " + std::string(args[0]));
  for (const Group& g : kGroups) print_usage(g.usage);
  return 2;
}
