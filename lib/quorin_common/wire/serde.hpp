#pragma once
// How each kind of value is read and written: Serde<T> gives
//   static Status read(Deserializer&, T&);
//   static void write(JsonWriter&, const T&);
// for the primitive kinds, optionals, lists, maps, UUIDs, times and generic
// values here, for records through RecordTraits<T> (record.hpp) and for
// enumerations without content through UnitEnumTraits<E> (record.hpp).
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "quorin_common/wire/de.hpp"
#include "quorin_common/wire/reader.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"
#include "quorin_common/wire/value.hpp"
#include "quorin_common/wire/writer.hpp"

namespace quorin_common::wire {

template <class T, class Enable = void>
struct Serde;

template <class T>
concept Readable = requires(Deserializer& d, T& v) {
  { Serde<T>::read(d, v) } -> std::same_as<Status>;
};

template <class T>
Status read(Deserializer& d, T& out) {
  return Serde<T>::read(d, out);
}

// From JSON text: the Serde's own text reader when it has one (an overload
// of read taking JsonReader&), else its visitor reader. Both give the same
// value and the same errors at the same positions.
template <class T>
[[nodiscard]] Status read_json(JsonReader& r, T& out) {
  return Serde<T>::read(r, out);
}

// Hands a number the text reader found to a visitor of numbers, as the
// reader's own dispatch would, and positions the visitor's error there.
template <class V>
[[nodiscard]] Status visit_json_number(JsonReader& r, const JsonReader::Number& n, V& v) {
  Status s;
  switch (n.kind) {
    case JsonReader::Number::Kind::U64: s = v.visit_u64(n.u); break;
    case JsonReader::Number::Kind::I64: s = v.visit_i64(n.i); break;
    case JsonReader::Number::Kind::F64: s = v.visit_f64(n.f); break;
  }
  if (!s) [[unlikely]] return std::unexpected(r.fix_position(std::move(s.error())));
  return s;
}

template <class T>
void write(JsonWriter& w, const T& v) {
  Serde<T>::write(w, v);
}

// ---- integers -------------------------------------------------------------

template <class Int>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<Int, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<Int, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
  else return "i64";
}

template <class Int>
class IntegerVisitor final : public Visitor {
 public:
  IntegerVisitor(Int& out, std::string_view name) : out_(out), name_(name) {}
  std::string expecting() const override { return std::string(name_); }
  Status visit_u64(std::uint64_t v) override {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      return std::unexpected(invalid_value(Unexpected::of_unsigned(v), name_));
    }
    out_ = static_cast<Int>(v);
    return {};
  }
  Status visit_i64(std::int64_t v) override {
    bool fits;
    if constexpr (std::is_signed_v<Int>) {
      fits = v >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
             v <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
    } else {
      fits = v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    }
    if (!fits) return std::unexpected(invalid_value(Unexpected::of_signed(v), name_));
    out_ = static_cast<Int>(v);
    return {};
  }

 private:
  Int& out_;
  std::string_view name_;
};

template <class Int>
  requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool> && !std::is_same_v<Int, char>)
struct Serde<Int> {
  static Status read(Deserializer& d, Int& out) {
    IntegerVisitor<Int> v(out, integer_name<Int>());
    return d.deserialize_integer(v);
  }
  static Status read(JsonReader& r, Int& out) {
    JsonReader::Number n;
    WIRE_TRY(r.read_number(n, integer_name<Int>()));
    IntegerVisitor<Int> v(out, integer_name<Int>());
    return visit_json_number(r, n, v);
  }
  static void write(JsonWriter& w, const Int& v) {
    if constexpr (std::is_signed_v<Int>) w.i64(v);
    else w.u64(v);
  }
};

// An index-sized count: 64 bits wide, named "usize" in errors.
Status read_usize(Deserializer& d, std::uint64_t& out);

// ---- floats, booleans, text ------------------------------------------------

template <class F>
class FloatVisitor final : public Visitor {
 public:
  explicit FloatVisitor(F& out) : out_(out) {}
  std::string expecting() const override { return std::is_same_v<F, float> ? "f32" : "f64"; }
  Status visit_f64(double v) override {
    if constexpr (std::is_same_v<F, float>) {
      // Beyond this magnitude the nearest float is infinite, which would be
      // written as null and no longer read back.
      if (!(v > -0x1.ffffffp+127 && v < 0x1.ffffffp+127)) {
        return std::unexpected(invalid_value(Unexpected::of_float(v), "f32"));
      }
    }
    out_ = static_cast<F>(v);
    return {};
  }
  Status visit_u64(std::uint64_t v) override {
    out_ = static_cast<F>(v);
    return {};
  }
  Status visit_i64(std::int64_t v) override {
    out_ = static_cast<F>(v);
    return {};
  }

