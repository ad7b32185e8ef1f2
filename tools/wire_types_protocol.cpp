/*
 * Adds no types; encode-client and debug return exit code 2 without reading input or printing.
 */
#include "wire_registry.hpp"

namespace quorin_tools {

void add_protocol_types(std::vector<WireType>& out) { (void)out; }

}  // namespace quorin_tools

namespace quorin_tools {

int encode_client_command(int, char**) { return 2; }
int debug_command(int, char**) { return 2; }

}  // namespace quorin_tools
