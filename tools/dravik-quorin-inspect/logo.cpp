// dravik-quorin-inspect logo: the built-in logos' sizes and the SVG
// rasteriser's pixels.
#include "dravik_quorin/logos/logo.hpp"
#include "inspect.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

std::string size_form(const dravik_quorin::logos::RasterizedLogo& logo) {
  return std::to_string(logo.width) + "x" + std::to_string(logo.height);
}

// "X,Y" as two whole numbers.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_point(std::string_view text) {
  // Splits at the first comma: "3,4" gives x = 3 and y = 4. A missing comma or a part that is not
  // a number gives nothing.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = support::parse_u64(text.substr(0, comma));
  const auto y = support::parse_u64(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair(*x, *y);
}

}  // namespace

int logo_group(Args args) {
  if (args.empty()) return usage_error("logo");
  std::string error;
  auto split = split_args(args.subspan(1), {"--height", "--pixel"}, {}, error);
  if (!split) return usage_error("logo", error);
  // split_args accepts --height and --pixel for both subcommands, so `get` has to refuse them
  // itself.
  if (args[0] == "get" && split->options.empty() && split->positional.size() == 1) {
    out(size_form(*dravik_quorin::logos::get_logo(split->positional[0])));
    return 0;
  }
  if (args[0] == "rasterize" && split->positional.empty()) {
    const auto height_text = split->value("--height");
    if (!height_text) return usage_error("logo", "rasterize needs --height");
    const auto height = support::parse_u64(*height_text);
    // The upper limit also makes the narrowing to 32 bits further down lossless. Zero passes this
    // check and goes on to the rasteriser.
    if (!height || *height > 32767) return fail("--height: not a height in pixels: " + std::string(*height_text));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> points;
    // Walks the raw options because value() would return just the last --pixel. The points keep
    // the order of the command line, and a malformed one is refused before standard input is read.
    for (const auto& [name, value] : split->options) {
      if (name != "--pixel") continue;
      auto p = read_point(value);
      if (!p) return fail("--pixel: not X,Y: " + std::string(value));
      points.push_back(*p);
    }
    const auto logo = dravik_quorin::logos::rasterize_svg(read_stdin(), static_cast<std::uint32_t>(*height));
    out(size_form(logo));
    for (const auto& [x, y] : points) {
      // The pointer below relies on this check. In an image 10 wide the largest x is 9. The size
      // and the earlier pixels are already printed when a later point is refused.
      if (x >= logo.width || y >= logo.height) return fail("pixel " + std::to_string(x) + "," + std::to_string(y) +
                                                           " outside " + size_form(logo));
      // Pixels lie row by row with four bytes each: at width 10 the point 3,2 starts at byte (2 *
      // 10 + 3) * 4 = 92. The four bytes print in the order in which they are stored.
      const std::uint8_t* px = logo.pixels.data() + (y * logo.width + x) * 4;
      out("pixel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(px[0]) + "," +
          std::to_string(px[1]) + "," + std::to_string(px[2]) + "," + std::to_string(px[3]));
    }
    return 0;
  }
  return usage_error("logo");
}

}  // namespace dravik_quorin_inspect