 private:
  F& out_;
};

template <std::floating_point F>
struct Serde<F> {
  static Status read(Deserializer& d, F& out) {
    FloatVisitor<F> v(out);
    return d.deserialize_float(v);
  }
  static Status read(JsonReader& r, F& out) {
    if constexpr (std::is_same_v<F, double>) {
      return r.read_f64(out);
    } else {
      JsonReader::Number n;
      WIRE_TRY(r.read_number(n, std::is_same_v<F, float> ? "f32" : "f64"));
      FloatVisitor<F> v(out);
      return visit_json_number(r, n, v);
    }
  }
  static void write(JsonWriter& w, const F& v) { w.f64(static_cast<double>(v)); }
};

template <>
struct Serde<bool> {
  static Status read(Deserializer& d, bool& out);
  static Status read(JsonReader& r, bool& out) { return r.read_bool(out); }
  static void write(JsonWriter& w, const bool& v) { w.boolean(v); }
};

// Takes a text in whatever buffer the reader decoded it into.
class StringVisitor final : public Visitor {
 public:
  explicit StringVisitor(std::string& out) : out_(out) {}
  std::string expecting() const override { return "a string"; }
  Status visit_str(std::string_view v) override {
    out_.assign(v);
    return {};
  }

 private:
  std::string& out_;
};

template <>
struct Serde<std::string> {
  static Status read(Deserializer& d, std::string& out);
  static Status read(JsonReader& r, std::string& out) { return r.read_string(out); }
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct Serde<Uuid> {
  static Status read(Deserializer& d, Uuid& out);
  static Status read(JsonReader& r, Uuid& out);
  static void write(JsonWriter& w, const Uuid& v);
};

template <>
struct Serde<DateTime> {
  static Status read(Deserializer& d, DateTime& out);
  static Status read(JsonReader& r, DateTime& out);
  static void write(JsonWriter& w, const DateTime& v);
};

template <>
struct Serde<Value> {
  static Status read(Deserializer& d, Value& out);
  static Status read(JsonReader& r, Value& out) { return r.read_value(out); }
  static void write(JsonWriter& w, const Value& v) { w.value(v); }
};

// ---- optional, list, map -------------------------------------------------

template <class T>
struct Serde<std::optional<T>> {
  class OptionVisitor final : public Visitor {
   public:
    explicit OptionVisitor(std::optional<T>& out) : out_(out) {}
    std::string expecting() const override { return "option"; }
    Status visit_none() override {
      out_.reset();
      return {};
    }
    Status visit_unit() override { return visit_none(); }
    Status visit_some(Deserializer& d) override {
      out_.emplace();
      return Serde<T>::read(d, *out_);
    }

   private:
    std::optional<T>& out_;
  };
  static Status read(Deserializer& d, std::optional<T>& out) {
    OptionVisitor v(out);
    return d.deserialize_option(v);
  }
  static Status read(JsonReader& r, std::optional<T>& out) {
    if (r.parse_whitespace() == 'n') {
      r.eat();
      WIRE_TRY(r.parse_null());
      out.reset();
      return {};
    }
    out.emplace();
    return read_json(r, *out);
  }
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) Serde<T>::write(w, *v);
    else w.null();
  }
};

// The elements of the lists being read collect on one stack per element
// type, shared by every list of that type (nested ones too), so each finished
// list is allocated once at its exact size.
template <class T>
class ListScratch {
 public:
  ListScratch() : items_(stack()), base_(items_.size()) {}
  ListScratch(const ListScratch&) = delete;
  ListScratch& operator=(const ListScratch&) = delete;
  ~ListScratch() {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(base_), items_.end());
    // A long outermost list does not keep its room for the rest of the thread.
    if (base_ == 0 && items_.capacity() * sizeof(T) > kKeepBytes) std::vector<T>().swap(items_);
  }
  void push(T&& item) { items_.push_back(std::move(item)); }
  void move_to(std::vector<T>& out) {
    out.assign(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(base_)),
               std::make_move_iterator(items_.end()));
  }

 private:
  static constexpr std::size_t kKeepBytes = 64 * 1024;
  static std::vector<T>& stack() {
    thread_local std::vector<T> items;
    return items;
  }
  std::vector<T>& items_;
  std::size_t base_;
};

template <class T>
struct Serde<std::vector<T>> {
  class ListVisitor final : public Visitor {
   public:
    explicit ListVisitor(std::vector<T>& out) : out_(out) {}
    std::string expecting() const override { return "a sequence"; }
    Status visit_seq(SeqAccess& seq) override {
      out_.clear();
      ListScratch<T> items;
      while (true) {
        T item{};
        auto more = seq.next_element([&](Deserializer& d) { return Serde<T>::read(d, item); });
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        items.push(std::move(item));
      }
      items.move_to(out_);
      return {};
    }

