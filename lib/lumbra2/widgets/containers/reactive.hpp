#pragma once
// Children given to containers: a widget value is boxed as it is; a
// closure returning a widget becomes a Reactive, whose element runs the
// closure under signal tracking and builds its one child again whenever a
// signal the last run read changes, or its parent hands it a new closure.
#include <concepts>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "support/inline_vector.hpp"

namespace lumbra2::widgets::containers {

using BoxedWidget = std::unique_ptr<Widget>;
// The children of a multi-child container. Most rows hold two or three,
// which then live in the builder: a page of a thousand rows builds two
// thousand child lists on every rebuild.
using ChildWidgets = support::InlineVector<BoxedWidget, 3>;
// Answers the child list of one rebuild: always exactly one widget.
using ReactiveBuilder = std::move_only_function<std::vector<BoxedWidget>()>;

template <class T>
concept WidgetValue = std::derived_from<std::remove_cvref_t<T>, Widget>;

// A closure taking nothing that returns a widget or a boxed one (branches of
// different types return the box).
template <class F>
concept WidgetClosure =
    !WidgetValue<F> && std::invocable<std::remove_cvref_t<F>&> &&
    (WidgetValue<std::invoke_result_t<std::remove_cvref_t<F>&>> ||
     std::same_as<std::invoke_result_t<std::remove_cvref_t<F>&>, BoxedWidget>);

// What a container's `child` takes: a widget, a boxed widget or a closure.
template <class T>
concept IntoWidget = WidgetValue<T> || std::same_as<std::remove_cvref_t<T>, BoxedWidget> || WidgetClosure<T>;

class ReactiveElement;

// Creates, inserts under `parent` and mounts the element of `child`, as
// every container's mount does for each of its children.
void mount_child(widget::ElementTree& tree, ElementId parent, const Widget& child);
// mount_child for each, in order.
void mount_children(widget::ElementTree& tree, ElementId parent, std::span<const BoxedWidget> children);
// The boxed children, borrowed in order, for child_widgets.
[[nodiscard]] std::vector<const Widget*> borrow(std::span<const BoxedWidget> children);
// Appends `list` to `children`, in order.
void append_children(std::vector<BoxedWidget>& children, std::vector<BoxedWidget> list);
void append_children(ChildWidgets& children, std::vector<BoxedWidget> list);

class Reactive final : public Widget {
 public:
  template <WidgetClosure F>
  explicit Reactive(F closure)
      : builder(std::make_shared<ReactiveBuilder>(
            [f = std::move(closure)]() mutable -> std::vector<BoxedWidget> {
              std::vector<BoxedWidget> out;
              if constexpr (std::same_as<std::invoke_result_t<F&>, BoxedWidget>) {
                out.push_back(f());
              } else {
                out.push_back(std::make_unique<std::remove_cvref_t<std::invoke_result_t<F&>>>(f()));
              }
              return out;
            })) {}

  // The closure is not run here: the rebuild pass runs it.
  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  // Shared with the element; a new holder means a new closure.
  std::shared_ptr<ReactiveBuilder> builder;
};

// The value as a boxed widget.
template <IntoWidget T>
[[nodiscard]] BoxedWidget into_widget(T&& value) {
  if constexpr (std::same_as<std::remove_cvref_t<T>, BoxedWidget>) {
    return std::move(value);
  } else if constexpr (WidgetValue<T>) {
    return std::make_unique<std::remove_cvref_t<T>>(std::forward<T>(value));
  } else {
    return std::make_unique<Reactive>(std::forward<T>(value));
  }
}

// Keeps no style: style sheets never change it. Sized to what it is
// offered; the tree lays its child out loosely inside.
class ReactiveElement final : public ElementCore {
 public:
  explicit ReactiveElement(std::shared_ptr<ReactiveBuilder> builder) : builder_(std::move(builder)) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Loose{}; }
  void set_classes(std::vector<std::string> /*classes*/) override {}
  std::vector<std::string> get_classes() const override { return {}; }
  void apply_computed_style(const zss::ComputedStyle& /*style*/) override {}
  std::string_view element_type_name() const override { return "Reactive"; }
  bool manages_own_children() const override { return true; }
  bool needs_rebuild() const override;
  std::vector<BoxedWidget> build_children() override;
  void clear_rebuild() override;

  [[nodiscard]] const std::shared_ptr<ReactiveBuilder>& builder() const { return builder_; }

 private:
  std::shared_ptr<ReactiveBuilder> builder_;
  bool built_ = false;
  bool forced_ = false;  // rebuild whatever the signals say
};

}  // namespace lumbra2::widgets::containers
