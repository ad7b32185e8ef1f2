#pragma once
// Small element trees for the developer panel's tests, built straight into
// an ElementTree with scripted elements, and the drawn texts and rectangles
// of a display list's layer.
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::testing {

// A scripted element with margins.
class MarginElement : public ScriptedElement {
 public:
  using ScriptedElement::ScriptedElement;
  widget::Edges margin() const override { return margins; }
  widget::Edges margins;
};

struct DevtoolsTree {
  widget::ElementTree tree;

  // An element of that type name and bounds under `parent` (the root
  // without one).
  ScriptedElement& add(std::optional<core::ElementId> parent, std::string type, core::Rect rect,
                       std::vector<std::string> classes = {}) {
    auto element = std::make_unique<MarginElement>(std::move(type));
    element->rect = rect;
    element->set_classes(std::move(classes));
    const core::ElementId id = tree.insert_with_type_id(std::move(element), parent, std::type_index(typeid(MarginElement)));
    return *dynamic_cast<ScriptedElement*>(tree.get(id));
  }
  // A chain `depth` elements deep below a root, each 10 px inside its parent.
  std::vector<core::ElementId> chain(int depth) {
    std::vector<core::ElementId> ids;
    std::optional<core::ElementId> parent;
    for (int d = 0; d < depth; ++d) {
      const float inset = 10.0f * static_cast<float>(d);
      ids.push_back(add(parent, "Box", {inset, inset, 500 - 2 * inset, 500 - 2 * inset}).id());
      parent = ids.back();
    }
    return ids;
  }
};

struct DrawnText {
  std::string text;
  core::Rect rect;
  core::Color color;
  float size = 0;
};

inline std::vector<DrawnText> drawn_texts(const render::DisplayList::Commands& layer) {
  std::vector<DrawnText> out;
  for (const auto& command : layer) {
    if (const auto* t = std::get_if<render::display_list::Text>(&command)) {
      out.push_back({t->text, t->bounds, t->color, t->font_size});
    }
  }
  return out;
}

inline std::vector<render::display_list::RoundedRect> drawn_rects(const render::DisplayList::Commands& layer) {
  std::vector<render::display_list::RoundedRect> out;
  for (const auto& command : layer) {
    if (const auto* r = std::get_if<render::display_list::RoundedRect>(&command)) out.push_back(*r);
  }
  return out;
}

// The first drawn text equal to `text`, or none.
inline std::optional<DrawnText> find_text(const render::DisplayList::Commands& layer, std::string_view text) {
  for (DrawnText& t : drawn_texts(layer)) {
    if (t.text == text) return t;
  }
  return std::nullopt;
}

}  // namespace lumbra2::testing
