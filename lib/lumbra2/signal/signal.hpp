#pragma once
// Signals: typed reactive cells held by the UI thread's runtime. Reads record
// the element being built and the running effect; changes mark those readers
// for rework and ask the windows for a frame.
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "support/fatal.hpp"

namespace lumbra2::signal {

// A handle of one word. Copying or dropping it never touches the signal; it
// stays valid for the life of the thread that created the signal.
template <class T>
class RwSignal {
  static_assert(std::is_copy_constructible_v<T>, "signal values must be copyable");

 public:
  using value_type = T;

  constexpr explicit RwSignal(SignalId id) noexcept : id_(id) {}
  constexpr SignalId id() const noexcept { return id_; }

  // A copy of the value; subscribes the innermost tracked element and the
  // running effect.
  [[nodiscard]] T get() const {
    RuntimeAccess rt;
    check_ui_thread();
    return detail::value_of<T>(*detail::record_read(*rt, id_).value);
  }

  [[nodiscard]] T get_untracked() const {
    SharedRuntimeAccess rt;
    check_ui_thread();
    return detail::value_of<T>(*detail::slot_at(*rt, id_).value);
  }

  // Replaces the value unless it equals the current one, then notifies.
  // Off the UI thread the call is forwarded to it.
  void set(T value) const
    requires std::equality_comparable<T>
  {
    if (!is_main_thread()) {
      // The drain runs on the UI thread: applying there must not ask again,
      // or a stale thread record would forward it for ever.
      async_runtime::run_on_main_thread(
          [self = *this, v = std::move(value)]() mutable { self.apply_set(std::move(v)); });
      return;
    }
    apply_set(std::move(value));
  }

  // Replaces the value and notifies without comparing.
  void set_always(T value) const {
    if (!is_main_thread()) {
      async_runtime::run_on_main_thread(
          [self = *this, v = std::move(value)]() mutable { self.apply_set_always(std::move(v)); });
      return;
    }
    apply_set_always(std::move(value));
  }

  // Changes the value in place and always notifies. UI thread only; `f` runs
  // while the runtime is held and must not use any signal.
  template <class F>
    requires std::invocable<F&, T&>
  void update(F&& f) const {
    RuntimeAccess rt;
    check_ui_thread();
    auto& slot = detail::slot_at(*rt, id_);
    std::invoke(f, detail::value_of<T>(*slot.value));
    notify_subscribers(*rt, id_);
  }

  // Records `element` as a reader without reading; ignored for a handle
  // unknown to this thread.
  void subscribe_element(ElementId element) const { detail::subscribe_element(id_, element); }

  friend constexpr bool operator==(RwSignal, RwSignal) = default;

 private:
  // Taking the runtime records the UI thread when none is, so the check
  // comes after it.
  static void check_ui_thread() { QUORIN_CHECK(is_main_thread(), detail::off_ui_thread(typeid(T))); }

  void apply_set(T value) const {
    RuntimeAccess rt;
    check_ui_thread();
    auto& slot = detail::slot_at(*rt, id_);
    T& current = detail::value_of<T>(*slot.value);
    if (current == value) return;
    store(slot, current, std::move(value));
    notify_subscribers(*rt, id_);
  }

  void apply_set_always(T value) const {
    auto box = std::make_unique<detail::TypedValue<T>>(std::move(value));
    RuntimeAccess rt;
    check_ui_thread();
    auto& slot = detail::slot_at(*rt, id_);
    std::unique_ptr<detail::ValueBox> previous = std::exchange(slot.value, std::move(box));
    previous.reset();
    notify_subscribers(*rt, id_);
  }

  static void store(detail::SignalSlot& slot, T& current, T&& value) {
    if constexpr (std::is_move_assignable_v<T>) {
      current = std::move(value);
    } else {
      slot.value = std::make_unique<detail::TypedValue<T>>(std::move(value));
    }
  }

  SignalId id_;
};

// Creates a signal holding `initial`.
template <class T>
[[nodiscard]] RwSignal<T> use_signal(T initial) {
  auto box = std::make_unique<detail::TypedValue<T>>(std::move(initial));
  RuntimeAccess rt;
  const SignalId id = rt->signals.size();
  rt->signals.push_back(detail::SignalSlot{std::move(box), {}, {}});
  return RwSignal<T>(id);
}

// A value held behind a shared pointer so that reading a signal copies a
// reference, not the whole value; equality still compares the contents.
template <class T>
class SharedValue {
 public:
  SharedValue() : ptr_(std::make_shared<const T>()) {}
  explicit SharedValue(T value) : ptr_(std::make_shared<const T>(std::move(value))) {}

  const T& operator*() const noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_.get(); }
  const T& value() const noexcept { return *ptr_; }
  bool shares_with(const SharedValue& other) const noexcept { return ptr_ == other.ptr_; }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::shared_ptr<const T> ptr_;
};

}  // namespace lumbra2::signal
