/*
 * Records who reads each signal and, on a change, marks those readers for rework. An element build
 * brackets its reads with begin_tracking and end_tracking; record_read subscribes the element on
 * top of that stack and the running effect. notify_subscribers then fills the dirty and pending
 * sets and asks for frames, but runs no effect itself. Element subscriptions are stored twice, per
 * signal and per element, and both sides must change together. The last part keeps the
 * process-wide record of which thread is the UI thread.
 */
#include "lumbra2/signal/runtime.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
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

void signal_out_of_range(SignalId id, std::size_t count) {
  support::fatal(fmt::format("signal index out of range: the index is {} but this thread has {} signals", id, count));
}

// The set insert decides whether the reverse list grows, so an element reading signal 7 twice gets
// one entry. `id` is not range-checked here; callers do that first.
void add_element_subscription(SignalRuntime& rt, SignalId id, ElementId element) {
  if (rt.signals[id].element_subscribers.insert(element).second) rt.element_signals[element].push_back(id);
}

SignalSlot& record_read(SignalRuntime& rt, SignalId id) {
  if (!rt.tracking_stack.empty()) {
    // Called only for its range check, because the next call indexes the signals unchecked.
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

// With `forget` false the element keeps an entry with an empty list, which mark_all_reactive_dirty
// has to skip.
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

void notify_subscribers(SignalRuntime& rt, SignalId signal) {
  auto& slot = detail::slot_at(rt, signal);
  for (ElementId element : slot.element_subscribers) rt.dirty_elements.insert(element);
  if (!slot.effect_subscribers.empty()) {
    rt.pending_effects.insert(slot.effect_subscribers.begin(), slot.effect_subscribers.end());
  }
  // The runtime is still held here, so a notifier that reads a signal stops the program as a
  // re-entrant use.
  for (const auto& notifier : rt.notifiers) notifier->request_redraw();
}

void begin_tracking(ElementId element) {
  RuntimeAccess rt;
  // Old subscriptions go first, so that after a rebuild only the signals read by this build can
  // mark the element.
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
  rt->dirty_elements.erase(element);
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

// The count goes up after the record changes: a thread that reads the new
// count also reads the new record.
void init_main_thread() {
  std::thread::id none{};
  // Succeeds only while no thread is recorded. Otherwise the count stays as it is and the answers
  // cached by other threads remain valid.
  if (main_thread_id.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel)) {
    detail::main_thread_changes.fetch_add(1, std::memory_order_acq_rel);
  }
}

void claim_main_thread() {
  main_thread_id.store(std::this_thread::get_id(), std::memory_order_release);
  detail::main_thread_changes.fetch_add(1, std::memory_order_acq_rel);
}

bool detail::recheck_main_thread() {
  // The count is read before the id. If a claim lands in between and raises it from 1 to 2, the
  // answer is stored under 1 and the next is_main_thread call checks again.
  const std::uint64_t taken_at = main_thread_changes.load(std::memory_order_acquire);
  const bool is_main = main_thread_id.load(std::memory_order_acquire) == std::this_thread::get_id();
  main_thread_answer = {taken_at, is_main};
  return is_main;
}

}  // namespace lumbra2::signal
