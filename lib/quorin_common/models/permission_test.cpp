/*
 * Checks the permission vocabulary in both directions: the lookup functions against a table
 * written out by hand, and the JSON form through from_body and to_json. Each row of kTable ties an
 * enumerator's numeric value to its variant name, wire text, category and label. Further tests
 * cover the category titles, texts that must not parse, the messages for rejected JSON, and the
 * order in which group_by_category returns its groups. The tests share only constant data, so they
 * can run in any order.
 */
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

using P = Permission;

// The vocabulary written out: position, variant name, wire text, category
// position and label.
struct Row {
  // Serves as the position in all_permissions() and as the expected numeric value of the
  // enumerator, so the two have to agree.
  std::size_t index;
  std::string_view variant;
  std::string_view wire;
  // Compared with the numeric value of PermissionCategory: 0 is Devices and 9 is ServerConfig.
  std::size_t category;
  std::string_view label;
};

// The expected texts are literals rather than library calls, so a renamed wire text or a reordered
// enumerator fails here instead of changing both sides of the comparison. Row 14 shows that
// scheduler:control has its own category 3, apart from the schedules permissions in category 2.
const Row kTable[] = {
    {0, "DevicesRead", "devices:read", 0, "Просмотр приборов"},
    {1, "DevicesCreate", "devices:create", 0, "Создание приборов"},
    {2, "DevicesUpdate", "devices:update", 0, "Изменение приборов"},
    {3, "DevicesDelete", "devices:delete", 0, "Удаление приборов"},
    {4, "DevicesImport", "devices:import", 0, "Импорт приборов из XLS"},
    {5, "FacilitiesRead", "facilities:read", 1, "Просмотр объектов"},
    {6, "FacilitiesCreate", "facilities:create", 1, "Создание объектов"},
    {7, "FacilitiesUpdate", "facilities:update", 1, "Изменение объектов"},
    {8, "FacilitiesDelete", "facilities:delete", 1, "Удаление объектов"},
    {9, "SchedulesRead", "schedules:read", 2, "Просмотр правил опроса"},
    {10, "SchedulesCreate", "schedules:create", 2, "Создание правил"},
    {11, "SchedulesUpdate", "schedules:update", 2, "Изменение правил"},
    {12, "SchedulesDelete", "schedules:delete", 2, "Удаление правил"},
    {13, "SchedulesRun", "schedules:run", 2, "Запуск правил вручную"},
    {14, "SchedulerControl", "scheduler:control", 3, "Управление планировщиком (старт/стоп)"},
    {15, "ReadingsRead", "readings:read", 4, "Просмотр показаний"},
    {16, "ReadingsExport", "readings:export", 4, "Экспорт показаний"},
    {17, "ArchivesRead", "archives:read", 5, "Просмотр архивов"},
    {18, "ArchivesDelete", "archives:delete", 5, "Удаление архивов"},
    {19, "UsersRead", "users:read", 6, "Просмотр пользователей"},
    {20, "UsersManage", "users:manage", 6, "Управление пользователями"},
    {21, "RolesRead", "roles:read", 7, "Просмотр ролей"},
    {22, "RolesManage", "roles:manage", 7, "Управление ролями"},
    {23, "JournalRead", "journal:read", 8, "Просмотр журнала событий"},
    {24, "ServerConfigRead", "server:config:read", 9, "Просмотр конфигурации сервера"},
    {25, "ServerConfigUpdate", "server:config:update", 9, "Изменение конфигурации сервера"},
};

TEST(Permission, TableOfTextsCategoriesAndLabels) {
  // Stops the test on a size mismatch before row.index is used as a subscript; with 26 entries on
  // both sides, 25 is the last valid one.
  ASSERT_EQ(std::size(kTable), all_permissions().size());
  for (const Row& row : kTable) {
    const Permission permission = all_permissions()[row.index];
    EXPECT_EQ(static_cast<std::size_t>(permission), row.index);
    EXPECT_EQ(debug_string(permission), row.variant);
    EXPECT_EQ(to_string(permission), row.wire);
    EXPECT_EQ(static_cast<std::size_t>(category(permission)), row.category) << row.wire;
    EXPECT_EQ(label(permission), row.label);
    // Parsing the text that to_string just returned has to lead back to the same enumerator, which
    // makes the two functions inverses over the table.
    EXPECT_EQ(parse_permission(row.wire), permission) << row.wire;
    // Read from JSON and written back as the same text.
    std::string json = "\"" + std::string(row.wire) + "\"";
    auto read = from_body<Permission>(json);
    // ASSERT leaves the test here on a failed read, because *read below needs a value to be
    // present.
    ASSERT_TRUE(read) << row.wire;
    EXPECT_EQ(*read, permission);
    EXPECT_EQ(to_json(*read), json);
  }
  // Follows from the std::uint8_t underlying type; the 26 values fit with room to spare.
  EXPECT_EQ(sizeof(Permission), 1u);
}

