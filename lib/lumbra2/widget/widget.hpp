#pragma once
// The short-lived description half of a component, built by chained builder
// calls; it creates its element once and later updates it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget {

class ElementTree;

// The per-thread lists of freed widget blocks, by size class. The lookup
// and the return of a block are inline, so that a widget's allocation
// costs a few loads with its size known at the call; widget.cpp takes
// the rest (a new block, a full list, the thread's end).
namespace widget_blocks {

struct FreeBlock {
  FreeBlock* next;
};

inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kClasses = 32;  // blocks up to 512 bytes
// Freed blocks kept per size; beyond it they go back to the heap.
inline constexpr std::uint32_t kKeepPerClass = std::uint32_t{1} << 16;

// Sanitizer builds keep every widget on the heap, so a use after free is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif

struct Lists {
  std::array<FreeBlock*, kClasses> heads{};
  std::array<std::uint32_t, kClasses> counts{};
  // Set once the thread's lists will be released at its end, cleared when
  // they are: only then are freed blocks kept.
  bool keeping = false;
};
extern constinit thread_local Lists lists;

[[nodiscard]] constexpr std::size_t class_of(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

// A block from the heap, sized to its class (or to `size` beyond them).
[[nodiscard]] void* fresh(std::size_t size);
// Hands the block to the heap, or keeps it when the lists may (again).
void release(void* block, std::size_t size) noexcept;

}  // namespace widget_blocks

// The description interface; the operations keep their fixed order.
class Widget {
 public:
  virtual ~Widget() = default;

  // A rebuild makes and drops widgets by the thousand: they come from a
  // per-thread list of freed blocks by size (widget.cpp), not the general
  // heap, where that many small freed blocks cost the next large request a
  // sweep over all of them.
  static void* operator new(std::size_t size) {
    if constexpr (widget_blocks::kPooled) {
      if (const std::size_t c = widget_blocks::class_of(size); c < widget_blocks::kClasses) {
        widget_blocks::Lists& free_lists = widget_blocks::lists;
        if (widget_blocks::FreeBlock* block = free_lists.heads[c]) {
          free_lists.heads[c] = block->next;
          --free_lists.counts[c];
          return block;
        }
      }
    }
    return widget_blocks::fresh(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    if constexpr (widget_blocks::kPooled) {
      const std::size_t c = widget_blocks::class_of(size);
      widget_blocks::Lists& free_lists = widget_blocks::lists;
      if (block && c < widget_blocks::kClasses && free_lists.keeping &&
          free_lists.counts[c] < widget_blocks::kKeepPerClass) {
        free_lists.heads[c] = new (block) widget_blocks::FreeBlock{free_lists.heads[c]};
        ++free_lists.counts[c];
        return;
      }
    }
    widget_blocks::release(block, size);
  }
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
  // The boxed children in order, when the widget keeps them in one list:
  // reconciliation then reads them where they are, with no copy into a
  // list per container. `given` false: ask append_child_widgets. When
  // given, the list holds exactly what child_widgets answers.
  struct OwnedChildren {
    std::span<const std::unique_ptr<Widget>> boxes;
    bool given = false;
  };
  virtual OwnedChildren owned_children() const { return {}; }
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
