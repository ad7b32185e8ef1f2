/*
 * Keeps effects in slots of the thread's signal runtime and runs, queues and disposes them.
 * Creating one appends a slot and attaches it to the innermost open element scope; a run clears
 * the old dependencies and lets the body record new ones; the drain runs what signal changes have
 * queued. Bodies run with the runtime released, because they read and set signals, while cleanups
 * run with it held. Nearly every function therefore works in short blocks that take the runtime
 * and give it back before outside code is called or destroyed.
 */
#include "lumbra2/signal/effect.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "support/fatal.hpp"
#include "support/log.hpp"

namespace lumbra2::signal {

namespace {

constexpr std::string_view kTarget = "lumbra2::signal";

// An id is an index into the slots. Disposal here marks a slot dead without removing it, so later
// ids do not shift.
detail::EffectSlot& effect_at(SignalRuntime& rt, EffectId id) {
  if (id >= rt.effects.size()) {
    support::fatal(
        fmt::format("effect index out of range: the index is {} but this thread has {} effects", id, rt.effects.size()));
  }
  return rt.effects[id];
}

// The link is stored on both sides and has to be cut on both: a subscriber entry left on a signal
// would still queue the effect when that signal changes.
void drop_dependencies(SignalRuntime& rt, EffectId id, detail::EffectSlot& slot) {
  for (SignalId signal : slot.dependencies) {
    if (signal < rt.signals.size()) rt.signals[signal].effect_subscribers.erase(id);
  }
  slot.dependencies.clear();
}

// Disposes the effects `element` owns. Their bodies are moved to `bodies` so
// that the caller destroys them after releasing the runtime (what a body
// captured may itself use signals when it goes).
void dispose_owned_effects(SignalRuntime& rt, ElementId element, std::vector<std::shared_ptr<EffectBody>>& bodies,
                           bool forget) {
  auto it = rt.element_effects.find(element);
  if (it == rt.element_effects.end()) return;
  std::vector<EffectId> owned = std::move(it->second);
  if (forget) {
    rt.element_effects.erase(it);
  } else {
    it->second.clear();
  }
  for (EffectId id : owned) {
    if (id >= rt.effects.size()) continue;
    auto& slot = rt.effects[id];
    if (!slot.alive) continue;
    // The slot is emptied before the call, so the same cleanup cannot be called a second time from
    // it.
    if (std::optional<Cleanup> cleanup = std::exchange(slot.cleanup, std::nullopt)) (*cleanup)();
    slot.alive = false;
    drop_dependencies(rt, id, slot);
    // A disposed effect may have been queued already; this takes it out of the next batch.
    rt.pending_effects.erase(id);
    if (slot.body) bodies.push_back(std::move(slot.body));
  }
  if (!forget) {
    // Cleanups cannot touch the runtime, so `it` is still valid; keep the
    // list's storage for the element's next build.
    owned.clear();
    it->second = std::move(owned);
  }
}

}  // namespace

EffectId create_effect_with_cleanup(EffectBody body) {
  auto shared_body = std::make_shared<EffectBody>(std::move(body));
  RuntimeAccess rt;
  // The size before the append is the index of the new slot.
  const EffectId id = rt->effects.size();
  rt->effects.push_back(detail::EffectSlot{std::move(shared_body), {}, std::nullopt, true});
  // With no scope open the effect belongs to no element, and cleanup_element will not reach it.
  if (!rt->scope_stack.empty()) rt->element_effects[rt->scope_stack.back()].push_back(id);
  return id;
}

void create_effect(std::move_only_function<void()> f) {
  const EffectId id = create_effect_with_cleanup([f = std::move(f)]() mutable -> std::optional<Cleanup> {
    f();
    return std::nullopt;
  });
  run_effect(id);
}

// Works in steps: clean up and unsubscribe, stop if the effect is dead, run the body with the
// runtime released, then store the cleanup it returned.
void run_effect(EffectId id) {
  {
    RuntimeAccess rt;
    auto& slot = effect_at(*rt, id);
    if (slot.alive) {
      if (std::optional<Cleanup> cleanup = std::exchange(slot.cleanup, std::nullopt)) (*cleanup)();
      drop_dependencies(*rt, id, effect_at(*rt, id));
    }
  }
  {
    SharedRuntimeAccess rt;
    if (!rt->effects[id].alive) return;
  }

  // A second owner of the body: if the effect is disposed while it runs, the slot gives up its
  // pointer but the closure being executed stays alive.
  std::shared_ptr<EffectBody> body;
  // Restores the surrounding run even when the body throws: an effect that
  // runs another one nested keeps recording its own reads afterwards.
  struct RunScope {
    RunScope(std::vector<ElementId> tracking, std::optional<EffectId> outer)
        : saved_tracking(std::move(tracking)), outer_effect(outer) {}
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    std::vector<ElementId> saved_tracking;
    std::optional<EffectId> outer_effect;
    // Takes the runtime itself, so it must not run while another access is open.
    ~RunScope() {
      RuntimeAccess rt;
      rt->current_effect = outer_effect;
      rt->tracking_stack = std::move(saved_tracking);
    }
  };
  std::optional<RunScope> scope;
  {
    RuntimeAccess rt;
    body = rt->effects[id].body;
    // Emptying the tracking stack makes the body's reads subscribe this effect and not the element
    // whose build surrounds it.
    std::vector<ElementId> tracking = std::exchange(rt->tracking_stack, {});
    const std::optional<EffectId> outer = std::exchange(rt->current_effect, id);
    scope.emplace(std::move(tracking), outer);
  }

  std::optional<Cleanup> returned = (*body)();
  scope.reset();

  if (returned) {
    RuntimeAccess rt;
    auto& slot = effect_at(*rt, id);
    if (slot.alive) {
      std::optional<Cleanup> previous = std::exchange(slot.cleanup, std::move(returned));
      previous.reset();
    } else {
      // Disposed while it ran: nothing will call this cleanup later.
      (*returned)();
    }
  }
}

void drain_and_run_effects() {
  // Counts runs over all batches of this call, not per batch.
  std::size_t runs = 0;
  for (;;) {
    std::vector<EffectId> batch;
    {
      RuntimeAccess rt;
      // The queue is copied and cleared before anything runs, so effects queued by these runs form
      // the next batch. A member disposed by an earlier one is still in the batch, and run_effect
      // returns early for it.
      batch.assign(rt->pending_effects.begin(), rt->pending_effects.end());
      rt->pending_effects.clear();
    }
    if (batch.empty()) return;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (runs == kMaxEffectRunsPerDrain) {
        std::size_t still_pending = 0;
        {
          RuntimeAccess rt;
          // Puts back the members from i on, which have not run, beside those queued meanwhile.
          // The set keeps an effect that is in both just once.
          rt->pending_effects.insert(batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
          still_pending = rt->pending_effects.size();
        }
        support::log::warn(kTarget,
                           "effect drain stopped after {} runs with {} effects still pending; they run in the next "
                           "frame (effects keep changing the signals they read)",
                           kMaxEffectRunsPerDrain, still_pending);
        return;
      }
      run_effect(batch[i]);
      ++runs;
    }
  }
}

void begin_element_scope(ElementId element) {
  // Declared outside the block so that the closures are destroyed after the runtime is released;
  // cleanup_element does the same.
  std::vector<std::shared_ptr<EffectBody>> disposed;
  {
    RuntimeAccess rt;
    dispose_owned_effects(*rt, element, disposed, false);
    rt->scope_stack.push_back(element);
  }
}

void end_element_scope() {
  RuntimeAccess rt;
  if (!rt->scope_stack.empty()) rt->scope_stack.pop_back();
}

void cleanup_element(ElementId element) {
  std::vector<std::shared_ptr<EffectBody>> disposed;
  {
    RuntimeAccess rt;
    rt->dirty_elements.erase(element);
    detail::drop_element_subscriptions(*rt, element, true);
    dispose_owned_effects(*rt, element, disposed, true);
  }
}

}  // namespace lumbra2::signal
