/*
 * Appends Value and PollDataType to the list handed in, under the names that `decode TYPE` looks
 * for.
 */
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/value.hpp"
#include "wire_registry.hpp"

namespace quorin_tools {

void add_base_types(std::vector<WireType>& out) {
  using namespace quorin_common;
  out.push_back(wire_type<wire::Value>("Value"));
  out.push_back(wire_type<protocol::api::PollDataType>("PollDataType"));
}

}  // namespace quorin_tools
