#pragma once
// Effects: closures rerun whenever a signal they read in their last run
// changes, and the element scopes that own the effects created inside them.
#include <cstddef>
#include <functional>

#include "lumbra2/signal/runtime.hpp"

namespace lumbra2::signal {

// Runs per drain before the rest waits for the next frame, so that effects
// that keep changing each other's signals cannot hang the UI thread.
inline constexpr std::size_t kMaxEffectRunsPerDrain = 10'000;

// Registers `body` and attaches it to the innermost element scope; does not
// run it. The cleanup a run returns is called before the next run and when
// the effect is disposed, while the signal runtime is held: a cleanup must
// not set (nor read) a signal. One that does stops the program.
[[nodiscard]] EffectId create_effect_with_cleanup(EffectBody body);
// Registers `f` and runs it at once.
void create_effect(std::move_only_function<void()> f);
// Runs one effect: its previous cleanup, then its body with fresh dependencies.
void run_effect(EffectId id);
// Runs pending effects until none is pending (bounded per call).
void drain_and_run_effects();

// Opens `element`'s scope for the effects created now. Effects the element
// owned from its previous build are disposed first, so a rebuild replaces
// them instead of adding to them.
void begin_element_scope(ElementId element);
void end_element_scope();
// Forgets `element`: its dirty mark, its subscriptions and its effects.
void cleanup_element(ElementId element);

}  // namespace lumbra2::signal
