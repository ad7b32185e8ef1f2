// lumbra2-inspect window: the group that runs the window subcommands, and
// `window snap`, the move handling of windows that snap and move in groups.
#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/testing/sticky_desk.hpp"
#include "window_group.hpp"

namespace lumbra2_inspect {

namespace {

// Collects window subcommands in a shared table and runs them, and implements the snap subcommand
// as one of its entries. A static WindowSubcommand puts a name, usage text and function into the
// table; window_main looks up the first word and passes the rest to the function found, and a
// usage error prints the whole table. The snap function reads a script from standard input, feeds
// it line by line to a StickyDesk, then prints the final positions and groups. Entries must be
// registered before window_main runs, which static registration provides.
struct Subcommand {
  std::string_view usage;
  GroupFn fn;
};

std::map<std::string_view, Subcommand>& subcommands() {
  // A local static is built on first use, so a WindowSubcommand in another source file can
  // register during static initialization whatever order the files are initialized in.
  static std::map<std::string_view, Subcommand> s;
  return s;
}

// The subcommand's own name is cut off before the call, so "snap --distance 8" reaches snap_main
// as two words.
int window_main(std::span<const std::string_view> args) {
  if (args.empty()) return window_usage_error();
  auto it = subcommands().find(args[0]);
  if (it == subcommands().end()) return window_usage_error("unknown subcommand " + std::string(args[0]));
  return it->second.fn(args.subspan(1));
}

const GroupRegistration kWindow("window", "window SUBCOMMAND ... (lumbra2-inspect window lists them)", window_main);

template <class T>
bool read_number(const std::string& word, T& out) {
  // The whole word must be consumed: "12px" stops at 'p', so p differs from end and the word is
  // refused. Values that don't fit T are refused through ec, as is a minus sign for the unsigned
  // sizes.
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

constexpr OptionSpec kSnapOptions[] = {{"--distance", true}};

// stdin: `window NAME X Y W H` lines (the first is the main window), then
// `move NAME X Y` lines; prints every window's position and the groups.
int snap_main(std::span<const std::string_view> args) {
  std::string error;
  auto parsed = parse_args(args, kSnapOptions, &error);
  if (!parsed) return window_usage_error(error);
  if (!parsed->positional().empty()) return window_usage_error("window snap takes no arguments");
  // Left empty without the option, so the desk can tell "not given" from a given 0.
  std::optional<float> distance;
  if (auto d = parsed->value("--distance")) {
    float v = 0;
    if (!read_number(std::string(*d), v)) return fail("bad distance " + std::string(*d));
    distance = v;
  }

  lumbra2_testing::StickyDesk desk(distance);
  std::vector<std::string> names;  // by window id - 1
  // Ids start at 1, so the third window has id 3 and its name is names[2]. A linear search
  // suffices and also serves as the duplicate test.
  auto id_of = [&](const std::string& name) -> std::optional<lumbra2::window::WindowId> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<lumbra2::window::WindowId>(i + 1);
    return std::nullopt;
  };

  std::istringstream in(read_stdin());
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    const std::string where = "line " + std::to_string(number) + ": ";
    // Blank lines are skipped but still counted, so error messages give the true input line.
    if (w.empty()) continue;
    if (w[0] == "window" && w.size() == 6) {
      std::int32_t x = 0, y = 0;
      std::uint32_t width = 0, height = 0;
      if (!read_number(w[2], x) || !read_number(w[3], y) || !read_number(w[4], width) || !read_number(w[5], height))
        return fail(where + "bad window " + line);
      if (id_of(w[1])) return fail(where + "window " + w[1] + " given twice");
      // The name goes in first because the new size is the new window's id; a name is pushed just
      // once its numbers and uniqueness have been checked.
      names.push_back(w[1]);
      desk.add(static_cast<lumbra2::window::WindowId>(names.size()), {x, y}, {width, height});
    } else if (w[0] == "move" && w.size() == 4) {
      std::int32_t x = 0, y = 0;
      if (!read_number(w[2], x) || !read_number(w[3], y)) return fail(where + "bad move " + line);
      auto id = id_of(w[1]);
      if (!id) return fail(where + "no window " + w[1]);
      // Moves are applied as they are read, so a window must be defined above the lines that move
      // it. Any failure returns before the results are printed.
      if (!desk.move(*id, {x, y})) return fail(where + "windows still moving after 1000 moves");
    } else {
      return fail(where + "expected `window NAME X Y W H` or `move NAME X Y`, got " + line);
    }
  }

  std::string positions;
  for (const auto& w : desk.windows()) {
    if (!positions.empty()) positions += ' ';
    positions += names[w.id - 1] + "=(" + std::to_string(w.position.x) + "," + std::to_string(w.position.y) + ")";
  }
  out(positions);
  std::string groups = "groups";
  for (const auto& group : desk.groups()) {
    groups += " [";
    bool first = true;
    for (auto id : group) {
      if (!first) groups += ' ';
      groups += names[id - 1];
      first = false;
    }
    groups += ']';
  }
  if (desk.groups().empty()) groups += " none";
  out(groups);
  return 0;
}

const WindowSubcommand kSnap("snap", "window snap [--distance D] < `window NAME X Y W H`… `move NAME X Y`…", snap_main);

}  // namespace

WindowSubcommand::WindowSubcommand(std::string_view name, std::string_view usage, GroupFn fn) {
  // emplace keeps the entry already there if a name is registered twice. The table holds views, so
  // the texts must live as long as the program, as string literals do.
  subcommands().emplace(name, Subcommand{usage, fn});
}

int window_usage_error(std::string_view reason) {
  if (!reason.empty()) {
    std::fwrite(reason.data(), 1, reason.size(), stderr);
    std::fputc('\n', stderr);
  }
  for (const auto& [name, sub] : subcommands()) {
    std::string_view rest = sub.usage;
    // A usage text may span several lines, and each gets its own "usage:" prefix. Without a line
    // feed, nl is npos and substr(0, nl) is the rest of the text, after which the loop ends.
    while (!rest.empty()) {
      auto nl = rest.find('\n');
      std::fprintf(stderr, "usage: lumbra2-inspect %.*s\n", static_cast<int>(rest.substr(0, nl).size()),
                   rest.substr(0, nl).data());
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  return 2;
}

}  // namespace lumbra2_inspect
