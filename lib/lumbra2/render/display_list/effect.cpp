/*
 * Describes an effect layer by its kind and eight float slots: the kind's name and slot count come
 * from a static table, and two switches decide whether drawing through it changes nothing and
 * which post-process block draws it. Effects are built by make or make_chain, and the other
 * methods only read them. Both switches rely on the slot order of each kind, so a change to what a
 * slot holds has to be made in both. Chains are handled by recursion in the identity test and have
 * no block of their own.
 */
#include "lumbra2/render/display_list/effect.hpp"

#include <cmath>

#include "support/fatal.hpp"

namespace lumbra2::render::display_list {

namespace {

using K = EffectKind;

// A row's position is its lookup key: effect_kind_info indexes with the enum value and never
// searches. A new kind needs its row at the place its number gives.
constexpr EffectKindInfo kEffectKinds[] = {
    {K::None, "None", 0},
    {K::Blur, "Blur", 1},
    {K::BackdropBlur, "BackdropBlur", 1},
    {K::Reserved3, "Reserved3", 1},
    {K::Reserved4, "Reserved4", 1},
    {K::Grayscale, "Grayscale", 1},
    {K::Sepia, "Sepia", 1},
    {K::Invert, "Invert", 1},
    {K::HsbAdjust, "HsbAdjust", 3},
    {K::Brightness, "Brightness", 1},
    {K::Contrast, "Contrast", 1},
    {K::Pixelate, "Pixelate", 1},
    {K::EdgeDetect, "EdgeDetect", 1},
    {K::ChromaticAberration, "ChromaticAberration", 1},
    {K::Wave, "Wave", 2},
    {K::Crt, "Crt", 2},
    {K::Vignette, "Vignette", 2},
    {K::Noise, "Noise", 1},
    {K::Glitch, "Glitch", 2},
    {K::Dissolve, "Dissolve", 1},
    {K::Swirl, "Swirl", 2},
    {K::Bulge, "Bulge", 2},
    {K::GradientMap, "GradientMap", 8},
    {K::Duotone, "Duotone", 8},
    {K::Silhouette, "Silhouette", 4},
    {K::HeatHaze, "HeatHaze", 2},
    {K::DirectionalBlur, "DirectionalBlur", 2},
    {K::ZoomBlur, "ZoomBlur", 1},
    {K::ColorGrade, "ColorGrade", 3},
    {K::Hologram, "Hologram", 5},
    {K::Refraction, "Refraction", 2},
    {K::LensFlare, "LensFlare", 2},
    {K::MaskReveal, "MaskReveal", 2},
    {K::Reserved33, "Reserved33", 1},
    {K::Reserved34, "Reserved34", 1},
    {K::Chain, "Chain", 0},
};
static_assert(std::size(kEffectKinds) == kEffectKindCount);

// Evaluated at compile time. If the rows of Blur and BackdropBlur were swapped, row 1 would hold
// kind 2 and the assertion below would stop the build.
constexpr bool table_in_order() {
  for (std::size_t i = 0; i < std::size(kEffectKinds); ++i)
    if (static_cast<std::size_t>(kEffectKinds[i].kind) != i) return false;
  return true;
}
static_assert(table_in_order());

// The bound is absolute and strict: 1.0005 is near 1, 1.002 is not. A NaN on either side makes the
// comparison false.
bool near(float a, float b) { return std::fabs(a - b) < 0.001f; }

}  // namespace

// The reference points into the static table, so it stays valid for the whole program.
const EffectKindInfo& effect_kind_info(EffectKind kind) {
  auto i = static_cast<std::size_t>(kind);
  // A cast can give an EffectKind a number without an enumerator, such as 36, so the index is
  // checked before it is used.
  QUORIN_CHECK(i < std::size(kEffectKinds), "effect kind inside its table");
  return kEffectKinds[i];
}

std::string_view to_string(EffectKind kind) { return effect_kind_info(kind).name; }

// Slots that are not given stay zero: make(Wave, {3}) leaves p[1] at 0. The check keeps the copy
// loop inside the eight slots of p.
Effect Effect::make(EffectKind kind, std::initializer_list<float> params) {
  QUORIN_CHECK(params.size() <= 8, "at most eight effect parameters");
  Effect e;
  e.kind = kind;
  std::size_t i = 0;
  for (float v : params) e.p[i++] = v;
  return e;
}

Effect Effect::make_chain(std::vector<Effect> members) {
  Effect e;
  e.kind = EffectKind::Chain;
  e.chain = std::move(members);
  return e;
}

bool Effect::is_identity() const {
  const float p1 = p[0];
  switch (kind) {
    case K::None:
      return true;
    // An empty chain is an identity, and a nested chain is tested member by member in turn. One
    // member that changes something settles the answer.
    case K::Chain:
      for (const auto& m : chain)
        if (!m.is_identity()) return false;
      return true;
    case K::Blur:
    case K::BackdropBlur:
    case K::Grayscale:
    case K::Sepia:
    case K::Invert:
    case K::Noise:
    case K::Glitch:
    case K::Dissolve:
    case K::HeatHaze:
    case K::ZoomBlur:
    case K::Hologram:
    case K::MaskReveal:
    case K::Reserved33:
      // Negative amounts count as no effect too. NaN fails the comparison and is therefore drawn.
      return p1 <= 0;
    case K::Brightness:
    case K::Contrast:
    case K::Reserved4:
      return near(p1, 1);
    case K::Pixelate:
      return p1 <= 1;
    case K::Swirl:
    case K::Bulge:
    case K::Refraction:
      return near(p1, 0);
    case K::DirectionalBlur:
    case K::LensFlare:
      // The second slot decides here and the first is ignored: DirectionalBlur {1.2, 0} is an
      // identity.
      return p[1] <= 0;
    case K::ColorGrade:
      // Three slots must be neutral together; {0, 1, 1.1} still changes the picture.
      return near(p1, 0) && near(p[1], 1) && near(p[2], 1);
    case K::HsbAdjust:
    case K::EdgeDetect:
    case K::ChromaticAberration:
    case K::Wave:
    case K::Crt:
    case K::Vignette:
    case K::GradientMap:
    case K::Duotone:
    case K::Silhouette:
    case K::Reserved3:
    case K::Reserved34:
      // These kinds are drawn whatever their slots hold, so HsbAdjust {0, 1, 1} is not skipped.
      return false;
  }
  return false;
}

// The block starts with zeros and an intensity of 1, and a case writes just the fields it needs.
// Wave {3, 2} thus keeps intensity 1.
std::optional<PostProcessParams> Effect::postprocess_type() const {
  PostProcessParams pp;
  auto type = [&](int t) { pp.effect_type = static_cast<float>(t); };
  auto params = [&](float x, float y, float z, float w) { pp.params = {x, y, z, w}; };
  // Type numbers are separate from kind numbers: Wave is kind 14 but type 10, Crt is kind 15 but
  // type 9. One cannot be computed from the other.
  switch (kind) {
    case K::Grayscale: type(0); pp.intensity = p[0]; break;
    case K::Sepia: type(1); pp.intensity = p[0]; break;
    case K::Invert: type(2); pp.intensity = p[0]; break;
    case K::HsbAdjust: type(3); params(p[0], p[1], p[2], 0); break;
    case K::Brightness: type(4); pp.intensity = p[0]; break;
    case K::Contrast: type(5); pp.intensity = p[0]; break;
    case K::Pixelate: type(6); pp.params[0] = p[0]; break;
    case K::EdgeDetect: type(7); pp.intensity = p[0]; break;
    case K::ChromaticAberration: type(8); pp.params[0] = p[0]; break;
    case K::Crt: type(9); pp.params[0] = p[0]; pp.intensity = p[1]; break;
    case K::Wave: type(10); params(p[0], p[1], 0, 0); break;
    case K::Vignette: type(11); params(p[0], p[1], 0, 0); break;
    case K::Noise: type(12); pp.intensity = p[0]; break;
    // The slots go the opposite way to Crt: here p[0] is the intensity and p[1] the parameter.
    case K::Glitch: type(13); pp.params[0] = p[1]; pp.intensity = p[0]; break;
    case K::Dissolve: type(14); pp.intensity = p[0]; break;
    // The first two parameters are fixed at 0.5, which moves the effect's own two slots to the
    // third and fourth place.
    case K::Swirl: type(15); params(0.5f, 0.5f, p[0], p[1]); break;
    case K::Bulge: type(16); params(0.5f, 0.5f, p[0], p[1]); break;
    case K::GradientMap:
    case K::Duotone:
      // Both kinds share one layout of two groups of four slots. The last slot of each group, p[3]
      // and p[7], is not passed on; a 0 takes its place.
      type(kind == K::GradientMap ? 17 : 18);
      params(p[0], p[1], p[2], 0);
      pp.params2 = {p[4], p[5], p[6], 0};
      break;
    case K::Silhouette: type(19); params(p[0], p[1], p[2], p[3]); break;
    case K::HeatHaze: type(20); params(p[0], p[1], 0, 0); break;
    case K::ZoomBlur: type(21); pp.intensity = p[0]; break;
    case K::ColorGrade: type(22); params(p[0], p[1], p[2], 0); break;
    case K::Hologram: type(23); params(p[1], p[2], p[3], 0); pp.intensity = p[0]; break;
    case K::Refraction: type(24); params(p[0], p[1], 0, 0); break;
    case K::LensFlare: type(25); pp.params[0] = p[0]; pp.intensity = p[1]; break;
    case K::MaskReveal: type(26); pp.params[0] = p[1]; pp.intensity = p[0]; break;
    case K::None:
    case K::Blur:
    case K::BackdropBlur:
    case K::Reserved3:
    case K::Reserved4:
    case K::DirectionalBlur:
    case K::Reserved33:
    case K::Reserved34:
    case K::Chain:
      return std::nullopt;
  }
  return pp;
}

}  // namespace lumbra2::render::display_list
