// paint: colours, gradients, shadows and filters as the renderer sees them.
#include <vector>

#include "inspect.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/core/gradient.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/effects/filter.hpp"
#include "lumbra2/zss/parser/gradient.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;
using render::display_list::Effect;
using render::display_list::EffectKind;

// Each line matches a branch in paint_main, so the two have to change together.
constexpr std::string_view kUsage =
    "paint hex TEXT\n"
    "paint gradient TEXT [T...]\n"
    "paint shadow TEXT\n"
    "paint filter TEXT\n"
    "paint filter-lerp FROM TO T";

// Prints only as many parameters as the filter's kind uses, leaving out the rest of the array.
std::string filter_form(const effects::FilterEffect& f) {
  return std::string(to_string(f.kind)) + "(" + floats(f.p.data(), effects::used_params(f.kind)) + ")";
}

int hex(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("paint");
  out(color_floats(core::Color::from_hex(args[0])));
  return 0;
}

// Prints the parsed gradient, its resolved stops, and a colour for each T. The T values are read
// first, so a bad number fails before any output.
int gradient(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("paint");
  std::vector<float> ts;
  for (auto t : args.subspan(1)) {
    auto v = support::parse_f32_text(t);
    if (!v) return fail("not a number: " + std::string(t));
    ts.push_back(*v);
  }
  auto value = zss::parser::parse_gradient(args[0]);
  // Text that is not a gradient is a normal answer here: it prints "none" and still returns 0.
  if (!value) {
    out("none");
    return 0;
  }
  // std::get throws if the value holds another alternative, so this relies on parse_gradient
  // yielding a Gradient whenever it yields anything.
  const auto& g = std::get<core::Gradient>(value->value);
  out(value_form(*value));
  // Resolved once and used for both the stops line and the samples, so the printed stops are the
  // ones sampled.
  auto stops = core::resolved_stops(g);
  std::string line = "stops";
  for (const auto& s : stops) line += " " + stop_form(s.color, s.position);
  out(line);
  for (float t : ts) out("sample " + f32(t) + " " + color_floats(core::sample_resolved(stops, t)));
  return 0;
}

int shadow(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("paint");
  auto list = core::Shadows::parse(args[0]);
  if (!list) {
    out("none");
    return 0;
  }
  for (const auto& s : *list) {
    out(f32(s.offset_x) + " " + f32(s.offset_y) + " " + f32(s.blur) + " " + f32(s.spread) + " " +
        (s.inset ? "inset" : "outset") + " " + color_floats(s.color));
  }
  return 0;
}

// Prints one line per filter, in chain order, with "(empty)" for a chain without filters. With
// effects on, each line also shows the renderer's effect, whether it is an identity, and its
// postprocess values or "none".
void print_chain(const std::vector<effects::FilterEffect>& chain, bool with_effects) {
  if (chain.empty()) out("(empty)");
  for (const auto& f : chain) {
    std::string line = filter_form(f);
    if (with_effects) {
      Effect e = f.to_effect();
      line += " -> " + effect_form(e) + " identity=" + (e.is_identity() ? "yes" : "no") + " post=";
      if (auto pp = e.postprocess_type()) {
        line += f32(pp->effect_type) + " params=" + floats(pp->params.data(), 4) + " intensity=" + f32(pp->intensity) +
                " params2=" + floats(pp->params2.data(), 4);
      } else {
        line += "none";
      }
    }
    out(line);
  }
}

int filter(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("paint");
  print_chain(effects::parse_filter_chain(args[0]), true);
  return 0;
}

// Parses both chains and prints the blend at T in the short form, without the effect details that
// `paint filter` adds.
int filter_lerp(std::span<const std::string_view> args) {
  if (args.size() != 3) return usage_error("paint");
  auto t = support::parse_f32_text(args[2]);
  if (!t) return fail("not a number: " + std::string(args[2]));
  print_chain(effects::lerp_filter_chains(effects::parse_filter_chain(args[0]), effects::parse_filter_chain(args[1]), *t),
              false);
  return 0;
}

int paint_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("paint");
  std::string_view sub = args[0];
  std::string error;
  // No options are declared for this group; the subcommands receive just the positional words.
  // `parsed` stays alive through the dispatch because `pos` is a view of its contents.
  auto parsed = parse_args(args.subspan(1), {}, &error);
  if (!parsed) return usage_error("paint", error);
  std::span<const std::string_view> pos = parsed->positional();
  if (sub == "hex") return hex(pos);
  if (sub == "gradient") return gradient(pos);
  if (sub == "shadow") return shadow(pos);
  if (sub == "filter") return filter(pos);
  if (sub == "filter-lerp") return filter_lerp(pos);
  return usage_error("paint", "unknown subcommand " + std::string(sub));
}

// Hands the group's name, usage and entry point over during static initialisation.
const GroupRegistration kPaint("paint", kUsage, paint_main);

}  // namespace
}  // namespace lumbra2_inspect
