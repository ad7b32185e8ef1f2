#include "shell_ui.hpp"

#include <functional>
#include <typeindex>
#include <unordered_map>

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
#include "state_words.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace w = lumbra2::widgets;
using lumbra2::core::ElementId;
using lumbra2::widget::Element;
using lumbra2::widget::ElementTree;
using lumbra2_inspect::arg_form;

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
    out += arg_form(entries[i].label);
  }
  return out + "]";
}

std::string text_words(const lumbra2::widget::TextElement& t) { return "text=" + arg_form(t.text); }
std::string icon_words(const w::visual::IconElement& i) { return glyph_word(i.glyph); }
std::string tool_button_words(const w::buttons::ToolButtonElement& b) { return glyph_word(b.props().icon); }
std::string button_words(const w::buttons::ButtonElement& b) { return "label=" + arg_form(b.props().label); }
std::string text_field_words(const w::input::TextFieldElement& f) { return "placeholder=" + arg_form(f.placeholder); }
std::string image_words(const w::visual::ImageElement& i) {
  return "key=" + arg_form(lumbra2::gpu::source_key(i.props.source));
}
std::string tooltip_words(const w::feedback::TooltipElement& t) { return "text=" + arg_form(t.text()); }
std::string breadcrumb_words(const w::navigation::BreadcrumbElement& b) {
  std::vector<ListEntry> entries;
  for (const auto& item : b.props().items) entries.push_back({item.label});
  return items_word(entries);
}
std::string dropdown_words(const w::input::DropdownElement& d) {
  std::vector<ListEntry> entries;
  for (const auto& item : d.items()) entries.push_back({item.label, item.disabled});
  return items_word(entries);
}
std::string popup_menu_words(const w::overlay::PopupMenuElement& m) {
  std::vector<ListEntry> entries;
  for (const auto& item : m.items()) entries.push_back({item.label, item.disabled, item.separator});
  return items_word(entries);
}

// The words of the elements whose content says what they are, for a line
// whose widget shows no state now.
std::string content_words(const Element& e) {
  using lumbra2_inspect::words_of_type;
  static const std::unordered_map<std::type_index, lumbra2_inspect::ElementWords> table{
      words_of_type<lumbra2::widget::TextElement, text_words>(),
      words_of_type<w::visual::IconElement, icon_words>(),
      words_of_type<w::buttons::ToolButtonElement, tool_button_words>(),
      words_of_type<w::buttons::ButtonElement, button_words>(),
      words_of_type<w::input::TextFieldElement, text_field_words>(),
      words_of_type<w::visual::ImageElement, image_words>(),
      words_of_type<w::feedback::TooltipElement, tooltip_words>(),
      words_of_type<w::navigation::BreadcrumbElement, breadcrumb_words>(),
      words_of_type<w::input::DropdownElement, dropdown_words>(),
      words_of_type<w::overlay::PopupMenuElement, popup_menu_words>(),
  };
  const auto it = table.find(typeid(e));
  return it == table.end() ? std::string() : it->second(e);
}

// The widget's state words; where it shows none, its content.
std::string words_of(const Element& e) {
  std::string words = lumbra2_inspect::state_words(e);
  return words.empty() ? content_words(e) : words;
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
    if (rects) line += " " + arg_form(e.bounds());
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
