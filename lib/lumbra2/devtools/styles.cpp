/*
 * Writes out the selected element's facts and the stylesheet rules that match it. render_styles
 * walks down the tab with a running top position, and asks the helpers for each rule's head lines
 * and for each value's text and colour. Lines outside the content area are not pushed but still
 * take up height, so scrolling never shifts the layout. The tree and the engine are only read.
 */
#include "lumbra2/devtools/styles.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/matching.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/number_text.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

namespace {

// The order here is the order of the names in the Dirty row.
constexpr std::pair<widget::DirtyFlags, std::string_view> kDirtyNames[] = {
    {widget::kDirtyLayout, "LAYOUT"}, {widget::kDirtyRender, "RENDER"},     {widget::kDirtyPaint, "PAINT"},
    {widget::kDirtyState, "STATE"},   {widget::kDirtyChildren, "CHILDREN"}, {widget::kDirtyAnimation, "ANIMATION"}};

std::string head_text(const zss::StyleRule& rule) {
  std::string text(rule.selector_text.view());
  const std::string& pseudo = rule.selector.pseudo;
  // The stored text usually carries the pseudo-class already.
  if (!pseudo.empty()) {
    const std::string suffix = ":" + pseudo;
    // Appends only a missing suffix, so ".card:hover" does not turn into ".card:hover:hover".
    if (!text.ends_with(suffix)) text += suffix;
  }
  // The brace is part of the head before it is broken, so it counts towards the line budget.
  return text + " {";
}

// Compares against ASCII characters only, so bytes of a multi-byte UTF-8 character never match.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Each kind of value has its own handler, and a new alternative in the variant needs one here to
// compile. Lists call back into this function for their items, so nested values are written by the
// same rules; an empty list gives an empty string.
std::string format_style_value(const zss::StyleValue& value) {
  return std::visit(
      support::Overloaded{
          [](const zss::Color& c) {
            std::string s = fmt::format("#{:02X}{:02X}{:02X}", c.r, c.g, c.b);
            // Alpha is written only when not fully opaque: 128 adds "80", 255 adds nothing.
            if (c.a != 255) s += fmt::format("{:02X}", c.a);
            return s;
          },
          [](const zss::StyleValue::Length& l) { return support::format_f32(l.value) + std::string(to_string(l.unit)); },
          [](const std::string& s) { return "\"" + s + "\""; },
          [](float f) { return support::format_f32(f); },
          [](const zss::StyleValue::Var& v) { return "var(" + v.name + ")"; },
          [](const zss::StyleValue::List& items) {
            std::string s;
            for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + format_style_value(items[i]);
            return s;
          },
          [](const core::Gradient& g) {
            return std::visit(support::Overloaded{
                                  [](const core::LinearGradient& l) {
                                    // Gives the angle and the number of stops, not the stops
                                    // themselves, which keeps the text to one short line.
                                    return "linear-gradient(" + support::format_f32(l.angle) + "deg, " +
                                           std::to_string(l.stops.size()) + " stops)";
                                  },
                                  [](const core::RadialGradient& r) {
                                    return "radial-gradient(" + std::to_string(r.stops.size()) + " stops)";
                                  },
                                  [](const core::ConicGradient& c) {
                                    return "conic-gradient(" + std::to_string(c.stops.size()) + " stops)";
                                  },
                              },
                              g);
          },
          [](const zss::StyleValue::Inherit&) { return std::string("inherit"); },
          [](const zss::StyleValue::Initial&) { return std::string("initial"); },
          [](const zss::StyleValue::Unset&) { return std::string("unset"); },
          [](const zss::StyleValue::Empty&) { return std::string("none"); },
      },
      value.value);
}

core::Color style_value_color(const zss::StyleValue& value) {
  const auto& v = value.value;
  if (std::holds_alternative<zss::Color>(v) || std::holds_alternative<std::string>(v)) return kOrangeText;
  if (std::holds_alternative<zss::StyleValue::Length>(v) || std::holds_alternative<float>(v)) return kGreenText;
  if (std::holds_alternative<zss::StyleValue::Var>(v)) return kBlueText;
  // Lists, gradients and the keyword kinds share the plain text colour.
  return kTextColor;
}

std::size_t line_budget(float width) {
  // The floor is applied before the cast because converting a negative float to an unsigned type
  // is undefined. A width of 334 gives 322 / 7.2 = 44.7, so 44 characters; a width of -50 gives
  // 10.
  const float chars = std::max((width - 12) / 7.2f, 10.0f);
  return static_cast<std::size_t>(chars);
}

// Cuts one line per pass from the front of the text. The budget must be at least 1, or the cut
// would stay at 0 and the loop would not end; line_budget's floor ensures that for render_styles.
std::vector<std::string> break_head(std::string_view text, std::size_t budget) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (support::utf8::char_count(rest) <= budget) {
      lines.emplace_back(rest);
      break;
    }
    // The byte end of the first `budget` characters, and the cut after the
    // last separator among them.
    std::size_t end = 0;
    // Steps by whole characters, so a cut never splits a UTF-8 sequence. More than `budget`
    // characters remain here, so the walk stays inside the text.
    for (std::size_t n = 0; n < budget; ++n) end = support::utf8::next_boundary(rest, end);
    std::size_t cut = end;
    // Searches backwards for the last separator and keeps it on this line. For ".a, .bb, .cc" and
    // a budget of 10, the window is ".a, .bb, ." and the cut falls after byte 8. With no separator
    // the cut stays at the full budget.
    for (std::size_t i = end; i-- > 0;) {
      if (rest[i] == ',' || rest[i] == ' ') {
        cut = i + 1;
        break;
      }
    }
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  }
  return lines;
}

