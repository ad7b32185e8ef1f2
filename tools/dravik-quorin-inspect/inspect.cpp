// dravik-quorin-inspect: the client library's inspection command, so that
// the API client, its reply records and the address lookup can be driven
// from a shell. The subcommands are listed in README.md.
#include "inspect.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "dravik_quorin/config/settings.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin_inspect {

namespace {

// One subcommand group. `name` is compared with the first word of the command line, `usage` holds
// one form per line, and `run` gets the words after the name.
struct Group {
  std::string_view name;
  std::string_view usage;
  int (*run)(Args);
};

// main dispatches through this table and usage_error looks its text up in it, so a group has to
// pass usage_error the same name it has here. The order is the one in which the full help prints.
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
    {"shell", "shell startup [--sheet]\nshell log-filter [TARGET LEVEL]...\nshell page ID\nshell server-check [--timeout-ms N]\nshell demo-config URL\n"
              "shell run [--store memory|unavailable] [--log F] [--trace] [--size WxH] [--measurer M] [--only PART] < STEPS",
     shell_group},
};

void err_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

// Each line of the text gets its own prefix: "a\nb" prints two "usage:" lines. Everything goes to
// stderr, which keeps stdout for results.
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

// A group name that is not in the table prints no usage lines, but the result is still 2.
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

// The current log setup is saved in the initialiser list, before install() below replaces it, so
// that the destructor can put it back.
LogTap::LogTap(support::log::Level level) : was_(support::log::installed()) {
  // Text still in stdio's buffer has to leave before descriptor 1 is redirected, or it would end
  // up in /dev/null.
  std::fflush(stdout);
  // This duplicate is the one way back to the real standard output while the tap lives: line()
  // writes to it and the destructor restores from it.
  real_ = ::dup(STDOUT_FILENO);
  // Needed just until dup2 has made descriptor 1 refer to the same open file, so it is closed
  // right after.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  // The capture sees what the filter lets through.
  support::log::install(support::log::Filter(level), false);
  support::log::set_capture(&buffers_[active_]);
}

LogTap::~LogTap() {
  // The capture points into buffers_, which die with this object, so it is taken away first.
  support::log::set_capture(nullptr);
  support::log::install(was_.filter, was_.colour);
  // What stdio still holds was meant for /dev/null. Flushing before descriptor 1 is restored keeps
  // it from appearing on the real output.
  std::fflush(stdout);
  ::dup2(real_, STDOUT_FILENO);
  ::close(real_);
}

// Swaps the two buffers: with active_ 0, the lines in buffer 0 are returned and logging goes on in
// buffer 1. active_ has no lock, so take() and flush() must not run at the same time as each
// other.
std::vector<std::string> LogTap::take() {
  std::vector<std::string>& full = buffers_[active_];
  active_ = 1 - active_;
  // Once the capture has moved on, nothing writes to `full` any more.
  support::log::set_capture(&buffers_[active_]);
  // The buffer is left empty, ready to become the active one at the next call.
  return std::exchange(full, {});
}

void LogTap::flush() {
  for (const std::string& l : take()) {
    // "level target: text"
    const std::size_t space = l.find(' ');
    // The search starts after the level, and the target is dropped. "info net: up: 3" has its
    // space at 4 and the first ": " at 8, so it prints "log info up: 3".
    const std::size_t colon = l.find(": ", space);
    line("log " + l.substr(0, space) + " " + l.substr(colon + 2));
  }
}

