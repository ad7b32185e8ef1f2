#pragma once
// An allocator for the tree's per-slot arrays. A large tree's arrays span
// thousands of 4 KiB pages, and a layout pass walks all of them, so most
// visits to a new page paid a page-table walk; blocks of 2 MiB and more are
// aligned to 2 MiB and offered to the kernel for huge pages (where it does
// not take them, they are ordinary pages).
#include <cstddef>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumbra2::widget::tree {

inline constexpr std::size_t kBigPage = std::size_t{2} << 20;

template <class T>
struct BigPageAllocator {
  using value_type = T;

  BigPageAllocator() = default;
  template <class U>
  BigPageAllocator(const BigPageAllocator<U>& /*other*/) noexcept {}  // NOLINT: rebinding

  static constexpr std::size_t kAlign = alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t);

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBigPage) return static_cast<T*>(::operator new(bytes, std::align_val_t{kAlign}));
    void* p = ::operator new(rounded(bytes), std::align_val_t{kBigPage});
#if defined(__linux__)
    (void)madvise(p, rounded(bytes), MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBigPage) {
      ::operator delete(p, std::align_val_t{kAlign});
    } else {
      ::operator delete(p, std::align_val_t{kBigPage});
    }
  }

  template <class U>
  friend bool operator==(const BigPageAllocator&, const BigPageAllocator<U>&) {
    return true;
  }

 private:
  static std::size_t rounded(std::size_t bytes) { return (bytes + kBigPage - 1) / kBigPage * kBigPage; }
};

// A per-slot array on big pages.
template <class T>
using BigPageVector = std::vector<T, BigPageAllocator<T>>;

}  // namespace lumbra2::widget::tree
