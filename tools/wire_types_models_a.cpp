/*
 * Adds no types to the list, and settings-entry just returns exit code 2, printing nothing.
 */
#include "wire_registry.hpp"

namespace quorin_tools {

void add_model_types_a(std::vector<WireType>& out) { (void)out; }

}  // namespace quorin_tools

namespace quorin_tools {

int settings_entry_command(int, char**) { return 2; }

}  // namespace quorin_tools
