#pragma once
// Reading a whole document and writing compact text.
#include <string>
#include <string_view>

#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/reader.hpp"
#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/serde.hpp"

namespace quorin_common::wire {

// The one value of the reader's text and nothing but whitespace around it.
template <class T>
Result<T> read_whole(JsonReader& reader) {
  T value{};
  if (auto s = Serde<T>::read(reader, value); !s) return std::unexpected(reader.fix_position(std::move(s.error())));
  if (auto s = reader.end(); !s) return std::unexpected(std::move(s.error()));
  return value;
}

// One value and nothing but whitespace around it.
template <class T>
Result<T> from_json(std::string_view text) {
  JsonReader reader(text);
  return read_whole<T>(reader);
}

// The same reading through the visitor interface rather than the typed text
// readers; both must give the same value or the same error at the same
// position (the tests and the differential fuzzer hold them to it).
template <class T>
Result<T> from_json_visiting(std::string_view text) {
  JsonReader reader(text);
  T value{};
  if (auto s = Serde<T>::read(static_cast<Deserializer&>(reader), value); !s) {
    return std::unexpected(reader.fix_position(std::move(s.error())));
  }
  if (auto s = reader.end(); !s) return std::unexpected(std::move(s.error()));
  return value;
}

// The bytes of an HTTP response body.
template <class T>
Result<T> from_body(std::string_view bytes) {
  return from_json<T>(bytes);
}

// The same, telling `progress` how far a list that is the whole body has
// been read (see JsonReader::on_progress).
template <class T>
Result<T> from_body(std::string_view bytes, support::FunctionRef<void(std::size_t)> progress) {
  JsonReader reader(bytes);
  reader.on_progress(&progress);
  return read_whole<T>(reader);
}

// The text of a WebSocket text message.
template <class T>
Result<T> from_ws_text(std::string_view text) {
  return from_json<T>(text);
}

// Reads the document into buffered content first, then the value from it, as
// a tagged enumeration does with content that came before its tag.
template <class T>
Result<T> from_buffered(std::string_view text) {
  JsonReader reader(text);
  Content content;
  WIRE_TRY(reader.read_content(content));
  ContentDeserializer d(content);
  T value{};
  if (auto s = Serde<T>::read(d, value); !s) return std::unexpected(reader.fix_position(std::move(s.error())));
  WIRE_TRY(reader.end());
  return value;
}

template <class T>
std::string to_json(const T& value) {
  JsonWriter w;
  Serde<T>::write(w, value);
  return w.take();
}

template <class T>
std::string to_pretty_json(const T& value) {
  JsonWriter w(JsonWriter::Style::Pretty);
  Serde<T>::write(w, value);
  return w.take();
}

}  // namespace quorin_common::wire
