#include "lumbra2/widget/tree/live_ids.hpp"

#include <unordered_set>

#include "lumbra2/signal/effect.hpp"

namespace lumbra2::widget::tree {
namespace {

// The set is created on first use and outlives nothing that needs it: a
// tree destroyed while the thread ends (after the set went) has nothing left
// to release, because the signal runtime goes with the thread too.
struct LiveIds {
  std::unordered_set<ElementId> ids;
};

enum class State : unsigned char { Absent, Present, Destroyed };
thread_local LiveIds* live = nullptr;
thread_local State state = State::Absent;

struct Owner {
  ~Owner() {
    state = State::Destroyed;
    delete live;
    live = nullptr;
  }
};

LiveIds* acquire() {
  if (state == State::Present) [[likely]]
    return live;
  if (state == State::Destroyed) return nullptr;
  // Touch the signal runtime first so that it is torn down after this set
  // (thread-local objects go in reverse order of their creation).
  (void)signal::has_dirty_elements();
  static thread_local Owner owner;
  (void)owner;
  live = new LiveIds();
  state = State::Present;
  return live;
}

}  // namespace

void note_live(ElementId id) {
  if (LiveIds* set = acquire()) set->ids.insert(id);
}

void release_id(ElementId id) {
  LiveIds* set = acquire();
  if (!set) return;
  set->ids.erase(id);
  signal::cleanup_element(id);
}

bool is_live_in_any_tree(ElementId id) {
  const LiveIds* set = acquire();
  return set && set->ids.contains(id);
}

}  // namespace lumbra2::widget::tree
