#include "shell_ui.hpp"

#include <functional>

#include "inspect.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/overlay_element.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace w = lumbra2::widgets;
using lumbra2::core::ElementId;
using lumbra2::widget::Element;
using lumbra2::widget::ElementTree;

std::string text_form(std::string_view text) { return support::debug_quote(text); }

std::string glyph_word(std::string_view glyph) { return "glyph=" + (glyph.empty() ? "-" : code_point(glyph)); }

// `["A",-"B",|]`: `-` before a disabled entry, `|` for a separator.
struct ListEntry {
  std::string_view label;
  bool disabled = false;
  bool separator = false;
};
std::string items_word(const std::vector<ListEntry>& entries) {
  std::string out = "items=[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ",";
    if (entries[i].separator) {
      out += "|";
      continue;
    }
    if (entries[i].disabled) out += "-";
    out += text_form(entries[i].label);
  }
  return out + "]";
}

// The words of the elements whose state is their content.
std::string words_of(const Element& e) {
  if (const auto* t = dynamic_cast<const lumbra2::widget::TextElement*>(&e)) return "text=" + text_form(t->text);
  if (const auto* i = dynamic_cast<const w::visual::IconElement*>(&e)) return glyph_word(i->glyph);
  if (const auto* b = dynamic_cast<const w::buttons::ToolButtonElement*>(&e)) return glyph_word(b->props().icon);
  if (const auto* b = dynamic_cast<const w::buttons::ButtonElement*>(&e)) return "label=" + text_form(b->props().label);
  if (const auto* f = dynamic_cast<const w::input::TextFieldElement*>(&e)) {
    return "placeholder=" + text_form(f->placeholder);
  }
  if (const auto* i = dynamic_cast<const w::visual::ImageElement*>(&e)) {
    return "key=" + text_form(lumbra2::gpu::source_key(i->props.source));
  }
  if (const auto* t = dynamic_cast<const w::feedback::TooltipElement*>(&e)) return "text=" + text_form(t->text());
  std::vector<ListEntry> entries;
  if (const auto* b = dynamic_cast<const w::navigation::BreadcrumbElement*>(&e)) {
    for (const auto& item : b->props().items) entries.push_back({item.label});
  } else if (const auto* d = dynamic_cast<const w::input::DropdownElement*>(&e)) {
    for (const auto& item : d->items()) entries.push_back({item.label, item.disabled});
  } else if (const auto* m = dynamic_cast<const w::overlay::PopupMenuElement*>(&e)) {
    for (const auto& item : m->items()) entries.push_back({item.label, item.disabled, item.separator});
  } else {
    return {};
  }
  return items_word(entries);
}

std::string classes_of(const Element& e) {
  std::string out;
  for (const std::string& c : e.get_classes()) out += "." + c;
  return out.empty() ? "-" : out;
}

bool closed_overlay(const Element& e) {
  const auto* overlay = dynamic_cast<const w::overlay::OverlayElement*>(&e);
  return overlay && !overlay->is_open();
}

// Visits the elements in dump order with their depth; a closed overlay's
// children are not visited.
void visit(const ElementTree& tree, ElementId id, std::size_t depth,
           const std::function<void(ElementId, const Element&, std::size_t)>& f) {
  const auto* node = tree.storage.get(id);
  if (!node) return;
  f(id, *node->element, depth);
  if (closed_overlay(*node->element)) return;
  for (ElementId child : node->children()) visit(tree, child, depth + 1, f);
}

std::string rect_text(const lumbra2::core::Rect& r) {
  return support::format_f32(r.x) + "," + support::format_f32(r.y) + "," + support::format_f32(r.width) + "," +
         support::format_f32(r.height);
}

}  // namespace

std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler, bool rects) {
  std::vector<std::string> lines;
  const auto& window = handler.main_window;
  std::string head = "window ";
  if (window) {
    const double scale = window->scale_factor();
    const auto size = window->size();
    head += std::to_string(static_cast<long>(size.width / scale)) + "x" +
            std::to_string(static_cast<long>(size.height / scale)) +
            " fullscreen=" + (window->is_fullscreen() ? "true" : "false");
  } else {
    head += "none";
  }
  lines.push_back(std::move(head));
  if (!handler.root) return lines;
  visit(handler.tree, *handler.root, 0, [&](ElementId, const Element& e, std::size_t depth) {
    std::string line = std::string(depth * 2, ' ') + std::string(e.element_type_name()) + " " + classes_of(e);
    if (rects) line += " " + rect_text(e.bounds());
    if (std::string words = words_of(e); !words.empty()) line += " " + words;
    lines.push_back(std::move(line));
  });
  return lines;
}

std::optional<ElementId> find_element(const lumbra2::app::handler::AppHandler& handler, std::string_view selector,
                                      std::size_t n) {
  if (!handler.root || n == 0) return std::nullopt;
  std::optional<ElementId> found;
  std::size_t seen = 0;
  visit(handler.tree, *handler.root, 0, [&](ElementId id, const Element& e, std::size_t) {
    if (found) return;
    bool match = false;
    if (selector.starts_with('.')) {
      for (const std::string& c : e.get_classes()) match = match || c == selector.substr(1);
    } else {
      match = e.element_type_name() == selector;
    }
    if (match && ++seen == n) found = id;
  });
  return found;
}

}  // namespace dravik_quorin_inspect
