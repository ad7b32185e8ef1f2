#pragma once
// The reading interfaces shared by every record: a value reads itself by
// asking a Deserializer for the form it expects and receiving what was found
// through a Visitor. Two deserializers exist: the JSON text reader and the
// reader of buffered content (a value tree parsed before its type was known).
#include <cstdint>
#include <string>
#include <string_view>

#include "quorin_common/wire/error.hpp"
#include "support/function_ref.hpp"

namespace quorin_common::wire {

class Deserializer;
class SeqAccess;
class MapAccess;
class EnumAccess;

// Reads one value from a deserializer into wherever the seed's owner wants it.
using Seed = support::FunctionRef<Status(Deserializer&)>;

class Visitor {
 public:
  virtual ~Visitor() = default;
  // The expected-form text of error messages ("struct Device", "u8").
  virtual std::string expecting() const = 0;

  // Each default fails with the invalid-type message.
  virtual Status visit_bool(bool v);
  virtual Status visit_u64(std::uint64_t v);
  virtual Status visit_i64(std::int64_t v);
  virtual Status visit_f64(double v);
  virtual Status visit_str(std::string_view v);
  virtual Status visit_unit();
  virtual Status visit_none();
  virtual Status visit_some(Deserializer& d);
  virtual Status visit_seq(SeqAccess& seq);
  virtual Status visit_map(MapAccess& map);
  virtual Status visit_enum(EnumAccess& data);

  Error invalid_type(const Unexpected& found) const;
};

class SeqAccess {
 public:
  virtual ~SeqAccess() = default;
  // Reads the next element through the seed; false at the end of the list.
  virtual Result<bool> next_element(Seed seed) = 0;
};

class MapAccess {
 public:
  virtual ~MapAccess() = default;
  // Reads the next key through the seed; false at the end of the object.
  virtual Result<bool> next_key(Seed seed) = 0;
  virtual Status next_value(Seed seed) = 0;
};

class VariantAccess {
 public:
  virtual ~VariantAccess() = default;
  virtual Status unit_variant() = 0;
  virtual Status newtype_variant(Seed seed) = 0;
  virtual Status struct_variant(Visitor& visitor) = 0;
};

class EnumAccess {
 public:
  virtual ~EnumAccess() = default;
  // Reads the variant name through the seed; the returned access reads the
  // content and lives as long as this object.
  virtual Result<VariantAccess*> variant(Seed seed) = 0;
};

class Deserializer {
 public:
  virtual ~Deserializer() = default;
  virtual Status deserialize_any(Visitor& v) = 0;
  virtual Status deserialize_bool(Visitor& v) = 0;
  virtual Status deserialize_integer(Visitor& v) = 0;
  virtual Status deserialize_float(Visitor& v) = 0;
  virtual Status deserialize_str(Visitor& v) = 0;
  virtual Status deserialize_identifier(Visitor& v) = 0;
  virtual Status deserialize_option(Visitor& v) = 0;
  virtual Status deserialize_unit(Visitor& v) = 0;
  virtual Status deserialize_seq(Visitor& v) = 0;
  virtual Status deserialize_map(Visitor& v) = 0;
  virtual Status deserialize_struct(Visitor& v) = 0;
  virtual Status deserialize_enum(Visitor& v) = 0;
  virtual Status deserialize_ignored_any(Visitor& v) = 0;
  // Only the JSON reader holds a position; buffered content does not.
  virtual bool is_buffered() const { return false; }
};

// A visitor that accepts anything and keeps nothing.
class IgnoreVisitor final : public Visitor {
 public:
  std::string expecting() const override { return "anything at all"; }
  Status visit_bool(bool) override { return {}; }
  Status visit_u64(std::uint64_t) override { return {}; }
  Status visit_i64(std::int64_t) override { return {}; }
  Status visit_f64(double) override { return {}; }
  Status visit_str(std::string_view) override { return {}; }
  Status visit_unit() override { return {}; }
  Status visit_none() override { return {}; }
  Status visit_some(Deserializer& d) override;
  Status visit_seq(SeqAccess& seq) override;
  Status visit_map(MapAccess& map) override;
  Status visit_enum(EnumAccess& data) override;
};

// Skips one value of any form.
Status ignore_value(Deserializer& d);

}  // namespace quorin_common::wire
