/*
 * Implements the JSON value tree on top of bump arenas. The root node owns the arena and each node
 * below it holds a null arena pointer, so dropping the root frees the whole tree without visiting
 * its nodes. Copying fills a fresh arena through copy_into(), while push_back(), set() and
 * from_members() absorb the arena of each value they take in, which keeps a single owner. Objects
 * stay sorted by key with no repeats, which find() and set() rely on for binary search;
 * ObjectBuilder keeps the same order for objects built inside a tree.
 */
#include "quorin_common/wire/value.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace quorin_common::wire {

// ---- arena ------------------------------------------------------------------

namespace {

// Blocks start small, for the many small values a record holds, and double
// up to this size as a large document fills them.
constexpr std::size_t kFirstBlock = 256;
// 1 MiB, reached by the thirteenth regular block when doubling from 256.
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
// Block headers keep the storage after them aligned for any request.
constexpr std::size_t kHeader = 16;

}  // namespace

// Runs no destructors for what was stored in the blocks, so nothing placed in an arena may own
// storage outside it.
Arena::~Arena() {
  for (Block* b = blocks_; b;) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
}

// Called when the current block has no room. With block_size_ at 256, a request for 5000 bytes
// aligned to 8 needs 16 + 5000 + 8 = 5024, more than the next regular 512, so it gets its own
// block; a request for 40 bytes starts a regular block of 512 instead.
void* Arena::grow(std::size_t bytes, std::size_t align) {
  // The extra `align` bytes cover the worst case of rounding the start up.
  const std::size_t need = kHeader + bytes + align;
  const std::size_t regular = block_size_ == 0 ? kFirstBlock : std::min(block_size_ * 2, kLargestBlock);
  // A request larger than a regular block gets a block of its own; the one
  // being filled stays for the next small ones.
  const bool own_block = need > regular && next_ != nullptr;
  const std::size_t size = std::max(need, regular);
  auto* b = static_cast<Block*>(std::malloc(size));
  if (b == nullptr) throw std::bad_alloc();
  b->next = blocks_;
  blocks_ = b;
  char* data = reinterpret_cast<char*>(b) + kHeader;
  if (own_block) {
    const auto at = (reinterpret_cast<std::uintptr_t>(data) + (align - 1)) & ~std::uintptr_t{align - 1};
    return reinterpret_cast<void*>(at);
  }
  // Holds the regular size even when an oversized first request made this block larger, so one big
  // value does not speed up the doubling.
  block_size_ = regular;
  next_ = data;
  end_ = reinterpret_cast<char*>(b) + size;
  // Cannot come back here: the new block was sized for the header, the request and its alignment.
  return allocate(bytes, align);
}

