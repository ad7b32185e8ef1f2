#pragma once
// The JSON text writer: compact (no whitespace at all) or pretty (two-space
// indent, ": " after keys). Writing never fails; misuse (a key outside an
// object, an end without its begin, a value without its key, taking an
// unfinished document) stops the program.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/wire/value.hpp"
#include "support/function_ref.hpp"

namespace quorin_common::wire {

class JsonWriter {
 public:
  enum class Style { Compact, Pretty };
  explicit JsonWriter(Style style = Style::Compact) : style_(style) {}

  void null();
  void boolean(bool v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);  // not finite: null
  void string(std::string_view v);
  // Already-encoded JSON text, written as one value.
  void raw(std::string_view json);
  // One value of already-encoded JSON text of at most `max` bytes, which
  // `fill` writes at the pointer it gets and returns the end of.
  template <class Fill>
  void raw_with(std::size_t max, Fill fill) {
    before_value();
    char* p = room(max);
    len_ = static_cast<std::size_t>(fill(p) - out_.data());
  }
  void value(const Value& v);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

  // Hands the text on to `sink` in pieces as it grows instead of keeping it
  // all; take() then hands on the rest and gives an empty text. The sink
  // must outlive the writer.
  void flush_to(support::FunctionRef<void(std::string_view)> sink) { sink_ = sink; }

  // The document written so far; every object and array must be closed.
  [[nodiscard]] const std::string& text() const;
  [[nodiscard]] std::string take();

 private:
  void before_value();
  void newline_indent();
  // Room for `n` more bytes at the end of what is written.
  char* room(std::size_t n) {
    if (out_.size() - len_ < n) [[unlikely]] grow(n);
    return out_.data() + len_;
  }
  void grow(std::size_t n);
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(std::string_view s);
  void put_string(std::string_view s, char suffix);

  Style style_;
  // The bytes [0, len_) are written; the rest is room, so that small pieces
  // go in without a call each.
  mutable std::string out_;
  std::size_t len_ = 0;
  std::string scratch_;
  std::optional<support::FunctionRef<void(std::string_view)>> sink_;
  struct Frame {
    bool array;
    bool empty = true;
  };
  std::vector<Frame> frames_;
  bool after_key_ = false;
  bool complete_ = false;  // the document's one value has begun
};

// Appends `text` as a JSON string: only the quotation mark, the backslash and
// control characters are escaped.
void append_json_string(std::string& out, std::string_view text);

// The compact text of a generic value.
std::string to_json(const Value& v);

}  // namespace quorin_common::wire
