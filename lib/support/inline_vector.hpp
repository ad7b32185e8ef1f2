#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/fatal.hpp"

namespace support {

// A vector whose first N elements live inside it, for lists that are
// nearly always short: an allocation for each costs more than reading them.
// Moving one moves its elements unless they are on the heap. With N = 0 it
// is a sixteen-byte vector whose copies and reserves are exact: for large
// elements, where room kept in place costs more than the allocation.
// Size and capacity are 32-bit: growing past that stops the program.
template <typename T, std::size_t N>
class InlineVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(std::initializer_list<T> list) { append(list.begin(), list.end()); }
  InlineVector(const InlineVector& other) { append(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) {
      clear();
      append(other.begin(), other.end());
    }
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  InlineVector& operator=(std::initializer_list<T> list) {
    clear();
    append(list.begin(), list.end());
    return *this;
  }
  ~InlineVector() { release(); }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_type capacity() const noexcept { return capacity_; }
  T* data() noexcept { return N == 0 || on_heap() ? storage_.heap : local(); }
  const T* data() const noexcept { return N == 0 || on_heap() ? storage_.heap : local(); }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  std::reverse_iterator<iterator> rbegin() noexcept { return std::reverse_iterator<iterator>(end()); }
  std::reverse_iterator<iterator> rend() noexcept { return std::reverse_iterator<iterator>(begin()); }
  std::reverse_iterator<const_iterator> rbegin() const noexcept {
    return std::reverse_iterator<const_iterator>(end());
  }
  std::reverse_iterator<const_iterator> rend() const noexcept {
    return std::reverse_iterator<const_iterator>(begin());
  }
  T& operator[](size_type i) noexcept { return data()[i]; }
  const T& operator[](size_type i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }

  void clear() noexcept {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void reserve(size_type n) {
    if (n > capacity_) grow_to(n);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ >= capacity_) [[unlikely]] return grow_and_emplace(std::forward<Args>(args)...);
    return *std::construct_at(data() + size_++, std::forward<Args>(args)...);
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  iterator insert(const_iterator where, T value) {
    const auto at = static_cast<size_type>(where - begin());
    emplace_back(std::move(value));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  // The later elements move up one place.
  iterator erase(const_iterator where) {
    const auto at = static_cast<size_type>(where - begin());
    std::move(begin() + at + 1, end(), begin() + at);
    std::destroy_at(end() - 1);
    --size_;
    return begin() + at;
  }
  // [first, last) must not lie in this vector.
  template <typename It>
  iterator insert(const_iterator where, It first, It last) {
    const auto at = static_cast<size_type>(where - begin());
    const auto n = static_cast<size_type>(std::distance(first, last));
    if (size_ + n > capacity_) grow_to(grown(size_ + n));
    append(first, last);
    std::rotate(begin() + at, end() - n, end());
    return begin() + at;
  }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const InlineVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool on_heap() const noexcept { return capacity_ > N; }
  T* local() noexcept {
    if constexpr (N == 0) {
      return nullptr;
    } else {
      return std::launder(reinterpret_cast<T*>(storage_.local));
    }
  }
  const T* local() const noexcept { return const_cast<InlineVector*>(this)->local(); }

  template <typename It>
  void append(It first, It last) {
    reserve(size_ + static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) std::construct_at(data() + size_++, *first);
  }
  static constexpr size_type kMaxSize = std::numeric_limits<std::uint32_t>::max();
  // The capacity to grow to for `needed` elements: double, within 32 bits.
  size_type grown(size_type needed) const {
    QUORIN_CHECK(needed <= kMaxSize, "an inline vector's size fits in 32 bits");
    return std::min(std::max<size_type>(needed, 2 * size_type{capacity_}), kMaxSize);
  }
  void grow_to(size_type n) {
    QUORIN_CHECK(n <= kMaxSize, "an inline vector's capacity fits in 32 bits");
    T* fresh = std::allocator<T>{}.allocate(n);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    if (on_heap()) std::allocator<T>{}.deallocate(storage_.heap, capacity_);
    storage_.heap = fresh;
    capacity_ = static_cast<std::uint32_t>(n);
  }
  // Out of line, so that the common append stays small enough to inline.
  template <typename... Args>
  [[gnu::noinline]] T& grow_and_emplace(Args&&... args) {
    // Built first: the arguments may name an element that growing moves.
    T value(std::forward<Args>(args)...);
    grow_to(grown(size_ + 1));
    return *std::construct_at(data() + size_++, std::move(value));
  }
  void release() noexcept {
    clear();
    if (on_heap()) std::allocator<T>{}.deallocate(storage_.heap, capacity_);
    capacity_ = N;
    if constexpr (N == 0) storage_.heap = nullptr;
  }
  void take(InlineVector& other) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    if (other.on_heap()) {
      storage_.heap = other.storage_.heap;
      capacity_ = other.capacity_;
      size_ = other.size_;
      other.capacity_ = N;
      other.size_ = 0;
      if constexpr (N == 0) other.storage_.heap = nullptr;
      return;
    }
    // Without room in place, nothing on the heap is nothing at all.
    if constexpr (N > 0) {
      std::uninitialized_move(other.begin(), other.end(), data());
      size_ = other.size_;
      other.clear();
    }
  }

  // Room in place for N elements, or the heap block beyond it.
  union WithRoom {
    alignas(T) unsigned char local[N * sizeof(T)];
    T* heap;
  };
  struct HeapOnly {
    T* heap = nullptr;
  };

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  std::conditional_t<N == 0, HeapOnly, WithRoom> storage_;
};

}  // namespace support
