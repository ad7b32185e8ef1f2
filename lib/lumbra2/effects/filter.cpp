/*
 * Turns filter text into a kind with six floats, blends lists of such entries and converts an
 * entry into a display-list effect. One compile-time table, indexed by kind, steers the work:
 * FilterEffect::parse searches it by name to learn how to read the arguments, while lerp and
 * neutral take the parameter count and the resting values from it. parse_filter_chain cuts a value
 * into function texts and hands each to FilterEffect::parse, and lerp_filter_chains pairs two
 * results by position. Conversion to radians happens once, while parsing, so blending and
 * to_effect work on the stored numbers.
 */
#include "lumbra2/effects/filter.hpp"

#include <algorithm>

#include "lumbra2/core/text.hpp"
#include "support/fatal.hpp"
#include "support/number_text.hpp"

namespace lumbra2::effects {

namespace {

using core::trim;
using render::display_list::Effect;
using render::display_list::EffectKind;
using F = FilterKind;

// Pi divided by 180, so 180 degrees becomes about 3.1415927.
constexpr float kDegToRad = 0.017453292f;

// How a function's arguments are read.
enum class Args : std::uint8_t {
  One,          // one number
  Two,          // two numbers, both required
  OneOpt,       // a number and an optional second (default in the table)
  Three,        // three numbers, all required
  TwoColors,    // two hex colours
  Color,        // one hex colour
  Hologram,     // tint, number, or tint and number
};

// One row per kind. The row is picked by name when parsing and by the kind's numeric value
// elsewhere.
struct FilterInfo {
  FilterKind kind;
  std::string_view debug_name;
  std::string_view function;
  std::string_view alias;
  Args args;
  // Counts stored floats, not written arguments: two colours fill 6, and a single hologram number
  // still yields 4.
  std::uint8_t params;  // used parameters
  // Read only for Args::OneOpt rows; it is independent of neutral, so refraction falls back to
  // 1.33 in text but rests at 1.
  float second = 0;     // default of an optional second argument
  // Values at which the filter has no effect, used as the other end when a list entry has no
  // partner. Slots not listed in a row are zero.
  std::array<float, 6> neutral{};
};

// Rows must follow the numeric order of FilterKind, because info() indexes by value. A new kind
// needs an enumerator, a higher kFilterKindCount, a row here and a case in to_effect().
constexpr FilterInfo kFilters[] = {
    {F::Blur, "Blur", "blur", {}, Args::One, 1, 0, {0}},
    {F::Grayscale, "Grayscale", "grayscale", {}, Args::One, 1, 0, {0}},
    {F::Sepia, "Sepia", "sepia", {}, Args::One, 1, 0, {0}},
    {F::Invert, "Invert", "invert", {}, Args::One, 1, 0, {0}},
    {F::Brightness, "Brightness", "brightness", {}, Args::One, 1, 0, {1}},
    {F::Contrast, "Contrast", "contrast", {}, Args::One, 1, 0, {1}},
    {F::HueRotate, "HueRotate", "hue-rotate", {}, Args::One, 1, 0, {0}},
    {F::Saturate, "Saturate", "saturate", {}, Args::One, 1, 0, {1}},
    {F::Pixelate, "Pixelate", "pixelate", {}, Args::One, 1, 0, {1}},
    {F::EdgeDetect, "EdgeDetect", "edge-detect", {}, Args::One, 1, 0, {0}},
    {F::ChromaticAberration, "ChromaticAberration", "chromatic-aberration", {}, Args::One, 1, 0, {0}},
    {F::Wave, "Wave", "wave", {}, Args::Two, 2, 0, {0, 0}},
    {F::Crt, "Crt", "crt", {}, Args::One, 1, 0, {0}},
    {F::Vignette, "Vignette", "vignette", {}, Args::One, 1, 0, {0}},
    {F::Noise, "Noise", "noise", {}, Args::One, 1, 0, {0}},
    {F::Glitch, "Glitch", "glitch", {}, Args::One, 1, 0, {0}},
    {F::Dissolve, "Dissolve", "dissolve", {}, Args::One, 1, 0, {0}},
    {F::Swirl, "Swirl", "swirl", {}, Args::OneOpt, 2, 0.5f, {0, 0}},
    {F::Bulge, "Bulge", "bulge", "pinch", Args::One, 1, 0, {0}},
    {F::GradientMap, "GradientMap", "gradient-map", {}, Args::TwoColors, 6, 0, {0, 0, 0, 1, 1, 1}},
    {F::Duotone, "Duotone", "duotone", {}, Args::TwoColors, 6, 0, {0, 0, 0, 1, 1, 1}},
    {F::Silhouette, "Silhouette", "silhouette", {}, Args::Color, 4, 0, {0, 0, 0, 1}},
    {F::HeatHaze, "HeatHaze", "heat-haze", {}, Args::OneOpt, 2, 1.0f, {0, 0}},
    {F::DirectionalBlur, "DirectionalBlur", "directional-blur", {}, Args::Two, 2, 0, {0, 0}},
    {F::MotionBlur, "MotionBlur", "motion-blur", {}, Args::Two, 2, 0, {0, 0}},
    {F::ZoomBlur, "ZoomBlur", "zoom-blur", "radial-blur", Args::One, 1, 0, {0}},
    {F::ColorGrade, "ColorGrade", "color-grade", {}, Args::Three, 3, 0, {0, 1, 1}},
    {F::Hologram, "Hologram", "hologram", "x-ray", Args::Hologram, 4, 0, {0, 0, 0, 0}},
    {F::Refraction, "Refraction", "refraction", {}, Args::OneOpt, 2, 1.33f, {0, 1}},
    {F::LensFlare, "LensFlare", "lens-flare", {}, Args::OneOpt, 2, 1.0f, {0.8f, 0}},
    {F::MaskReveal, "MaskReveal", "mask-reveal", {}, Args::OneOpt, 2, 0, {0, 0}},
};
// Catches a kind added without its row, or a row without its kind.
static_assert(std::size(kFilters) == kFilterKindCount);

// The count alone would not notice two swapped rows, which would give both kinds the wrong name,
// parameters and neutral values.
constexpr bool table_in_order() {
  for (std::size_t i = 0; i < std::size(kFilters); ++i)
    if (static_cast<std::size_t>(kFilters[i].kind) != i) return false;
  return true;
}
static_assert(table_in_order());

// The check guards against a FilterKind cast from an integer beyond the last row, which would
// index past the table.
const FilterInfo& info(FilterKind kind) {
  auto i = static_cast<std::size_t>(kind);
  QUORIN_CHECK(i < std::size(kFilters), "filter kind inside its table");
  return kFilters[i];
}

// "50%" is 0.5; one trailing "px" or "deg" is dropped (degrees stay
// degrees here).
std::optional<float> read_number(std::string_view text) {
  text = trim(text);
  // Percent is handled before the units and returns at once, so "50%" gives 50 / 100 = 0.5 and no
  // further suffix is looked for.
  if (text.ends_with('%')) {
    auto v = support::parse_f32_text(trim(text.substr(0, text.size() - 1)));
    if (!v) return std::nullopt;
    return *v / 100.0f;
  }
  // "deg" is tried only if "px" was not removed, so at most one unit goes. The unit is not matched
  // against the function, and the trim that follows lets "4 px" read as 4.
  if (!core::strip_suffix(text, "px")) core::strip_suffix(text, "deg");
  return support::parse_f32_text(trim(text));
}

// Kinds whose first argument is an angle. mask-reveal has its angle second and is converted in its
// own branch of parse().
bool is_radians_first(FilterKind k) { return k == F::DirectionalBlur || k == F::MotionBlur; }

}  // namespace

std::string_view to_string(FilterKind kind) { return info(kind).debug_name; }
std::size_t used_params(FilterKind kind) { return info(kind).params; }

std::optional<std::array<float, 3>> parse_hex_rgb(std::string_view text) {
  text = trim(text);
  while (text.starts_with('#')) text.remove_prefix(1);
  // Three pairs are read below, at offsets 0, 2 and 4, so six characters must be present.
  if (text.size() < 6) return std::nullopt;
  std::array<float, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A negative result marks a pair that is not two hex digits, and the whole colour is then
    // rejected.
    int v = core::hex_pair(text, i * 2);
    if (v < 0) return std::nullopt;
    rgb[i] = static_cast<float>(v) / 255.0f;
  }
  return rgb;
}

