/*
 * Turns a constexpr tuple of Field entries into both the reader and the writer of a struct, so
 * adding a member to the wire form means adding one table entry. Reading has two routes picked by
 * overload: a Deserializer goes through StructVisitor, while a JsonReader goes through
 * StructJsonReader, which must give the same values and errors. On both routes an object marks the
 * fields it has seen and leaves the rest to settle_fields, whereas an array is matched to the
 * table by position. Table order therefore fixes the array layout, the order of written keys and
 * which missing field is reported first. Enumerations work the same way from a list of names,
 * whose order must match the enumerators.
 */
#pragma once
// Records and enumerations without content, described once by a field table
// that serves reading (object and positional forms) and writing.
//
//   template <> struct RecordTraits<Facility> {
//     static constexpr std::string_view name = "Facility";
//     static constexpr auto fields = std::make_tuple(
//         required("id", &Facility::id),
//         optional("address", &Facility::address),            // written as null
//         optional("note", &Facility::note, Absent::Omit),     // left out
//         defaulted("tags", &Facility::tags));                 // absent: T{}'s value
//   };
#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "quorin_common/wire/serde.hpp"
#include "support/fatal.hpp"

namespace quorin_common::wire {

// Decides what happens when an object lacks the key or an array ends early. The two cases differ
// for Optional: an absent key gives none, but in an array the element must be there, if only as
// null. Only Defaulted may be missing in both.
enum class Presence { Required, Optional, Defaulted };
// How an optional field without a value is written.
enum class Absent { Null, Omit };

// One table entry. The factory functions below fill it by position, so the order of the first four
// members matters: name, member, presence, absent.
template <class T, class M>
struct Field {
  using Record = T;
  using Member = M;
  std::string_view name;
  M T::*member;
  Presence presence;
  Absent absent = Absent::Null;
  M (*make_default)() = nullptr;                 // Defaulted; nullptr: T{}'s value
  // Takes the base Deserializer, so one custom reader serves both routes; a JsonReader is passed
  // to it as its base class.
  Status (*reader)(Deserializer&, M&) = nullptr;  // nullptr: Serde<M>
  void (*writer)(JsonWriter&, const M&) = nullptr;

  // Returns a changed copy and leaves the entry alone, which lets these modifiers be chained
  // inside a constexpr table.
  constexpr Field read_with(Status (*r)(Deserializer&, M&)) const {
    Field f = *this;
    f.reader = r;
    return f;
  }
  constexpr Field write_with(void (*w)(JsonWriter&, const M&)) const {
    Field f = *this;
    f.writer = w;
    return f;
  }
  constexpr Field default_with(M (*d)()) const {
    Field f = *this;
    f.make_default = d;
    return f;
  }

  Status read_value(Deserializer& d, T& out) const {
    if (reader) return reader(d, out.*member);
    return Serde<M>::read(d, out.*member);
  }
  // Chosen when the static type is JsonReader, which keeps nested members on the direct route.
  // Held as a Deserializer&, the same object would take the overload above.
  Status read_value(JsonReader& r, T& out) const {
    if (reader) return reader(r, out.*member);
    return read_json(r, out.*member);
  }
  void write_value(JsonWriter& w, const T& v) const {
    if (writer) writer(w, v.*member);
    else Serde<M>::write(w, v.*member);
  }
  // Only a member with has_value() can be left out; on any other type Absent::Omit has no effect
  // and the field is written.
  bool omitted(const T& v) const {
    if constexpr (requires { (v.*member).has_value(); }) {
      return absent == Absent::Omit && !(v.*member).has_value();
    } else {
      return false;
    }
  }
  // Without make_default the value comes from a fresh T{}, so default member initializers in the
  // record count as wire defaults. settle_fields compiles this for every field whatever its
  // presence, so T must be constructible as T{} even if no field is defaulted.
  void set_default(T& out) const {
    if (make_default) out.*member = make_default();
    else out.*member = T{}.*member;
  }
  // Clears a value that `out` may still hold from before the read. A member type without reset()
  // keeps what it has.
  void set_absent(T& out) const {
    if constexpr (requires { (out.*member).reset(); }) (out.*member).reset();
  }
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view name, M T::*member) {
  return {name, member, Presence::Required};
}
// Absent or null gives none.
template <class T, class M>
constexpr Field<T, M> optional(std::string_view name, M T::*member, Absent absent = Absent::Null) {
  return {name, member, Presence::Optional, absent};
}
// Absent gives the default; null is an error (unless M is optional).
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view name, M T::*member) {
  return {name, member, Presence::Defaulted};
}

