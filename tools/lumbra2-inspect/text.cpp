// text: measuring, hit testing, advances and shaping through the glyph
// atlas, and the fonts discovery finds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "inspect.hpp"
#include "text_measurer.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/text/font_atlas.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/selection.hpp"
#include "lumbra2/zss/computed_style.hpp"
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
    "text emit [--font PATH] [--family F] --size S [--scale K] [--box X,Y,W,H] [--align H,V] [--weight N] "
    "[--decoration underline|line-through] [--shadow DX,DY] [--cursor B] [--selection S,E] TEXT\n"
    "text words TEXT POS\n"
    "text transform none|uppercase|lowercase|capitalize TEXT\n"
    "text ellipsize --lines N --width W [--measurer M] [--size S] TEXT\n"
    "text truncate --lines N TEXT\n"
    "text layout [--measurer M] [--size S] [--prop NAME=VALUE]... [--max WxH] [--max-lines N] TEXT\n"
    "  (M: none, fixed:PX, font or font:PATH)\n"
    "text fonts";

// One table serves the subcommands that go through parse_input. An option meant for another
// subcommand is therefore parsed without complaint, and each function looks up just the ones it
// uses. The flag says whether a value follows, which of these options is untrue for --bold alone.
constexpr OptionSpec kOptions[] = {
    {"--font", true}, {"--family", true}, {"--bold", false},    {"--scale", true},
    {"--size", true}, {"--px", true},     {"--width", true},    {"--spacing", true},
    {"--box", true},  {"--align", true},  {"--weight", true},   {"--decoration", true},
    {"--shadow", true}, {"--cursor", true}, {"--selection", true},
    {"--lines", true},  {"--measurer", true}, {"--prop", true}, {"--max", true},
    {"--max-lines", true},
};

// The options and positional arguments of one subcommand, with TEXT ("-"
// reads stdin) checked as UTF-8.
struct Input {
  ParsedArgs args;
  std::string text;
};

// Returns 0 to go on, or the exit code of an error already reported; the read_ helpers below
// follow the same rule, hence the repeated "if (int rc = ...) return rc". The count includes TEXT,
// which comes first, so positional must be at least 1.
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

// The fallback is written before the lookup, so out_value is set on each path. A missing option is
// no error here, which is why callers that require one test for it themselves.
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
  // The bound is tested before the narrowing cast: 70000 is refused, where the cast alone would
  // turn it into 4464.
  if (!parsed || *parsed > 0xFFFF) return fail("not a pixel size: " + std::string(*v));
  px = static_cast<std::uint16_t>(*parsed);
  return 0;
}

// With --font only that file, as the primary font; otherwise the system's.
std::unique_ptr<text::FontAtlas> make_atlas(const ParsedArgs& args, std::string& error) {
  if (const auto path = args.value("--font")) {
    auto data = text::load_font_file(std::string(*path));
    if (!data || data->empty()) {
      // A file that loads but holds no data is reported the same way as one that cannot be read.
      error = "cannot read font " + std::string(*path);
      return nullptr;
    }
    return std::make_unique<text::FontAtlas>(std::move(*data), text::FontData{}, text::FontData{});
  }
  return text::FontAtlas::with_config(std::nullopt);
}

std::optional<std::string_view> family_of(const ParsedArgs& args) { return args.value("--family"); }

