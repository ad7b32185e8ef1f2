#pragma once
// Reading a document as one protocol type and describing the outcome: the
// compact text of what was read, or the error with its position.
#include <string>
#include <string_view>

#include "quorin_common/wire/decode.hpp"

namespace protocol_test {

namespace w = quorin_common::wire;

enum class Path { Body, Ws, Buffered };

template <class T>
std::string outcome(std::string_view doc, Path path = Path::Body) {
  w::Result<T> r = path == Path::Buffered ? w::from_buffered<T>(doc)
                   : path == Path::Ws     ? w::from_ws_text<T>(doc)
                                          : w::from_body<T>(doc);
  return r ? w::to_json(*r) : r.error().to_string();
}

inline constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
inline constexpr std::string_view kId2 = "0f8fad5b-d9cb-469f-a165-70867728950e";

}  // namespace protocol_test