// Left undefined on purpose of the concept below: a type without a specialization fails Record and
// does not match the record Serde.
template <class T>
struct RecordTraits;

template <class T>
concept Record = requires {
  RecordTraits<T>::name;
  RecordTraits<T>::fields;
};

// Identifies a field by name (or, from buffered content, by position);
// -1 for a key that names no field.
class FieldIdVisitor final : public Visitor {
 public:
  // Keeps the pointer and the reference without copying, so the name array and `out` must outlive
  // the visitor.
  FieldIdVisitor(const std::string_view* names, std::size_t count, int& out) : names_(names), count_(count), out_(out) {}
  std::string expecting() const override { return "field identifier"; }
  Status visit_str(std::string_view v) override {
    // An unknown name is no error here; the -1 tells the caller to skip the value that follows.
    out_ = -1;
    for (std::size_t i = 0; i < count_; ++i) {
      if (names_[i] == v) {
        out_ = static_cast<int>(i);
        break;
      }
    }
    return {};
  }
  Status visit_u64(std::uint64_t v) override {
    // The range is checked before narrowing, so a huge number cannot wrap into a valid index. With
    // 7 fields, 6 gives 6 and 7 gives -1.
    out_ = v < count_ ? static_cast<int>(v) : -1;
    return {};
  }

 private:
  const std::string_view* names_;
  std::size_t count_;
  int& out_;
};

// Builds the expected part of a length error, such as "struct Sample with 7 elements", with the
// singular for one.
std::string positional_expecting(std::string_view expecting, std::size_t count);

// After an object: each field that did not come is settled by its rule; the
// first required one missing fails.
template <class T, class Fields, std::size_t N>
Status settle_fields(T& out, const Fields& fields, const std::bitset<N>& seen) {
  Status status;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              // Counted before the early return, so that id stays in step with the field's place
              // in the table even when earlier fields were seen.
              std::size_t id = i++;
              // Once a required field has failed, the remaining ones are passed over, which keeps
              // the first error in table order.
              if (!status || seen[id]) return;
              switch (field.presence) {
                case Presence::Required: status = std::unexpected(missing_field(field.name)); break;
                case Presence::Optional: field.set_absent(out); break;
                case Presence::Defaulted: field.set_default(out); break;
              }
            }(),
            ...);
      },
      fields);
  return status;
}

// Reads the fields of `Fields` (a tuple of Field) into `out`, from an object
// or a positional array; `expecting` is "struct X" or "struct variant E::V".
template <class T, class Fields>
class StructVisitor final : public Visitor {
 public:
  static constexpr std::size_t kCount = std::tuple_size_v<Fields>;

  StructVisitor(T& out, const Fields& fields, std::string_view expecting)
      : out_(out), fields_(fields), expecting_(expecting) {
    // The fields have different types and sit in a tuple; copying their names into an array lets a
    // key be looked up with a run-time index.
    std::size_t i = 0;
    std::apply([&](const auto&... field) { ((names_[i++] = field.name), ...); }, fields_);
  }

  std::string expecting() const override { return std::string(expecting_); }