// Writes to the saved descriptor, because descriptor 1 is /dev/null while the tap exists and text
// sent through out() would be lost.
void LogTap::line(std::string text) const {
  text.push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    // write() may take part of the text, so the loop goes on with what is left. An error or a zero
    // count drops the rest silently.
    const ssize_t n = ::write(real_, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string code_point(std::string_view glyph) {
  // One character of the private-use area: three UTF-8 bytes.
  std::uint32_t cp = 0;
  // The masks strip the UTF-8 marker bits, and also the sign bits of a negative char. EE 80 81
  // gives E000 | 0 | 1, printed as U+E001. Any other length leaves 0 and prints U+0000.
  if (glyph.size() == 3)
    cp = ((glyph[0] & 0x0F) << 12) | ((glyph[1] & 0x3F) << 6) | (glyph[2] & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

// Words are split at spaces and tabs. A quote opens a JSON string just at the start of a word, so
// ab"c is one bare word, and after a closing quote the next word may follow without a space.
std::optional<std::vector<std::string>> split_step(std::string_view line, std::string& error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // An empty or blank line ends here with an empty list, which is not an error.
    if (i >= line.size()) return words;
    if (line[i] == '"') {
      // Finds the closing quote. A backslash skips two characters so that \" does not end the
      // string; a backslash at the very end moves `end` past the line, which the >= below reports
      // as unterminated.
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) {
        error = "unterminated string";
        return std::nullopt;
      }
      // The slice keeps both quotes, so the JSON decoder sees a whole string literal and resolves
      // the escapes itself.
      auto text = quorin_common::wire::from_json<std::string>(line.substr(i, end + 1 - i));
      if (!text) {
        error = text.error().to_string();
        return std::nullopt;
      }
      words.push_back(std::move(*text));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
}

std::optional<std::size_t> number_of(std::string_view text) {
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: "12x" stops early, an empty text or a sign gives an error, and
  // a value too large for size_t is refused as well.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// "@2.1" gives n = 2 and m = 1, that is servers[1].accounts[0]; the "@" may be left out. The
// pointers returned lead into `s`, so they last only while its servers and accounts stay in place.
std::optional<SavedRef> saved_ref(const dravik_quorin::config::Settings& s, std::string_view word,
                                  std::string& error) {
  const std::string_view ref = word.substr(word.starts_with('@') ? 1 : 0);
  const std::size_t dot = ref.find('.');
  auto n = number_of(ref.substr(0, dot));
  // Without a dot, 0 stands in so that the shared check below passes; the function returns before
  // it is used as an index. "@2." has a dot but no number and is refused.
  auto m = dot == std::string_view::npos ? std::optional<std::size_t>(0) : number_of(ref.substr(dot + 1));
  // Zero has to be refused before the subtraction below, where it would wrap round to a huge
  // index.
  if (!n || !m || *n == 0 || *n > s.servers.size()) {
    error = "no server " + std::string(word);
    return std::nullopt;
  }
  const auto& server = s.servers[*n - 1];
  if (dot == std::string_view::npos) return SavedRef{&server, nullptr};
  if (*m == 0 || *m > server.accounts.size()) {
    error = "no account " + std::string(word);
    return std::nullopt;
  }
  return SavedRef{&server, &server.accounts[*m - 1]};
}

// All servers are searched before any account, so an id found on both gives the server's form. The
// numbers count from 1, as saved_ref reads them.
std::optional<std::string> saved_ref_name(const dravik_quorin::config::Settings& s, std::string_view id) {
  for (std::size_t n = 0; n < s.servers.size(); ++n) {
    if (s.servers[n].id == id) return "@" + std::to_string(n + 1);
  }
  for (std::size_t n = 0; n < s.servers.size(); ++n) {
    const auto& accounts = s.servers[n].accounts;
    for (std::size_t m = 0; m < accounts.size(); ++m) {
      if (accounts[m].id == id) return "@" + std::to_string(n + 1) + "." + std::to_string(m + 1);
    }
  }
  return std::nullopt;
}

// The last occurrence wins: "--lang ru --lang en" gives "en". A flag is stored with an empty
// value, which still counts as present, and has() relies on that.
std::optional<std::string_view> SplitArgs::value(std::string_view name) const {
  std::optional<std::string_view> found;
  for (const auto& [key, value] : options) {
    if (key == name) found = value;
  }
  return found;
}

bool SplitArgs::has(std::string_view name) const { return value(name).has_value(); }

// The result holds views of the words in `args`, not copies, so their text must outlive it.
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
    // The "--" itself is skipped, and what follows is positional even if it looks like an option.
    if (a == "--") {
      ++i;
      break;
    }
    // A lone "-" does not match this prefix, so it counts as a positional argument and ends the
    // options.
    if (!a.starts_with("--")) break;
    if (among(flags, a)) {
      split.options.emplace_back(a, std::string_view());
    } else if (among(valued, a)) {
      if (i + 1 >= args.size()) {
        error = "option " + std::string(a) + " needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like: "--token --stop" makes "--stop" the token.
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
  // --help prints the same usage as an empty command line, without the complaint, and also exits
  // with 2.
  if (!args.empty() && args[0] != "--help") err_line("unknown group " + std::string(args[0]));
  for (const Group& g : kGroups) print_usage(g.usage);
  return 2;
}
