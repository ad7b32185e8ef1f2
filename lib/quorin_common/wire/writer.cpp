/*
 * Builds JSON text in one growing buffer and stops the program when calls come in an order that
 * gives no document. A value call goes through before_value(), which uses up a pending key or adds
 * the comma and indent, then writes at the end of out_ through room(), with len_ marking how much
 * is written. frames_ holds the open containers and after_key_ tells of a key still waiting for
 * its value; text() and take() demand that neither is left over. With a sink set, grow() and
 * take() hand the written bytes on and start the buffer again.
 */
#include "quorin_common/wire/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "support/fatal.hpp"
#include "support/number_text.hpp"

namespace quorin_common::wire {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// True when one of the eight bytes is '"', '\\' or a control character.
bool needs_escape(std::uint64_t v) {
  // Nonzero exactly when some byte of x is zero; the XOR below turns a byte equal to the wanted
  // character into that zero.
  auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  // The last term finds bytes under 0x20: 0x0A - 0x20 borrows and sets the top bit, while `& ~v`
  // drops bytes from 0x80 up, so UTF-8 text passes.
  return (has_zero(v ^ (kOnes * '"')) | has_zero(v ^ (kOnes * '\\')) | ((v - kOnes * 0x20) & ~v & kHighs)) != 0;
}

// Copies a short run byte by byte rather than through a call.
void copy_bytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

// True when no byte of `text` needs an escape.
bool plain_text(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, data + i, 8);
    if (needs_escape(v)) return false;
  }
  for (; i < size; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '"' || c == '\\' || c < 0x20) return false;
  }
  return true;
}

void append_escaped(std::string& out, std::string_view text);

}  // namespace

void append_json_string(std::string& out, std::string_view text) { append_escaped(out, text); }

namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (true) {
    // Whole words without a byte to escape go in one piece.
    while (i + 8 <= size) {
      std::uint64_t v;
      std::memcpy(&v, data + i, 8);
      if (needs_escape(v)) break;
      i += 8;
    }
    if (i >= size) break;
    auto c = static_cast<unsigned char>(data[i]);
    const char* esc = nullptr;
    switch (c) {
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      case '\b': esc = "\\b"; break;
      case '\t': esc = "\\t"; break;
      case '\n': esc = "\\n"; break;
      case '\f': esc = "\\f"; break;
      case '\r': esc = "\\r"; break;
      default:
        if (c >= 0x20) {
          // A plain byte only lengthens the run; the next turn tries whole words again from the
          // byte after it.
          ++i;
          continue;
        }
    }
    // Copies the plain bytes gathered before this one: for `ab`, a newline and `cd` that is `ab`,
    // then run becomes 3 and the append after the loop adds `cd`.
    out.append(data + run, i - run);
    run = i + 1;
    if (esc) {
      out += esc;
    } else {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
    ++i;
  }
  out.append(data + run, size - run);
  out.push_back('"');
}

}  // namespace

// Doubles the room; the new bytes are left as they are (not zeroed), since
// only written bytes are kept.
void JsonWriter::grow(std::size_t n) {
  constexpr std::size_t kPiece = 64 * 1024;
  // Waiting for 64 KiB keeps the sink from being called for small pieces.
  if (sink_ && len_ >= kPiece) {
    (*sink_)(std::string_view(out_.data(), len_));
    len_ = 0;
    if (out_.size() >= n) return;
  }
  // The second size counts when doubling is too little: the first one-byte write into an empty
  // buffer asks for 257.
  out_.resize_and_overwrite(std::max(2 * out_.size(), len_ + n + 256), [](char*, std::size_t size) { return size; });
}

void JsonWriter::put(std::string_view s) {
  char* p = room(s.size());
  copy_bytes(p, s.data(), s.size());
  len_ += s.size();
}

// A text as a JSON string, then `suffix` when there is one.
void JsonWriter::put_string(std::string_view s, char suffix) {
  if (plain_text(s)) [[likely]] {
    const std::size_t n = s.size();
    // Room for two quotes and the suffix. A zero suffix is stored too but not counted in len_, so
    // the next write covers it.
    char* p = room(n + 3);
    p[0] = '"';
    copy_bytes(p + 1, s.data(), n);
    p[n + 1] = '"';
    p[n + 2] = suffix;
    len_ += n + 2 + (suffix ? 1 : 0);
    return;
  }
  scratch_.clear();
  append_escaped(scratch_, s);
  put(scratch_);
  if (suffix) put(suffix);
}

