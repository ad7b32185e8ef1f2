// text: measuring, hit testing, advances and shaping through the glyph
// atlas, and the fonts discovery finds.
#include <cstdio>
#include <memory>
#include <string>

#include "inspect.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

constexpr std::string_view kUsage =
    "text measure [--font PATH] [--family F] [--bold] [--scale K] --size S TEXT\n"
    "text hit [--font PATH] [--family F] [--scale K] --size S TEXT X\n"
    "text advances [--font PATH] --px P TEXT\n"
    "text shape [--font PATH] [--family F] --px P [--width W] [--spacing L] [--bold] TEXT\n"
    "text fonts";

constexpr OptionSpec kOptions[] = {
    {"--font", true}, {"--family", true}, {"--bold", false},    {"--scale", true},
    {"--size", true}, {"--px", true},     {"--width", true},    {"--spacing", true},
};

// The options and positional arguments of one subcommand, with TEXT ("-"
// reads stdin) checked as UTF-8.
struct Input {
  ParsedArgs args;
  std::string text;
};

int parse_input(std::span<const std::string_view> words, std::size_t positional, Input& in) {
  std::string error;
  auto parsed = parse_args(words, kOptions, &error);
  if (!parsed) return usage_error("text", error);
  if (parsed->positional().size() != positional) return usage_error("text");
  in.args = std::move(*parsed);
  const std::string_view text = in.args.positional()[0];
  in.text = text == "-" ? read_stdin() : std::string(text);
  if (!support::utf8::is_valid(in.text)) return fail("invalid UTF-8");
  return 0;
}

int read_float(const ParsedArgs& args, std::string_view name, float fallback, float& out_value) {
  out_value = fallback;
  const auto v = args.value(name);
  if (!v) return 0;
  const auto parsed = support::parse_f32_text(*v);
  if (!parsed) return fail("not a number: " + std::string(*v));
  out_value = *parsed;
  return 0;
}

int read_px(const ParsedArgs& args, std::uint16_t& px) {
  const auto v = args.value("--px");
  if (!v) return usage_error("text", "--px is required");
  const auto parsed = support::parse_u64(*v);
  if (!parsed || *parsed > 0xFFFF) return fail("not a pixel size: " + std::string(*v));
  px = static_cast<std::uint16_t>(*parsed);
  return 0;
}

// With --font only that file, as the primary font; otherwise the system's.
std::unique_ptr<text::FontAtlas> make_atlas(const ParsedArgs& args, std::string& error) {
  if (const auto path = args.value("--font")) {
    auto data = text::load_font_file(std::string(*path));
    if (!data || data->empty()) {
      error = "cannot read font " + std::string(*path);
      return nullptr;
    }
    return std::make_unique<text::FontAtlas>(std::move(*data), text::FontData{}, text::FontData{});
  }
  return text::FontAtlas::with_config(std::nullopt);
}

std::optional<std::string_view> family_of(const ParsedArgs& args) { return args.value("--family"); }

int measure_or_hit(std::span<const std::string_view> words, bool hit) {
  Input in;
  if (int rc = parse_input(words, hit ? 2 : 1, in)) return rc;
  float size = 0;
  float scale = 1;
  if (!in.args.value("--size")) return usage_error("text", "--size is required");
  if (int rc = read_float(in.args, "--size", 0, size)) return rc;
  if (int rc = read_float(in.args, "--scale", 1, scale)) return rc;
  float x = 0;
  if (hit) {
    const auto parsed = support::parse_f32_text(in.args.positional()[1]);
    if (!parsed) return fail("not a number: " + std::string(in.args.positional()[1]));
    x = *parsed;
  }
  std::string error;
  auto atlas = make_atlas(in.args, error);
  if (!atlas) return fail(error);
  atlas->set_scale_factor(scale);
  text::FontTextMeasure measure(std::make_shared<text::SharedFontAtlas>(std::move(atlas)));
  if (hit) {
    out(std::to_string(measure.hit_test_char_styled(in.text, size, x, family_of(in.args))));
  } else {
    out(support::format_f32(measure.measure_text_width_styled(
        in.text, size, support::utf8::char_count(in.text), in.args.has("--bold"), family_of(in.args))));
  }
  return 0;
}

int advances(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  std::uint16_t px = 0;
  if (int rc = read_px(in.args, px)) return rc;
  std::string error;
  auto atlas = make_atlas(in.args, error);
  if (!atlas) return fail(error);
  for (std::size_t i = 0; i < in.text.size();) {
    const auto d = support::utf8::decode(in.text, i);
    i += d->length;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(d->code_point));
    out(std::string(code) + " " +
        support::format_f32(atlas->glyph_advance(d->code_point, px, false, std::nullopt)));
  }
  return 0;
}

int shape(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  std::uint16_t px = 0;
  float width = 0;
  float spacing = 0;
  if (int rc = read_px(in.args, px)) return rc;
  if (int rc = read_float(in.args, "--width", 0, width)) return rc;
  if (int rc = read_float(in.args, "--spacing", 0, spacing)) return rc;
  std::string error;
  auto atlas = make_atlas(in.args, error);
  if (!atlas) return fail(error);
  for (const auto& g :
       atlas->shape_text_spaced(in.text, px, width, in.args.has("--bold"), family_of(in.args), spacing)) {
    out(support::format_f32(g.x) + " " + support::format_f32(g.y) + " " + std::to_string(g.width) + " " +
        std::to_string(g.height) + " " + support::format_f32(g.advance) + " " + (g.is_color ? "color" : "mask"));
  }
  return 0;
}

int fonts(std::span<const std::string_view> words) {
  if (!words.empty()) return usage_error("text");
  const auto line = [](std::string_view role, const text::FontData& f) {
    if (f.empty()) {
      out(std::string(role) + " none");
    } else {
      out(std::string(role) + " " + f.path + " " + std::to_string(f.face_index));
    }
  };
  line("primary", text::discover_font(std::nullopt));
  line("bold", text::discover_bold_font(std::nullopt));
  line("emoji", text::discover_emoji_font());
  return 0;
}

int run(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("text");
  const std::string_view sub = args[0];
  const auto rest = args.subspan(1);
  if (sub == "measure") return measure_or_hit(rest, false);
  if (sub == "hit") return measure_or_hit(rest, true);
  if (sub == "advances") return advances(rest);
  if (sub == "shape") return shape(rest);
  if (sub == "fonts") return fonts(rest);
  return usage_error("text", "unknown subcommand " + std::string(sub));
}

const GroupRegistration kRegistration("text", kUsage, run);

}  // namespace
}  // namespace lumbra2_inspect
