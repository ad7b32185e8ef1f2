#pragma once
// The element queries the selector matcher asks of a tree.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/core/element_id.hpp"

namespace lumbra2::zss {

using core::ElementId;

// What the matcher asks of an element tree. Ids the tree does not hold
// answer like an element without classes, type name, parent or siblings.
class SelectorMatchContext {
 public:
  virtual ~SelectorMatchContext() = default;
  [[nodiscard]] virtual std::vector<std::string> element_classes(ElementId id) const = 0;
  [[nodiscard]] virtual std::string_view element_type_name(ElementId id) const = 0;
  [[nodiscard]] virtual std::optional<ElementId> parent_id(ElementId id) const = 0;
  [[nodiscard]] virtual std::optional<ElementId> previous_sibling(ElementId id) const = 0;
  // Earlier siblings, the first child first.
  [[nodiscard]] virtual std::vector<ElementId> previous_siblings(ElementId id) const = 0;

 protected:
  SelectorMatchContext() = default;
  SelectorMatchContext(const SelectorMatchContext&) = default;
  SelectorMatchContext(SelectorMatchContext&&) = default;
  SelectorMatchContext& operator=(const SelectorMatchContext&) = default;
  SelectorMatchContext& operator=(SelectorMatchContext&&) = default;
};

}  // namespace lumbra2::zss
