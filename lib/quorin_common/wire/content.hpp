#pragma once
// Buffered content: a JSON value held as read, before the type that reads it
// is known (the tag of a tagged enumeration may come after its content).
// Unlike Value, objects keep every member in document order, duplicates too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quorin_common/wire/de.hpp"

namespace quorin_common::wire {

struct Content {
  Content();
  enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Seq, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t u64 = 0;
  std::int64_t i64 = 0;
  double f64 = 0;
  std::string string;
  std::vector<Content> seq;
  std::vector<std::pair<std::string, Content>> map;

  Unexpected unexpected() const;
};

// Reads any value into content.
Status read_content(Deserializer& d, Content& out);

// Reads values out of buffered content. Positions are left unset; the JSON
// reader that produced the content fixes them.
class ContentDeserializer final : public Deserializer {
 public:
  explicit ContentDeserializer(const Content& content) : content_(content) {}

  Status deserialize_any(Visitor& v) override;
  Status deserialize_bool(Visitor& v) override;
  Status deserialize_integer(Visitor& v) override;
  Status deserialize_float(Visitor& v) override;
  Status deserialize_str(Visitor& v) override;
  Status deserialize_identifier(Visitor& v) override;
  Status deserialize_option(Visitor& v) override;
  Status deserialize_unit(Visitor& v) override;
  Status deserialize_seq(Visitor& v) override;
  Status deserialize_map(Visitor& v) override;
  Status deserialize_struct(Visitor& v) override;
  Status deserialize_enum(Visitor& v) override;
  Status deserialize_ignored_any(Visitor& v) override;
  bool is_buffered() const override { return true; }

 private:
  Status invalid(Visitor& v) const;
  const Content& content_;
};

// Visits a buffered list; elements left unread fail with
// "invalid length N, expected M elements in sequence".
Status visit_content_seq(const std::vector<Content>& items, Visitor& v);
Status visit_content_map(const std::vector<std::pair<std::string, Content>>& members, Visitor& v);

}  // namespace quorin_common::wire