  Status visit_map(MapAccess& map) override {
    const auto& names = names_;
    std::bitset<kCount> seen;
    while (true) {
      int id = -1;
      auto more = map.next_key([&](Deserializer& d) {
        FieldIdVisitor v(names.data(), kCount, id);
        return d.deserialize_identifier(v);
      });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (id < 0) {
        // The value of an unknown key still has to be consumed, or the next next_key would start
        // in the middle of this member.
        WIRE_TRY(map.next_value([](Deserializer& d) { return ignore_value(d); }));
        continue;
      }
      // Tested before the value is read, so a repeated key fails whatever its value, and the first
      // value is not overwritten.
      if (seen[static_cast<std::size_t>(id)]) return std::unexpected(duplicate_field(names[static_cast<std::size_t>(id)]));
      seen[static_cast<std::size_t>(id)] = true;
      WIRE_TRY(map.next_value([&](Deserializer& d) { return read_field(static_cast<std::size_t>(id), d); }));
    }
    return settle(seen);
  }

  // Takes one element per field in table order and stops at the first error. Elements beyond the
  // last field are not looked at here.
  Status visit_seq(SeqAccess& seq) override {
    Status status;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... field) {
          ((status = status ? read_positional(seq, field, index++) : status), ...);
        },
        fields_);
    return status;
  }

 private:
  Status read_field(std::size_t id, Deserializer& d) {
    Status status;
    std::size_t i = 0;
    // Maps the run-time id to a tuple entry by comparing it with each index; only the match reads.
    // The trailing 0 gives both branches the same type.
    std::apply([&](const auto&... field) { ((i++ == id ? (status = field.read_value(d, out_), 0) : 0), ...); },
               fields_);
    return status;
  }

  template <class F>
  Status read_positional(SeqAccess& seq, const F& field, std::size_t index) {
    auto more = seq.next_element([&](Deserializer& d) { return field.read_value(d, out_); });
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more) return {};
    if (field.presence == Presence::Defaulted) {
      field.set_default(out_);
      return {};
    }
    // The index equals the number of elements that did come: for `["a",1,5,null]` the field at
    // index 4 finds none, giving "invalid length 4".
    return std::unexpected(invalid_length(index, positional_expecting(expecting_, kCount)));
  }

  Status settle(const std::bitset<kCount>& seen) { return settle_fields(out_, fields_, seen); }

  T& out_;
  const Fields& fields_;
  std::string_view expecting_;
  std::array<std::string_view, kCount> names_{};
};

// Accepts any Deserializer and leaves it to that object whether visit_map or visit_seq is called.
template <class T, class Fields>
Status read_struct(Deserializer& d, T& out, const Fields& fields, std::string_view expecting) {
  StructVisitor<T, Fields> v(out, fields, expecting);
  return d.deserialize_struct(v);
}

// The same reading straight from JSON text, without visitors: the same
// record, the same errors at the same positions.
template <class T, class Fields>
class StructJsonReader {
 public:
  static constexpr std::size_t kCount = std::tuple_size_v<Fields>;

  StructJsonReader(JsonReader& r, T& out, const Fields& fields, std::string_view expecting)
      : r_(r), out_(out), fields_(fields), expecting_(expecting) {
    std::size_t i = 0;
    std::apply([&](const auto&... field) { ((names_[i++] = field.name), ...); }, fields_);
  }

  Status read() {
    int c = r_.parse_whitespace();
    if (c < 0) [[unlikely]] return r_.peek_fail(SyntaxCode::EofWhileParsingValue);
    if (c != '{' && c != '[') [[unlikely]] return std::unexpected(r_.peek_invalid_type(expecting_));
    // Takes one nesting level before the bracket is eaten; the leave() below gives it back on
    // success and failure alike, so the depth stays balanced.
    WIRE_TRY(r_.enter());
    r_.eat();
    Status s = c == '{' ? read_members() : read_positional();
    r_.leave();
    // The closing bracket is handled before the error gets its position. For
    // `{"id":"a","level":1}` the missing `ratio` is thus reported at column 20, the brace, and not
    // at column 19.
    auto closed = c == '{' ? r_.end_map() : r_.end_seq();
    // An error from the fields wins over one from the closing bracket, which is often just its
    // consequence.
    if (s && !closed) s = closed;
    if (!s) [[unlikely]] return std::unexpected(r_.fix_position(std::move(s.error())));
    return s;
  }