std::string_view Arena::copy(std::string_view text) {
  if (text.empty()) return {};
  auto* p = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

void Arena::absorb(Arena* other) {
  if (other == nullptr) return;
  if (Block* first = other->blocks_) {
    Block* last = first;
    while (last->next) last = last->next;
    // The other chain goes in front of this one, while next_ and end_ stay as they are: filling
    // goes on in this arena's own block, and the room left in the other's is not used.
    last->next = blocks_;
    blocks_ = first;
    // Without this the delete below would free blocks that now belong to this arena.
    other->blocks_ = nullptr;
  }
  delete other;
}

// ---- value --------------------------------------------------------------------

namespace {

// The room a hand-built array or object keeps for `size` entries.
std::size_t capacity_for(std::size_t size) { return size == 0 ? 0 : std::max<std::size_t>(4, std::bit_ceil(size)); }

}  // namespace

Value::Value(std::string v) : text_{{}, nullptr}, kind_(Kind::String) {
  if (v.empty()) return;
  // Held by a unique_ptr until the copy is done, because a constructor that throws does not run
  // the destructor that would free it.
  auto arena = std::make_unique<Arena>();
  text_.view = arena->copy(v);
  text_.arena = arena.release();
}

Value::Value(Array v) noexcept : array_(std::move(v)), kind_(Kind::Array) {}
Value::Value(Object v) noexcept : object_(std::move(v)), kind_(Kind::Object) {}

// Starts as a null node, as copy_into() requires. That call sets the kind but leaves the arena
// pointer null, so the new root is given ownership afterwards, once nothing more can throw.
Value::Value(const Value& other) : u64_(0) {
  switch (other.kind_) {
    case Kind::String:
    case Kind::Array:
    case Kind::Object: {
      auto arena = std::make_unique<Arena>();
      copy_into(*arena, other);
      Arena* owner = arena.release();
      switch (kind_) {
        case Kind::String: text_.arena = owner; break;
        case Kind::Array: array_.arena_ = owner; break;
        default: object_.arena_ = owner; break;
      }
      return;
    }
    case Kind::Null: return;
    case Kind::Bool: bool_ = other.bool_; break;
    case Kind::U64: u64_ = other.u64_; break;
    case Kind::I64: i64_ = other.i64_; break;
    case Kind::F64: f64_ = other.f64_; break;
  }
  kind_ = other.kind_;
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // Copied before release(), since `other` may be a node inside this very tree; a copy that
    // throws also leaves this value as it was.
    Value copy(other);
    release();
    steal(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // Frees the present tree first, so `other` must not be a node inside it.
    release();
    steal(other);
  }
  return *this;
}

// The views and pointers of the node stay valid only while the receiver keeps the arena. Scalars,
// and nodes inside a tree, give null, which absorb() ignores.
Arena* Value::take_arena() noexcept {
  Arena* a = nullptr;
  switch (kind_) {
    case Kind::String: std::swap(a, text_.arena); break;
    case Kind::Array: std::swap(a, array_.arena_); break;
    case Kind::Object: std::swap(a, object_.arena_); break;
    default: break;
  }
  return a;
}

// For a node inside a tree the arena pointer is null and the delete does nothing; its storage
// stays until the root goes.
void Value::release() noexcept {
  switch (kind_) {
    case Kind::String: delete text_.arena; break;
    case Kind::Array: array_.~Array(); break;
    case Kind::Object: object_.~Object(); break;
    default: break;
  }
  kind_ = Kind::Null;
  u64_ = 0;
}

// Recurses once per nesting level, with every text, element and member going to the same arena.
// The arena pointers it writes are null, so the caller must hand the arena to the root.
void Value::copy_into(Arena& arena, const Value& other) {
  switch (other.kind_) {
    case Kind::Null: break;
    case Kind::Bool: bool_ = other.bool_; break;
    case Kind::U64: u64_ = other.u64_; break;
    case Kind::I64: i64_ = other.i64_; break;
    case Kind::F64: f64_ = other.f64_; break;
    case Kind::String: new (&text_) Text{arena.copy(other.text_.view), nullptr}; break;
    case Kind::Array: {
      const std::size_t n = other.array_.size_;
      // Allocated with spare room, not just n, because push_back() works out the capacity from the
      // size alone.
      Value* items = arena.allocate_array<Value>(capacity_for(n));
      // Each slot must be a null node before copy_into() may fill it.
      for (std::size_t i = 0; i < n; ++i) new (items + i) Value();
      new (&array_) Array();
      array_.items_ = items;
      array_.size_ = n;
      for (std::size_t i = 0; i < n; ++i) items[i].copy_into(arena, other.array_.items_[i]);
      break;
    }
    case Kind::Object: {
      const std::size_t n = other.object_.size_;
      auto* members = arena.allocate_array<Object::Member>(capacity_for(n));
      for (std::size_t i = 0; i < n; ++i) {
        // Keys are views into the source's arena, so their text is copied as well.
        new (members + i) Object::Member(arena.copy(other.object_.members_[i].first), Value());
      }
      new (&object_) Object();
      object_.members_ = members;
      object_.size_ = n;
      for (std::size_t i = 0; i < n; ++i) members[i].second.copy_into(arena, other.object_.members_[i].second);
      break;
    }
  }
  // Set last, so a node whose copying threw still counts as null and releases nothing.
  kind_ = other.kind_;
}

bool operator==(const Value& a, const Value& b) {
  // An unsigned 1 and a double 1.0 therefore differ, inside arrays and objects too.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.bool_ == b.bool_;
    case Value::Kind::U64: return a.u64_ == b.u64_;
    case Value::Kind::I64: return a.i64_ == b.i64_;
    // Floating-point comparison: a NaN makes a value unequal even to its own copy, and 0.0 equals
    // -0.0.
    case Value::Kind::F64: return a.f64_ == b.f64_;
    case Value::Kind::String: return a.text_.view == b.text_.view;
    case Value::Kind::Array: return a.array_ == b.array_;
    case Value::Kind::Object: return a.object_ == b.object_;
  }
  return false;
}

// ---- array --------------------------------------------------------------------

Array::Array(std::initializer_list<Value> items) {
  // The list's elements are const, so each is copied into an arena of its own, which push_back()
  // then absorbs.
  for (const Value& v : items) push_back(v);
}

Array::Array(const Array& other) {
  if (other.size_ == 0) return;
  auto arena = std::make_unique<Arena>();
  const std::size_t n = other.size_;
  items_ = arena->allocate_array<Value>(capacity_for(n));
  for (std::size_t i = 0; i < n; ++i) {
    new (items_ + i) Value();
    items_[i].copy_into(*arena, other.items_[i]);
  }
  // Size and arena are set only once all elements are in place; until then the unique_ptr frees
  // everything on a throw.
  size_ = n;
  arena_ = arena.release();
}

