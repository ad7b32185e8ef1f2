#pragma once
// Adjacently tagged enumerations: {"<tag>": name, "<content>": value} in
// either key order, or the two-element array [name, value]. A content that
// comes before its tag is held as buffered content and read once the tag is
// known. Also the struct contents of such variants, which have no positional
// form.
#include <span>
#include <string_view>

#include "quorin_common/wire/record.hpp"
#include "support/function_ref.hpp"

namespace quorin_common::protocol::detail {

struct AdjacentTagging {
  std::string_view tag;      // e.g. "type"
  std::string_view content;  // e.g. "data"
  std::span<const std::string_view> names;
  std::string_view expecting;  // "adjacently tagged enum X"
};

// Reads the content of the variant at `index` from the deserializer.
using ReadVariantContent = support::FunctionRef<wire::Status(int index, wire::Deserializer& d)>;

wire::Status read_adjacently_tagged(wire::Deserializer& d, const AdjacentTagging& tagging, ReadVariantContent read);

// Object form only: any other JSON value fails as an invalid type naming
// the inner visitor's expected text.
class MapOnlyVisitor final : public wire::Visitor {
 public:
  explicit MapOnlyVisitor(wire::Visitor& inner) : inner_(inner) {}
  std::string expecting() const override { return inner_.expecting(); }
  wire::Status visit_map(wire::MapAccess& map) override { return inner_.visit_map(map); }

 private:
  wire::Visitor& inner_;
};

// The named fields of a struct variant's content, from an object only.
template <class T, class Fields>
wire::Status read_struct_content(wire::Deserializer& d, T& out, const Fields& fields, std::string_view expecting) {
  wire::StructVisitor<T, Fields> inner(out, fields, expecting);
  MapOnlyVisitor v(inner);
  return d.deserialize_any(v);
}

}  // namespace quorin_common::protocol::detail
