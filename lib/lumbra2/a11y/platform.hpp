#pragma once
// The mirror's nodes and the seam through which the mirror reaches the
// platform's accessibility support.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lumbra2/widget/accessibility.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/core/element_id.hpp"

namespace lumbra2::a11y {

using core::ElementId;
using widget::A11yExtraKind;
using widget::A11yRole;
using widget::AccessibilityInfo;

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

// The nodes of a mirror by id. One synchronisation takes its ids from the
// counter one after another, so they form one run from the first: the
// table is a list indexed from that id, in the order the ids were taken.
// Nodes of an earlier synchronisation are overwritten in place, so their
// texts' and child lists' storage serves again.
class A11yNodeMap {
 public:
  using iterator = std::vector<A11yNode>::iterator;
  using const_iterator = std::vector<A11yNode>::const_iterator;

  [[nodiscard]] std::size_t size() const { return used_; }
  [[nodiscard]] bool empty() const { return used_ == 0; }
  [[nodiscard]] bool contains(A11yId id) const { return find(id) != nullptr; }
  [[nodiscard]] const A11yNode* find(A11yId id) const {
    return id >= base_ && id - base_ < used_ ? &nodes_[id - base_] : nullptr;
  }
  [[nodiscard]] A11yNode* find(A11yId id) {
    return id >= base_ && id - base_ < used_ ? &nodes_[id - base_] : nullptr;
  }
  // The node of an id the table holds.
  [[nodiscard]] const A11yNode& at(A11yId id) const;
  [[nodiscard]] A11yNode& at(A11yId id);

  [[nodiscard]] iterator begin() { return nodes_.begin(); }
  [[nodiscard]] iterator end() { return nodes_.begin() + static_cast<std::ptrdiff_t>(used_); }
  [[nodiscard]] const_iterator begin() const { return nodes_.begin(); }
  [[nodiscard]] const_iterator end() const { return nodes_.begin() + static_cast<std::ptrdiff_t>(used_); }

  void clear();
  // The node for `id`, which must follow the last id added (any id for an
  // empty table), with no children yet.
  A11yNode& add(A11yId id, ElementId element, std::optional<A11yId> parent, AccessibilityInfo&& info,
                core::Rect bounds);

 private:
  std::vector<A11yNode> nodes_;  // the first `used_` are the table's
  std::size_t used_ = 0;
  A11yId base_ = 0;
};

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
