#include "lumbra2/signal/runtime.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "support/fatal.hpp"
#include "support/type_name.hpp"

namespace lumbra2::signal {

namespace detail {

void cell_conflict(std::string_view cell_name) {
  support::fatal(fmt::format("re-entrant use of the {}: it is already in use on this thread", cell_name));
}

void cell_destroyed(std::string_view cell_name) {
  support::fatal(fmt::format("the {} was used while its thread was ending", cell_name));
}

SignalRuntime* RuntimeTraits::create() {
  init_main_thread();
  return new SignalRuntime();
}

void type_mismatch() { support::fatal("Signal type mismatch"); }

std::string off_ui_thread(const std::type_info& type) {
  return fmt::format("a signal of {} used off the UI thread", support::type_name(type));
}

namespace {

[[noreturn]] void signal_out_of_range(SignalId id, std::size_t count) {
  support::fatal(fmt::format("signal index out of range: the index is {} but this thread has {} signals", id, count));
}

}  // namespace

SignalSlot& slot_at(SignalRuntime& rt, SignalId id) {
  if (id >= rt.signals.size()) signal_out_of_range(id, rt.signals.size());
  return rt.signals[id];
}

const SignalSlot& slot_at(const SignalRuntime& rt, SignalId id) {
  if (id >= rt.signals.size()) signal_out_of_range(id, rt.signals.size());
  return rt.signals[id];
}

void add_element_subscription(SignalRuntime& rt, SignalId id, ElementId element) {
  if (rt.signals[id].element_subscribers.insert(element).second) rt.element_signals[element].push_back(id);
}

SignalSlot& record_read(SignalRuntime& rt, SignalId id) {
  if (!rt.tracking_stack.empty()) {
    slot_at(rt, id);
    add_element_subscription(rt, id, rt.tracking_stack.back());
  }
  if (rt.current_effect) {
    auto& slot = slot_at(rt, id);
    const EffectId effect = *rt.current_effect;
    slot.effect_subscribers.insert(effect);
    rt.effects[effect].dependencies.insert(id);
  }
  return slot_at(rt, id);
}

void drop_element_subscriptions(SignalRuntime& rt, ElementId element, bool forget) {
  auto it = rt.element_signals.find(element);
  if (it == rt.element_signals.end()) return;
  for (SignalId id : it->second) {
    if (id < rt.signals.size()) rt.signals[id].element_subscribers.erase(element);
  }
  if (forget) {
    rt.element_signals.erase(it);
  } else {
    it->second.clear();  // keeps the capacity for the element's next build
  }
}

void subscribe_element(SignalId id, ElementId element) {
  RuntimeAccess rt;
  if (id < rt->signals.size()) add_element_subscription(*rt, id, element);
}

}  // namespace detail

namespace {

using DirtyNode = std::unordered_set<ElementId>::node_type;

// Nodes of elements that left the dirty set, kept for the next ones to
// enter: an element marked and cleared every frame (a ShowIf's, whose
// signal flips) then costs the set no allocation. Blocks freed after the
// thread's list went go back to the heap.
struct SpareNodes {
  static constexpr std::size_t kKept = 64;
  std::vector<DirtyNode> nodes;
  SpareNodes() = default;
  SpareNodes(const SpareNodes&) = delete;
  SpareNodes& operator=(const SpareNodes&) = delete;
  ~SpareNodes() { gone = true; }
  static thread_local bool gone;
};
thread_local bool SpareNodes::gone = false;
thread_local SpareNodes spare_nodes;

void mark_element_dirty(SignalRuntime& rt, ElementId element) {
  if (SpareNodes::gone || spare_nodes.nodes.empty()) {
    rt.dirty_elements.insert(element);
    return;
  }
  DirtyNode& node = spare_nodes.nodes.back();
  node.value() = element;
  auto result = rt.dirty_elements.insert(std::move(node));
  if (result.inserted) {
    spare_nodes.nodes.pop_back();
  } else {
    node = std::move(result.node);  // already dirty: the node stays spare
  }
}

void unmark_element_dirty(SignalRuntime& rt, ElementId element) {
  DirtyNode node = rt.dirty_elements.extract(element);
  if (node && !SpareNodes::gone && spare_nodes.nodes.size() < SpareNodes::kKept) {
    spare_nodes.nodes.push_back(std::move(node));
  }
}

}  // namespace

void notify_subscribers(SignalRuntime& rt, SignalId signal) {
  auto& slot = detail::slot_at(rt, signal);
  for (ElementId element : slot.element_subscribers) mark_element_dirty(rt, element);
  rt.pending_effects.insert(slot.effect_subscribers.begin(), slot.effect_subscribers.end());
  for (const auto& notifier : rt.notifiers) notifier->request_redraw();
}

void begin_tracking(ElementId element) {
  RuntimeAccess rt;
  detail::drop_element_subscriptions(*rt, element, false);
  rt->tracking_stack.push_back(element);
}

void end_tracking() {
  RuntimeAccess rt;
  if (!rt->tracking_stack.empty()) rt->tracking_stack.pop_back();
}

bool is_element_dirty(ElementId element) {
  SharedRuntimeAccess rt;
  return rt->dirty_elements.contains(element);
}

std::vector<ElementId> dirty_element_ids() {
  SharedRuntimeAccess rt;
  return {rt->dirty_elements.begin(), rt->dirty_elements.end()};
}

void dirty_element_ids(std::vector<ElementId>& out) {
  SharedRuntimeAccess rt;
  out.assign(rt->dirty_elements.begin(), rt->dirty_elements.end());
}

bool has_dirty_elements() {
  SharedRuntimeAccess rt;
  return !rt->dirty_elements.empty();
}

void clear_element_dirty(ElementId element) {
  RuntimeAccess rt;
  unmark_element_dirty(*rt, element);
}

void mark_all_reactive_dirty() {
  RuntimeAccess rt;
  for (const auto& [element, signals] : rt->element_signals) {
    if (!signals.empty()) rt->dirty_elements.insert(element);
  }
  for (const auto& notifier : rt->notifiers) notifier->request_redraw();
}

namespace {

// The default id stands for "none recorded yet".
std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void init_main_thread() {
  std::thread::id none{};
  main_thread_id.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
}

void claim_main_thread() { main_thread_id.store(std::this_thread::get_id(), std::memory_order_release); }

bool is_main_thread() { return main_thread_id.load(std::memory_order_acquire) == std::this_thread::get_id(); }

}  // namespace lumbra2::signal
