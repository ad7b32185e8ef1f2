/*
 * Supplies the fallback behaviour of the visitor interface and a way to read a value and drop it.
 * A visitor overrides the forms it accepts; a form it leaves alone ends here in an invalid-type
 * error carrying its own expected-form text. Skipping hands a visitor that keeps nothing to the
 * deserializer, and lists, objects and enumerations call back into the same skipping for what they
 * hold, stopping at the first error.
 */
#include "quorin_common/wire/de.hpp"

namespace quorin_common::wire {

// The wire:: prefix is needed: the bare name would find this member, which hides the free
// function.
Error Visitor::invalid_type(const Unexpected& found) const { return wire::invalid_type(found, expecting()); }

Status Visitor::visit_bool(bool v) { return std::unexpected(invalid_type(Unexpected::of_bool(v))); }
Status Visitor::visit_u64(std::uint64_t v) { return std::unexpected(invalid_type(Unexpected::of_unsigned(v))); }
Status Visitor::visit_i64(std::int64_t v) { return std::unexpected(invalid_type(Unexpected::of_signed(v))); }
Status Visitor::visit_f64(double v) { return std::unexpected(invalid_type(Unexpected::of_float(v))); }
Status Visitor::visit_str(std::string_view v) { return std::unexpected(invalid_type(Unexpected::of_str(v))); }
Status Visitor::visit_unit() { return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Unit))); }
Status Visitor::visit_none() { return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Option))); }
Status Visitor::visit_some(Deserializer&) {
  return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Option)));
}
Status Visitor::visit_seq(SeqAccess&) { return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Seq))); }
Status Visitor::visit_map(MapAccess&) { return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Map))); }
Status Visitor::visit_enum(EnumAccess&) {
  return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Enum)));
}

Status ignore_value(Deserializer& d) {
  IgnoreVisitor v;
  return d.deserialize_ignored_any(v);
}

Status IgnoreVisitor::visit_some(Deserializer& d) { return ignore_value(d); }

// Drains the list until the access reports false, because the JSON reader looks for the closing
// bracket as soon as the visitor returns.
Status IgnoreVisitor::visit_seq(SeqAccess& seq) {
  auto skip = [](Deserializer& d) { return ignore_value(d); };
  while (true) {
    auto more = seq.next_element(skip);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
  }
}

Status IgnoreVisitor::visit_map(MapAccess& map) {
  auto skip = [](Deserializer& d) { return ignore_value(d); };
  while (true) {
    auto more = map.next_key(skip);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    // The value must be read before the next key is asked for: the JSON access consumes the colon
    // in this call.
    WIRE_TRY(map.next_value(skip));
  }
}

Status IgnoreVisitor::visit_enum(EnumAccess& data) {
  auto skip = [](Deserializer& d) { return ignore_value(d); };
  auto variant = data.variant(skip);
  if (!variant) return std::unexpected(std::move(variant.error()));
  return (*variant)->newtype_variant(skip);
}

}  // namespace quorin_common::wire