std::optional<FilterEffect> FilterEffect::parse(std::string_view text) {
  text = trim(text);
  // Without "(" the search gives npos, so the whole text becomes the name and the arguments stay
  // empty.
  std::size_t open = text.find('(');
  std::string_view name = trim(text.substr(0, open));
  std::string_view args;
  if (open != std::string_view::npos) {
    args = text.substr(open + 1);
    while (args.ends_with(')')) args.remove_suffix(1);
    args = trim(args);
  }
  const FilterInfo* found = nullptr;
  for (const auto& f : kFilters) {
    // The test for an empty alias matters for text such as "(4)", whose name is empty: it would
    // otherwise equal the missing alias of the first row and be taken for blur.
    if (name == f.function || (!f.alias.empty() && name == f.alias)) {
      found = &f;
      break;
    }
  }
  if (!found) return std::nullopt;

  // All six parameters start at zero, and those a kind does not use stay so; operator== compares
  // all six.
  FilterEffect fx;
  fx.kind = found->kind;
  auto parts = [&] {
    std::vector<std::string_view> out;
    for (auto part : core::split_top_level(args, ',')) out.push_back(trim(part));
    return out;
  };
  // Indexes ps without a size check, so ps must hold at least n entries. A failure may leave some
  // parameters written, but the callers then give up on the whole filter.
  auto set_numbers = [&](const std::vector<std::string_view>& ps, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      auto v = read_number(ps[i]);
      if (!v) return false;
      fx.p[i] = *v;
    }
    return true;
  };
  // Writes nothing unless the entire colour was readable, which lets the hologram branch try a
  // colour first and then a number.
  auto set_color = [&](std::string_view t, std::size_t at) {
    auto rgb = parse_hex_rgb(t);
    if (!rgb) return false;
    for (std::size_t i = 0; i < 3; ++i) fx.p[at + i] = (*rgb)[i];
    return true;
  };

  switch (found->args) {
    case Args::One: {
      // The argument text is not split at commas, so "blur(4, 2)" is unreadable and rejected,
      // whereas a two-number function ignores a surplus third argument.
      auto v = read_number(args);
      if (!v) return std::nullopt;
      // Both names lead to the same row, so the written name decides the sign: "pinch(0.3)" stores
      // -0.3 as a bulge.
      fx.p[0] = name == "pinch" ? -*v : *v;
      break;
    }
    case Args::Two:
    case Args::Three: {
      auto ps = parts();
      std::size_t n = found->args == Args::Two ? 2 : 3;
      // The size test has to come first, because set_numbers does not check it.
      if (ps.size() < n || !set_numbers(ps, n)) return std::nullopt;
      // Only the angle is converted: "motion-blur(180deg, 4)" stores about 3.1415927 and 4.
      if (is_radians_first(fx.kind)) fx.p[0] *= kDegToRad;
      break;
    }
    case Args::OneOpt: {
      auto ps = parts();
      if (ps.size() == 1) {
        if (!set_numbers(ps, 1)) return std::nullopt;
        // "swirl(2)" becomes 2 and 0.5, the default from the table row.
        fx.p[1] = found->second;
      } else if (!set_numbers(ps, 2)) {
        return std::nullopt;
      }
      // Runs for the default too, which is 0 and so unchanged; a written 90 becomes about 1.5708.
      if (fx.kind == F::MaskReveal) fx.p[1] *= kDegToRad;
      break;
    }
    case Args::TwoColors: {
      auto ps = parts();
      // The first colour takes p[0] to p[2] and the second p[3] to p[5]; no alpha is stored, and
      // to_effect() supplies it.
      if (ps.size() < 2 || !set_color(ps[0], 0) || !set_color(ps[1], 3)) return std::nullopt;
      break;
    }
    case Args::Color:
      if (!set_color(args, 0)) return std::nullopt;
      // The fourth value cannot be written in the text and is fixed at 1.
      fx.p[3] = 1.0f;
      break;
    case Args::Hologram: {
      auto ps = parts();
      if (ps.size() == 1) {
        // The colour is tried first because "#" is optional in it. "0.4" is too short for a
        // colour, so it falls through to the number and gives 0, 1, 0.5 as the tint with 0.4 in
        // p[3].
        if (set_color(ps[0], 0)) {
          fx.p[3] = 1.0f;
        } else if (auto v = read_number(ps[0])) {
          fx.p[0] = 0;
          fx.p[1] = 1;
          fx.p[2] = 0.5f;
          fx.p[3] = *v;
        } else {
          return std::nullopt;
        }
      } else {
        auto v = read_number(ps[1]);
        if (!set_color(ps[0], 0) || !v) return std::nullopt;
        fx.p[3] = *v;
      }
      break;
    }
  }
  return fx;
}

