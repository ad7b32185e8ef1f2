#include "quorin_common/models/permission.hpp"

#include <cstddef>

#include "quorin_common/wire/reader.hpp"

namespace quorin_common::models {

namespace {

struct PermissionInfo {
  std::string_view wire;
  std::string_view debug;
  PermissionCategory category;
  std::string_view label;
};

using C = PermissionCategory;

constexpr std::array<PermissionInfo, 26> kPermissions = {{
    {"devices:read", "DevicesRead", C::Devices, "Просмотр приборов"},
    {"devices:create", "DevicesCreate", C::Devices, "Создание приборов"},
    {"devices:update", "DevicesUpdate", C::Devices, "Изменение приборов"},
    {"devices:delete", "DevicesDelete", C::Devices, "Удаление приборов"},
    {"devices:import", "DevicesImport", C::Devices, "Импорт приборов из XLS"},
    {"facilities:read", "FacilitiesRead", C::Facilities, "Просмотр объектов"},
    {"facilities:create", "FacilitiesCreate", C::Facilities, "Создание объектов"},
    {"facilities:update", "FacilitiesUpdate", C::Facilities, "Изменение объектов"},
    {"facilities:delete", "FacilitiesDelete", C::Facilities, "Удаление объектов"},
    {"schedules:read", "SchedulesRead", C::Schedules, "Просмотр правил опроса"},
    {"schedules:create", "SchedulesCreate", C::Schedules, "Создание правил"},
    {"schedules:update", "SchedulesUpdate", C::Schedules, "Изменение правил"},
    {"schedules:delete", "SchedulesDelete", C::Schedules, "Удаление правил"},
    {"schedules:run", "SchedulesRun", C::Schedules, "Запуск правил вручную"},
    {"scheduler:control", "SchedulerControl", C::Scheduler, "Управление планировщиком (старт/стоп)"},
    {"readings:read", "ReadingsRead", C::Readings, "Просмотр показаний"},
    {"readings:export", "ReadingsExport", C::Readings, "Экспорт показаний"},
    {"archives:read", "ArchivesRead", C::Archives, "Просмотр архивов"},
    {"archives:delete", "ArchivesDelete", C::Archives, "Удаление архивов"},
    {"users:read", "UsersRead", C::Users, "Просмотр пользователей"},
    {"users:manage", "UsersManage", C::Users, "Управление пользователями"},
    {"roles:read", "RolesRead", C::Roles, "Просмотр ролей"},
    {"roles:manage", "RolesManage", C::Roles, "Управление ролями"},
    {"journal:read", "JournalRead", C::Journal, "Просмотр журнала событий"},
    {"server:config:read", "ServerConfigRead", C::ServerConfig, "Просмотр конфигурации сервера"},
    {"server:config:update", "ServerConfigUpdate", C::ServerConfig, "Изменение конфигурации сервера"},
}};

constexpr std::array<std::string_view, 10> kCategoryTitles = {
    "Приборы", "Объекты",      "Правила опроса", "Планировщик",    "Показания",
    "Архивы",  "Пользователи", "Роли",           "Журнал событий", "Конфигурация сервера",
};

const PermissionInfo& info(Permission p) { return kPermissions[static_cast<std::size_t>(p)]; }

class PermissionVisitor final : public wire::Visitor {
 public:
  explicit PermissionVisitor(Permission& out) : out_(out) {}
  std::string expecting() const override { return "a string"; }
  wire::Status visit_str(std::string_view v) override {
    auto p = parse_permission(v);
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
  static constexpr std::array<Permission, 26> kAll = [] {
    std::array<Permission, 26> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Permission>(i);
    return all;
  }();
  return kAll;
}

const std::array<PermissionCategory, 10>& all_permission_categories() {
  static constexpr std::array<PermissionCategory, 10> kAll = [] {
    std::array<PermissionCategory, 10> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<PermissionCategory>(i);
    return all;
  }();
  return kAll;
}

std::string_view as_str(Permission p) { return info(p).wire; }

std::expected<Permission, ParsePermissionError> parse_permission(std::string_view text) {
  // string_view equality compares the lengths first, then the bytes.
  for (std::size_t i = 0; i < kPermissions.size(); ++i) {
    if (kPermissions[i].wire == text) return static_cast<Permission>(i);
  }
  return std::unexpected(ParsePermissionError{std::string(text)});
}

std::string_view debug_text(Permission p) { return info(p).debug; }

PermissionCategory category(Permission p) { return info(p).category; }

std::string_view label(Permission p) { return info(p).label; }

std::string_view label(PermissionCategory c) { return kCategoryTitles[static_cast<std::size_t>(c)]; }

std::vector<std::pair<PermissionCategory, std::vector<Permission>>> group_by_category(
    const std::vector<Permission>& permissions) {
  std::array<bool, 26> held{};
  for (Permission p : permissions) held[static_cast<std::size_t>(p)] = true;
  std::vector<std::pair<PermissionCategory, std::vector<Permission>>> groups;
  for (PermissionCategory c : all_permission_categories()) {
    std::vector<Permission> members;
    for (Permission p : all_permissions()) {
      if (held[static_cast<std::size_t>(p)] && category(p) == c) members.push_back(p);
    }
    if (!members.empty()) groups.emplace_back(c, std::move(members));
  }
  return groups;
}

}  // namespace quorin_common::models

namespace quorin_common::wire {

Status Serde<models::Permission>::read(Deserializer& d, models::Permission& out) {
  models::PermissionVisitor v(out);
  return d.deserialize_str(v);
}

void Serde<models::Permission>::write(JsonWriter& w, const models::Permission& v) { w.string(models::as_str(v)); }

}  // namespace quorin_common::wire