void JsonWriter::newline_indent() {
  put('\n');
  // Two blanks for each open container. The end calls pop their frame first, so a closing bracket
  // lines up with the line that opened it.
  const std::size_t n = frames_.size() * 2;
  char* p = room(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = ' ';
  len_ += n;
}

void JsonWriter::before_value() {
  // key() has already written the comma and the indent, so the value follows directly.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (frames_.empty()) {
    // Set as soon as the top-level value begins, so a second one stops the program until take()
    // clears the flag.
    QUORIN_CHECK(!complete_, "JsonWriter: a second value after the document's one value");
    complete_ = true;
    return;
  }
  Frame& f = frames_.back();
  QUORIN_CHECK(f.array, "JsonWriter: a value inside an object without key()");
  if (!f.empty) put(',');
  f.empty = false;
  if (style_ == Style::Pretty) newline_indent();
}

const std::string& JsonWriter::text() const {
  QUORIN_CHECK(frames_.empty() && !after_key_, "JsonWriter: the document is unfinished");
  // Cuts off the spare room so that the string ends at the last written byte; a later write has to
  // grow it again.
  out_.resize(len_);
  return out_;
}

std::string JsonWriter::take() {
  QUORIN_CHECK(frames_.empty() && !after_key_, "JsonWriter: the document is unfinished");
  complete_ = false;
  if (sink_) {
    (*sink_)(std::string_view(out_.data(), len_));
    len_ = 0;
  }
  out_.resize(len_);
  std::string out = std::move(out_);
  // A moved-from string has unspecified content, so it is emptied together with len_ to let the
  // writer start again.
  out_.clear();
  len_ = 0;
  return out;
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::boolean(bool v) {
  before_value();
  put(v ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::u64(std::uint64_t v) {
  before_value();
  // The longest 64-bit numbers take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char* p = room(24);
  len_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - out_.data());
}

void JsonWriter::i64(std::int64_t v) {
  before_value();
  char* p = room(24);
  len_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - out_.data());
}

void JsonWriter::f64(double v) {
  before_value();
  scratch_.clear();
  support::append_f64(scratch_, v);
  put(scratch_);
}

void JsonWriter::string(std::string_view v) {
  before_value();
  put_string(v, 0);
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  // The text goes in as it stands; Pretty style indents the place before it but not its inside.
  put(json);
}

void JsonWriter::begin_object() {
  before_value();
  put('{');
  // Pushed after before_value(), which has to place the comma in the parent's frame and not in
  // this one.
  frames_.push_back({false});
}

void JsonWriter::key(std::string_view k) {
  QUORIN_CHECK(!frames_.empty() && !frames_.back().array, "JsonWriter: key() outside an object");
  QUORIN_CHECK(!after_key_, "JsonWriter: key() twice without a value between");
  Frame& f = frames_.back();
  if (!f.empty) put(',');
  f.empty = false;
  if (style_ == Style::Pretty) {
    newline_indent();
    put_string(k, ':');
    put(' ');
  } else {
    put_string(k, ':');
  }
  // Makes before_value() skip its separator, and makes another key() or end_object() stop until
  // the value comes.
  after_key_ = true;
}

void JsonWriter::end_object() {
  QUORIN_CHECK(!frames_.empty() && !frames_.back().array, "JsonWriter: end_object() with no object open");
  QUORIN_CHECK(!after_key_, "JsonWriter: end_object() after a key without its value");
  // Read before the pop destroys the frame; an empty object then stays `{}` in Pretty style too.
  bool empty = frames_.back().empty;
  frames_.pop_back();
  if (style_ == Style::Pretty && !empty) newline_indent();
  put('}');
}

void JsonWriter::begin_array() {
  before_value();
  put('[');
  frames_.push_back({true});
}

void JsonWriter::end_array() {
  QUORIN_CHECK(!frames_.empty() && frames_.back().array, "JsonWriter: end_array() with no array open");
  bool empty = frames_.back().empty;
  frames_.pop_back();
  if (style_ == Style::Pretty && !empty) newline_indent();
  put(']');
}

void JsonWriter::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: null(); return;
    case Value::Kind::Bool: boolean(*v.as_bool()); return;
    case Value::Kind::U64: u64(*v.as_u64()); return;
    case Value::Kind::I64: i64(*v.as_i64()); return;
    case Value::Kind::F64: f64(*v.as_f64()); return;
    case Value::Kind::String: string(*v.as_string()); return;
    case Value::Kind::Array:
      begin_array();
      // Recursion goes as deep as the value is nested, with begin and end calls paired at each
      // level.
      for (const auto& item : *v.as_array()) value(item);
      end_array();
      return;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [k, item] : *v.as_object()) {
        key(k);
        value(item);
      }
      end_object();
      return;
  }
}

std::string to_json(const Value& v) {
  JsonWriter w;
  w.value(v);
  return w.take();
}

}  // namespace quorin_common::wire
