#pragma once
// The short-lived description half of a component, built by chained builder
// calls; it creates its element once and later updates it.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget {

class ElementTree;

// The description interface; the operations keep their fixed order.
class Widget {
 public:
  virtual ~Widget() = default;

  // A rebuild makes and drops widgets by the thousand: they come from a
  // per-thread list of freed blocks by size (widget.cpp), not the general
  // heap, where that many small freed blocks cost the next large request a
  // sweep over all of them.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::size_t /*size*/, std::align_val_t align) noexcept {
    ::operator delete(block, align);
  }

  // Identity of the concrete type; reconciliation matches elements by it.
  virtual std::type_index type_id() const { return std::type_index(typeid(*this)); }
  // The element in its initial state.
  virtual std::unique_ptr<Element> create_element() const = 0;
  // Whether the element is of this widget's element type.
  virtual bool can_update(const Element& element) const = 0;
  // The widget as a dynamically typed value, for downcasting.
  virtual const Widget& as_any() const { return *this; }
  virtual Widget& as_any_mut() { return *this; }
  // Right after the element was inserted under `id`: containers create,
  // insert and mount their children's elements here; leaves do nothing.
  virtual void mount(ElementTree& /*tree*/, ElementId /*id*/) const {}
  // The child descriptions, in order.
  virtual std::vector<const Widget*> child_widgets() const { return {}; }
  // Appends what child_widgets answers to `out`; containers override it to
  // spare reconciliation a list per container.
  virtual void append_child_widgets(std::vector<const Widget*>& out) const {
    const std::vector<const Widget*> children = child_widgets();
    out.insert(out.end(), children.begin(), children.end());
  }
  // Classes and inline styles given by the styled wrapper.
  virtual std::vector<std::string> widget_classes() const { return {}; }
  virtual InlineStyles widget_inline_styles() const { return {}; }
};

// The widget as its concrete type, or null. A final type is told by its
// type identity alone, which spares every update a dynamic cast.
template <class T>
[[nodiscard]] const T* downcast_widget(const Widget& widget) {
  const Widget& read = widget.as_any();
  if constexpr (std::is_final_v<T>) {
    return typeid(read) == typeid(T) ? static_cast<const T*>(&read) : nullptr;
  } else {
    return dynamic_cast<const T*>(&read);
  }
}

}  // namespace lumbra2::widget