TEST(Permission, CategoryTitlesInOrder) {
  const std::string_view titles[] = {"Приборы",      "Объекты", "Правила опроса", "Планировщик",    "Показания",
                                     "Архивы",       "Пользователи", "Роли",      "Журнал событий",
                                     "Конфигурация сервера"};
  // The sizes are compared first so that the loop cannot index past the end of either sequence.
  ASSERT_EQ(all_permission_categories().size(), std::size(titles));
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    // Position and numeric value have to match, since the table test above treats a category's
    // number as its position.
    EXPECT_EQ(static_cast<std::size_t>(all_permission_categories()[i]), i);
    EXPECT_EQ(label(all_permission_categories()[i]), titles[i]);
  }
}

TEST(Permission, ParseIsExact) {
  // Near misses of real texts: changed case, surrounding whitespace, one character too few or too
  // many, and bare prefixes. "server:read" fails because the wire text has three parts,
  // "server:config:read", and "server:config" stops before the third.
  for (std::string_view text : {"DEVICES:READ", "Devices:read", "devices:read ", " devices:read", "devices",
                                "devices:", "server:read", "server:update", "server:config", "", "devices:read\n",
                                "devices:rea", "devices:readx"}) {
    auto p = parse_permission(text);
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error().input, text);
    EXPECT_EQ(p.error().to_string(), "unknown permission: " + std::string(text));
  }
  // With empty input the message is the bare prefix, and its trailing space stays.
  EXPECT_EQ(parse_permission("").error().to_string(), "unknown permission: ");
}

TEST(Permission, JsonReadErrors) {
  auto unknown = from_body<Permission>(R"("roles:Manage")");
  ASSERT_FALSE(unknown);
  // The column is that of the closing quote: twelve characters of text plus two quotes make 14.
  // The capital M alone is enough to miss "roles:manage".
  EXPECT_EQ(unknown.error().to_string(), "unknown permission: roles:Manage at line 1 column 14");
  // Escapes are decoded before the match.
  auto escaped = from_body<Permission>(R"("roles\u003amanage")");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped, P::RolesManage);
  auto escaped_unknown = from_body<Permission>(R"("a\tb")");
  ASSERT_FALSE(escaped_unknown);
  // The message carries the decoded text, so the two characters \t of the JSON source appear here
  // as one real tab. Unlike to_string(), message holds no line and column.
  EXPECT_EQ(escaped_unknown.error().message, "unknown permission: a\tb");

  // A value of another JSON type is rejected by its type, before any match of the text. That holds
  // even when a valid permission text sits inside the object or array.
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
  // The first and third texts are valid, yet no partial list comes back; the error names just the
  // element that failed.
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "unknown permission: nope");
}

TEST(Permission, GroupingByCategory) {
  // The input starts with a role permission, but the result starts with devices: groups follow
  // category order, not the order of first appearance.
  auto groups = group_by_category({P::RolesManage, P::DevicesRead, P::DevicesDelete});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(label(groups[0].first), "Приборы");
  EXPECT_EQ(groups[0].second, (std::vector<Permission>{P::DevicesRead, P::DevicesDelete}));
  EXPECT_EQ(label(groups[1].first), "Роли");
  EXPECT_EQ(groups[1].second, (std::vector<Permission>{P::RolesManage}));

  // Permission order within a group, each once.
  auto reordered = group_by_category({P::DevicesDelete, P::DevicesRead, P::DevicesDelete});
  // Three inputs give one group of two, as the repeated DevicesDelete is dropped and DevicesRead
  // moves ahead of it.
  ASSERT_EQ(reordered.size(), 1u);
  EXPECT_EQ(reordered[0].second, (std::vector<Permission>{P::DevicesRead, P::DevicesDelete}));

  EXPECT_TRUE(group_by_category({}).empty());
  std::vector<Permission> all(all_permissions().begin(), all_permissions().end());
  auto full = group_by_category(all);
  // Each of the ten categories owns at least one permission, so the complete list leaves no
  // category out and group i belongs to category i.
  ASSERT_EQ(full.size(), 10u);
  for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(full[i].first, all_permission_categories()[i]);
  EXPECT_EQ(full[9].second, (std::vector<Permission>{P::ServerConfigRead, P::ServerConfigUpdate}));
}

}  // namespace
