#include "quorin_common/wire/writer.hpp"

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
  auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (has_zero(v ^ (kOnes * '"')) | has_zero(v ^ (kOnes * '\\')) | ((v - kOnes * 0x20) & ~v & kHighs)) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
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
          ++i;
          continue;
        }
    }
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

void JsonWriter::newline_indent() {
  out_.push_back('\n');
  out_.append(frames_.size() * 2, ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (frames_.empty()) {
    QUORIN_CHECK(!complete_, "JsonWriter: a second value after the document's one value");
    complete_ = true;
    return;
  }
  Frame& f = frames_.back();
  QUORIN_CHECK(f.array, "JsonWriter: a value inside an object without key()");
  if (!f.empty) out_.push_back(',');
  f.empty = false;
  if (style_ == Style::Pretty) newline_indent();
}

const std::string& JsonWriter::text() const {
  QUORIN_CHECK(frames_.empty() && !after_key_, "JsonWriter: the document is unfinished");
  return out_;
}

std::string JsonWriter::take() {
  QUORIN_CHECK(frames_.empty() && !after_key_, "JsonWriter: the document is unfinished");
  complete_ = false;
  std::string out = std::move(out_);
  out_.clear();
  return out;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void JsonWriter::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::i64(std::int64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::f64(double v) {
  before_value();
  support::append_f64(out_, v);
}

void JsonWriter::string(std::string_view v) {
  before_value();
  append_json_string(out_, v);
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
}

std::string& JsonWriter::begin_raw() {
  before_value();
  return out_;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  frames_.push_back({false});
}

void JsonWriter::key(std::string_view k) {
  QUORIN_CHECK(!frames_.empty() && !frames_.back().array, "JsonWriter: key() outside an object");
  QUORIN_CHECK(!after_key_, "JsonWriter: key() twice without a value between");
  Frame& f = frames_.back();
  if (!f.empty) out_.push_back(',');
  f.empty = false;
  if (style_ == Style::Pretty) newline_indent();
  append_json_string(out_, k);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::end_object() {
  QUORIN_CHECK(!frames_.empty() && !frames_.back().array, "JsonWriter: end_object() with no object open");
  QUORIN_CHECK(!after_key_, "JsonWriter: end_object() after a key without its value");
  bool empty = frames_.back().empty;
  frames_.pop_back();
  if (style_ == Style::Pretty && !empty) newline_indent();
  out_.push_back('}');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  frames_.push_back({true});
}

void JsonWriter::end_array() {
  QUORIN_CHECK(!frames_.empty() && frames_.back().array, "JsonWriter: end_array() with no array open");
  bool empty = frames_.back().empty;
  frames_.pop_back();
  if (style_ == Style::Pretty && !empty) newline_indent();
  out_.push_back(']');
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