   private:
    std::vector<T>& out_;
  };
  static Status read(Deserializer& d, std::vector<T>& out) {
    ListVisitor v(out);
    return d.deserialize_seq(v);
  }
  static Status read(JsonReader& r, std::vector<T>& out) {
    int c = r.parse_whitespace();
    if (c < 0) [[unlikely]] return r.peek_fail(SyntaxCode::EofWhileParsingValue);
    if (c != '[') [[unlikely]] return std::unexpected(r.peek_invalid_type("a sequence"));
    const bool whole_document = r.at_top();
    WIRE_TRY(r.enter());
    r.eat();
    Status s = whole_document ? read_document(r, out) : read_elements(r, out);
    r.leave();
    auto closed = r.end_seq();
    if (s && !closed) s = closed;
    if (!s) [[unlikely]] return std::unexpected(r.fix_position(std::move(s.error())));
    return s;
  }
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) Serde<T>::write(w, item);
    w.end_array();
  }

 private:
  static Status read_elements(JsonReader& r, std::vector<T>& out) {
    out.clear();
    ListScratch<T> items;
    bool first = true;
    while (true) {
      auto more = r.next_in_list<']'>(first);
      if (!more) [[unlikely]] return std::unexpected(std::move(more.error()));
      if (!*more) break;
      T item{};
      WIRE_TRY(read_json(r, item));
      items.push(std::move(item));
    }
    items.move_to(out);
    return {};
  }

  // The list that is the whole document (a large body) goes straight into
  // `out`, reserved from the size of the elements read so far.
  static Status read_document(JsonReader& r, std::vector<T>& out) {
    out.clear();
    bool first = true;
    const std::size_t start = r.remaining();
    while (true) {
      auto more = r.next_in_list<']'>(first);
      if (!more) [[unlikely]] return std::unexpected(std::move(more.error()));
      if (!*more) break;
      out.emplace_back();
      WIRE_TRY(read_json(r, out.back()));
      r.report_progress();
      if (out.size() == 8 && r.remaining() > 0) {
        const std::size_t per_element = std::max<std::size_t>(1, (start - r.remaining()) / out.size());
        const std::size_t expected = out.size() + r.remaining() / per_element;
        out.reserve(expected + expected / 32);
      }
    }
    return {};
  }
};

template <class Map>
class TextMapVisitor final : public Visitor {
 public:
  explicit TextMapVisitor(Map& out) : out_(out) {}
  std::string expecting() const override { return "a map"; }
  Status visit_map(MapAccess& map) override {
    out_.clear();
    while (true) {
      std::string key;
      auto more = map.next_key([&](Deserializer& d) { return Serde<std::string>::read(d, key); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      typename Map::mapped_type value{};
      WIRE_TRY(map.next_value([&](Deserializer& d) { return Serde<typename Map::mapped_type>::read(d, value); }));
      // A key given twice keeps its last value.
      out_.insert_or_assign(std::move(key), std::move(value));
    }
  }

 private:
  Map& out_;
};

// A map from text to values (std::map, std::unordered_map); without an
// order of its own, it is written in key byte order so the output is stable.
template <class M>
concept TextKeyedMap = std::same_as<typename M::key_type, std::string> &&
                       requires(M& m, std::string key, typename M::mapped_type value) {
                         m.insert_or_assign(std::move(key), std::move(value));
                         m.clear();
                       };

// Writes an object whose i-th key is keys[i], in key byte order; write_value
// writes the i-th value.
void write_sorted_object(JsonWriter& w, std::span<const std::string* const> keys,
                         support::FunctionRef<void(std::size_t)> write_value);

template <TextKeyedMap M>
struct Serde<M> {
  using Mapped = typename M::mapped_type;
  static Status read(Deserializer& d, M& out) {
    TextMapVisitor<M> v(out);
    return d.deserialize_map(v);
  }
  static void write(JsonWriter& w, const M& m) {
    if constexpr (requires { typename M::key_compare; }) {
      w.begin_object();
      for (const auto& [k, v] : m) {
        w.key(k);
        Serde<Mapped>::write(w, v);
      }
      w.end_object();
    } else {
      std::vector<const std::string*> keys;
      std::vector<const Mapped*> values;
      keys.reserve(m.size());
      values.reserve(m.size());
      for (const auto& [k, v] : m) {
        keys.push_back(&k);
        values.push_back(&v);
      }
      write_sorted_object(w, keys, [&](std::size_t i) { Serde<Mapped>::write(w, *values[i]); });
    }
  }
};

}  // namespace quorin_common::wire
