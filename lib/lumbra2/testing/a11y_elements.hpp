#pragma once
// An element that describes itself as the test says, and a tiny builder of
// trees made of them, for the focus order and the accessibility mirror.
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "lumbra2/a11y/platform.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::testing {

class DescribedElement : public PlainElement {
 public:
  std::optional<widget::AccessibilityInfo> accessibility_info() const override { return info; }
  bool is_visible() const override { return visible; }
  Rect bounds() const override { return rect; }

  std::optional<widget::AccessibilityInfo> info;
  bool visible = true;
  Rect rect;
};

// What a test element reports: a role (none: undescribed) and its flags,
// set by chained calls: `described(A11yRole::Button).disabled()`.
struct Described {
  Described&& disabled() && { disabled_ = true; return std::move(*this); }
  Described&& hidden() && { hidden_ = true; return std::move(*this); }
  Described&& invisible() && { visible_ = false; return std::move(*this); }
  Described&& label(std::string text) && { label_ = std::move(text); return std::move(*this); }
  Described&& rect(Rect r) && { rect_ = r; return std::move(*this); }

  std::optional<widget::A11yRole> role_;
  bool disabled_ = false;
  bool hidden_ = false;
  bool visible_ = true;
  std::optional<std::string> label_;
  Rect rect_;
};
inline Described described(widget::A11yRole role) {
  Described d;
  d.role_ = role;
  return d;
}
// An element without a description.
inline Described box() { return {}; }

inline ElementId add_described(ElementTree& tree, std::optional<ElementId> parent, const Described& d) {
  auto element = std::make_unique<DescribedElement>();
  if (d.role_) {
    widget::AccessibilityInfo info;
    info.role = *d.role_;
    info.disabled = d.disabled_;
    info.hidden = d.hidden_;
    info.label = d.label_;
    element->info = std::move(info);
  }
  element->visible = d.visible_;
  element->rect = d.rect_;
  return tree.insert_with_type_id(std::move(element), parent, typeid(DescribedElement));
}

// Records what the mirror hands to its adapter.
class RecordingAdapter final : public a11y::PlatformAdapter {
 public:
  struct Log {
    int trees = 0;
    std::optional<a11y::A11yId> last_root;
    std::size_t last_size = 0;
    std::vector<a11y::A11yId> focus_moves;
  };
  explicit RecordingAdapter(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void tree_updated(const a11y::A11yNodeMap& nodes, std::optional<a11y::A11yId> root) override {
    ++log_->trees;
    log_->last_root = root;
    log_->last_size = nodes.size();
  }
  a11y::PlatformAdapter& as_any_mut() override { return *this; }
  void node_state_changed(a11y::A11yId, const a11y::NodeProperties&) override {}
  void focus_moved(a11y::A11yId id) override { log_->focus_moves.push_back(id); }
  void value_changed(a11y::A11yId, std::string_view) override {}
  void announce(std::string_view) override {}

 private:
  std::shared_ptr<Log> log_;
};

}  // namespace lumbra2::testing
