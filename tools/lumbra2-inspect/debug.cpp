// debug: the frame-rate overlay drawn from frame times given on stdin.
#include <sstream>
#include <string>
#include <vector>

#include "app_runner.hpp"
#include "inspect.hpp"
#include "list_form.hpp"
#include "lumbra2/debug/overlay.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {
namespace {

constexpr std::string_view kUsage = "debug overlay [--size WxH] [--counts D,V,E,G,K,C] < SECONDS";

// Fills an overlay with counts and frame times, lets it draw into an empty display list and prints
// the layers. Nothing is measured here, so the same input describes the same frames each time.
int overlay(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {{"--size", true}, {"--counts", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("debug", error);
  if (!parsed->positional().empty()) return usage_error("debug");
  std::pair<std::uint32_t, std::uint32_t> size{1280, 720};
  if (const auto s = parsed->value("--size")) {
    // Parsed into a separate optional, so the default size stays in place until a valid one is
    // known.
    const auto parsed_size = parse_window_size(*s);
    if (!parsed_size) return usage_error("debug", "--size takes WxH, whole numbers from 1");
    size = *parsed_size;
  }
  lumbra2::debug::DebugOverlay o = lumbra2::debug::DebugOverlay::new_();
  if (const auto c = parsed->value("--counts")) {
    std::vector<std::uint64_t> v;
    std::istringstream in{std::string(*c)};
    for (std::string word; std::getline(in, word, ',');) {
      const std::optional<double> n = support::parse_f64(word);
      // Casting to an integer and back exposes a fraction: 12.5 becomes 12, which differs, so it
      // is refused.
      if (!n || *n < 0 || *n != static_cast<double>(static_cast<std::uint64_t>(*n))) {
        return usage_error("debug", "--counts takes six whole numbers");
      }
      v.push_back(static_cast<std::uint64_t>(*n));
    }
    // The values are told apart only by position, in the usage text's order D,V,E,G,K,C, so too
    // few or too many cannot be assigned. Without --counts the overlay keeps the values it was
    // created with.
    if (v.size() != 6) return usage_error("debug", "--counts takes six whole numbers");
    o.draw_calls = v[0];
    o.vertices = v[1];
    o.elements = v[2];
    o.glyphs = v[3];
    o.atlas_kb = v[4];
    o.dl_commands = v[5];
  }
  std::istringstream in(read_stdin());
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const std::optional<float> seconds = support::parse_f32_text(line);
    if (!seconds) return fail("not a number of seconds: " + line);
    // Frames are recorded in input order, one per line that is not blank. A bad line returns
    // before anything is drawn or printed.
    o.record_frame(*seconds);
  }
  lumbra2::render::DisplayList list;
  // The size has to be in the list before the overlay is built into it.
  list.set_viewport_size(static_cast<float>(size.first), static_cast<float>(size.second));
  o.build_display_list(list);
  print_overlays(list);
  return 0;
}

int debug_main(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != "overlay") return usage_error("debug");
  return overlay(args.subspan(1));
}

const GroupRegistration kDebug("debug", kUsage, debug_main);

}  // namespace
}  // namespace lumbra2_inspect
