#pragma once
// What reading a document gives, as one comparable text: "ok: " and the
// written value, or the error with its position.
#include <string>
#include <string_view>

#include "quorin_common/wire/decode.hpp"

namespace quorin_test {

template <class T>
std::string describe(const quorin_common::wire::Result<T>& r) {
  if (!r) return r.error().to_string();
  return "ok: " + quorin_common::wire::to_json(*r);
}

template <class T>
std::string outcome(std::string_view doc) {
  return describe(quorin_common::wire::from_body<T>(doc));
}

template <class T>
std::string ws_outcome(std::string_view doc) {
  return describe(quorin_common::wire::from_ws_text<T>(doc));
}

template <class T>
std::string buffered_outcome(std::string_view doc) {
  return describe(quorin_common::wire::from_buffered<T>(doc));
}

}  // namespace quorin_test
