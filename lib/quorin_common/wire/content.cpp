/*
 * Buffers a value as a Content tree and replays the tree through the Deserializer interface, so
 * one value can be read again as another type. read_content builds the tree. ContentDeserializer
 * then picks a visitor call by the stored kind, and for sequences, maps and enums passes an access
 * object that wraps each child in a further ContentDeserializer. The access objects refer to the
 * tree without copying it, so it must outlive the read. Elements or members that a visitor leaves
 * unread turn a successful visit into a length error.
 */
#include "quorin_common/wire/content.hpp"

#include <fmt/format.h>

#include "quorin_common/wire/reader.hpp"
#include "quorin_common/wire/untagged.hpp"

namespace quorin_common::wire {

// Out of line: the member vectors hold Content itself.
Content::Content() = default;

// Describes the stored value for error messages: scalars and strings carry their value, sequences
// and maps only their kind.
Unexpected Content::unexpected() const {
  switch (kind) {
    case Kind::Null: return Unexpected::of(Unexpected::Kind::Unit);
    case Kind::Bool: return Unexpected::of_bool(boolean);
    case Kind::U64: return Unexpected::of_unsigned(u64);
    case Kind::I64: return Unexpected::of_signed(i64);
    case Kind::F64: return Unexpected::of_float(f64);
    case Kind::String: return Unexpected::of_str(string);
    case Kind::Seq: return Unexpected::of(Unexpected::Kind::Seq);
    case Kind::Map: return Unexpected::of(Unexpected::Kind::Map);
  }
  // Reached only if kind holds none of the enumerators.
  return Unexpected::of(Unexpected::Kind::Unit);
}

namespace {

// Each visit sets kind and only the field that belongs to it. Sequences and maps append without
// clearing, so the target should be a fresh Content.
class ContentVisitor final : public Visitor {
 public:
  explicit ContentVisitor(Content& out) : out_(out) {}
  std::string expecting() const override { return "any value"; }
  Status visit_bool(bool v) override {
    out_.kind = Content::Kind::Bool;
    out_.boolean = v;
    return {};
  }
  Status visit_u64(std::uint64_t v) override {
    out_.kind = Content::Kind::U64;
    out_.u64 = v;
    return {};
  }
  Status visit_i64(std::int64_t v) override {
    out_.kind = Content::Kind::I64;
    out_.i64 = v;
    return {};
  }
  Status visit_f64(double v) override {
    out_.kind = Content::Kind::F64;
    out_.f64 = v;
    return {};
  }
  Status visit_str(std::string_view v) override {
    out_.kind = Content::Kind::String;
    out_.string.assign(v);
    return {};
  }
  Status visit_unit() override {
    out_.kind = Content::Kind::Null;
    return {};
  }
  // An absent option and a unit both become Null, and a present option is stored as its inner
  // value, so the tree keeps no trace of the option itself.
  Status visit_none() override { return visit_unit(); }
  Status visit_some(Deserializer& d) override { return read_content(d, out_); }
  Status visit_seq(SeqAccess& seq) override {
    out_.kind = Content::Kind::Seq;
    while (true) {
      Content item;
      // The result has three cases: an error, false at the end, or true with item filled. The end
      // must be checked before the push, or an empty Content would be added as a last element.
      auto more = seq.next_element([&](Deserializer& d) { return read_content(d, item); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      out_.seq.push_back(std::move(item));
    }
  }
  Status visit_map(MapAccess& map) override {
    out_.kind = Content::Kind::Map;
    while (true) {
      std::pair<std::string, Content> member;
      auto more = map.next_key([&](Deserializer& d) -> Status {
        Content key;
        WIRE_TRY(read_content(d, key));
        member.first = std::move(key.string);
        return Status{};
      });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      WIRE_TRY(map.next_value([&](Deserializer& d) { return read_content(d, member.second); }));
      // Members keep their order of arrival, and a repeated key is stored again rather than
      // merged, so duplicates can still be seen on replay.
      out_.map.push_back(std::move(member));
    }
  }

 private:
  Content& out_;
};

std::string expected_in(std::size_t count, std::string_view what) {
  if (count == 1) return fmt::format("1 element in {}", what);
  return fmt::format("{} elements in {}", count, what);
}

class ContentSeqAccess final : public SeqAccess {
 public:
  explicit ContentSeqAccess(const std::vector<Content>& items) : items_(items) {}
  Result<bool> next_element(Seed seed) override {
    if (next_ == items_.size()) return false;
    // The position moves on before the seed runs, so an element counts as taken even when reading
    // it fails.
    ContentDeserializer d(items_[next_++]);
    WIRE_TRY(seed(d));
    return true;
  }
  // Fails if the visitor stopped early. With 3 items and 2 taken, the error gives length 3 and
  // expects "2 elements in sequence".
  Status end() const {
    if (next_ == items_.size()) return {};
    return std::unexpected(invalid_length(items_.size(), expected_in(next_, "sequence")));
  }

 private:
  const std::vector<Content>& items_;
  std::size_t next_ = 0;
};

class ContentMapAccess final : public MapAccess {
 public:
  explicit ContentMapAccess(const std::vector<std::pair<std::string, Content>>& members) : members_(members) {
    key_.kind = Content::Kind::String;
  }
  // Does not advance: next_value does. Calls must therefore alternate, and next_value may only
  // follow a next_key that returned true, otherwise it would index past the last member. The one
  // key_ object is refilled for each key.
  Result<bool> next_key(Seed seed) override {
    if (next_ == members_.size()) return false;
    key_.string = members_[next_].first;
    ContentDeserializer d(key_);
    WIRE_TRY(seed(d));
    return true;
  }
  Status next_value(Seed seed) override {
    ContentDeserializer d(members_[next_++].second);
    return seed(d);
  }
  // Counts values taken, not keys, so a member whose key was read but whose value was not is still
  // left over.
  Status end() const {
    if (next_ == members_.size()) return {};
    return std::unexpected(invalid_length(members_.size(), expected_in(next_, "map")));
  }

 private:
  const std::vector<std::pair<std::string, Content>>& members_;
  Content key_;
  std::size_t next_ = 0;
};

class ContentVariantAccess final : public VariantAccess {
 public:
  // A null value means that the variant came as a bare name, without content. That suits a unit
  // variant, while newtype and struct variants report a type error.
  explicit ContentVariantAccess(const Content* value) : value_(value) {}
  Status unit_variant() override {
    if (!value_) return {};
    // The unit content of a variant: null, or an empty object.
    class UnitVisitor final : public Visitor {
     public:
      std::string expecting() const override { return "unit"; }
      Status visit_unit() override { return {}; }
    } unit;
    ContentDeserializer d(*value_);
    return d.deserialize_unit(unit);
  }
  Status newtype_variant(Seed seed) override {
    if (!value_) return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant"));
    ContentDeserializer d(*value_);
    return seed(d);
  }
  // Takes the fields from an object by name or from an array by position, with the same check for
  // leftovers as any map or sequence.
  Status struct_variant(Visitor& v) override {
    if (!value_) return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "struct variant"));
    if (value_->kind == Content::Kind::Map) return visit_content_map(value_->map, v);
    if (value_->kind == Content::Kind::Seq) return visit_content_seq(value_->seq, v);
    return std::unexpected(invalid_type(value_->unexpected(), "struct variant"));
  }

