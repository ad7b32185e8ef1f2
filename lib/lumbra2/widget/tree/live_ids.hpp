#pragma once
// The element ids live in some tree of the calling thread. Ids are never
// reused, so a dirty mark on an id live in no tree can never lead to a
// rebuild; the trees use this set to drop such marks.
#include "lumbra2/core/element_id.hpp"

namespace lumbra2::widget::tree {

using core::ElementId;

void note_live(ElementId id);
// Forgets the id here and in the signal runtime (subscriptions, effects,
// dirty mark). Idempotent.
void release_id(ElementId id);
[[nodiscard]] bool is_live_in_any_tree(ElementId id);

}  // namespace lumbra2::widget::tree