// Both subcommands share their options and atlas setup. hit takes a second positional argument,
// the x position, and prints the index found there, while measure prints the width of the whole
// text.
int measure_or_hit(std::span<const std::string_view> words, bool hit) {
  Input in;
  if (int rc = parse_input(words, hit ? 2 : 1, in)) return rc;
  float size = 0;
  float scale = 1;
  // Needed because read_float would accept a missing --size and quietly leave it at 0.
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
  // Must come before the next statement, which moves the atlas into the shared wrapper and leaves
  // this pointer null.
  atlas->set_scale_factor(scale);
  text::FontTextMeasure measure(std::make_shared<text::SharedFontAtlas>(std::move(atlas)));
  if (hit) {
    out(std::to_string(measure.hit_test_char_styled(in.text, size, x, family_of(in.args))));
  } else {
    // The length argument counts characters, not bytes: "é" is two bytes in UTF-8 but counts as
    // one.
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
  // The step is the decoded length, so i stays on character boundaries: for "aé" it goes 0, 1, 3.
  // The decode result is used without a test because parse_input has already refused invalid
  // UTF-8; an empty text prints nothing.
  for (std::size_t i = 0; i < in.text.size();) {
    const auto d = support::utf8::decode(in.text, i);
    i += d->length;
    // The format pads to four digits and grows when needed, as in U+00E9 and U+1F600. The longest
    // code point, U+10FFFF, takes nine bytes with the terminator.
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
  // Glyphs are printed in the order the shaper returns them, and the last column tells colour
  // glyphs from masks.
  for (const auto& g :
       atlas->shape_text_spaced(in.text, px, width, in.args.has("--bold"), family_of(in.args), spacing)) {
    out(support::format_f32(g.x) + " " + support::format_f32(g.y) + " " + std::to_string(g.width) + " " +
        std::to_string(g.height) + " " + support::format_f32(g.advance) + " " + (g.is_color ? "color" : "mask"));
  }
  return 0;
}

// "a,b,..." as exactly `n` numbers.
std::optional<std::vector<float>> float_list(std::string_view text, std::size_t n) {
  std::vector<float> values;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // For the last number comma is npos, and the oversized count is clipped by substr to the end
    // of the text. "1,25" gives "1" from 0, then "25" from 2.
    const auto v = support::parse_f32_text(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    values.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Checked after parsing, so too few and too many numbers are refused alike.
  if (values.size() != n) return std::nullopt;
  return values;
}

// A byte offset on a character boundary of `text`.
int read_offset(std::string_view word, std::string_view text, std::size_t& offset) {
  const auto v = support::parse_u64(word);
  // The end of the text is a valid offset, since a cursor can stand after the last character. This
  // test also has to precede the boundary test, so that one sees offsets within the text. For "é",
  // 0 and 2 pass while 1 is refused.
  if (!v || *v > text.size()) return fail("offset past the end: " + std::string(word));
  if (!support::utf8::is_char_boundary(text, *v)) return fail("offset off a character boundary: " + std::string(word));
  offset = static_cast<std::size_t>(*v);
  return 0;
}

int read_align(std::string_view word, render::display_list::TextAlign& align) {
  using render::display_list::TextAlign;
  // Split at the first comma, horizontal part first. Anything after a second comma stays in the
  // vertical part, so "left,top,x" fails to match. align is written once both halves are known,
  // and a failure leaves it untouched.
  const std::size_t comma = word.find(',');
  if (comma == std::string_view::npos) return fail("not an alignment: " + std::string(word));
  const std::string_view h = word.substr(0, comma), v = word.substr(comma + 1);
  std::uint8_t hb = 0, vb = 0;
  if (h == "left") {
    hb = TextAlign::kLeft;
  } else if (h == "center") {
    hb = TextAlign::kCenter;
  } else if (h == "right") {
    hb = TextAlign::kRight;
  } else {
    return fail("not an alignment: " + std::string(word));
  }
  if (v == "top") {
    vb = TextAlign::kTop;
  } else if (v == "center") {
    vb = TextAlign::kMiddle;
  } else if (v == "bottom") {
    vb = TextAlign::kBottom;
  } else {
    return fail("not an alignment: " + std::string(word));
  }
  align = TextAlign::make(hb, vb);
  return 0;
}

// Prints a draw's quads: glyphs as they are; rectangles without the margin
// a rounded quad grows by.
void print_draw(const render::Draw& draw, float scale) {
  // Four vertices make a quad, and those at 0 and 2 are taken as opposite corners, from which
  // position and size follow. The bound i + 3 leaves out an incomplete group at the end.
  for (std::size_t i = 0; i + 3 < draw.vertices.size(); i += 4) {
    const auto& a = draw.vertices[i].position;
    const auto& b = draw.vertices[i + 2].position;
    float x = a[0], y = a[1], w = b[0] - a[0], h = b[1] - a[1];
    if (draw.pipeline == render::PipelineKind::Text) {
      out("quad " + support::format_f32(x) + " " + support::format_f32(y) + " " + support::format_f32(w) + " " +
          support::format_f32(h));
      continue;
    }
    // data2[2] holds the width without the margin, in scaled units, so it is divided by scale to
    // match the positions. With scale 2, a quad 104 wide and a stored 200, inner is 100 and the
    // margin 2: x and y move in by 2, the width becomes 100 and the height shrinks by 4.
    const float inner = draw.vertices[i].data2[2] / scale;
    const float margin = (w - inner) / 2;
    x += margin;
    y += margin;
    w = inner;
    h -= 2 * margin;
    out("rect " + support::format_f32(x) + " " + support::format_f32(y) + " " + support::format_f32(w) + " " +
        support::format_f32(h));
  }
}

// Reads the options, records the text with its selection and cursor as display list commands, then
// batches those commands and prints the resulting quads. The options are checked before a font is
// loaded, so a bad one fails early.
int emit(std::span<const std::string_view> words) {
  namespace dl = render::display_list;
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  if (!in.args.value("--size")) return usage_error("text", "--size is required");
  float size = 0, scale = 1;
  if (int rc = read_float(in.args, "--size", 0, size)) return rc;
  if (int rc = read_float(in.args, "--scale", 1, scale)) return rc;
  core::Rect box{};
  if (const auto v = in.args.value("--box")) {
    const auto b = float_list(*v, 4);
    if (!b) return fail("not a box: " + std::string(*v));
    box = {(*b)[0], (*b)[1], (*b)[2], (*b)[3]};
  }
  dl::TextAlign align{};
  if (const auto v = in.args.value("--align")) {
    if (int rc = read_align(*v, align)) return rc;
  }
  // The usual regular weight, used when --weight is absent.
  std::uint16_t weight = 400;
  if (const auto v = in.args.value("--weight")) {
    const auto w = support::parse_u64(*v);
    if (!w || *w > 0xFFFF) return fail("not a weight: " + std::string(*v));
    weight = static_cast<std::uint16_t>(*w);
  }
  dl::TextDecoration decoration = dl::TextDecoration::None;
  if (const auto v = in.args.value("--decoration")) {
    if (*v == "underline") {
      decoration = dl::TextDecoration::Underline;
    } else if (*v == "line-through") {
      decoration = dl::TextDecoration::LineThrough;
    } else {
      return fail("not a decoration: " + std::string(*v));
    }
  }
  std::optional<core::TextShadow> shadow;
  if (const auto v = in.args.value("--shadow")) {
    const auto d = float_list(*v, 2);
    if (!d) return fail("not a shadow offset: " + std::string(*v));
    // Just the offsets come from the option; the other members keep the defaults of TextShadow.
    shadow = core::TextShadow{};
    shadow->offset_x = (*d)[0];
    shadow->offset_y = (*d)[1];
  }
  std::optional<std::size_t> cursor;
  if (const auto v = in.args.value("--cursor")) {
    std::size_t b = 0;
    if (int rc = read_offset(*v, in.text, b)) return rc;
    cursor = b;
  }
  std::optional<std::pair<std::size_t, std::size_t>> selection;
  if (const auto v = in.args.value("--selection")) {
    const std::size_t comma = v->find(',');
    if (comma == std::string_view::npos) return fail("not a selection: " + std::string(*v));
    std::size_t s = 0, e = 0;
    // Each end is checked against the text on its own, so both are valid byte offsets by the time
    // the selection is pushed.
    if (int rc = read_offset(v->substr(0, comma), in.text, s)) return rc;
    if (int rc = read_offset(v->substr(comma + 1), in.text, e)) return rc;
    selection = {s, e};
  }

  std::string error;
  auto atlas = make_atlas(in.args, error);
  if (!atlas) return fail(error);
  // The same scale goes to the atlas, the batcher and print_draw, which divides by it again; the
  // three have to agree for the printed sizes to come out right.
  atlas->set_scale_factor(scale);
  const auto family = family_of(in.args);
  const std::optional<std::string> family_text = family ? std::optional<std::string>(*family) : std::nullopt;
  // Cursor and selection span the box's height, or one line without one.
  const float line = box.height > 0 ? box.height : size * 1.3f;
  dl::DisplayList list;
  // The push order is the drawing order: the selection lies under the text and the cursor on top.
  // The printed lines follow it too, since the commands are batched one by one.
  if (selection) {
    list.push_text_selection_styled(in.text, selection->first, selection->second, box.x, box.y, line, size,
                                    {0, 0, 1, 0.3f}, family_text);
  }
  list.push_text_full(in.text, box, {1, 1, 1, 1}, size, align, decoration, weight, family_text, 0, shadow);
  if (cursor) list.push_text_cursor_styled(in.text, *cursor, box.x, box.y, line, size, weight, {1, 1, 1, 1}, family_text);

  // One command at a time, so the lines keep the commands' order.
  render::batcher::Batcher batcher;
  batcher.scale_factor = scale;
  for (const auto& command : list.commands()) {
    batcher.process_command(command, *atlas);
    // Without a flush after each command, draws from several commands could share a batch and the
    // output would no longer show which command came first.
    batcher.flush_all_buckets();
    const auto ops = batcher.take_ops();
    // Within one command the Text draws are printed before the Rect draws, whatever their order in
    // ops. The operations are taken out once and scanned twice; those that are not draws, or use
    // another pipeline, are passed over.
    for (const auto pipeline : {render::PipelineKind::Text, render::PipelineKind::Rect}) {
      for (const auto& op : ops) {
        if (const auto* d = std::get_if<render::Draw>(&op); d && d->pipeline == pipeline) print_draw(*d, scale);
      }
    }
  }
  return 0;
}

// The position goes to the word search as given: it clamps and aligns it.
int words_at(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 2, in)) return rc;
  const auto pos = support::parse_u64(in.args.positional()[1]);
  if (!pos) return fail("not a position: " + std::string(in.args.positional()[1]));
  const auto [start, end] = widget::find_word_boundaries(in.text, static_cast<std::size_t>(*pos));
  out(std::to_string(start) + " " + std::to_string(end));
  return 0;
}

// A missing option leaves out_value as it was, so the caller can tell "not given" from a number
// and decide whether that is an error. min is 1 for --lines, while --max-lines also accepts 0.
int read_count(const ParsedArgs& args, std::string_view name, std::size_t min, std::optional<std::size_t>& out_value) {
  const auto v = args.value(name);
  if (!v) return 0;
  const auto n = support::parse_u64(*v);
  if (!n || *n < min) return fail("not a line count: " + std::string(*v));
  out_value = static_cast<std::size_t>(*n);
  return 0;
}

// Takes its two words as they stand, without parse_args, so a TEXT such as "--bold" is transformed
// like any other.
int transform(std::span<const std::string_view> words) {
  if (words.size() != 2) return usage_error("text");
  std::optional<widget::TextTransform> t;
  if (words[0] == "none") {
    t = widget::TextTransform::None;
  } else if (words[0] == "uppercase") {
    t = widget::TextTransform::Uppercase;
  } else if (words[0] == "lowercase") {
    t = widget::TextTransform::Lowercase;
  } else if (words[0] == "capitalize") {
    t = widget::TextTransform::Capitalize;
  } else {
    return usage_error("text", "unknown transform " + std::string(words[0]));
  }
  const std::string text = words[1] == "-" ? read_stdin() : std::string(words[1]);
  if (!support::utf8::is_valid(text)) return fail("invalid UTF-8");
  out(widget::transform_text(text, t));
  return 0;
}

int truncate(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  std::optional<std::size_t> lines;
  if (int rc = read_count(in.args, "--lines", 1, lines)) return rc;
  // read_count accepts a missing option, so the requirement is enforced here before the value is
  // dereferenced.
  if (!lines) return usage_error("text", "--lines is required");
  out(widget::truncate_by_logical_lines(in.text, *lines));
  return 0;
}

// Without a measurer the text is cut at its line breaks, as the element
// does without one.
int ellipsize(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  std::optional<std::size_t> lines;
  if (int rc = read_count(in.args, "--lines", 1, lines)) return rc;
  // Also makes the dereference of --width in the error message below valid.
  if (!lines || !in.args.value("--width")) return usage_error("text", "--lines and --width are required");
  float width = 0, size = 16;
  if (int rc = read_float(in.args, "--width", 0, width)) return rc;
  // Written as a negated comparison so that NaN is refused along with zero and negative widths;
  // "width <= 0" would let NaN through.
  if (!(width > 0)) return fail("not a width: " + std::string(*in.args.value("--width")));
  if (int rc = read_float(in.args, "--size", 16, size)) return rc;
  std::string error;
  const auto measure = make_measure(in.args.value("--measurer").value_or("none"), error);
  // Failure is judged by the message, not by the pointer: a null measure is an expected result,
  // handled just below.
  if (!error.empty()) return fail(error);
  // An empty text takes this path even with a measurer, so the width plays no part in its result.
  if (!measure || in.text.empty()) {
    out(widget::truncate_by_logical_lines(in.text, *lines));
    return 0;
  }
  out(widget::ellipsize(*measure, widget::TextFont{size, false, std::nullopt}, in.text, *lines, width));
  return 0;
}

// A --prop value as the cascade would hand it over.
zss::StyleValue prop_value(std::string_view text) {
  // The forms are tried in order and the first that parses wins: "12" is a number, "12px" a
  // length, "#f00" a colour. What fits none of them, such as "bold" or a "#" text that is no
  // colour, is kept as a string and not reported as an error.
  if (const auto v = support::parse_f32_text(text)) return {*v};
  if (text.ends_with("px")) {
    if (const auto v = support::parse_f32_text(text.substr(0, text.size() - 2))) {
      return {zss::StyleValue::Length{*v, zss::LengthUnit::Px}};
    }
  }
  if (text.starts_with("#")) {
    if (const auto c = zss::Color::parse(text)) return {*c};
  }
  return {std::string(text)};
}

// Spells an unbounded side explicitly, so one side can be limited and the other left open, as in
// "infx200".
std::optional<float> limit(std::string_view text) {
  if (text == "inf") return std::numeric_limits<float>::infinity();
  return support::parse_f32_text(text);
}

// Drives a real text element through a single layout: the options become a computed style and a
// pair of maximum sizes, and the resulting size and line count are printed.
int layout(std::span<const std::string_view> words) {
  Input in;
  if (int rc = parse_input(words, 1, in)) return rc;
  zss::ComputedStyle style;
  if (const auto v = in.args.value("--size")) {
    const auto size = support::parse_f32_text(*v);
    if (!size) return fail("not a number: " + std::string(*v));
    // Set before the --prop values, so a font-size given there is set later than this one.
    style.set("font-size", {zss::StyleValue::Length{*size, zss::LengthUnit::Px}});
  }
  for (const std::string_view prop : in.args.values("--prop")) {
    // The first "=" separates name and value, so the value may contain further ones. An empty name
    // is refused below, while an empty value goes on to prop_value.
    const std::size_t eq = prop.find('=');
    if (eq == std::string_view::npos || eq == 0) return fail("not NAME=VALUE: " + std::string(prop));
    style.set(prop.substr(0, eq), prop_value(prop.substr(eq + 1)));
  }
  // Without --max both sides are unbounded.
  float max_w = std::numeric_limits<float>::infinity(), max_h = max_w;
  if (const auto v = in.args.value("--max")) {
    const std::size_t x = v->find('x');
    // The npos test keeps a word without an "x" from being parsed whole as the width. "400x200"
    // splits at index 3 into 400 and 200.
    const auto w = x == std::string_view::npos ? std::nullopt : limit(v->substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : limit(v->substr(x + 1));
    if (!w || !h) return fail("not WxH: " + std::string(*v));
    max_w = *w;
    max_h = *h;
  }
  std::optional<std::size_t> max_lines;
  if (int rc = read_count(in.args, "--max-lines", 0, max_lines)) return rc;
  std::string error;
  auto measure = make_measure(in.args.value("--measurer").value_or("none"), error);
  if (!error.empty()) return fail(error);

  widget::Text widget(in.text);
  // The limit has to be on the widget before the element is built from it. max_lines is called on
  // an rvalue, hence the move out and back into the same variable.
  if (max_lines) widget = std::move(widget).max_lines(*max_lines);
  widget::TextElement element(widget);
  // The measurer and the style must be in place before layout, which depends on both. Without a
  // measurer the pointer handed over is null, the "none" case.
  element.set_text_measure(std::move(measure));
  element.apply_style(style);
  const auto size = element.layout({0, 0, 0, max_w, 0, max_h});
  // last_line_count is read after layout, which determines it.
  out(support::format_f32(size.width) + "x" + support::format_f32(size.height) +
      " lines=" + std::to_string(element.last_line_count));
  return 0;
}

int fonts(std::span<const std::string_view> words) {
  if (!words.empty()) return usage_error("text");
  const auto line = [](std::string_view role, const text::FontData& f) {
    // A font that is not found is part of the answer and not a failure: the role is printed with
    // "none" and the exit code stays 0.
    if (f.empty()) {
      out(std::string(role) + " none");
    } else {
      // The face index matters for collection files, where several faces share one path.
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
  // args is known to be non-empty here, so subspan(1) is valid and simply empty when the
  // subcommand stands alone, which fonts requires.
  const auto rest = args.subspan(1);
  if (sub == "measure") return measure_or_hit(rest, false);
  if (sub == "hit") return measure_or_hit(rest, true);
  if (sub == "advances") return advances(rest);
  if (sub == "shape") return shape(rest);
  if (sub == "emit") return emit(rest);
  if (sub == "words") return words_at(rest);
  if (sub == "transform") return transform(rest);
  if (sub == "ellipsize") return ellipsize(rest);
  if (sub == "truncate") return truncate(rest);
  if (sub == "layout") return layout(rest);
  if (sub == "fonts") return fonts(rest);
  return usage_error("text", "unknown subcommand " + std::string(sub));
}

// Ties the group's name and usage text to run; a new subcommand needs a branch in run and a line
// in kUsage.
const GroupRegistration kRegistration("text", kUsage, run);

}  // namespace
}  // namespace lumbra2_inspect
