#include "quorin_common/models/permission.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::all_permission_categories;
using quorin_common::models::all_permissions;
using quorin_common::models::to_string;
using quorin_common::models::category;
using quorin_common::models::debug_string;
using quorin_common::models::group_by_category;
using quorin_common::models::label;
using quorin_common::models::parse_permission;
using quorin_common::models::Permission;
using quorin_common::models::PermissionCategory;
using quorin_common::wire::from_body;
using quorin_common::wire::to_json;

struct Row {
  Permission permission;
  std::string_view wire;
  std::string_view debug;
  PermissionCategory category;
  std::string_view label;
};

using C = PermissionCategory;
using P = Permission;

const Row kTable[] = {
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
    {P::SchedulerControl, "scheduler:control", "SchedulerControl", C::Scheduler,
     "Управление планировщиком (старт/стоп)"},
    {P::ReadingsRead, "readings:read", "ReadingsRead", C::Readings, "Просмотр показаний"},
    {P::ReadingsExport, "readings:export", "ReadingsExport", C::Readings, "Экспорт показаний"},
    {P::ArchivesRead, "archives:read", "ArchivesRead", C::Archives, "Просмотр архивов"},
    {P::ArchivesDelete, "archives:delete", "ArchivesDelete", C::Archives, "Удаление архивов"},
    {P::UsersRead, "users:read", "UsersRead", C::Users, "Просмотр пользователей"},
    {P::UsersManage, "users:manage", "UsersManage", C::Users, "Управление пользователями"},
    {P::RolesRead, "roles:read", "RolesRead", C::Roles, "Просмотр ролей"},
    {P::RolesManage, "roles:manage", "RolesManage", C::Roles, "Управление ролями"},
    {P::JournalRead, "journal:read", "JournalRead", C::Journal, "Просмотр журнала событий"},
    {P::ServerConfigRead, "server:config:read", "ServerConfigRead", C::ServerConfig,
     "Просмотр конфигурации сервера"},
    {P::ServerConfigUpdate, "server:config:update", "ServerConfigUpdate", C::ServerConfig,
     "Изменение конфигурации сервера"},
};

TEST(Permission, TableOfTextsCategoriesAndLabels) {
  ASSERT_EQ(std::size(kTable), all_permissions().size());
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    const Row& row = kTable[i];
    EXPECT_EQ(all_permissions()[i], row.permission);
    EXPECT_EQ(static_cast<std::size_t>(row.permission), i);
    EXPECT_EQ(to_string(row.permission), row.wire);
    EXPECT_EQ(debug_string(row.permission), row.debug);
    EXPECT_EQ(category(row.permission), row.category) << row.wire;
    EXPECT_EQ(label(row.permission), row.label);
    EXPECT_EQ(parse_permission(row.wire), row.permission) << row.wire;
    // Read from JSON and written back as the same text.
    std::string json = "\"" + std::string(row.wire) + "\"";
    auto read = from_body<Permission>(json);
    ASSERT_TRUE(read) << row.wire;
    EXPECT_EQ(*read, row.permission);
    EXPECT_EQ(to_json(*read), json);
  }
  EXPECT_EQ(sizeof(Permission), 1u);
}

TEST(Permission, CategoryTitlesInOrder) {
  const std::pair<PermissionCategory, std::string_view> titles[] = {
      {C::Devices, "Приборы"},         {C::Facilities, "Объекты"},
      {C::Schedules, "Правила опроса"}, {C::Scheduler, "Планировщик"},
      {C::Readings, "Показания"},       {C::Archives, "Архивы"},
      {C::Users, "Пользователи"},       {C::Roles, "Роли"},
      {C::Journal, "Журнал событий"},   {C::ServerConfig, "Конфигурация сервера"},
  };
  ASSERT_EQ(all_permission_categories().size(), std::size(titles));
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    EXPECT_EQ(all_permission_categories()[i], titles[i].first);
    EXPECT_EQ(label(titles[i].first), titles[i].second);
  }
}

TEST(Permission, ParseIsExact) {
  for (std::string_view text : {"DEVICES:READ", "Devices:read", "devices:read ", " devices:read", "devices",
                                "devices:", "server:read", "server:update", "server:config", "", "devices:read\n",
                                "devices:rea", "devices:readx"}) {
    auto p = parse_permission(text);
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error().input, text);
    EXPECT_EQ(p.error().to_string(), "unknown permission: " + std::string(text));
  }
  EXPECT_EQ(parse_permission("").error().to_string(), "unknown permission: ");
}

TEST(Permission, JsonReadErrors) {
  auto unknown = from_body<Permission>(R"("roles:Manage")");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown permission: roles:Manage at line 1 column 14");
  // Escapes are decoded before the match.
  auto escaped = from_body<Permission>(R"("roles\u003amanage")");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped, P::RolesManage);
  auto escaped_unknown = from_body<Permission>(R"("a\tb")");
  ASSERT_FALSE(escaped_unknown);
  EXPECT_EQ(escaped_unknown.error().message, "unknown permission: a\tb");

  for (auto [json, message] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"1", "invalid type: integer `1`, expected a string"},
           {"null", "invalid type: null, expected a string"},
           {R"({"roles:read":null})", "invalid type: map, expected a string"},
           {R"(["roles:read"])", "invalid type: sequence, expected a string"},
       }) {
    auto r = from_body<Permission>(json);
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().message, message);
  }
  // One unknown text fails the whole list.
  auto list = from_body<std::vector<Permission>>(R"(["devices:read","nope","roles:read"])");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "unknown permission: nope");
}

TEST(Permission, GroupingByCategory) {
  auto groups = group_by_category({P::RolesManage, P::DevicesRead, P::DevicesDelete});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(label(groups[0].first), "Приборы");
  EXPECT_EQ(groups[0].second, (std::vector<Permission>{P::DevicesRead, P::DevicesDelete}));
  EXPECT_EQ(label(groups[1].first), "Роли");
  EXPECT_EQ(groups[1].second, (std::vector<Permission>{P::RolesManage}));

  // Permission order within a group, each once.
  auto reordered = group_by_category({P::DevicesDelete, P::DevicesRead, P::DevicesDelete});
  ASSERT_EQ(reordered.size(), 1u);
  EXPECT_EQ(reordered[0].second, (std::vector<Permission>{P::DevicesRead, P::DevicesDelete}));

  EXPECT_TRUE(group_by_category({}).empty());
  std::vector<Permission> all(all_permissions().begin(), all_permissions().end());
  auto full = group_by_category(all);
  ASSERT_EQ(full.size(), 10u);
  for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(full[i].first, all_permission_categories()[i]);
  EXPECT_EQ(full[9].second, (std::vector<Permission>{P::ServerConfigRead, P::ServerConfigUpdate}));
}

}  // namespace
