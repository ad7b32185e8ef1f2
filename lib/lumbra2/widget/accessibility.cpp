/*
 * Turns a role into its table name, or "Role(n)" for a byte beyond the table.
 */
#include "lumbra2/widget/accessibility.hpp"

#include <fmt/format.h>

namespace lumbra2::widget {

std::string to_string(A11yRole role) {
  const std::size_t index = std::to_underlying(role);
  if (index >= kRoles.size()) return fmt::format("Role({})", index);
  return std::string(kRoles[index].name);
}

}  // namespace lumbra2::widget
