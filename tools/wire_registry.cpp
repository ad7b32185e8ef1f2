/*
 * Serves a fixed table of two record types, built on the first call of wire_types() and shared by
 * later callers.
 */
#include "wire_registry.hpp"

#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/value.hpp"

namespace quorin_tools {

const std::vector<WireType>& wire_types() {
  using namespace quorin_common;
  static const std::vector<WireType> types = {
      wire_type<wire::Value>("Value"),
      wire_type<protocol::api::PollDataType>("PollDataType"),
  };
  return types;
}

}  // namespace quorin_tools
