#pragma once
// Untagged choices: a value that comes in one of several forms, told apart
// only by trying them (a list of hours or a count; a number or a text).
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/serde.hpp"

namespace quorin_common::wire {

// "data did not match any variant of untagged enum {name}".
[[nodiscard]] Error untagged_mismatch(std::string_view name);

// Reads the value once into buffered content, then each alternative of `out`
// in order from it, and keeps the first that reads.
template <class... Ts>
[[nodiscard]] Status read_untagged(Deserializer& d, std::variant<Ts...>& out, std::string_view name) {
  Content content;
  WIRE_TRY(read_content(d, content));
  auto try_one = [&]<class T>(std::type_identity<T>) {
    T value{};
    ContentDeserializer buffered(content);
    if (!Serde<T>::read(buffered, value)) return false;
    out = std::move(value);
    return true;
  };
  if ((try_one(std::type_identity<Ts>{}) || ...)) return {};
  return std::unexpected(untagged_mismatch(name));
}

}  // namespace quorin_common::wire
