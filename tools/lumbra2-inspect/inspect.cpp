/*
 * Holds the command table of the tool, its entry point and the helpers the commands share.
 * GroupRegistration objects fill the table during static initialization; main then looks up the
 * first argument and hands the rest to that group's function, whose result becomes the exit code.
 * Results go to stdout through `out`, reasons and usage to stderr. The codes set here are 1 for a
 * failure and 2 for wrong usage.
 */
#include "inspect.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace lumbra2_inspect {

namespace {

struct Group {
  std::string_view usage;
  GroupFn fn;
};

// A static inside a function is built on first use. Registrations in other source files may run
// before this file's own globals are initialized, so a plain global map could be used too early.
std::map<std::string_view, Group>& groups() {
  static std::map<std::string_view, Group> g;
  return g;
}

void write_err(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

// A usage text may hold several lines, one per subcommand; each gets the prefix. At the last line
// `nl` is npos, and substr takes the rest.
void print_usage(std::string_view usage) {
  std::string_view rest = usage;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string line = "usage: lumbra2-inspect ";
    line += rest.substr(0, nl);
    write_err(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

}  // namespace

GroupRegistration::GroupRegistration(std::string_view name, std::string_view usage, GroupFn fn) {
  // emplace keeps the first entry if a name is registered twice. The map stores views, so name and
  // usage must live as long as the program, as string constants do.
  groups().emplace(name, Group{usage, fn});
}

void out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int fail(std::string_view reason) {
  std::string line = "error: ";
  line += reason;
  write_err(line);
  return 1;
}

int usage_error(std::string_view group, std::string_view reason) {
  if (!reason.empty()) write_err(reason);
  auto it = groups().find(group);
  if (it != groups().end()) print_usage(it->second.usage);
  return 2;
}

std::string read_stdin() {
  return std::string((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
}

// Nullopt means the file could not be opened. An empty file gives an empty string: inserting
// nothing sets failbit on `s`, but str() still works.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool write_png(const std::string& path, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  // The writer reads h rows of w * 4 bytes, so a shorter buffer is refused first. 2x2 pixels need
  // 16 bytes; surplus bytes are ignored.
  if (rgba.size() < std::size_t{w} * h * 4) return false;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(w * 4), nullptr) != 0;
}

bool ParsedArgs::has(std::string_view name) const {
  for (const auto& o : options_)
    if (o.first == name) return true;
  return false;
}

// The last occurrence wins when an option is repeated; `values` returns them all in command-line
// order.
std::optional<std::string_view> ParsedArgs::value(std::string_view name) const {
  std::optional<std::string_view> v;
  for (const auto& o : options_)
    if (o.first == name) v = o.second;
  return v;
}

std::vector<std::string_view> ParsedArgs::values(std::string_view name) const {
  std::vector<std::string_view> v;
  for (const auto& o : options_)
    if (o.first == name) v.push_back(o.second);
  return v;
}

// Options come first: the first word not starting with `--` ends them, and it and all after it are
// positional, even ones that look like options. A bare `--` ends them too and is dropped.
std::optional<ParsedArgs> parse_args(std::span<const std::string_view> args, std::span<const OptionSpec> specs,
                                     std::string* error) {
  ParsedArgs p;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') break;
    const OptionSpec* spec = nullptr;
    for (const auto& s : specs)
      if (s.name == a) spec = &s;
    if (spec == nullptr) {
      if (error) *error = "unknown option " + std::string(a);
      return std::nullopt;
    }
    if (spec->takes_value) {
      if (i + 1 >= args.size()) {
        if (error) *error = "option " + std::string(a) + " needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like, so `--tree --size` gives --tree the value
      // `--size`.
      p.options_.emplace_back(spec->name, args[++i]);
    } else {
      p.options_.emplace_back(spec->name, std::string_view{});
    }
  }
  for (; i < args.size(); ++i) p.positional_.push_back(args[i]);
  return p;
}

}  // namespace lumbra2_inspect

int main(int argc, char** argv) {
  using namespace lumbra2_inspect;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto& g = groups();
  // `--help` takes this path as well: it prints the usage of every group in name order without an
  // error line, and also returns 2.
  if (args.empty() || g.find(args[0]) == g.end()) {
    if (!args.empty() && args[0] != "--help") write_err("unknown group " + std::string(args[0]));
    for (const auto& [name, group] : g) print_usage(group.usage);
    if (g.empty()) write_err("usage: lumbra2-inspect GROUP ARGS...");
    return 2;
  }
  const Group& group = g.find(args[0])->second;
  return group.fn(std::span<const std::string_view>(args).subspan(1));
}
