#pragma once
// One list of a frame's commands. Read like a vector of `DrawCommand`;
// emptying it for the next frame destroys only the commands that own memory
// (texts, gradients, meshes, effects): most of a frame is rectangles and
// state commands, whose destruction does nothing, so it is skipped.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/commands.hpp"

namespace lumbra2::render::display_list {

class CommandList {
 public:
  using value_type = DrawCommand;
  using size_type = std::size_t;
  using const_iterator = const DrawCommand*;
  using iterator = const_iterator;

  CommandList() = default;
  CommandList(const CommandList& other);
  CommandList(CommandList&& other) noexcept;
  CommandList& operator=(const CommandList& other);
  CommandList& operator=(CommandList&& other) noexcept;
  ~CommandList();

  template <class T, class... Args>
  void emplace_back(std::in_place_type_t<T> kind, Args&&... args) {
    if (size_ == capacity_) [[unlikely]] {
      emplace_back_growing<T, Passed<Args>...>(kind, std::forward<Args>(args)...);
    } else {
      ::new (static_cast<void*>(data_ + size_)) DrawCommand(kind, std::forward<Args>(args)...);
    }
    if constexpr (!std::is_trivially_destructible_v<T>) owners_.push_back(static_cast<std::uint32_t>(size_));
    ++size_;
  }
  template <class T>
  void push_back(T&& command) {
    using Kind = std::remove_cvref_t<T>;
    static_assert(!std::is_same_v<Kind, DrawCommand>, "push one kind, not a whole command");
    emplace_back(std::in_place_type<Kind>, std::forward<T>(command));
  }

  // Keeps the capacity.
  void clear() noexcept;
  void reserve(size_type capacity) {
    if (capacity > capacity_) grow(capacity);
  }

  size_type size() const { return size_; }
  size_type capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const DrawCommand* data() const { return data_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const DrawCommand& operator[](size_type i) const { return data_[i]; }
  // Throws std::out_of_range past the end.
  const DrawCommand& at(size_type i) const;
  const DrawCommand& front() const { return data_[0]; }
  const DrawCommand& back() const { return data_[size_ - 1]; }

  friend bool operator==(const CommandList& a, const CommandList& b);

 private:
  // Room for at least `capacity`, doubling; the commands move over.
  void grow(size_type capacity);
  // New storage for at least `capacity` (its size in `room`), and taking it
  // over: the commands move there and the old storage is released.
  DrawCommand* allocate_room(size_type capacity, size_type& room);
  void release_room(DrawCommand* fresh, size_type room) noexcept;
  void adopt(DrawCommand* fresh, size_type room) noexcept;
  // Plain values go to the growing path as copies, so the path with room
  // keeps them in registers instead of giving them addresses.
  template <class A>
  using Passed = std::conditional_t<std::is_trivially_copyable_v<std::remove_cvref_t<A>>, std::remove_cvref_t<A>, A&&>;
  // The command is made in the new storage while the old one still stands,
  // since the arguments may be parts of this list. Out of line, so a push
  // with room has no command-sized temporary in its frame.
  template <class T, class... Args>
  [[gnu::noinline]] void emplace_back_growing(std::in_place_type_t<T> kind, Args... args) {
    size_type room = 0;
    DrawCommand* fresh = allocate_room(size_ + 1, room);
    try {
      ::new (static_cast<void*>(fresh + size_)) DrawCommand(kind, std::forward<Args>(args)...);
    } catch (...) {
      release_room(fresh, room);
      throw;
    }
    adopt(fresh, room);
  }
  void release() noexcept;

  DrawCommand* data_ = nullptr;  // raw storage, `size_` of it constructed
  size_type size_ = 0;
  size_type capacity_ = 0;
  // Indices of the commands that own memory, the only ones destroyed.
  std::vector<std::uint32_t> owners_;
};

}  // namespace lumbra2::render::display_list
