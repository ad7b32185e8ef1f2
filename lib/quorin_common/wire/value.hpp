#pragma once
// The generic JSON value: numbers keep their kind (u64, i64, f64), a key that
// occurs twice keeps its last value, and object keys are held and written in
// ascending byte order.
//
// A tree's texts, elements and members live in one arena owned by its root
// value, so a document of many thousand nodes is handed back in a few blocks.
// The nodes inside a tree are reached only through const accessors; copying
// one copies its subtree into an arena of its own.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorin_common::wire {

class Value;
// The reader's access to a node's storage, to build it in place.
struct ValueSlot;

// Bump storage in blocks that grow as it fills; everything is given back at
// once when the arena is deleted.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // `align` is a power of two no greater than 16.
  void* allocate(std::size_t bytes, std::size_t align) {
    const auto at = (reinterpret_cast<std::uintptr_t>(next_) + (align - 1)) & ~std::uintptr_t{align - 1};
    if (at + bytes > reinterpret_cast<std::uintptr_t>(end_)) [[unlikely]] return grow(bytes, align);
    next_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
  }
  template <class T>
  T* allocate_array(std::size_t n) {
    return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
  }
  std::string_view copy(std::string_view text);
  // Takes over the blocks of `other`, which is deleted.
  void absorb(Arena* other);

 private:
  struct Block {
    Block* next;
  };
  void* grow(std::size_t bytes, std::size_t align);

  char* next_ = nullptr;
  char* end_ = nullptr;
  Block* blocks_ = nullptr;  // the one being filled first
  std::size_t block_size_ = 0;
};

// A list of values. One built by hand owns its elements; the one inside a
// value read from text refers to the tree's arena.
class Array {
 public:
  using value_type = Value;
  using const_iterator = const Value*;
  using iterator = const Value*;

  Array() noexcept = default;
  Array(std::initializer_list<Value> items);
  Array(const Array& other);
  Array(Array&& other) noexcept : items_(other.items_), size_(other.size_), arena_(other.arena_) {
    other.items_ = nullptr;
    other.size_ = 0;
    other.arena_ = nullptr;
  }
  Array& operator=(const Array& other);
  Array& operator=(Array&& other) noexcept;
  ~Array();

  void push_back(Value value);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Value* begin() const { return items_; }
  const Value* end() const;
  const Value& operator[](std::size_t i) const;
  friend bool operator==(const Array&, const Array&);

 private:
  friend class Value;
  friend struct ValueSlot;
  void swap(Array& other) noexcept;

  // One built by hand has room for capacity_for(size_) elements.
  Value* items_ = nullptr;
  std::size_t size_ = 0;
  Arena* arena_ = nullptr;  // owned; null inside a tree
};

// Object members sorted by key bytes, keys unique.
class Object {
 public:
  using Member = std::pair<std::string_view, Value>;
  using const_iterator = const Member*;
  using iterator = const Member*;

  Object() noexcept = default;
  Object(const Object& other);
  Object(Object&& other) noexcept : members_(other.members_), size_(other.size_), arena_(other.arena_) {
    other.members_ = nullptr;
    other.size_ = 0;
    other.arena_ = nullptr;
  }
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  // Takes members in document order; the last of equal keys wins.
  static Object from_members(std::vector<std::pair<std::string, Value>> members);

  const Value* find(std::string_view key) const;
  // Inserts or replaces.
  void set(std::string key, Value value);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Member* begin() const { return members_; }
  const Member* end() const;
  friend bool operator==(const Object&, const Object&);

 private:
  friend class Value;
  friend struct ValueSlot;
  friend class ObjectBuilder;
  void swap(Object& other) noexcept;