 private:
  // The field a key names, -1 for none; keys mostly come in field order, so
  // the one after the last is tried first.
  int find(std::string_view key, int last) const {
    // With last at -1 the first guess is field 0. After the final field the guess equals kCount,
    // and only the full scan remains.
    const std::size_t next = static_cast<std::size_t>(last + 1);
    if (next < kCount && names_[next] == key) return static_cast<int>(next);
    for (std::size_t i = 0; i < kCount; ++i) {
      if (names_[i] == key) return static_cast<int>(i);
    }
    return -1;
  }

  Status read_members() {
    std::bitset<kCount> seen;
    bool first = true;
    int last = -1;
    while (true) {
      auto more = r_.next_in_list<'}'>(first);
      if (!more) [[unlikely]] return std::unexpected(std::move(more.error()));
      if (!*more) break;
      // next_in_list stops at the key's opening quote, while parse_str expects to start after it.
      r_.eat();
      std::string_view key;
      WIRE_TRY(r_.parse_str(key));
      // The key may point into the reader's scratch buffer, so it is resolved to an index before
      // anything else is read and not used afterwards.
      const int id = find(key, last);
      if (id < 0) {
        // `last` is left unchanged, so an unknown key in between does not spoil the guess for the
        // next known one.
        WIRE_TRY(r_.parse_object_colon());
        WIRE_TRY(r_.ignore_value());
        continue;
      }
      last = id;
      const auto index = static_cast<std::size_t>(id);
      // Checked before the colon, which places the error at the end of the repeated key.
      if (seen[index]) [[unlikely]] return std::unexpected(duplicate_field(names_[index]));
      seen[index] = true;
      WIRE_TRY(r_.parse_object_colon());
      WIRE_TRY(read_field(index));
    }
    return settle_fields(out_, fields_, seen);
  }

  Status read_field(std::size_t id) {
    return read_field_at(id, std::make_index_sequence<kCount>{});
  }
  template <std::size_t... I>
  Status read_field_at(std::size_t id, std::index_sequence<I...>) {
    Status status;
    ((I == id ? (status = std::get<I>(fields_).read_value(r_, out_), 0) : 0), ...);
    return status;
  }

  Status read_positional() {
    Status status;
    bool first = true;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                const std::size_t at = index++;
                if (!status) return;
                // At the closing bracket this returns false without eating it, so each later field
                // asks again and gets the same answer. `["a",1,5,null,null]` fills both defaulted
                // fields this way.
                auto more = r_.next_in_list<']'>(first);
                if (!more) {
                  status = std::unexpected(std::move(more.error()));
                } else if (*more) {
                  status = field.read_value(r_, out_);
                } else if (field.presence == Presence::Defaulted) {
                  field.set_default(out_);
                } else {
                  status = std::unexpected(invalid_length(at, positional_expecting(expecting_, kCount)));
                }
              }(),
              ...);
        },
        fields_);
    // Surplus elements are still unread at this point; end_seq in read() meets them and fails.
    return status;
  }

  JsonReader& r_;
  T& out_;
  const Fields& fields_;
  std::string_view expecting_;
  std::array<std::string_view, kCount> names_{};
};

template <class T, class Fields>
Status read_struct(JsonReader& r, T& out, const Fields& fields, std::string_view expecting) {
  return StructJsonReader<T, Fields>(r, out, fields, expecting).read();
}

template <class T, class Fields>
void write_struct(JsonWriter& w, const T& value, const Fields& fields) {
  w.begin_object();
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              // Has to come before the key is written, since a key without a value would not be
              // valid JSON.
              if (field.omitted(value)) return;
              w.key(field.name);
              field.write_value(w, value);
            }(),
            ...);
      },
      fields);
  w.end_object();
}