Array& Array::operator=(const Array& other) {
  Array copy(other);
  swap(copy);
  return *this;
}

Array& Array::operator=(Array&& other) noexcept {
  // Going through a temporary keeps the contents on self-move, and the old ones are freed with
  // `gone`.
  Array gone(std::move(other));
  swap(gone);
  return *this;
}

// Elements are not destroyed one by one: they live in the arena and own nothing themselves.
Array::~Array() { delete arena_; }

void Array::swap(Array& other) noexcept {
  std::swap(items_, other.items_);
  std::swap(size_, other.size_);
  std::swap(arena_, other.arena_);
}

// Taken by value, so pushing an element of this same array works: it is copied before any slot
// moves.
void Array::push_back(Value value) {
  if (arena_ == nullptr) arena_ = new Arena;
  // Must come before the move below, or the stored element would carry an arena pointer that
  // nobody deletes.
  arena_->absorb(value.take_arena());
  // The capacity is not stored. It equals the size just at 0, 4, 8, 16 and so on, so those are the
  // sizes that grow: at 3 there is still a slot, at 4 the elements move to room for 8. The old
  // slots stay in the arena until it is freed.
  if (size_ == capacity_for(size_)) {
    Value* grown = arena_->allocate_array<Value>(capacity_for(size_ + 1));
    for (std::size_t i = 0; i < size_; ++i) new (grown + i) Value(std::move(items_[i]));
    items_ = grown;
  }
  new (items_ + size_) Value(std::move(value));
  ++size_;
}

bool operator==(const Array& a, const Array& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// ---- object -------------------------------------------------------------------

namespace {

// The positions of the n keys whose members make the object, in key order:
// the last of equal keys wins. Equal keys stay in document order (insertion
// sort for the small objects that are the rule, no allocation).
template <class KeyAt>
void pick_members(KeyAt key_at, std::size_t n, std::vector<std::uint32_t>& picks) {
  picks.resize(n);
  std::uint32_t* order = picks.data();
  constexpr std::size_t kInsertionSortMax = 32;
  if (n <= kInsertionSortMax) {
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t j = i;
      // The strict comparison stops at an equal key, which keeps equal keys in document order.
      while (j > 0 && key_at(i) < key_at(order[j - 1])) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = i;
    }
  } else {
    for (std::uint32_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(picks.begin(), picks.end(), [&](std::uint32_t a, std::uint32_t b) { return key_at(a) < key_at(b); });
  }
  // Keeps the last position of each run of equal keys, compacting in place since out never passes
  // k. Keys b, a, b sort to positions 1, 0, 2; position 0 is skipped because 2 has the same key,
  // leaving 1, 2.
  std::size_t out = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 1 < n && key_at(order[k + 1]) == key_at(order[k])) continue;
    order[out++] = order[k];
  }
  picks.resize(out);
}

// Keys already strictly ascending (sorted, none repeated).
template <class KeyAt>
bool strictly_ascending(KeyAt key_at, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    if (!(key_at(i - 1) < key_at(i))) return false;
  }
  return true;
}

// Keys already in order cost one pass of comparisons and no sort. The check is strict so that
// repeated neighbours still go to pick_members(), which drops the earlier ones.
template <class KeyAt>
void sorted_picks(KeyAt key_at, std::size_t n, std::vector<std::uint32_t>& picks) {
  if (strictly_ascending(key_at, n)) {
    picks.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) picks[i] = i;
  } else {
    pick_members(key_at, n, picks);
  }
}

}  // namespace

Object::Object(const Object& other) {
  if (other.size_ == 0) return;
  auto arena = std::make_unique<Arena>();
  const std::size_t n = other.size_;
  members_ = arena->allocate_array<Member>(capacity_for(n));
  for (std::size_t i = 0; i < n; ++i) {
    new (members_ + i) Member(arena->copy(other.members_[i].first), Value());
    members_[i].second.copy_into(*arena, other.members_[i].second);
  }
  size_ = n;
  arena_ = arena.release();
}

Object& Object::operator=(const Object& other) {
  Object copy(other);
  swap(copy);
  return *this;
}

Object& Object::operator=(Object&& other) noexcept {
  Object gone(std::move(other));
  swap(gone);
  return *this;
}

Object::~Object() { delete arena_; }

void Object::swap(Object& other) noexcept {
  std::swap(members_, other.members_);
  std::swap(size_, other.size_);
  std::swap(arena_, other.arena_);
}

Object Object::from_members(std::vector<std::pair<std::string, Value>> members) {
  Object o;
  if (members.empty()) return o;
  std::vector<std::uint32_t> picks;
  sorted_picks([&](std::size_t i) -> std::string_view { return members[i].first; }, members.size(), picks);
  o.arena_ = new Arena;
  o.members_ = o.arena_->allocate_array<Member>(capacity_for(picks.size()));
  for (std::uint32_t p : picks) {
    auto& [key, value] = members[p];
    // Only the picked values hand over their arenas; those that lost to a later equal key are
    // freed with `members`.
    o.arena_->absorb(value.take_arena());
    new (o.members_ + o.size_) Member(o.arena_->copy(key), std::move(value));
    ++o.size_;
  }
  return o;
}

