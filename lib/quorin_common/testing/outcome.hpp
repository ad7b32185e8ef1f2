#pragma once
// What reading a document gives, as one comparable text: "ok: " and the
// written value, or the error with its position.
#include <string>
#include <string_view>

#include "quorin_common/wire/decode.hpp"

namespace quorin_common::testing {

// The three ways a document reaches a record: an HTTP body, a WebSocket text
// message, and buffered content (as a tagged enumeration reads it).
enum class Path { Body, Ws, Buffered };

template <class T>
std::string describe(const wire::Result<T>& r);

// From text; when the typed text readers and the visitor readers disagree on
// whether the document reads, or on the error and its position, the reading
// fails with both outcomes. (Values are left to the test: a record may
// default a field to the current time.)
template <class T>
wire::Result<T> read_text(std::string_view doc) {
  auto direct = wire::from_json<T>(doc);
  auto visiting = wire::from_json_visiting<T>(doc);
  if (direct.has_value() != visiting.has_value() || (!direct && direct.error() != visiting.error())) {
    return std::unexpected(wire::Error{"text and visitor readers differ: `" + describe(direct) + "` and `" +
                                       describe(visiting) + "`"});
  }
  return direct;
}

template <class T>
wire::Result<T> read(std::string_view doc, Path path = Path::Body) {
  switch (path) {
    case Path::Ws:
      return read_text<T>(doc);
    case Path::Buffered:
      return wire::from_buffered<T>(doc);
    case Path::Body:
      break;
  }
  return read_text<T>(doc);
}

// "ok: " and the compact text of the value, or the error with its position.
template <class T>
std::string describe(const wire::Result<T>& r) {
  if (!r) return r.error().to_string();
  return "ok: " + wire::to_json(*r);
}

template <class T>
std::string outcome(std::string_view doc, Path path = Path::Body) {
  return describe(read<T>(doc, path));
}

// The error message without its position, or "no error".
template <class T>
std::string error_of(std::string_view doc, Path path = Path::Body) {
  auto r = read<T>(doc, path);
  return r ? std::string("no error") : r.error().message;
}

// What every path gives when they agree: "ok: " and the value, or the error
// message without its position (positions differ on buffered content, which
// reports where the document ended). When the paths disagree, all three.
template <class T>
std::string on_every_path(std::string_view doc) {
  auto text = [&](Path path) {
    auto r = read<T>(doc, path);
    return r ? describe(r) : r.error().message;
  };
  std::string body = text(Path::Body);
  std::string ws = text(Path::Ws);
  std::string buffered = text(Path::Buffered);
  if (body == ws && body == buffered) return body;
  return "paths differ: body `" + body + "`, ws `" + ws + "`, buffered `" + buffered + "`";
}

}  // namespace quorin_common::testing
