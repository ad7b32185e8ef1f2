#pragma once
// The JSON text reader: reads one value from bytes, tracking the position for
// error messages, with a nesting limit of 128 arrays and objects.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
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

  // Told, after each element of a list that is the whole document, the
  // offset of the first byte not yet read; apart from counting lines for an
  // error's position the reader looks at no byte before it again. Lets a
  // caller hand back the pages of a large body while it is read.
  void on_progress(const support::FunctionRef<void(std::size_t)>* progress) { progress_ = progress; }
  void report_progress() {
    if (progress_) [[unlikely]] (*progress_)(index_);
  }

  // ---- typed reading without visitors --------------------------------------
  // Each reads one value of its form as the deserialize_* call with the
  // matching visitor would, with the same errors at the same positions; the
  // typed readers of serde.hpp and record.hpp are built from them.
  [[nodiscard]] Status read_string(std::string& out);
  [[nodiscard]] Status read_bool(bool& out);
  [[nodiscard]] Status read_f64(double& out);
  struct Number {
    enum class Kind { U64, I64, F64 } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };
  // Any number; what it is read into checks its kind and range.
  [[nodiscard]] Status read_number(Number& out, std::string_view expecting);
  // A string handed to `convert`, whose error is positioned after the string;
  // anything else fails as an invalid type expecting `expecting`.
  template <class Convert>
  [[nodiscard]] Status read_str_as(std::string_view expecting, Convert convert);
  // An enumeration of unit variants and, when `text_variant` names one, a
  // variant whose content is a text read into `text`.
  [[nodiscard]] Status read_enum(std::span<const std::string_view> names, int text_variant, int& out,
                                 std::string* text);

  // The pieces of a typed read, for the templates.
  int parse_whitespace() {
    while (index_ < input_.size()) {
      const char c = input_[index_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++index_;
    }
    return -1;
  }
  void eat() { ++index_; }
  std::unexpected<Error> peek_fail(SyntaxCode code) const { return std::unexpected(peek_error(code)); }
  // The invalid-type error for the value at the current byte (read past),
  // or the syntax error that reading it meets.
  [[nodiscard]] Error peek_invalid_type(std::string_view expecting);
  // Before each element of an array (Close ']') or member of an object
  // (Close '}'): true when one follows (after its comma, at its key's quote),
  // false at the closing bracket, which is left unread.
  template <char Close>
  [[nodiscard]] Result<bool> next_in_list(bool& first);
  // After the opening quote; the text points into the input or the scratch.
  // Plain ASCII closed within 16 bytes (most keys) is taken here, eight
  // bytes at a time; anything else, and every error, by parse_str_rest.
  [[nodiscard]] Status parse_str(std::string_view& out) {
    if constexpr (std::endian::native == std::endian::little) {
      if (remaining() >= 16) {
        const char* p = input_.data() + index_;
        for (std::size_t at = 0; at < 16; at += 8) {
          std::uint64_t x;
          std::memcpy(&x, p + at, 8);
          constexpr std::uint64_t kOnes = 0x0101010101010101u;
          const std::uint64_t quote = x ^ (kOnes * '"');
          const std::uint64_t backslash = x ^ (kOnes * '\\');
          // The lowest flagged byte is exact: a quote, a backslash, a control
          // byte or one not ASCII.
          const std::uint64_t hits = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                      ((x - kOnes * 0x20) & ~x) | x) &
                                     (kOnes * 0x80);
          if (hits == 0) continue;
          const std::size_t n = at + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
          if (p[n] != '"') break;
          out = std::string_view(p, n);
          index_ += n + 1;
          return {};
        }
      }
    }
    return parse_str_rest(out);
  }
  [[nodiscard]] Status parse_str_rest(std::string_view& out);
  [[nodiscard]] Status enter();
  void leave() { ++remaining_depth_; }
  [[nodiscard]] Status end_seq();
  [[nodiscard]] Status end_map();
  [[nodiscard]] Status parse_object_colon() {
    if (index_ < input_.size() && input_[index_] == ':') [[likely]] {
      ++index_;
      return {};
    }
    return parse_object_colon_after_space();
  }
  [[nodiscard]] Status ignore_value();
  [[nodiscard]] Status parse_null();  // after the 'n'
  // True before the document's one value has begun nesting.
  bool at_top() const { return remaining_depth_ == kNestingLimit; }
  // The bytes left after the current position.
  std::size_t remaining() const { return input_.size() - index_; }

 private:
  friend class JsonSeqAccess;
  friend class JsonMapAccess;
  friend class JsonMapKey;
  friend class JsonVariantAccess;
  friend class JsonUnitVariantAccess;

  int peek() const { return index_ < input_.size() ? static_cast<unsigned char>(input_[index_]) : -1; }
  int next() { return index_ < input_.size() ? static_cast<unsigned char>(input_[index_++]) : -1; }

  Error error_at(std::size_t index, SyntaxCode code) const;
  Error error(SyntaxCode code) const { return error_at(index_, code); }
  Error peek_error(SyntaxCode code) const;
  std::unexpected<Error> fail(SyntaxCode code) const { return std::unexpected(error(code)); }

  Status parse_ident(std::string_view rest);
  Status parse_object_colon_after_space();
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
  Status parse_escape(std::string& out);
  Result<std::uint16_t> decode_hex_escape();
  Status ignore_str();
  // After an optional '-' already eaten when !positive.
  Result<Number> parse_number(bool positive, std::size_t start);
  // At the first byte of a number.
  Result<Number> number_here(int c);
  Status visit_number(const Number& n, Visitor& v);
  Error peek_invalid_type(Visitor& v);
  Status read_variant_id(std::span<const std::string_view> names, int& out);
  Status close_variant_object();
  // Eats `want` after whitespace; otherwise fails with `at_end` at the end
  // of the input and `otherwise` before anything else.
  Status expect_byte(int want, SyntaxCode at_end, SyntaxCode otherwise);

  template <class Tree>
  Status read_tree(Tree& out);
  // At the value's first byte `c`.
  template <class Tree>
  Status read_tree_at(int c, Tree& out);
  template <class Tree>
  std::vector<Tree>& item_stack() {
    if constexpr (std::is_same_v<Tree, Value>) return value_items_;
    else return content_items_;
  }
  template <class Tree>
  auto& member_stack() {
    if constexpr (std::is_same_v<Tree, Value>) return value_members_;
    else return content_members_;
  }

  std::string_view input_;
  std::size_t index_ = 0;
  const support::FunctionRef<void(std::size_t)>* progress_ = nullptr;
  int remaining_depth_ = kNestingLimit;
  std::string scratch_;
  std::vector<Value> value_items_;
  std::vector<Object::Member> value_members_;
  ObjectBuilder objects_;
  // Where the tree being read keeps its storage; handed to its root.
  std::unique_ptr<Arena> arena_;
  std::uint64_t arena_generation_ = 0;
  std::vector<Content> content_items_;
  std::vector<std::pair<std::string, Content>> content_members_;
};

