/*
 * Names a role by using its enum value as index into kRoles; values beyond the table become
 * "Role(n)".
 */
#include "lumbra2/a11y/types.hpp"

#include <fmt/format.h>

namespace lumbra2::a11y {

std::string to_string(A11yRole role) {
  const std::size_t index = std::to_underlying(role);
  if (index >= kRoles.size()) return fmt::format("Role({})", index);
  return std::string(kRoles[index].name);
}

}  // namespace lumbra2::a11y
