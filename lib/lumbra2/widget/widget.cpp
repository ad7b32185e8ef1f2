#include "lumbra2/widget/widget.hpp"

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace lumbra2::widget {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 32;  // blocks up to 512 bytes
// Freed blocks kept per size; beyond it they go back to the heap.
constexpr std::size_t kKeepPerClass = std::size_t{1} << 16;

struct FreeBlock {
  FreeBlock* next;
};

// The freed blocks of one thread, by size class. Blocks freed after the
// thread's list went (static widgets at exit) return to the heap.
struct Pool {
  std::array<FreeBlock*, kClasses> heads{};
  std::array<std::size_t, kClasses> counts{};
  ~Pool() {
    for (FreeBlock*& head : heads) {
      while (head) ::operator delete(std::exchange(head, head->next));
    }
    gone = true;
  }
  static thread_local bool gone;
};
thread_local bool Pool::gone = false;
thread_local Pool pool;

std::size_t class_of(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

// Sanitizer builds keep every widget on the heap, so a use after free is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

}  // namespace

void* Widget::operator new(std::size_t size) {
  const std::size_t c = class_of(size);
  if (!kPooled || c >= kClasses || Pool::gone) return ::operator new(size);
  if (FreeBlock* block = pool.heads[c]) {
    pool.heads[c] = block->next;
    --pool.counts[c];
    return block;
  }
  return ::operator new((c + 1) * kGrain);
}

void Widget::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = class_of(size);
  if (!kPooled || c >= kClasses || Pool::gone || pool.counts[c] >= kKeepPerClass) {
    ::operator delete(block);
    return;
  }
  pool.heads[c] = new (block) FreeBlock{pool.heads[c]};
  ++pool.counts[c];
}

}  // namespace lumbra2::widget
