/*
 * Keeps what is known of each permission in one table: wire text, debug name, category and Russian
 * label. Lookups by value go through info, while parse_permission searches the table by wire text.
 * JSON reading passes its string to that same parser and JSON writing uses to_string, so JSON and
 * plain text accept and produce the same names. Both tables stand in enum order, which also fixes
 * the order of the lists and groups handed out.
 */
#include "quorin_common/models/permission.hpp"

#include <cstddef>

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

namespace {

struct PermissionRow {
  Permission value;
  std::string_view wire;
  std::string_view debug;
  PermissionCategory category;
  std::string_view label;
};

using C = PermissionCategory;
using P = Permission;

// The category is stored and not cut from the wire text, since the part before the first colon
// need not name it: "server:config:read" belongs to ServerConfig. The size, 26, must agree with
// the array type that all_permissions returns.
constexpr std::array<PermissionRow, 26> kPermissions = {{
    {P::DevicesRead, "devices:read", "DevicesRead", C::Devices, "Просмотр приборов"},
    {P::DevicesCreate, "devices:create", "DevicesCreate", C::Devices, "Создание приборов"},
    {P::DevicesUpdate, "devices:update", "DevicesUpdate", C::Devices, "Изменение приборов"},
    {P::DevicesDelete, "devices:delete", "DevicesDelete", C::Devices, "Удаление приборов"},
    {P::DevicesImport, "devices:import", "DevicesImport", C::Devices, "Импорт приборов из XLS"},
    {P::FacilitiesRead, "facilities:read", "FacilitiesRead", C::Facilities, "Просмотр объектов"},
    {P::FacilitiesCreate, "facilities:create", "FacilitiesCreate", C::Facilities, "Создание объектов"},
    {P::FacilitiesUpdate, "facilities:update", "FacilitiesUpdate", C::Facilities, "Изменение объектов"},
    {P::FacilitiesDelete, "facilities:delete", "FacilitiesDelete", C::Facilities, "Удаление объектов"},
    {P::SchedulesRead, "schedules:read", "SchedulesRead", C::Schedules, "Просмотр правил опроса"},
    {P::SchedulesCreate, "schedules:create", "SchedulesCreate", C::Schedules, "Создание правил"},
    {P::SchedulesUpdate, "schedules:update", "SchedulesUpdate", C::Schedules, "Изменение правил"},
    {P::SchedulesDelete, "schedules:delete", "SchedulesDelete", C::Schedules, "Удаление правил"},
    {P::SchedulesRun, "schedules:run", "SchedulesRun", C::Schedules, "Запуск правил вручную"},
    {P::SchedulerControl, "scheduler:control", "SchedulerControl", C::Scheduler, "Управление планировщиком (старт/стоп)"},
    {P::ReadingsRead, "readings:read", "ReadingsRead", C::Readings, "Просмотр показаний"},
    {P::ReadingsExport, "readings:export", "ReadingsExport", C::Readings, "Экспорт показаний"},
    {P::ArchivesRead, "archives:read", "ArchivesRead", C::Archives, "Просмотр архивов"},
    {P::ArchivesDelete, "archives:delete", "ArchivesDelete", C::Archives, "Удаление архивов"},
    {P::UsersRead, "users:read", "UsersRead", C::Users, "Просмотр пользователей"},
    {P::UsersManage, "users:manage", "UsersManage", C::Users, "Управление пользователями"},
    {P::RolesRead, "roles:read", "RolesRead", C::Roles, "Просмотр ролей"},
    {P::RolesManage, "roles:manage", "RolesManage", C::Roles, "Управление ролями"},
    {P::JournalRead, "journal:read", "JournalRead", C::Journal, "Просмотр журнала событий"},
    {P::ServerConfigRead, "server:config:read", "ServerConfigRead", C::ServerConfig, "Просмотр конфигурации сервера"},
    {P::ServerConfigUpdate, "server:config:update", "ServerConfigUpdate", C::ServerConfig, "Изменение конфигурации сервера"},
}};

// Breaks the build when the rows leave enum order; a permission added at the end must be named
// here in place of ServerConfigUpdate.
static_assert(rows_in_order(kPermissions, P::ServerConfigUpdate));

struct CategoryRow {
  PermissionCategory value;
  std::string_view label;
};

// The row order is the order in which group_by_category returns its groups.
constexpr std::array<CategoryRow, 10> kCategories = {{
    {C::Devices, "Приборы"},
    {C::Facilities, "Объекты"},
    {C::Schedules, "Правила опроса"},
    {C::Scheduler, "Планировщик"},
    {C::Readings, "Показания"},
    {C::Archives, "Архивы"},
    {C::Users, "Пользователи"},
    {C::Roles, "Роли"},
    {C::Journal, "Журнал событий"},
    {C::ServerConfig, "Конфигурация сервера"},
}};
static_assert(rows_in_order(kCategories, C::ServerConfig));

// The reference points into a constant table, so the string views taken from it stay valid for the
// whole run.
const PermissionRow& info(Permission p) { return row_of(kPermissions, p); }

// Turns a JSON string into a permission. The target is held by reference and written only after a
// successful parse, so an unknown name leaves it as it was.
class PermissionVisitor final : public wire::Visitor {
 public:
  explicit PermissionVisitor(Permission& out) : out_(out) {}
  std::string expecting() const override { return "a string"; }
  wire::Status visit_str(std::string_view v) override {
    auto p = parse_permission(v);
    // Carries the parser's message over, so a bad name in JSON reads "unknown permission: x" and
    // not the unknown variant text.
    if (!p) return std::unexpected(wire::custom_error(p.error().to_string()));
    out_ = *p;
    return {};
  }

