#include "lumbra2/widget/widget.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace lumbra2::widget::widget_blocks {

constinit thread_local Lists lists;

namespace {

// Set when the thread's lists were released at its end: blocks freed after
// that (static widgets at exit) return to the heap.
thread_local bool ended = false;

struct Release {
  Release() = default;
  Release(const Release&) = delete;
  Release& operator=(const Release&) = delete;
  ~Release() {
    lists.keeping = false;
    ended = true;
    for (FreeBlock*& head : lists.heads) {
      while (head) ::operator delete(std::exchange(head, head->next));
    }
    lists.counts = {};
  }
};

// The lists keep blocks from the thread's first use until its end.
bool keep() {
  if (lists.keeping) return true;
  if (ended) return false;
  static thread_local Release release;
  lists.keeping = true;
  return true;
}

}  // namespace

void* fresh(std::size_t size) {
  const std::size_t c = class_of(size);
  if (!kPooled || c >= kClasses) return ::operator new(size);
  (void)keep();
  // The whole class, so that any block of the class may serve it later.
  return ::operator new((c + 1) * kGrain);
}

void release(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = class_of(size);
  if (!kPooled || c >= kClasses || lists.counts[c] >= kKeepPerClass || !keep()) {
    ::operator delete(block);
    return;
  }
  lists.heads[c] = new (block) FreeBlock{lists.heads[c]};
  ++lists.counts[c];
}

}  // namespace lumbra2::widget::widget_blocks
