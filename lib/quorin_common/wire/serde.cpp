/*
 * Reads and writes the non-template kinds of wire value and holds the helpers that the templates
 * in the header share. A read builds a small visitor around the caller's output reference and
 * passes it to the deserializer, which calls back the visit method matching the input it finds.
 * Failures travel back as the error side of a Status. UUIDs and times also have a direct JSON text
 * route, which must accept the same input and word its errors the same way as their visitors.
 * Enumerations take two steps: the variant's name or index is resolved first, then its content is
 * read.
 */
#include "quorin_common/wire/serde.hpp"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/reader.hpp"
#include "quorin_common/wire/record.hpp"

namespace quorin_common::wire {

// Sorts indices instead of the keys themselves, so write_value still gets the caller's original
// position. Keys {"b", "a"} give the order {1, 0}: "a" is written with value 1, then "b" with
// value 0. The pointed-to strings must stay alive and unchanged until the call returns.
void write_sorted_object(JsonWriter& w, std::span<const std::string* const> keys,
                         support::FunctionRef<void(std::size_t)> write_value) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return *keys[a] < *keys[b]; });
  w.begin_object();
  for (std::size_t i : order) {
    w.key(*keys[i]);
    write_value(i);
  }
  w.end_object();
}

// Has the same range as a plain u64 read; a negative number is refused by the visitor and leaves
// `out` as it was.
Status read_usize(Deserializer& d, std::uint64_t& out) {
  IntegerVisitor<std::uint64_t> v(out, "usize");
  return d.deserialize_integer(v);
}

namespace {

class BoolVisitor final : public Visitor {
 public:
  explicit BoolVisitor(bool& out) : out_(out) {}
  std::string expecting() const override { return "a boolean"; }
  Status visit_bool(bool v) override {
    out_ = v;
    return {};
  }

 private:
  bool& out_;
};

class UuidVisitor final : public Visitor {
 public:
  explicit UuidVisitor(Uuid& out) : out_(out) {}
  std::string expecting() const override { return "a formatted UUID string"; }
  Status visit_str(std::string_view v) override {
    auto u = Uuid::parse(v);
    // Returning before the assignment keeps the caller's earlier UUID when the text does not
    // parse.
    if (!u) return std::unexpected(custom_error("UUID parsing failed: " + u.error()));
    out_ = *u;
    return {};
  }

 private:
  Uuid& out_;
};

class DateTimeVisitor final : public Visitor {
 public:
  explicit DateTimeVisitor(DateTime& out) : out_(out) {}
  std::string expecting() const override { return "an RFC 3339 formatted date and time string"; }
  Status visit_str(std::string_view v) override {
    auto t = DateTime::parse(v);
    if (!t) return std::unexpected(custom_error(t.error()));
    out_ = *t;
    return {};
  }

