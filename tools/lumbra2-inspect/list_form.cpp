// The display list's text form, shared by the groups that print frames.
#include "list_form.hpp"

#include <variant>

#include "inspect.hpp"
#include "support/debug_text.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {

namespace dl = lumbra2::render::display_list;

// Turns the commands of a display list into one line of text each. print_list writes the main
// commands and then the overlays, and both go through command_form, which picks the form by the
// command's kind and builds it from the small helpers for rectangles, radii and points. Most forms
// need the command alone; a clip push also looks ahead in its list, which is why command_form
// takes the whole list and an index.
std::string rect_form(const lumbra2::core::Rect& r) {
  return f32(r.x) + "," + f32(r.y) + "," + f32(r.width) + "," + f32(r.height);
}

namespace {

std::string radii_form(const dl::Radii& r) {
  // Square corners print nothing, so the field appears only if at least one radius is not 0, and
  // then with all four values. The leading space is part of the result, so callers append it as it
  // is.
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) return {};
  return " r=" + floats(r.data(), 4);
}

std::string point_form(float x, float y) { return f32(x) + "," + f32(y); }

std::string decoration_form(dl::TextDecoration d) {
  // There is no default case, so a value outside the enum leaves the switch and prints as its
  // number.
  switch (d) {
    case dl::TextDecoration::None: return "none";
    case dl::TextDecoration::Underline: return "underline";
    case dl::TextDecoration::LineThrough: return "line-through";
  }
  return std::to_string(static_cast<int>(d));
}

std::string family_form(const std::optional<std::string>& family) {
  // A bare "-" holds the place of a missing family, since the lines using this have no field
  // labels.
  return family ? support::debug_quote(*family) : std::string("-");
}

// A push keeps only its rectangle: a rounded clip shows in the clip of the
// first command drawn inside it.
dl::Radii clip_radii(const dl::DisplayList::Commands& list, std::size_t push) {
  // Counts the pushes opened after this one. In push, push, pop, pop, looked at from the first,
  // depth goes to 1, the first pop brings it back to 0, and the second finds 0 and is the matching
  // one.
  int depth = 0;
  for (std::size_t i = push + 1; i < list.size(); ++i) {
    if (std::holds_alternative<dl::PushClip>(list[i])) ++depth;
    // Compares before decrementing, so only the pop that finds depth 0 ends the search.
    if (std::holds_alternative<dl::PopClip>(list[i]) && depth-- == 0) break;
    if (const lumbra2::render::ClipRect* clip = dl::command_clip(list[i])) return clip->corner_radii;
  }
  // With no clipped command before the matching pop the radii count as 0, and the line then shows
  // the rectangle alone.
  return {0, 0, 0, 0};
}

}  // namespace

