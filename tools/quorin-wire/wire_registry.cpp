#include "wire_registry.hpp"

namespace quorin_tools {

const std::vector<WireType>& wire_types() {
  static const std::vector<WireType> types = [] {
    std::vector<WireType> t;
    add_base_types(t);
    add_model_types_a(t);
    add_model_types_b(t);
    add_protocol_types(t);
    return t;
  }();
  return types;
}

}  // namespace quorin_tools
