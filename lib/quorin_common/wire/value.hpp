#pragma once
// The generic JSON value: numbers keep their kind (u64, i64, f64), a key that
// occurs twice keeps its last value, and object keys are held and written in
// ascending byte order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorin_common::wire {

class Value;
// The reader's access to a node's storage, to build it in place.
struct ValueSlot;

// Object members sorted by key bytes, keys unique.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;
  // Takes members in document order; the last of equal keys wins.
  static Object from_members(std::vector<Member> members);
  // Moves the members of [first, last) in; the last of equal keys wins.
  static Object from_range(Member* first, Member* last);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Inserts or replaces.
  void set(std::string key, Value value);
  std::size_t size() const;
  bool empty() const;
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;
  friend bool operator==(const Object&, const Object&);

 private:
  friend class ObjectBuilder;
  std::vector<Member> members_;
};

// Builds objects as Object::from_range does, remembering the key order of
// the last object of each size: the objects of a list of records repeat
// their keys, so their order is worked out once.
class ObjectBuilder {
 public:
  Object build(Object::Member* first, Object::Member* last);

 private:
  struct Shape {
    std::vector<std::string> keys;
    // The positions whose members make the object, in key order.
    std::vector<std::uint32_t> picks;
  };
  std::vector<Shape> shapes_;  // by member count, small objects only
};

using Array = std::vector<Value>;

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(std::uint64_t v) : data_(v) {}
  Value(std::int64_t v) : data_(v) {}
  Value(int v) : data_(static_cast<std::int64_t>(v)) {
    if (v >= 0) data_ = static_cast<std::uint64_t>(v);
  }
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(Array v) : data_(std::move(v)) {}
  Value(Object v) : data_(std::move(v)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* as_u64() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* as_i64() const { return std::get_if<std::int64_t>(&data_); }
  const double* as_f64() const { return std::get_if<double>(&data_); }
  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const Array* as_array() const { return std::get_if<Array>(&data_); }
  const Object* as_object() const { return std::get_if<Object>(&data_); }
  Array* as_array() { return std::get_if<Array>(&data_); }
  Object* as_object() { return std::get_if<Object>(&data_); }

  // Numbers compare by kind and value, as the reader keeps them.
  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  friend struct ValueSlot;
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline std::vector<Object::Member>::const_iterator Object::begin() const { return members_.begin(); }
inline std::vector<Object::Member>::const_iterator Object::end() const { return members_.end(); }

}  // namespace quorin_common::wire