std::string command_form(const dl::DisplayList::Commands& list, std::size_t index) {
  // std::visit needs an overload for every kind in the variant, so a newly added kind stops the
  // build here until it gets a form. The index must be within the list.
  struct Visitor {
    const dl::DisplayList::Commands& list;
    std::size_t index;

    std::string operator()(const dl::RoundedRect& c) const {
      std::string s = "rect " + rect_form(c.rect) + " " + color_floats(c.color) + radii_form(c.corner_radii);
      // Border and side borders are separate optional parts; each is left out when unset, and both
      // can appear on one line.
      if (c.border) s += " border=" + f32(c.border->width) + " " + color_floats(c.border->color);
      if (c.side_borders) {
        s += " sides=" + floats(c.side_borders->widths.data(), 4) + " " + color_floats(c.side_borders->color);
      }
      return s;
    }
    std::string operator()(const dl::GradientRect& c) const {
      return "gradient " + rect_form(c.rect) + " " + gradient_form(c.gradient) + radii_form(c.corner_radii);
    }
    std::string operator()(const dl::BoxShadow& c) const {
      // "inset" is a bare word at the end, present only when the flag is set.
      return "shadow " + rect_form(c.rect) + " " + color_floats(c.color) + " blur=" + f32(c.blur) +
             " offset=" + point_form(c.offset_x, c.offset_y) + radii_form(c.corner_radii) + (c.inset ? " inset" : "");
    }
    std::string operator()(const dl::GlowShadow& c) const {
      return "glow " + rect_form(c.rect) + " " + color_floats(c.color) + " blur=" + f32(c.blur) +
             " offset=" + point_form(c.offset_x, c.offset_y) + radii_form(c.corner_radii);
    }
    std::string operator()(const dl::Outline& c) const {
      return "outline " + rect_form(c.rect) + " " + color_floats(c.color) + " width=" + f32(c.width) +
             radii_form(c.corner_radii);
    }
    std::string operator()(const dl::Text& c) const {
      // The alignment prints as its raw bits. The quoted text closes the fixed part, and
      // decoration and family follow only when set.
      std::string s = "text " + rect_form(c.bounds) + " " + color_floats(c.color) + " size=" + f32(c.font_size) +
                      " weight=" + std::to_string(c.font_weight) + " align=" + std::to_string(c.align.bits) + " " +
                      support::debug_quote(c.text);
      if (c.decoration != dl::TextDecoration::None) s += " decoration=" + decoration_form(c.decoration);
      if (c.font_family) s += " family=" + support::debug_quote(*c.font_family);
      return s;
    }
    std::string operator()(const dl::Image& c) const {
      return "image " + std::to_string(c.texture_id) + " " + rect_form(c.rect) + " uv=" + rect_form(c.uv_rect) +
             " tint=" + color_floats(c.tint);
    }
    std::string operator()(const dl::LineStrip& c) const {
      std::string s = "line " + color_floats(c.color) + " width=" + f32(c.width);
      for (const auto& p : c.points) s += " " + point_form(p.x, p.y);
      return s;
    }
    std::string operator()(const dl::Canvas& c) const {
      // One colour stands for the whole polygon, taken from the first vertex; the colours of the
      // others do not show. Without vertices there is nothing to read, so the default colour is
      // printed.
      const lumbra2::core::Color colour = c.vertices.empty() ? lumbra2::core::Color{}
                                                             : lumbra2::core::Color{c.vertices[0].color[0],
                                                                                    c.vertices[0].color[1],
                                                                                    c.vertices[0].color[2],
                                                                                    c.vertices[0].color[3]};
      std::string s = "polygon " + color_floats(colour);
      for (const auto& v : c.vertices) s += " " + point_form(v.position[0], v.position[1]);
      return s;
    }
    std::string operator()(const dl::PushClip& c) const {
      // Passes its own position, so that the search starts just after this push.
      return "clip " + rect_form(c.rect) + radii_form(clip_radii(list, index));
    }
    std::string operator()(const dl::PopClip&) const { return "pop_clip"; }
    std::string operator()(const dl::PushTransform& c) const {
      const lumbra2::core::Transform& m = c.transform;
      const float v[6] = {m.m11, m.m12, m.m21, m.m22, m.m31, m.m32};
      return "transform " + floats(v, 6);
    }
    std::string operator()(const dl::PopTransform&) const { return "pop_transform"; }
    std::string operator()(const dl::PushOpacity& c) const { return "opacity " + f32(c.opacity); }
    std::string operator()(const dl::PopOpacity&) const { return "pop_opacity"; }
    std::string operator()(const dl::PushEffectLayer& c) const {
      return "effect " + effect_form(c.effect) + " " + rect_form(c.bounds);
    }
    std::string operator()(const dl::PopEffectLayer&) const { return "pop_effect"; }
    std::string operator()(const dl::ZBarrier&) const { return "zbarrier"; }
    // The rest by kind name and fields in declaration order (clips show as
    // clip lines).
    std::string operator()(const dl::TextCursor& c) const {
      // The values carry no labels, so their order is the only key to them: colour, cursor,
      // family, text, x, y, height, font size, weight.
      return "TextCursor " + color_floats(c.color) + " " + std::to_string(c.cursor) + " " +
             family_form(c.font_family) + " " + support::debug_quote(c.text) + " " + f32(c.x) + " " + f32(c.y) + " " +
             f32(c.height) + " " + f32(c.font_size) + " " + std::to_string(c.font_weight);
    }
    std::string operator()(const dl::TextSelection& c) const {
      // Close to TextCursor, but with a start and an end in place of the cursor and no weight at
      // the end.
      return "TextSelection " + color_floats(c.color) + " " + std::to_string(c.start) + " " + std::to_string(c.end) +
             " " + family_form(c.font_family) + " " + support::debug_quote(c.text) + " " + f32(c.x) + " " +
             f32(c.y) + " " + f32(c.height) + " " + f32(c.font_size);
    }
    std::string operator()(const dl::Reserved3&) const { return "Reserved3"; }
    std::string operator()(const dl::Reserved6&) const { return "Reserved6"; }
  };
  return std::visit(Visitor{list, index}, list[index]);
}

void print_main(const dl::DisplayList& list) {
  for (std::size_t i = 0; i < list.commands().size(); ++i) out("main " + command_form(list.commands(), i));
}

void print_overlays(const dl::DisplayList& list) {
  for (std::size_t k = 0; k < list.overlays().size(); ++k) {
    // Overlays are numbered from 0 by their position in the list, so the prefix tells which one a
    // line belongs to.
    const std::string head = "overlay" + std::to_string(k) + " ";
    // Each overlay is passed as a list of its own, so the look-ahead for a clip cannot run into
    // the next overlay.
    for (std::size_t i = 0; i < list.overlays()[k].size(); ++i) out(head + command_form(list.overlays()[k], i));
  }
}

void print_list(const dl::DisplayList& list) {
  print_main(list);
  print_overlays(list);
}

}  // namespace lumbra2_inspect
