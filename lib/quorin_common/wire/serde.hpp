#pragma once
// How each kind of value is read and written: Serde<T> gives
//   static Status read(Deserializer&, T&);
//   static void write(JsonWriter&, const T&);
// for the primitive kinds, optionals, lists, maps, UUIDs, times and generic
// values here, for records through RecordTraits<T> (record.hpp) and for
// enumerations without content through UnitEnumTraits<E> (record.hpp).
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "quorin_common/wire/de.hpp"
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
  static void write(JsonWriter& w, const F& v) { w.f64(static_cast<double>(v)); }
};

template <>
struct Serde<bool> {
  static Status read(Deserializer& d, bool& out);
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
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct Serde<Uuid> {
  static Status read(Deserializer& d, Uuid& out);
  static void write(JsonWriter& w, const Uuid& v);
};

template <>
struct Serde<DateTime> {
  static Status read(Deserializer& d, DateTime& out);
  static void write(JsonWriter& w, const DateTime& v);
};

template <>
struct Serde<Value> {
  static Status read(Deserializer& d, Value& out);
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
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) Serde<T>::write(w, *v);
    else w.null();
  }
};

template <class T>
struct Serde<std::vector<T>> {
  class ListVisitor final : public Visitor {
   public:
    explicit ListVisitor(std::vector<T>& out) : out_(out) {}
    std::string expecting() const override { return "a sequence"; }
    Status visit_seq(SeqAccess& seq) override {
      out_.clear();
      while (true) {
        out_.emplace_back();
        auto more = seq.next_element([&](Deserializer& d) { return Serde<T>::read(d, out_.back()); });
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
          out_.pop_back();
          return {};
        }
      }
    }

   private:
    std::vector<T>& out_;
  };
  static Status read(Deserializer& d, std::vector<T>& out) {
    ListVisitor v(out);
    return d.deserialize_seq(v);
  }
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) Serde<T>::write(w, item);
    w.end_array();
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
