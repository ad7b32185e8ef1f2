#pragma once
// The UI thread's reactive state: every signal value, the readers of each
// signal, the effects, the dirty elements and the redraw notifiers. One record
// per thread; only the UI thread's is meant to be used.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumbra2/async_runtime/redraw_notifier.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/core/id_set.hpp"
#include "lumbra2/signal/thread_cell.hpp"

namespace lumbra2::signal {

using async_runtime::RedrawNotifier;
using core::ElementId;
using SignalId = std::uint64_t;
using EffectId = std::uint64_t;

using Cleanup = std::move_only_function<void()>;
using EffectBody = std::move_only_function<std::optional<Cleanup>()>;

namespace detail {

template <class T>
struct TypeTag {
  static constexpr char id = 0;
};
template <class T>
constexpr const void* type_tag() noexcept {
  return &TypeTag<T>::id;
}

// A type-erased signal value that remembers its type.
struct ValueBox {
  explicit ValueBox(const void* t) noexcept : tag(t) {}
  virtual ~ValueBox() = default;
  const void* tag;
};

template <class T>
struct TypedValue final : ValueBox {
  template <class U>
  explicit TypedValue(U&& v) : ValueBox(type_tag<T>()), value(std::forward<U>(v)) {}
  T value;
};

struct SignalSlot {
  std::unique_ptr<ValueBox> value;
  std::unordered_set<ElementId> element_subscribers;
  std::unordered_set<EffectId> effect_subscribers;
};

struct EffectSlot {
  // Shared so that a run can keep the body alive after releasing the runtime.
  std::shared_ptr<EffectBody> body;
  std::unordered_set<SignalId> dependencies;
  std::optional<Cleanup> cleanup;
  bool alive = true;
};

}  // namespace detail

struct SignalRuntime {
  std::optional<EffectId> current_effect;
  std::vector<detail::SignalSlot> signals;
  std::vector<std::shared_ptr<RedrawNotifier>> notifiers;
  std::vector<ElementId> tracking_stack;
  std::vector<detail::EffectSlot> effects;
  std::vector<ElementId> scope_stack;
  // Marked and cleared on every signal change, often one element at a time
  // (a ShowIf's): the flat set costs no node and no division per change.
  core::IdSet dirty_elements;
  std::unordered_set<EffectId> pending_effects;
  std::unordered_map<ElementId, std::vector<EffectId>> element_effects;
  // The signals each element is subscribed to (the mirror of the slots'
  // element_subscribers), so that dropping an element's subscriptions costs
  // what the element read, not the number of signals ever created.
  std::unordered_map<ElementId, std::vector<SignalId>> element_signals;
};

namespace detail {

struct RuntimeTraits {
  static constexpr std::string_view name = "signal runtime";
  // Creating the runtime also records the UI thread when none is recorded yet.
  static SignalRuntime* create();
};

using RuntimeCell = ThreadCell<SignalRuntime, RuntimeTraits>;

[[noreturn]] void signal_out_of_range(SignalId id, std::size_t count);
// Inline: every read and change of a signal looks its slot up.
inline SignalSlot& slot_at(SignalRuntime& rt, SignalId id) {
  if (id >= rt.signals.size()) [[unlikely]]
    signal_out_of_range(id, rt.signals.size());
  return rt.signals[id];
}
inline const SignalSlot& slot_at(const SignalRuntime& rt, SignalId id) {
  if (id >= rt.signals.size()) [[unlikely]]
    signal_out_of_range(id, rt.signals.size());
  return rt.signals[id];
}
// The read bookkeeping of `get`: subscribes the innermost tracked element and
// the running effect, then returns the slot.
SignalSlot& record_read(SignalRuntime& rt, SignalId id);
void add_element_subscription(SignalRuntime& rt, SignalId id, ElementId element);
void drop_element_subscriptions(SignalRuntime& rt, ElementId element, bool forget);
void subscribe_element(SignalId id, ElementId element);
[[noreturn]] void type_mismatch();
// The message of a signal's value used on a thread that is not the UI thread.
[[nodiscard]] std::string off_ui_thread(const std::type_info& type);

template <class T>
T& value_of(ValueBox& box) {
  if (box.tag != type_tag<T>()) type_mismatch();
  return static_cast<TypedValue<T>&>(box).value;
}
template <class T>
const T& value_of(const ValueBox& box) {
  if (box.tag != type_tag<T>()) type_mismatch();
  return static_cast<const TypedValue<T>&>(box).value;
}

}  // namespace detail

// Exclusive and shared access to the calling thread's runtime.
using RuntimeAccess = detail::RuntimeCell::Exclusive;
using SharedRuntimeAccess = detail::RuntimeCell::Shared;

// Marks the signal's readers dirty, queues its effects and asks every
// notifier for a redraw. The caller holds the runtime exclusively.
void notify_subscribers(SignalRuntime& rt, SignalId signal);

// Dependency tracking of element builds.
void begin_tracking(ElementId element);
void end_tracking();

// The dirty set consumed by the element tree.
[[nodiscard]] bool is_element_dirty(ElementId element);
[[nodiscard]] std::vector<ElementId> dirty_element_ids();
// The same into `out`, replacing what it held: a caller asking every frame
// keeps one buffer.
void dirty_element_ids(std::vector<ElementId>& out);
[[nodiscard]] bool has_dirty_elements();
void clear_element_dirty(ElementId element);
void mark_all_reactive_dirty();

// The UI thread record. The first init wins; before any, no thread counts as
// the UI thread (creating a thread's runtime records it when none is).
void init_main_thread();
// Records the calling thread whatever was recorded before: the run entry's
// thread is the UI thread even when a worker touched signals first.
void claim_main_thread();

namespace detail {

// Each thread keeps its answer to is_main_thread with the count of record
// changes it was taken at; every signal read and change asks, and the count
// spares them comparing thread ids.
inline std::atomic<std::uint64_t> main_thread_changes{0};
struct MainThreadAnswer {
  std::uint64_t taken_at = ~std::uint64_t{0};
  bool is_main = false;
};
inline thread_local MainThreadAnswer main_thread_answer;
[[nodiscard]] bool recheck_main_thread();

}  // namespace detail

[[nodiscard]] inline bool is_main_thread() {
  const detail::MainThreadAnswer& answer = detail::main_thread_answer;
  if (answer.taken_at == detail::main_thread_changes.load(std::memory_order_acquire)) [[likely]]
    return answer.is_main;
  return detail::recheck_main_thread();
}

}  // namespace lumbra2::signal
