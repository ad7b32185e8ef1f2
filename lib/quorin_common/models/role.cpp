#include "quorin_common/models/role.hpp"

namespace quorin_common::models {

bool operator==(const Role& a, const Role& b) {
  // The cheapest tests first; none differs from an empty description.
  return a.is_system == b.is_system && a.id == b.id && a.name == b.name && a.description == b.description &&
         a.permissions == b.permissions && a.created_at == b.created_at && a.updated_at == b.updated_at;
}

}  // namespace quorin_common::models
