/*
 * Turns style and paint values into one-line strings built by plain concatenation. value_form
 * dispatches on the alternative a StyleValue holds, calls itself for the items of a list, and
 * hands gradients to gradient_form, which writes its stops through stop_form and color_floats.
 * Effects, easings and shadows have entry points of their own that value_form does not reach. The
 * functions keep no state between calls, and float values go through f32, so a change there shows
 * in all of these forms.
 */
#pragma once
// The printed forms of paint and style values shared by the zss and paint
// groups: Color(r,g,b,a), Length(v,unit), String("..."), Gradient(...) ...
#include <string>
#include <variant>

#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/core/gradient.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/render/display_list/effect.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {

inline std::string f32(float v) { return support::format_f32(v); }

// "a,b,c" of the first n floats.
inline std::string floats(const float* p, std::size_t n) {
  // The caller must supply at least n readable floats at p; with n of 0 nothing is read and the
  // result is empty.
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ",";
    s += f32(p[i]);
  }
  return s;
}

// "Blur(4)", "Crt(2,0.7)", "Chain[Blur(4), Sepia(1)]": the parameters the
// kind uses.
inline std::string effect_form(const lumbra2::render::display_list::Effect& e) {
  using lumbra2::render::display_list::EffectKind;
  std::string name(to_string(e.kind));
  if (e.kind == EffectKind::Chain) {
    std::string s = name + "[";
    for (std::size_t i = 0; i < e.chain.size(); ++i) {
      if (i) s += ", ";
      // Nested chains recurse, giving Chain[Chain[Blur(4)], Sepia(1)]; an empty chain prints as
      // Chain[].
      s += effect_form(e.chain[i]);
    }
    return s + "]";
  }
  // The count comes from the kind's info, so unused slots of p stay out of the text. It must not
  // exceed the length of e.p, since floats reads through a bare pointer. A kind with no parameters
  // prints empty parentheses.
  return name + "(" + floats(e.p.data(), lumbra2::render::display_list::effect_kind_info(e.kind).params) + ")";
}

// "r,g,b,a" of a linear colour.
inline std::string color_floats(const lumbra2::core::Color& c) {
  return f32(c.r) + "," + f32(c.g) + "," + f32(c.b) + "," + f32(c.a);
}

// "(r,g,b,a)@p", "@-" without a position.
inline std::string stop_form(const lumbra2::core::Color& c, const std::optional<float>& position) {
  // The test is on the presence of a position, not its value, so a stop at 0 still prints its
  // number.
  return "(" + color_floats(c) + ")@" + (position ? f32(*position) : std::string("-"));
}

// "EaseInQuart", "CubicBezier(0.42,0,1,1)", "Steps(3)".
inline std::string easing_form(const lumbra2::zss::animation::Easing& e) {
  using lumbra2::zss::animation::EasingKind;
  std::string name(to_string(e.kind));
  if (e.kind == EasingKind::CubicBezier) {
    return name + "(" + f32(e.x1) + "," + f32(e.y1) + "," + f32(e.x2) + "," + f32(e.y2) + ")";
  }
  if (e.kind == EasingKind::Steps) return name + "(" + std::to_string(e.steps) + ")";
  return name;
}

// "x y blur spread outset|inset r,g,b,a" of each shadow, joined by " | ".
inline std::string shadows_form(const lumbra2::core::Shadows& list) {
  std::string s;
  for (const auto& sh : list) {
    // Each shadow adds text, so s is empty only before the first one; an empty list returns an
    // empty string.
    if (!s.empty()) s += " | ";
    s += f32(sh.offset_x) + " " + f32(sh.offset_y) + " " + f32(sh.blur) + " " + f32(sh.spread) + " " +
         (sh.inset ? "inset" : "outset") + " " + color_floats(sh.color);
  }
  return s;
}

inline std::string gradient_form(const lumbra2::core::Gradient& gradient) {
  using namespace lumbra2::core;
  std::string out = "Gradient(";
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        // The branches read different members, so the choice has to be made at compile time: with
        // a plain if, each branch would have to compile for each gradient type.
        if constexpr (std::is_same_v<G, LinearGradient>) {
          out += "Linear, " + f32(g.angle);
        } else if constexpr (std::is_same_v<G, RadialGradient>) {
          out += "Radial, " + std::to_string(g.segments) + ", " +
                 (g.shape == RadialShape::Circle ? "Circle" : "Ellipse") + ", " + f32(g.center_x) + ", " +
                 f32(g.center_y);
        } else {
          // Reached by whatever is neither linear nor radial. A further gradient type with these
          // same members would be printed as Conic without a compile error.
          out += "Conic, " + std::to_string(g.segments) + ", " + f32(g.from_angle) + ", " + f32(g.center_x) +
                 ", " + f32(g.center_y);
        }
        out += ", [";
        for (std::size_t i = 0; i < g.stops.size(); ++i) {
          if (i) out += ", ";
          // Shared tail of all kinds. A linear gradient at 90 with two stops gives
          // Gradient(Linear, 90, [(1,0,0,1)@0, (0,0,1,1)@-]).
          out += stop_form(g.stops[i].color, g.stops[i].position);
        }
        out += "])";
      },
      gradient);
  return out;
}

inline std::string value_form(const lumbra2::zss::StyleValue& value) {
  using lumbra2::zss::StyleValue;
  // There is no catch-all overload, so a new StyleValue alternative stops the build at std::visit
  // unless it converts implicitly to one of these parameter types; a bool, for instance, would
  // print as Number.
  struct Visitor {
    std::string operator()(const lumbra2::zss::Color& c) const {
      return "Color(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
             std::to_string(c.a) + ")";
    }
    std::string operator()(const StyleValue::Length& l) const {
      return "Length(" + f32(l.value) + "," + std::string(to_string(l.unit)) + ")";
    }
    std::string operator()(const std::string& s) const { return "String(" + support::debug_quote(s) + ")"; }
    std::string operator()(float n) const { return "Number(" + f32(n) + ")"; }
    std::string operator()(const StyleValue::Var& v) const { return "Var(" + support::debug_quote(v.name) + ")"; }
    std::string operator()(const StyleValue::List& list) const {
      std::string out = "List[";
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        // Goes back through the outer function, so lists nest to any depth, as in List[Number(1),
        // List[]].
        out += value_form(list[i]);
      }
      return out + "]";
    }
    std::string operator()(const lumbra2::core::Gradient& g) const { return gradient_form(g); }
    std::string operator()(const StyleValue::Inherit&) const { return "Inherit"; }
    std::string operator()(const StyleValue::Initial&) const { return "Initial"; }
    std::string operator()(const StyleValue::Unset&) const { return "Unset"; }
    std::string operator()(const StyleValue::Empty&) const { return "Empty"; }
  };
  return std::visit(Visitor{}, value.value);
}

}  // namespace lumbra2_inspect