 private:
  DateTime& out_;
};

// Builds a generic value from whatever kind the input turns out to be. Lists and maps recurse
// through Serde<Value>::read for each child and collect in locals, so out_ is replaced only once
// the whole container has been read.
class ValueVisitor final : public Visitor {
 public:
  explicit ValueVisitor(Value& out) : out_(out) {}
  std::string expecting() const override { return "any valid JSON value"; }
  Status visit_bool(bool v) override { return set(Value(v)); }
  Status visit_u64(std::uint64_t v) override { return set(Value(v)); }
  Status visit_i64(std::int64_t v) override { return set(Value(v)); }
  Status visit_f64(double v) override { return set(Value(v)); }
  Status visit_str(std::string_view v) override { return set(Value(std::string(v))); }
  Status visit_unit() override { return set(Value()); }
  Status visit_none() override { return set(Value()); }
  // A present optional adds no layer of its own: its content is read straight into out_, while an
  // absent one becomes the same null as a unit.
  Status visit_some(Deserializer& d) override { return Serde<Value>::read(d, out_); }
  Status visit_seq(SeqAccess& seq) override {
    Array items;
    while (true) {
      Value item;
      auto more = seq.next_element([&](Deserializer& d) { return Serde<Value>::read(d, item); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      items.push_back(std::move(item));
    }
    return set(Value(std::move(items)));
  }
  Status visit_map(MapAccess& map) override {
    std::vector<std::pair<std::string, Value>> members;
    while (true) {
      std::pair<std::string, Value> m;
      auto more = map.next_key([&](Deserializer& d) { return Serde<std::string>::read(d, m.first); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      // The value has to be taken before the next key is asked for, as keys and values alternate
      // in the input.
      WIRE_TRY(map.next_value([&](Deserializer& d) { return Serde<Value>::read(d, m.second); }));
      members.push_back(std::move(m));
    }
    // Members are handed over in input order with repeated keys still among them.
    return set(Value(Object::from_members(std::move(members))));
  }

 private:
  Status set(Value v) {
    out_ = std::move(v);
    return {};
  }
  Value& out_;
};

}  // namespace

Status Serde<bool>::read(Deserializer& d, bool& out) {
  BoolVisitor v(out);
  return d.deserialize_bool(v);
}

Status Serde<std::string>::read(Deserializer& d, std::string& out) {
  StringVisitor v(out);
  return d.deserialize_str(v);
}

Status Serde<Uuid>::read(Deserializer& d, Uuid& out) {
  UuidVisitor v(out);
  return d.deserialize_str(v);
}

Status Serde<Uuid>::read(JsonReader& r, Uuid& out) {
  // The expected-kind text and the parse message repeat those of UuidVisitor; change them
  // together, or the two routes report different errors.
  return r.read_str_as("a formatted UUID string", [&](std::string_view v) -> Status {
    auto u = Uuid::parse(v);
    if (!u) [[unlikely]] return std::unexpected(custom_error("UUID parsing failed: " + u.error()));
    out = *u;
    return {};
  });
}

// Neither form holds a byte that needs escaping, so both are written as they
// are, quotes around.
void Serde<Uuid>::write(JsonWriter& w, const Uuid& v) {
  // 38 bytes are 36 for the hyphenated UUID and two for the quotes. The callback returns the
  // position just past the closing quote.
  w.raw_with(38, [&](char* p) {
    *p = '"';
    p = v.write_to(p + 1);
    *p = '"';
    return p + 1;
  });
}

Status Serde<DateTime>::read(Deserializer& d, DateTime& out) {
  DateTimeVisitor v(out);
  return d.deserialize_str(v);
}

Status Serde<DateTime>::read(JsonReader& r, DateTime& out) {
  // Must stay worded like DateTimeVisitor, for the same reason as the UUID reader.
  return r.read_str_as("an RFC 3339 formatted date and time string", [&](std::string_view v) -> Status {
    auto t = DateTime::parse(v);
    if (!t) [[unlikely]] return std::unexpected(custom_error(t.error()));
    out = *t;
    return {};
  });
}

void Serde<DateTime>::write(JsonWriter& w, const DateTime& v) {
  // The size is an upper bound plus two quotes; the returned pointer marks where a shorter time
  // really ends.
  w.raw_with(DateTime::kMaxRfc3339 + 2, [&](char* p) {
    *p = '"';
    p = v.write_rfc3339(p + 1);
    *p = '"';
    return p + 1;
  });
}

Status Serde<Value>::read(Deserializer& d, Value& out) {
  // Callers holding only a Deserializer&, such as ValueVisitor's recursion, bind to this overload
  // even when the reader is JSON, so the type is checked at run time to reach the direct reader.
  if (auto* json = dynamic_cast<JsonReader*>(&d)) return json->read_value(out);
  ValueVisitor v(out);
  return d.deserialize_any(v);
}

// A count of 1 ends in "with 1 element"; 0 and 2 take the plural.
std::string positional_expecting(std::string_view expecting, std::size_t count) {
  return fmt::format("{} with {} {}", expecting, count, count == 1 ? "element" : "elements");
}

// The result is the position in names_, so the order of that list must match the numbering the
// caller gives its variants. An unknown name leaves out_ untouched.
Status VariantIdVisitor::visit_str(std::string_view v) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == v) {
      out_ = static_cast<int>(i);
      return {};
    }
  }
  return std::unexpected(unknown_variant(v, names_));
}

Status VariantIdVisitor::visit_u64(std::uint64_t v) {
  // With three names, 2 is accepted and 3 is refused. Checking before the cast also keeps a huge
  // index from wrapping into a valid int.
  if (v < names_.size()) {
    out_ = static_cast<int>(v);
    return {};
  }
  return std::unexpected(
      invalid_value(Unexpected::of_unsigned(v), fmt::format("variant index 0 <= i < {}", names_.size())));
}

namespace {

// Unit variants and, when `text_variant` names one, a variant whose content
// is a text.
class EnumVisitor final : public Visitor {
 public:
  EnumVisitor(std::span<const std::string_view> names, int text_variant, std::string_view expecting, int& out,
              std::string* text)
      : names_(names), text_variant_(text_variant), expecting_(expecting), out_(out), text_(text) {}
  std::string expecting() const override { return std::string(expecting_); }
  Status visit_enum(EnumAccess& data) override {
    auto variant = data.variant([&](Deserializer& d) {
      VariantIdVisitor id(names_, out_);
      return d.deserialize_identifier(id);
    });
    if (!variant) return std::unexpected(std::move(variant.error()));
    // out_ was filled by the identifier read above, so this test must come after it. The index
    // stays in out_ even if reading the content then fails.
    if (out_ != text_variant_) return (*variant)->unit_variant();
    return (*variant)->newtype_variant([&](Deserializer& d) { return Serde<std::string>::read(d, *text_); });
  }

 private:
  std::span<const std::string_view> names_;
  int text_variant_;
  std::string_view expecting_;
  int& out_;
  std::string* text_;
};

}  // namespace

// `text` is written only when the variant read is text_variant; for the others it keeps its
// earlier contents, so check `out` first.
Status read_text_variant_enum(Deserializer& d, std::span<const std::string_view> names, int text_variant,
                              std::string_view expecting, int& out, std::string& text) {
  EnumVisitor v(names, text_variant, expecting, out, &text);
  return d.deserialize_enum(v);
}

Status read_unit_enum(Deserializer& d, std::span<const std::string_view> names, std::string_view expecting, int& out) {
  // Variant indices start at 0, so -1 matches none of them and the null text pointer is never
  // dereferenced.
  EnumVisitor v(names, -1, expecting, out, nullptr);
  return d.deserialize_enum(v);
}

}  // namespace quorin_common::wire
