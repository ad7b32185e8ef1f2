/*
 * Manages the raw storage behind a list of draw commands. Commands are constructed in place, and
 * the indices of those that own memory are kept beside them, so clearing and growing run
 * destructors for these alone. The index list and the storage must therefore change together:
 * copying rebuilds it, moving hands it over and clearing empties it. Growth is split into
 * allocating and adopting, which lets a push build its new command in between.
 */
#include "lumbra2/render/display_list/command_list.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace lumbra2::render::display_list {

namespace {

template <std::size_t... I>
constexpr std::array<bool, sizeof...(I)> owning_kinds(std::index_sequence<I...>) {
  // Expands to one flag per variant alternative, in index order: true for Text, which holds
  // strings, and false for PushClip.
  return {!std::is_trivially_destructible_v<std::variant_alternative_t<I, DrawCommand>>...};
}
// By kind number: whether a command of the kind owns memory.
constexpr auto kOwnsMemory = owning_kinds(std::make_index_sequence<std::variant_size_v<DrawCommand>>{});

std::allocator<DrawCommand> storage;
// Growing moves the commands over and cannot stop half-way.
static_assert(std::is_nothrow_move_constructible_v<DrawCommand>);

}  // namespace

CommandList::CommandList(const CommandList& other) {
  reserve(other.size_);
  for (const DrawCommand& command : other) {
    ::new (static_cast<void*>(data_ + size_)) DrawCommand(command);
    // The kind is known only at run time here, so the table replaces the compile-time test made
    // when a command is pushed.
    if (kOwnsMemory[command.index()]) owners_.push_back(static_cast<std::uint32_t>(size_));
    ++size_;
  }
}

CommandList::CommandList(CommandList&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      owners_(std::move(other.owners_)) {
  other.owners_.clear();
}

CommandList& CommandList::operator=(const CommandList& other) {
  if (this != &other) {
    // The copy is finished before this list changes, so a throwing copy leaves it as it was.
    CommandList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CommandList& CommandList::operator=(CommandList&& other) noexcept {
  if (this != &other) {
    // Frees the old commands and storage before the pointer to them is overwritten. Without the
    // self check above, a self-move would destroy its own contents here.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    owners_ = std::move(other.owners_);
    // A vector may keep elements after being moved from by assignment, and stale indices would
    // name commands the other list no longer has.
    other.owners_.clear();
  }
  return *this;
}

CommandList::~CommandList() { release(); }

void CommandList::clear() noexcept {
  for (std::uint32_t i : owners_) std::destroy_at(data_ + i);
  owners_.clear();
  size_ = 0;
}

void CommandList::release() noexcept {
  // Destroys the owners while their storage still exists; `capacity_` must also stay untouched
  // until the deallocation, which needs the allocated size.
  clear();
  if (data_ != nullptr) storage.deallocate(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

const DrawCommand& CommandList::at(size_type i) const {
  if (i >= size_) throw std::out_of_range("CommandList::at");
  return data_[i];
}

void CommandList::grow(size_type capacity) {
  size_type room = 0;
  DrawCommand* fresh = allocate_room(capacity, room);
  adopt(fresh, room);
}

DrawCommand* CommandList::allocate_room(size_type capacity, size_type& room) {
  // At least doubling keeps repeated pushes cheap: a push into a full list of 8 asks for 9 and
  // gets 16.
  room = std::max({capacity, 2 * capacity_, size_type{8}});
  return storage.allocate(room);
}

void CommandList::release_room(DrawCommand* fresh, size_type room) noexcept {
  storage.deallocate(fresh, room);
}

void CommandList::adopt(DrawCommand* moved, size_type room) noexcept {
  // Fills only the first `size_` places. When a push is growing the list, its new command already
  // sits at `moved + size_`.
  for (size_type i = 0; i < size_; ++i) ::new (static_cast<void*>(moved + i)) DrawCommand(std::move(data_[i]));
  // Moved-from owners still need their destructors run. The indices stay valid afterwards because
  // positions do not change.
  for (std::uint32_t i : owners_) std::destroy_at(data_ + i);
  if (data_ != nullptr) storage.deallocate(data_, capacity_);
  data_ = moved;
  capacity_ = room;
}

bool operator==(const CommandList& a, const CommandList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace lumbra2::render::display_list
