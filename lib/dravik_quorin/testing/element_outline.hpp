#pragma once
// A mounted tree as text, and its elements of one type, for the shell's
// page tests.
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"

namespace dravik_quorin::testing {

// One line per element, two spaces a level: type, classes (".a.b" or "-")
// and a text element's text.
inline void outline(const lumbra2::widget::ElementTree& tree, lumbra2::core::ElementId id, int depth,
                    std::string& out) {
  const auto* node = tree.storage.get(id);
  const lumbra2::widget::Element* e = node->element.get();
  out += std::string(2 * depth, ' ') + std::string(e->element_type_name()) + " ";
  std::string classes;
  for (const std::string& c : e->get_classes()) classes += "." + c;
  out += classes.empty() ? "-" : classes;
  if (const auto* text = dynamic_cast<const lumbra2::widget::TextElement*>(e)) out += " \"" + text->text + "\"";
  out += "\n";
  for (lumbra2::core::ElementId child : node->children()) outline(tree, child, depth + 1, out);
}

// The elements of type `type` below and with `id`, in outline order.
inline void find_all(const lumbra2::widget::ElementTree& tree, lumbra2::core::ElementId id, std::string_view type,
                     std::vector<lumbra2::core::ElementId>& out) {
  const auto* node = tree.storage.get(id);
  if (node->element->element_type_name() == type) out.push_back(id);
  for (lumbra2::core::ElementId child : node->children()) find_all(tree, child, type, out);
}

}  // namespace dravik_quorin::testing