 private:
  const Content* value_;
};

class ContentEnumAccess final : public EnumAccess {
 public:
  ContentEnumAccess(const Content& name, const Content* value) : name_(name), variant_(value) {}
  // Reads the variant's name first, then hands out a pointer to a member of this object, valid
  // only as long as the access object lives.
  Result<VariantAccess*> variant(Seed seed) override {
    ContentDeserializer d(name_);
    WIRE_TRY(seed(d));
    return &variant_;
  }

 private:
  const Content& name_;
  ContentVariantAccess variant_;
};

}  // namespace

// Any deserializer other than JsonReader goes through ContentVisitor; for a ContentDeserializer
// this makes a deep copy of its tree.
Status read_content(Deserializer& d, Content& out) {
  // The text reader fills the tree directly, without visitor dispatch.
  if (auto* json = dynamic_cast<JsonReader*>(&d)) return json->read_content(out);
  ContentVisitor v(out);
  return d.deserialize_any(v);
}

Error untagged_mismatch(std::string_view name) {
  return custom_error(fmt::format("data did not match any variant of untagged enum {}", name));
}

Status visit_content_seq(const std::vector<Content>& items, Visitor& v) {
  ContentSeqAccess seq(items);
  // The visitor's own error comes first; leftovers are checked only after it succeeds.
  WIRE_TRY(v.visit_seq(seq));
  return seq.end();
}

Status visit_content_map(const std::vector<std::pair<std::string, Content>>& members, Visitor& v) {
  ContentMapAccess map(members);
  WIRE_TRY(v.visit_map(map));
  return map.end();
}

// The visitor builds the error, so the message can say what that visitor expected.
Status ContentDeserializer::invalid(Visitor& v) const { return std::unexpected(v.invalid_type(content_.unexpected())); }

Status ContentDeserializer::deserialize_any(Visitor& v) {
  switch (content_.kind) {
    case Content::Kind::Null: return v.visit_unit();
    case Content::Kind::Bool: return v.visit_bool(content_.boolean);
    case Content::Kind::U64: return v.visit_u64(content_.u64);
    case Content::Kind::I64: return v.visit_i64(content_.i64);
    case Content::Kind::F64: return v.visit_f64(content_.f64);
    case Content::Kind::String: return v.visit_str(content_.string);
    case Content::Kind::Seq: return visit_content_seq(content_.seq, v);
    case Content::Kind::Map: return visit_content_map(content_.map, v);
  }
  return invalid(v);
}

Status ContentDeserializer::deserialize_bool(Visitor& v) {
  if (content_.kind == Content::Kind::Bool) return v.visit_bool(content_.boolean);
  return invalid(v);
}

// A number stored as F64 is refused even if it is whole, such as 3.0. The visitor gets the full
// 64-bit value, so fitting it into a narrower type is its task.
Status ContentDeserializer::deserialize_integer(Visitor& v) {
  if (content_.kind == Content::Kind::U64) return v.visit_u64(content_.u64);
  if (content_.kind == Content::Kind::I64) return v.visit_i64(content_.i64);
  return invalid(v);
}

// Whole numbers are accepted too, so a 2 stored as U64 can fill a floating-point field; the
// visitor receives it through visit_u64 and has to convert it.
Status ContentDeserializer::deserialize_float(Visitor& v) {
  if (content_.kind == Content::Kind::F64) return v.visit_f64(content_.f64);
  if (content_.kind == Content::Kind::U64) return v.visit_u64(content_.u64);
  if (content_.kind == Content::Kind::I64) return v.visit_i64(content_.i64);
  return invalid(v);
}

Status ContentDeserializer::deserialize_str(Visitor& v) {
  if (content_.kind == Content::Kind::String) return v.visit_str(content_.string);
  return invalid(v);
}

// An identifier may be a name or an unsigned index; a value stored as I64 is refused.
Status ContentDeserializer::deserialize_identifier(Visitor& v) {
  if (content_.kind == Content::Kind::String) return v.visit_str(content_.string);
  if (content_.kind == Content::Kind::U64) return v.visit_u64(content_.u64);
  return invalid(v);
}

// Anything but null counts as present, and the visitor gets this same deserializer to read the
// inner value from the same content.
Status ContentDeserializer::deserialize_option(Visitor& v) {
  if (content_.kind == Content::Kind::Null) return v.visit_none();
  return v.visit_some(*this);
}

Status ContentDeserializer::deserialize_unit(Visitor& v) {
  if (content_.kind == Content::Kind::Null) return v.visit_unit();
  // The content of a unit variant may come as an empty object.
  if (content_.kind == Content::Kind::Map && content_.map.empty()) return v.visit_unit();
  return invalid(v);
}

Status ContentDeserializer::deserialize_seq(Visitor& v) {
  if (content_.kind == Content::Kind::Seq) return visit_content_seq(content_.seq, v);
  return invalid(v);
}

Status ContentDeserializer::deserialize_map(Visitor& v) {
  if (content_.kind == Content::Kind::Map) return visit_content_map(content_.map, v);
  return invalid(v);
}

Status ContentDeserializer::deserialize_struct(Visitor& v) {
  if (content_.kind == Content::Kind::Seq) return visit_content_seq(content_.seq, v);
  if (content_.kind == Content::Kind::Map) return visit_content_map(content_.map, v);
  return invalid(v);
}

// Accepts two forms: a string such as "tv7" names a variant without content, and an object such as
// {"custom":"x"} gives the name as its key and the content as its value.
Status ContentDeserializer::deserialize_enum(Visitor& v) {
  if (content_.kind == Content::Kind::String) {
    ContentEnumAccess access(content_, nullptr);
    return v.visit_enum(access);
  }
  if (content_.kind == Content::Kind::Map) {
    // Rejects an empty object as well as one with several members, which also makes the access to
    // element 0 below valid.
    if (content_.map.size() != 1) {
      return std::unexpected(invalid_value(Unexpected::of(Unexpected::Kind::Map), "map with a single key"));
    }
    // The access object reads names from a Content, so the key is wrapped in one. It is held by
    // reference and must live until visit_enum returns.
    Content name;
    name.kind = Content::Kind::String;
    name.string = content_.map[0].first;
    ContentEnumAccess access(name, &content_.map[0].second);
    return v.visit_enum(access);
  }
  return std::unexpected(invalid_type(content_.unexpected(), "string or map"));
}

// The value is already in the tree, so there is no input to skip; the visitor gets a unit whatever
// the kind.
Status ContentDeserializer::deserialize_ignored_any(Visitor& v) { return v.visit_unit(); }

}  // namespace quorin_common::wire
