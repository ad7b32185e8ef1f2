#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace support {

// A vector whose first N elements live inside it, for lists that are
// nearly always short: an allocation for each costs more than reading them.
// Moving one moves its elements unless they are on the heap. With N = 0 it
// is a sixteen-byte vector whose copies and reserves are exact: for large
// elements, where room kept in place costs more than the allocation.
// With N = 0 its elements may also stand in a block another owner keeps
// (adopt_placed): several lists then share one allocation.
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
  // 0 while the elements are placed in another owner's block.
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
  // Takes the n elements at `first`, built in storage that its caller
  // frees only after this vector is gone: they are destroyed here, their
  // storage never freed. Moving the vector, or adding to it, moves them
  // into a block of its own. What the vector placed before must be the
  // start of them (so a list grows one element at a time); elements of
  // its own block are dropped.
  void adopt_placed(T* first, size_type n) noexcept
    requires(N == 0)
  {
    if (on_heap()) release();
    storage_.heap = first;
    size_ = static_cast<std::uint32_t>(n);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ >= capacity_) {
      // Built first: the arguments may name an element that growing moves.
      T value(std::forward<Args>(args)...);
      grow_to(std::max<size_type>(size_ + 1, 2 * capacity_));
      return *std::construct_at(data() + size_++, std::move(value));
    }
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
    if (size_ + n > capacity_) grow_to(std::max<size_type>(size_ + n, 2 * capacity_));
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
  // Never below the size: placed elements outnumber the capacity.
  void grow_to(size_type n) {
    n = std::max<size_type>(n, size_);
    T* fresh = std::allocator<T>{}.allocate(n);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    if (on_heap()) std::allocator<T>{}.deallocate(storage_.heap, capacity_);
    storage_.heap = fresh;
    capacity_ = static_cast<std::uint32_t>(n);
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
    if constexpr (N == 0) {
      // Placed elements stay with their block's owner: moved out into a
      // block of this vector's own (an allocation failure here ends the
      // program, as any in a noexcept move).
      storage_.heap = nullptr;
      if (other.size_ == 0) return;
      grow_to(other.size_);
    }
    std::uninitialized_move(other.begin(), other.end(), data());
    size_ = other.size_;
    other.clear();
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