  // One built by hand has room for capacity_for(size_) members.
  Member* members_ = nullptr;
  std::size_t size_ = 0;
  Arena* arena_ = nullptr;  // owned; null inside a tree
};

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

  Value() noexcept : u64_(0) {}
  Value(std::nullptr_t) noexcept : u64_(0) {}
  Value(bool v) noexcept : bool_(v), kind_(Kind::Bool) {}
  Value(std::uint64_t v) noexcept : u64_(v), kind_(Kind::U64) {}
  Value(std::int64_t v) noexcept : i64_(v), kind_(Kind::I64) {}
  Value(int v) noexcept {
    if (v >= 0) {
      u64_ = static_cast<std::uint64_t>(v);
      kind_ = Kind::U64;
    } else {
      i64_ = v;
      kind_ = Kind::I64;
    }
  }
  Value(double v) noexcept : f64_(v), kind_(Kind::F64) {}
  Value(std::string v);
  Value(const char* v) : Value(std::string(v)) {}
  Value(Array v) noexcept;
  Value(Object v) noexcept;
  Value(const Value& other);
  Value(Value&& other) noexcept : u64_(0) { steal(other); }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() {
    if (kind_ >= Kind::String) release();
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  const bool* as_bool() const { return kind_ == Kind::Bool ? &bool_ : nullptr; }
  const std::uint64_t* as_u64() const { return kind_ == Kind::U64 ? &u64_ : nullptr; }
  const std::int64_t* as_i64() const { return kind_ == Kind::I64 ? &i64_ : nullptr; }
  const double* as_f64() const { return kind_ == Kind::F64 ? &f64_ : nullptr; }
  const std::string_view* as_string() const { return kind_ == Kind::String ? &text_.view : nullptr; }
  const Array* as_array() const { return kind_ == Kind::Array ? &array_ : nullptr; }
  const Object* as_object() const { return kind_ == Kind::Object ? &object_ : nullptr; }

  // Numbers compare by kind and value, as the reader keeps them.
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Array;
  friend class Object;
  friend class ObjectBuilder;
  friend struct ValueSlot;
  struct Text {
    std::string_view view;
    Arena* arena;  // owned; null inside a tree
  };

  // Gives up the arena this node owns, if any, leaving the node to refer to
  // storage that someone else now keeps.
  Arena* take_arena() noexcept;
  void release() noexcept;
  // Moves the representation over; `other` becomes null.
  void steal(Value& other) noexcept;
  // Makes this null node a copy of `other` whose storage lives in `arena`.
  void copy_into(Arena& arena, const Value& other);

  union {
    bool bool_;
    std::uint64_t u64_;
    std::int64_t i64_;
    double f64_;
    Text text_;
    Array array_;
    Object object_;
  };
  Kind kind_ = Kind::Null;
};

inline void Value::steal(Value& other) noexcept {
  switch (other.kind_) {
    case Kind::Null: return;
    case Kind::Bool: bool_ = other.bool_; break;
    case Kind::U64: u64_ = other.u64_; break;
    case Kind::I64: i64_ = other.i64_; break;
    case Kind::F64: f64_ = other.f64_; break;
    case Kind::String:
      new (&text_) Text(other.text_);
      other.text_.arena = nullptr;
      break;
    case Kind::Array:
      new (&array_) Array(std::move(other.array_));
      other.array_.~Array();
      break;
    case Kind::Object:
      new (&object_) Object(std::move(other.object_));
      other.object_.~Object();
      break;
  }
  kind_ = other.kind_;
  other.kind_ = Kind::Null;
  other.u64_ = 0;
}

inline const Value* Array::end() const { return items_ + size_; }
inline const Value& Array::operator[](std::size_t i) const { return items_[i]; }
inline const Object::Member* Object::end() const { return members_ + size_; }

// Builds the objects of a tree in its arena, remembering the key order of
// the last object of each size: the objects of a list of records repeat
// their keys, so their order is worked out once.
class ObjectBuilder {
 public:
  // Makes the null node `out` the object of [first, last), its keys copied
  // into `arena` (whose number is `generation`, new for every arena the
  // builder is given); the last of equal keys wins. The members are moved
  // from; their keys need only live until this returns.
  void build(Value& out, Arena& arena, std::uint64_t generation, Object::Member* first, Object::Member* last);

 private:
  struct Shape {
    std::vector<std::string> keys;
    // The positions whose members make the object, in key order.
    std::vector<std::uint32_t> picks;
    // The picked keys as copied into the arena numbered `generation`, for
    // the next object of this shape read into it.
    std::vector<std::string_view> stored;
    std::uint64_t generation = 0;
  };
  std::vector<Shape> shapes_;  // by member count, small objects only
  std::vector<std::uint32_t> picks_;
};

}  // namespace quorin_common::wire
