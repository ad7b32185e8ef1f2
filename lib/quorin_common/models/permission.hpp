#pragma once
// The permission vocabulary of the server's roles: wire texts, categories,
// labels and the exact parse of a permission text.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"

namespace quorin_common::models {

enum class Permission : std::uint8_t {
  DevicesRead,
  DevicesCreate,
  DevicesUpdate,
  DevicesDelete,
  DevicesImport,
  FacilitiesRead,
  FacilitiesCreate,
  FacilitiesUpdate,
  FacilitiesDelete,
  SchedulesRead,
  SchedulesCreate,
  SchedulesUpdate,
  SchedulesDelete,
  SchedulesRun,
  SchedulerControl,
  ReadingsRead,
  ReadingsExport,
  ArchivesRead,
  ArchivesDelete,
  UsersRead,
  UsersManage,
  RolesRead,
  RolesManage,
  JournalRead,
  ServerConfigRead,
  ServerConfigUpdate,
};

enum class PermissionCategory : std::uint8_t {
  Devices,
  Facilities,
  Schedules,
  Scheduler,
  Readings,
  Archives,
  Users,
  Roles,
  Journal,
  ServerConfig,
};

// The input that matched no permission, unchanged.
struct ParsePermissionError {
  std::string input;
  // "unknown permission: " followed by the input.
  std::string to_string() const;
  friend bool operator==(const ParsePermissionError&, const ParsePermissionError&) = default;
};

// Every permission / category, in table order.
const std::array<Permission, 26>& all_permissions();
const std::array<PermissionCategory, 10>& all_permission_categories();

// The wire text, e.g. "server:config:update".
std::string_view to_string(Permission p);
// Exact match of the whole text against the wire texts.
[[nodiscard]] std::expected<Permission, ParsePermissionError> parse_permission(std::string_view text);
// The variant name, e.g. "RolesManage".
std::string_view debug_string(Permission p);
PermissionCategory category(Permission p);
// The display label of a permission, e.g. "Управление ролями".
std::string_view label(Permission p);
// The display title of a category, e.g. "Роли".
std::string_view label(PermissionCategory c);

// For each category in order, the given permissions of that category in
// permission order (each once); categories without one are left out.
std::vector<std::pair<PermissionCategory, std::vector<Permission>>> group_by_category(
    const std::vector<Permission>& permissions);

}  // namespace quorin_common::models

// A permission travels as the JSON string of its wire text.
QUORIN_DECLARE_SERDE(quorin_common::models::Permission);
