#pragma once
// The mirror's nodes and the seam through which the mirror reaches the
// platform's accessibility support.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumbra2/a11y/types.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/widget/element_id.hpp"

namespace lumbra2::a11y {

using widget::ElementId;

// Ids of mirror nodes: from one counter for the whole process, starting at 1;
// never reused, so every synchronisation renews every id.
using A11yId = std::uint64_t;

// What an element reported, with its bounds in window coordinates. `focused`
// is kept up to date by A11yTree::update_focus after the copy.
struct NodeProperties : AccessibilityInfo {
  core::Rect bounds;
  friend bool operator==(const NodeProperties&, const NodeProperties&) = default;
};

struct A11yNode {
  A11yId id = 0;
  ElementId element = 0;
  std::optional<A11yId> parent;
  std::vector<A11yId> children;  // in element-tree order
  NodeProperties properties;
};

using A11yNodeMap = std::unordered_map<A11yId, A11yNode>;

class PlatformAdapter {
 public:
  virtual ~PlatformAdapter() = default;
  // After every synchronisation.
  virtual void tree_updated(const A11yNodeMap& nodes, std::optional<A11yId> root) = 0;
  // The concrete adapter, for a dynamic_cast by whoever installed it.
  virtual PlatformAdapter& as_any_mut() = 0;
  virtual void node_state_changed(A11yId id, const NodeProperties& properties) = 0;
  virtual void focus_moved(A11yId id) = 0;
  virtual void value_changed(A11yId id, std::string_view value) = 0;
  virtual void announce(std::string_view text) = 0;
};

// The adapter the application installs: the mirror is kept in process and
// handed to nobody.
class LoggingAdapter final : public PlatformAdapter {
 public:
  void tree_updated(const A11yNodeMap&, std::optional<A11yId>) override {}
  PlatformAdapter& as_any_mut() override { return *this; }
  void node_state_changed(A11yId, const NodeProperties&) override {}
  void focus_moved(A11yId) override {}
  void value_changed(A11yId, std::string_view) override {}
  void announce(std::string_view) override {}
};

}  // namespace lumbra2::a11y