FilterEffect FilterEffect::neutral(FilterKind kind) { return FilterEffect{kind, info(kind).neutral}; }

std::optional<FilterEffect> FilterEffect::lerp(const FilterEffect& from, const FilterEffect& to, float t) {
  if (from.kind != to.kind) return std::nullopt;
  FilterEffect out = from;
  // Blends only the parameters in use; the rest keep the value of from. Going from 4 to 8 at t =
  // 0.5 gives 4 + 4 * 0.5 = 6, and t above 1 runs past the target.
  for (std::size_t i = 0; i < info(from.kind).params; ++i) out.p[i] = from.p[i] + (to.p[i] - from.p[i]) * t;
  return out;
}

// Scans once, tracking parenthesis depth, and parses a function when its outermost parenthesis
// closes. No space is needed between functions, so "blur(4px)sepia(1)" gives two entries.
std::vector<FilterEffect> parse_filter_chain(std::string_view value) {
  std::vector<FilterEffect> chain;
  value = trim(value);
  std::string_view buffer;  // a slice of `value`
  std::size_t start = 0;
  bool collecting = false;
  bool has_paren = false;
  int depth = 0;
  // Extends the slice to include position i, fixing its start at the first character taken since
  // the last reset.
  auto take = [&](std::size_t i) {
    if (!collecting) {
      start = i;
      collecting = true;
    }
    buffer = value.substr(start, i + 1 - start);
  };
  auto reset = [&] {
    collecting = false;
    has_paren = false;
    buffer = {};
  };
  // The collected characters are contiguous: nothing is skipped between
  // the start of a function and its closing parenthesis except at depth 0,
  // where a space or tab ends (and drops) a buffer without "(".
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '(') {
      take(i);
      has_paren = true;
      ++depth;
    } else if (c == ')') {
      take(i);
      // Only the parenthesis that returns the depth to zero ends a function; inner ones merely
      // lower the depth and stay in the slice.
      if (depth == 1) {
        depth = 0;
        // A function that cannot be parsed is dropped by itself, and scanning goes on with the
        // next one.
        if (auto f = FilterEffect::parse(trim(buffer))) chain.push_back(*f);
        reset();
      } else if (depth > 0) {
        --depth;
      }
    } else if ((c == ' ' || c == '\t') && depth == 0) {
      // Drops bare words such as "none". It also separates a name from a parenthesis after a
      // space: "blur (4px)" loses its name and adds nothing.
      if (!has_paren) reset();
    } else {
      take(i);
    }
  }
  // A function still open at the end, as in "blur(4px", was never handed to the parser and is left
  // out.
  return chain;
}

