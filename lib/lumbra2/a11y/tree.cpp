#include "lumbra2/a11y/tree.hpp"

#include <utility>

#include "lumbra2/widget/tree.hpp"

namespace lumbra2::a11y {

namespace {

// UI thread only, like the mirror itself.
A11yId next_id = 1;

}  // namespace

A11yId next_a11y_id() { return next_id++; }

A11yTree::A11yTree(std::unique_ptr<PlatformAdapter> adapter)
    : adapter(adapter ? std::move(adapter) : std::make_unique<LoggingAdapter>()) {}

void A11yTree::sync(const widget::ElementTree& tree, ElementId root_element) {
  const std::size_t last_size = nodes.size();
  nodes.clear();
  element_nodes.clear();
  nodes.reserve(last_size + 1);
  element_nodes.reserve(last_size);

  std::vector<A11yId> top;
  build_node(tree, root_element, std::nullopt, top);
  if (top.empty()) {
    root.reset();
  } else if (top.size() == 1) {
    root = top.front();
  } else {
    A11yNode window;
    window.id = next_a11y_id();
    window.element = root_element;
    window.properties.role = A11yRole::Window;
    for (const A11yId id : top) nodes.at(id).parent = window.id;
    window.children = std::move(top);
    root = window.id;
    nodes.emplace(window.id, std::move(window));
  }
  if (focus && !nodes.contains(*focus)) focus.reset();
  adapter->tree_updated(nodes, root);
}

void A11yTree::build_node(const widget::ElementTree& tree, ElementId id,
                          std::optional<A11yId> parent, std::vector<A11yId>& level) {
  const widget::ElementNode* element = tree.storage.get(id);
  if (element == nullptr || !element->element->is_visible()) return;
  std::optional<AccessibilityInfo> info = element->element->accessibility_info();
  if (!info || is_transparent_role(info->role)) {
    for (const ElementId child : element->children()) build_node(tree, child, parent, level);
    return;
  }
  A11yNode node;
  node.id = next_a11y_id();
  node.element = id;
  node.parent = parent;
  for (const ElementId child : element->children()) build_node(tree, child, node.id, node.children);
  static_cast<AccessibilityInfo&>(node.properties) = std::move(*info);
  node.properties.bounds = element->element->bounds();
  element_nodes.emplace(id, node.id);
  level.push_back(node.id);
  nodes.emplace(node.id, std::move(node));
}

void A11yTree::update_focus(ElementId element) {
  if (focus) {
    if (const auto old = nodes.find(*focus); old != nodes.end()) old->second.properties.focused = false;
  }
  const auto found = element_nodes.find(element);
  if (found == element_nodes.end()) return;
  A11yNode& node = nodes.at(found->second);
  node.properties.focused = true;
  focus = node.id;
  adapter->focus_moved(node.id);
}

}  // namespace lumbra2::a11y
