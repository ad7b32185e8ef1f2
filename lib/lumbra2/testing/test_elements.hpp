#pragma once
// Small elements for exercising the tree: they record the calls the tree
// makes and answer what the test tells them to.
#include <string>
#include <vector>

#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::testing {

using namespace widget;

// Supplies only the operations every element must supply.
class PlainElement : public Element {
 public:
  void update(const Widget&, UpdateContext&) override {}
  Size layout(const layout::Constraints&) override { return {}; }
  Rect bounds() const override { return bounds_; }
  void set_position(float x, float y) override {
    bounds_.x = x;
    bounds_.y = y;
  }
  void mark_dirty(DirtyFlags f) override { dirty_ |= f; note_dirty(f, true); }
  void clear_dirty(DirtyFlags f) override { dirty_ &= ~f; note_dirty(f, false); }
  bool is_dirty(DirtyFlags f) const override { return (dirty_ & f) == f; }
  ElementId id() const override { return id_; }
  void set_id(ElementId id) override { id_ = id; }
  bool hit_test(float x, float y) const override { return bounds_.contains(x, y); }
  void set_classes(std::vector<std::string> c) override { classes_ = std::move(c); }
  std::vector<std::string> get_classes() const override { return classes_; }
  void apply_computed_style(const zss::ComputedStyle&) override {}
  std::string_view element_type_name() const override { return "Plain"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override {
    return std::nullopt;
  }

  DirtyFlags dirty_word() const { return dirty_; }

 private:
  DirtyFlags dirty_ = 0;
  ElementId id_ = 0;
  std::vector<std::string> classes_;
};

// Logs the calls the tree makes while inserting it, and answers the three
// insertion queries as configured.
class ProbeElement : public PlainElement {
 public:
  ProbeElement(std::vector<std::string>* log, std::string type_name = "Probe")
      : log_(log), type_name_(std::move(type_name)) {}

  void set_id(ElementId id) override {
    log_->push_back("set_id");
    PlainElement::set_id(id);
  }
  void mount(ElementTree& tree) override {
    // The id is already known when mount runs.
    log_->push_back(id() != 0 ? "mount(with id)" : "mount(without id)");
    mounted_into = &tree;
  }
  bool needs_rebuild() const override {
    log_->push_back("needs_rebuild");
    return rebuild;
  }
  bool manages_own_children() const override {
    log_->push_back("manages_own_children");
    return own_children;
  }
  LayoutHint layout_hint() const override {
    log_->push_back("layout_hint");
    return hint;
  }
  std::string_view element_type_name() const override { return type_name_; }

  bool rebuild = false;
  bool own_children = false;
  LayoutHint hint;
  ElementTree* mounted_into = nullptr;

 private:
  std::vector<std::string>* log_;
  std::string type_name_;
};

}  // namespace lumbra2::testing