// The pointer refers to the member's slot, so a later set() may move the value away from it.
const Value* Object::find(std::string_view key) const {
  const Member* it =
      std::lower_bound(begin(), end(), key, [](const Member& m, std::string_view k) { return m.first < k; });
  if (it == end() || it->first != key) return nullptr;
  return &it->second;
}

void Object::set(std::string key, Value value) {
  if (arena_ == nullptr) arena_ = new Arena;
  arena_->absorb(value.take_arena());
  Member* it = std::lower_bound(members_, members_ + size_, std::string_view(key),
                                [](const Member& m, std::string_view k) { return m.first < k; });
  if (it != members_ + size_ && it->first == key) {
    // The stored key is kept. The replaced value's storage remains in the arena until the object
    // goes.
    it->second = std::move(value);
    return;
  }
  const auto at = static_cast<std::size_t>(it - members_);
  // `key` ends with this call, while the member needs its text for as long as the object lives.
  const std::string_view stored = arena_->copy(key);
  if (size_ == capacity_for(size_)) {
    auto* grown = arena_->allocate_array<Member>(capacity_for(size_ + 1));
    // Leaves a gap for the new member while moving: with 4 members and at = 1, old slot 0 stays at
    // 0, slots 1 to 3 go to 2 to 4, and the new one takes 1.
    for (std::size_t i = 0; i < at; ++i) new (grown + i) Member(std::move(members_[i]));
    for (std::size_t i = at; i < size_; ++i) new (grown + i + 1) Member(std::move(members_[i]));
    new (grown + at) Member(stored, std::move(value));
    members_ = grown;
  } else {
    // Runs from the end so that no member is overwritten before it has moved. A slot moved from
    // holds a null value, so constructing over it loses nothing.
    for (std::size_t i = size_; i > at; --i) new (members_ + i) Member(std::move(members_[i - 1]));
    new (members_ + at) Member(stored, std::move(value));
  }
  ++size_;
}

bool operator==(const Object& a, const Object& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Values must already have their storage in `arena`, as nothing here absorbs one. For 2 to 32
// members the key list is compared with the last object of the same size; on a match both the
// order and the stored key texts are reused, so a list of like records holds each key once per
// arena.
void ObjectBuilder::build(Value& out, Arena& arena, std::uint64_t generation, Object::Member* first,
                          Object::Member* last) {
  const auto n = static_cast<std::size_t>(last - first);
  auto key_at = [first](std::size_t i) { return first[i].first; };
  constexpr std::size_t kShapesMax = 32;
  const std::vector<std::uint32_t>* picks = &picks_;
  const std::string_view* stored = nullptr;
  if (n < 2 || n > kShapesMax) {
    sorted_picks(key_at, n, picks_);
  } else {
    if (shapes_.size() <= n) shapes_.resize(n + 1);
    Shape& shape = shapes_[n];
    bool same = shape.keys.size() == n;
    // Compared in document order, so the same keys arranged differently count as another shape and
    // replace this one.
    for (std::size_t i = 0; same && i < n; ++i) same = first[i].first == shape.keys[i];
    if (!same) {
      sorted_picks(key_at, n, shape.picks);
      shape.keys.resize(n);
      for (std::size_t i = 0; i < n; ++i) shape.keys[i].assign(first[i].first);
    }
    // The order outlives an arena but the stored views do not: a new generation means they point
    // into an earlier arena and must be copied again.
    if (!same || shape.generation != generation) {
      shape.stored.clear();
      for (std::uint32_t p : shape.picks) shape.stored.push_back(arena.copy(first[p].first));
      shape.generation = generation;
    }
    picks = &shape.picks;
    stored = shape.stored.data();
  }
  // Exactly as many slots as picks, with no spare room for set().
  auto* members = arena.allocate_array<Object::Member>(picks->size());
  std::size_t count = 0;
  for (std::uint32_t p : *picks) {
    // `stored` runs parallel to the picks, so count indexes it, while p indexes the members as
    // read.
    const std::string_view key = stored ? stored[count] : arena.copy(first[p].first);
    new (members + count++) Object::Member(key, std::move(first[p].second));
  }
  // The object's arena pointer stays null; whoever owns `arena` has to give it to the root of the
  // tree.
  new (&out.object_) Object();
  out.object_.members_ = members;
  out.object_.size_ = count;
  out.kind_ = Value::Kind::Object;
}

}  // namespace quorin_common::wire