template <char Close>
Result<bool> JsonReader::next_in_list(bool& first) {
  constexpr bool kObject = Close == '}';
  int c = parse_whitespace();
  if (c == Close) [[unlikely]] return false;
  if (first) {
    first = false;
    if (c < 0) [[unlikely]] return peek_fail(kObject ? SyntaxCode::EofWhileParsingObject : SyntaxCode::EofWhileParsingList);
  } else if (c == ',') [[likely]] {
    eat();
    c = parse_whitespace();
    if (c == Close) [[unlikely]] return peek_fail(SyntaxCode::TrailingComma);
    if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  } else if (c < 0) {
    return peek_fail(kObject ? SyntaxCode::EofWhileParsingObject : SyntaxCode::EofWhileParsingList);
  } else {
    return peek_fail(kObject ? SyntaxCode::ExpectedObjectCommaOrEnd : SyntaxCode::ExpectedListCommaOrEnd);
  }
  if (kObject && c != '"') [[unlikely]] return peek_fail(SyntaxCode::KeyMustBeAString);
  return true;
}

template <class Convert>
Status JsonReader::read_str_as(std::string_view expecting, Convert convert) {
  int c = parse_whitespace();
  if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (c != '"') [[unlikely]] return std::unexpected(peek_invalid_type(expecting));
  eat();
  std::string_view s;
  WIRE_TRY(parse_str(s));
  Status r = convert(s);
  if (!r) [[unlikely]] return std::unexpected(fix_position(std::move(r.error())));
  return r;
}

}  // namespace quorin_common::wire