template <Record T>
struct Serde<T> {
  static const std::string& expecting() {
    // Built once per record type and kept for the program's life, because the readers hold only a
    // string_view of it.
    static const std::string text = "struct " + std::string(RecordTraits<T>::name);
    return text;
  }
  static Status read(Deserializer& d, T& out) { return read_struct(d, out, RecordTraits<T>::fields, expecting()); }
  static Status read(JsonReader& r, T& out) { return read_struct(r, out, RecordTraits<T>::fields, expecting()); }
  static void write(JsonWriter& w, const T& v) { write_struct(w, v, RecordTraits<T>::fields); }
};

// ---- enumerations without content -----------------------------------------

//   template <> struct UnitEnumTraits<PollDataType> {
//     static constexpr std::string_view name = "PollDataType";
//     static constexpr std::array<std::string_view, 9> names = {"current", ...};
//   };
// The enumerators are 0..N-1 in the order of `names`.
template <class E>
struct UnitEnumTraits;

template <class E>
concept UnitEnum = std::is_enum_v<E> && requires {
  UnitEnumTraits<E>::name;
  UnitEnumTraits<E>::names;
};

// Identifies a variant by name (or, from buffered content, by index).
class VariantIdVisitor final : public Visitor {
 public:
  VariantIdVisitor(std::span<const std::string_view> names, int& out) : names_(names), out_(out) {}
  std::string expecting() const override { return "variant identifier"; }
  Status visit_str(std::string_view v) override;
  Status visit_u64(std::uint64_t v) override;

 private:
  std::span<const std::string_view> names_;
  int& out_;
};

// Reads which variant an enumeration value names, and checks it has no content.
[[nodiscard]] Status read_unit_enum(Deserializer& d, std::span<const std::string_view> names,
                                    std::string_view expecting, int& out);

// An enumeration of unit variants and one variant whose content is a text,
// `"km5"` or `{"custom":"x"}`: `out` is the variant's index in `names`, and
// `text` is set when it is `text_variant`.
[[nodiscard]] Status read_text_variant_enum(Deserializer& d, std::span<const std::string_view> names,
                                            int text_variant, std::string_view expecting, int& out,
                                            std::string& text);

template <UnitEnum E>
std::string_view to_string(E e) {
  // A negative enumerator becomes a very large index here, so the one upper-bound check covers
  // both ends.
  const auto index = static_cast<std::size_t>(e);
  QUORIN_CHECK(index < UnitEnumTraits<E>::names.size(), "an enumeration value without a wire name");
  return UnitEnumTraits<E>::names[index];
}

// Matches the exact spelling, including case, and returns nullopt for an unknown name where
// to_string would stop the program.
template <UnitEnum E>
std::optional<E> parse_enum(std::string_view text) {
  const auto& names = UnitEnumTraits<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <UnitEnum E>
struct Serde<E> {
  static Status read(Deserializer& d, E& out) {
    static const std::string expecting = "enum " + std::string(UnitEnumTraits<E>::name);
    int id = 0;
    WIRE_TRY(read_unit_enum(d, UnitEnumTraits<E>::names, expecting, id));
    // Reached only after a successful read, so a failure leaves `out` as it was.
    out = static_cast<E>(id);
    return {};
  }
  static Status read(JsonReader& r, E& out) {
    int id = 0;
    // The -1 says that no variant carries text, which is why a null text pointer can be passed.
    WIRE_TRY(r.read_enum(UnitEnumTraits<E>::names, -1, id, nullptr));
    out = static_cast<E>(id);
    return {};
  }
  // Writes the bare name in each case, so a value read from `{"heating":null}` goes back out as
  // `"heating"`.
  static void write(JsonWriter& w, const E& v) { w.string(to_string(v)); }
};

}  // namespace quorin_common::wire
