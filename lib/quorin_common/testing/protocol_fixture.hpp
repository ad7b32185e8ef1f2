#pragma once
// The protocol tests compare what was read as its bare compact text (the
// replies are long, and most cases are failures), on any read path.
#include <string>
#include <string_view>

#include "quorin_common/testing/doc.hpp"
#include "quorin_common/testing/outcome.hpp"

namespace quorin_common::testing {

// The compact text of what was read, or the error with its position.
template <class T>
std::string written_or_error(std::string_view doc, Path path = Path::Body) {
  auto r = read<T>(doc, path);
  return r ? wire::to_json(*r) : r.error().to_string();
}

}  // namespace quorin_common::testing