 private:
  Permission& out_;
};

}  // namespace

std::string ParsePermissionError::to_string() const { return "unknown permission: " + input; }

const std::array<Permission, 26>& all_permissions() {
  // Static, because the function returns a reference that must outlive the call.
  static constexpr auto kAll = values_of(kPermissions);
  return kAll;
}

const std::array<PermissionCategory, 10>& all_permission_categories() {
  static constexpr auto kAll = values_of(kCategories);
  return kAll;
}

std::string_view to_string(Permission p) { return info(p).wire; }

// The match is exact, so "Devices:Read" fails. The error keeps its own copy of the input and does
// not depend on the caller's buffer.
std::expected<Permission, ParsePermissionError> parse_permission(std::string_view text) {
  // string_view equality compares the lengths first, then the bytes.
  if (auto p = find_wire(kPermissions, text)) return *p;
  return std::unexpected(ParsePermissionError{std::string(text)});
}

std::string_view debug_string(Permission p) { return info(p).debug; }

PermissionCategory category(Permission p) { return info(p).category; }

std::string_view label(Permission p) { return info(p).label; }

std::string_view label(PermissionCategory c) { return row_of(kCategories, c).label; }

// Order and repeats in the input don't matter: UsersRead, DevicesRead, UsersRead gives Devices
// with DevicesRead, then Users with one UsersRead.
std::vector<std::pair<PermissionCategory, std::vector<Permission>>> group_by_category(
    const std::vector<Permission>& permissions) {
  // One flag per permission, indexed by enum value, which is what merges duplicates. Values must
  // be declared enumerators to stay within the 26 flags.
  std::array<bool, kPermissions.size()> held{};
  for (Permission p : permissions) held[static_cast<std::size_t>(p)] = true;
  std::vector<std::pair<PermissionCategory, std::vector<Permission>>> groups;
  for (PermissionCategory c : all_permission_categories()) {
    std::vector<Permission> members;
    for (Permission p : all_permissions()) {
      if (held[static_cast<std::size_t>(p)] && category(p) == c) members.push_back(p);
    }
    // Categories without a held permission are left out, so no group is empty and an empty input
    // gives an empty result.
    if (!members.empty()) groups.emplace_back(c, std::move(members));
  }
  return groups;
}

}  // namespace quorin_common::models

namespace quorin_common::wire {

// The visitor lives only for this call and refers to the caller's `out`; deserialize_str hands it
// the string, and its status is returned unchanged.
Status Serde<models::Permission>::read(Deserializer& d, models::Permission& out) {
  models::PermissionVisitor v(out);
  return d.deserialize_str(v);
}

void Serde<models::Permission>::write(JsonWriter& w, const models::Permission& v) { w.string(models::to_string(v)); }

}  // namespace quorin_common::wire

QUORIN_DEFINE_JSON_READ_BY_VISITOR(quorin_common::models::Permission)
