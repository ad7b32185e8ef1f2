#pragma once
// The JSON text reader: reads one value from bytes, tracking the position for
// error messages, with a nesting limit of 128 arrays and objects.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/de.hpp"
#include "quorin_common/wire/value.hpp"

namespace quorin_common::wire {

inline constexpr int kNestingLimit = 128;

class JsonReader final : public Deserializer {
 public:
  explicit JsonReader(std::string_view input) : input_(input) {}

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

  // Direct readers of the generic trees, without visitor dispatch.
  Status read_value(Value& out);
  Status read_content(Content& out);

  // After the value: only whitespace may follow.
  Status end();
  // Gives an unpositioned error the current position.
  [[nodiscard]] Error fix_position(Error e) const;

  std::size_t index() const { return index_; }

 private:
  friend class JsonSeqAccess;
  friend class JsonMapAccess;
  friend class JsonMapKey;
  friend class JsonVariantAccess;
  friend class JsonUnitVariantAccess;

  struct Number {
    enum class Kind { U64, I64, F64 } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };

  int peek() const { return index_ < input_.size() ? static_cast<unsigned char>(input_[index_]) : -1; }
  void eat() { ++index_; }
  int next() { return index_ < input_.size() ? static_cast<unsigned char>(input_[index_++]) : -1; }
  int parse_whitespace();

  Error error_at(std::size_t index, SyntaxCode code) const;
  Error error(SyntaxCode code) const { return error_at(index_, code); }
  Error peek_error(SyntaxCode code) const;
  std::unexpected<Error> fail(SyntaxCode code) const { return std::unexpected(error(code)); }
  std::unexpected<Error> peek_fail(SyntaxCode code) const { return std::unexpected(peek_error(code)); }

  Status parse_ident(std::string_view rest);
  // Before each element of an array (Close ']') or member of an object
  // (Close '}'): true when one follows (after its comma, at its key's quote),
  // false at the closing bracket, which is left unread.
  template <char Close>
  [[nodiscard]] Result<bool> next_in_list(bool& first);
  // From the opening bracket to the closing one, calling `each` at every
  // element (at a member's key quote).
  template <char Close, class Each>
  [[nodiscard]] Status read_list(Each each);
  template <class Accepts, class Read>
  [[nodiscard]] Status read_expected(Visitor& v, Accepts accepts, Read read);
  template <class Visit>
  Status visit_nested(Visit visit, Status (JsonReader::*close)());
  // At the first byte of the value, which they read and visit.
  [[nodiscard]] Status visit_seq_here(Visitor& v);
  [[nodiscard]] Status visit_map_here(Visitor& v);
  [[nodiscard]] Status visit_number_here(int c, Visitor& v);
  [[nodiscard]] Status visit_str_here(Visitor& v);
  [[nodiscard]] Status visit_bool_here(int c, Visitor& v);
  [[nodiscard]] Status visit_null_here(Visitor& v);
  // After the opening quote; the text points into the input or the scratch.
  Status parse_str(std::string_view& out);
  Status parse_escape(std::string& out);
  Result<std::uint16_t> decode_hex_escape();
  Status ignore_str();
  // After an optional '-' already eaten when !positive.
  Result<Number> parse_number(bool positive, std::size_t start);
  Status visit_number(const Number& n, Visitor& v);
  Error peek_invalid_type(Visitor& v);
  Status enter();
  void leave() { ++remaining_depth_; }
  // Eats `want` after whitespace; otherwise fails with `at_end` at the end
  // of the input and `otherwise` before anything else.
  Status expect_byte(int want, SyntaxCode at_end, SyntaxCode otherwise);
  Status end_seq();
  Status end_map();
  Status parse_object_colon();
  Status ignore_value();

  template <class Tree>
  Status read_tree(Tree& out);
  template <class Tree>
  std::vector<Tree>& item_stack() {
    if constexpr (std::is_same_v<Tree, Value>) return value_items_;
    else return content_items_;
  }
  template <class Tree>
  std::vector<std::pair<std::string, Tree>>& member_stack() {
    if constexpr (std::is_same_v<Tree, Value>) return value_members_;
    else return content_members_;
  }

  std::string_view input_;
  std::size_t index_ = 0;
  int remaining_depth_ = kNestingLimit;
  std::string scratch_;
  std::vector<Value> value_items_;
  std::vector<Object::Member> value_members_;
  std::vector<Content> content_items_;
  std::vector<std::pair<std::string, Content>> content_members_;
};

}  // namespace quorin_common::wire
