/*
 * Leaves the list handed to it as it was, adding no types.
 */
#include "wire_registry.hpp"

namespace quorin_tools {

void add_model_types_b(std::vector<WireType>& out) { (void)out; }

}  // namespace quorin_tools