void render_styles(dl::DisplayList& list, const core::Rect& content, const widget::ElementTree& tree,
                   const zss::StyleEngine& engine, std::optional<core::ElementId> selected, float scroll) {
  const float x = content.x;
  const float w = content.width;
  list.push_clip(content);
  const widget::ElementNode* node = selected ? tree.storage.get(*selected) : nullptr;
  // An id that is no longer in the tree ends up here too, just like no selection.
  if (!node) {
    list.push_text("Select an element to view styles", {x + 4, content.y + 20, w - 8, 14}, kDimColor, 12);
    list.pop_clip();
    return;
  }
  const widget::Element& element = *node->element;
  // Keeps rows that are partly inside: with the area's top at 33, a row at 16 is drawn and one at
  // 15, which ends exactly at 33, is not.
  const auto visible = [&](float top) { return top + kRowHeight > content.y && top < content.y + content.height; };

  const float y0 = content.y - scroll;
  section_header(list, x, y0, w, "Element Info");

  const std::string_view type = element.element_type_name();
  const std::vector<std::string> classes = element.get_classes();
  std::string class_list;
  for (const std::string& c : classes) class_list += (class_list.empty() ? "." : " .") + c;
  const core::Rect b = element.bounds();
  std::string dirty;
  for (const auto& [flag, name] : kDirtyNames) {
    if (element.is_dirty(flag)) dirty += (dirty.empty() ? "" : " | ") + std::string(name);
  }
  const std::pair<std::string_view, std::string> rows[] = {
      {"Type", type.empty() ? std::string("Element") : std::string(type)},
      {"ID", "#" + std::to_string(element.id())},
      {"Classes", classes.empty() ? std::string("(none)") : class_list},
      {"Bounds", fmt::format("({:.0f}, {:.0f}) {:.0f}x{:.0f}", b.x, b.y, b.width, b.height)},
      {"Visible", element.is_visible() ? "true" : "false"},
      {"Layout", widget::to_string(element.layout_hint())},
      {"Dirty", dirty.empty() ? std::string("clean") : dirty},
      {"Children", std::to_string(node->children().size())},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const float top = y0 + kRowHeight * static_cast<float>(k + 1);
    if (!visible(top)) continue;
    list.push_text(rows[k].first, {x + 4, top + 2, 80, 14}, kDimColor, 12);
    list.push_text(rows[k].second, {x + 84, top + 2, w - 88, 14}, kTextColor, 12);
  }

  // The header and eight rows above take 162 px, which leaves a gap of 8.
  const float hy = y0 + 170;
  section_header(list, x, hy, w, "Matching Rules");
  const std::size_t budget = line_budget(w);
  // Top of the next line. It must advance for skipped lines as well, or everything below would
  // move up while scrolling.
  float t = hy + kRowHeight;
  bool matched = false;
  // Points into the rules' own declarations, avoiding copies of the values; cleared for each rule.
  std::vector<const std::pair<zss::PropertyName, zss::StyleValue>*> properties;
  for (const zss::StyleRule& rule : engine.stylesheet.rules) {
    if (!zss::selector_matches(rule.selector, *selected, tree)) continue;
    matched = true;
    // The lines own their characters, so they outlive the temporary head text they were cut from.
    for (const std::string& line : break_head(head_text(rule), budget)) {
      if (visible(t)) list.push_text(line, {x + 4, t + 2, w - 12, 14}, kBlueText, 12);
      t += kRowHeight;
    }
    // The map's own order is not fixed; by name reads the same every frame.
    properties.clear();
    for (const auto& entry : rule.declarations) properties.push_back(&entry);
    std::sort(properties.begin(), properties.end(),
              [](const auto* a, const auto* b) { return a->first.view() < b->first.view(); });
    for (const auto* entry : properties) {
      if (visible(t)) {
        list.push_text(std::string(entry->first.view()) + ":", {x + 16, t + 2, 120, 14}, kTextColor, 12);
        list.push_text(format_style_value(entry->second), {x + 136, t + 2, w - 140, 14},
                       style_value_color(entry->second), 12);
      }
      t += kRowHeight;
    }
    if (visible(t)) list.push_text("}", {x + 4, t + 2, w - 8, 14}, kBlueText, 12);
    // One 18 px row for the brace and 4 px of space before the next rule.
    t += 22;
  }
  // With no match t has not moved, so this text sits directly under the header.
  if (!matched) list.push_text("No matching rules", {x + 4, t + 2, w - 8, 14}, kDimColor, 12);
  list.pop_clip();
}

}  // namespace lumbra2::devtools