std::vector<FilterEffect> lerp_filter_chains(const std::vector<FilterEffect>& from,
                                             const std::vector<FilterEffect>& to, float t) {
  std::vector<FilterEffect> out;
  std::size_t n = std::max(from.size(), to.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < from.size() && i < to.size()) {
      // An empty result means that the kinds differ, which leaves a hard switch: below 0.5 the old
      // filter, from 0.5 on the new one.
      if (auto f = FilterEffect::lerp(from[i], to[i], t)) {
        out.push_back(*f);
      } else {
        out.push_back(t < 0.5f ? from[i] : to[i]);
      }
    } else if (i < to.size()) {
      // The result can be dereferenced because both ends have the same kind. A new brightness(2)
      // starts from neutral 1, so it is 1.5 at t = 0.5.
      out.push_back(*FilterEffect::lerp(FilterEffect::neutral(to[i].kind), to[i], t));
    } else {
      // The vanishing entry is the mirror case, with the neutral filter as the target instead of
      // the start.
      out.push_back(*FilterEffect::lerp(from[i], FilterEffect::neutral(from[i].kind), t));
    }
  }
  return out;
}

Effect FilterEffect::to_effect() const {
  const float p1 = p[0];
  const float p2 = p[1];
  switch (kind) {
    case F::Blur: return Effect::make(EffectKind::Blur, {p1});
    case F::Grayscale: return Effect::make(EffectKind::Grayscale, {p1});
    case F::Sepia: return Effect::make(EffectKind::Sepia, {p1});
    case F::Invert: return Effect::make(EffectKind::Invert, {p1});
    case F::Brightness: return Effect::make(EffectKind::Brightness, {p1});
    case F::Contrast: return Effect::make(EffectKind::Contrast, {p1});
    case F::Pixelate: return Effect::make(EffectKind::Pixelate, {p1});
    case F::EdgeDetect: return Effect::make(EffectKind::EdgeDetect, {p1});
    case F::ChromaticAberration: return Effect::make(EffectKind::ChromaticAberration, {p1});
    case F::Noise: return Effect::make(EffectKind::Noise, {p1});
    case F::Dissolve: return Effect::make(EffectKind::Dissolve, {p1});
    case F::ZoomBlur: return Effect::make(EffectKind::ZoomBlur, {p1});
    // Hue is stored in degrees but passed on as a fraction of a turn: 90 / 360 = 0.25. The two
    // ones leave the other adjustments alone.
    case F::HueRotate: return Effect::make(EffectKind::HsbAdjust, {p1 / 360.0f, 1, 1});
    case F::Saturate: return Effect::make(EffectKind::HsbAdjust, {0, p1, 1});
    case F::Wave: return Effect::make(EffectKind::Wave, {p1, p2});
    case F::Swirl: return Effect::make(EffectKind::Swirl, {p1, p2});
    case F::HeatHaze: return Effect::make(EffectKind::HeatHaze, {p1, p2});
    case F::Refraction: return Effect::make(EffectKind::Refraction, {p1, p2});
    case F::LensFlare: return Effect::make(EffectKind::LensFlare, {p1, p2});
    case F::MaskReveal: return Effect::make(EffectKind::MaskReveal, {p1, p2});
    // The fixed value goes first here and the parsed one second, unlike vignette, glitch and bulge
    // below.
    case F::Crt: return Effect::make(EffectKind::Crt, {2.0f, p1});
    case F::Vignette: return Effect::make(EffectKind::Vignette, {p1, 0.3f});
    case F::Glitch: return Effect::make(EffectKind::Glitch, {p1, 8.0f});
    case F::Bulge: return Effect::make(EffectKind::Bulge, {p1, 0.5f});
    // Six stored floats become eight, with a 1.0 added after each colour triple.
    case F::GradientMap:
    case F::Duotone:
      return Effect::make(kind == F::GradientMap ? EffectKind::GradientMap : EffectKind::Duotone,
                          {p[0], p[1], p[2], 1.0f, p[3], p[4], p[5], 1.0f});
    case F::Silhouette: return Effect::make(EffectKind::Silhouette, {p[0], p[1], p[2], p[3]});
    case F::DirectionalBlur:
    case F::MotionBlur: return Effect::make(EffectKind::DirectionalBlur, {p1, p2});
    case F::ColorGrade: return Effect::make(EffectKind::ColorGrade, {p[0], p[1], p[2]});
    // The order changes: p[3] moves to the front, ahead of the tint, and a fixed 1.0 closes the
    // list.
    case F::Hologram: return Effect::make(EffectKind::Hologram, {p[3], p[0], p[1], p[2], 1.0f});
  }
  // Reached only for a value outside the enumerators. As the switch has no default, a compiler can
  // warn about a kind left without a case.
  return Effect{};
}

}  // namespace lumbra2::effects
