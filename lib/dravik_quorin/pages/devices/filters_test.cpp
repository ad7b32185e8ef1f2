/*
 * Tests the device filters from their JSON form through matching, search and reading state to
 * sorting and the lists of choices. Most tests are a table of cases run through one loop, with the
 * case's text or label printed on a failure. The device helper builds each device with a fresh id,
 * which the reading status maps use as their key, and kept_names turns a filter into the list of
 * names it lets through. Expected lists are compared as whole vectors, so their order matters as
 * much as their content.
 */
#include "dravik_quorin/pages/devices/filters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::pages::devices {
namespace {

namespace wire = quorin_common::wire;
using quorin_common::models::ClientConnection;
using quorin_common::models::ConnectionMode;
using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;
using quorin_common::models::DeviceType;
using quorin_common::models::ResourceType;
using quorin_common::models::ServerConnection;
using Meta = std::vector<std::pair<std::string, wire::Value>>;

// Input keys stand in another order than the output: reading accepts any order, while writing is
// pinned to the order of the record's field tuple.
TEST(DeviceFilters, ReadsAndWritesEveryKeyInOrder) {
  struct Case {
    std::string_view text;
    DeviceFilters expected;
  };
  DeviceFilters full;
  full.resource_type = ResourceType::HotWater;
  full.device_type = DeviceType::custom("Свой");
  full.connection_filter = ConnectionFilter::Server;
  full.host = "10.0.0.1";
  // The largest value a 16-bit port can hold; the next test shows that 65536 is refused.
  full.port = 65535;
  full.reading_status_filter = ReadingStatusFilter::WithErrors;
  full.sort_order = DeviceSortOrder::ReadingIncomplete;
  DeviceFilters km5;
  // A built-in type is written as a plain string, "km5", whereas a custom one is an object with
  // the key "custom".
  km5.device_type = DeviceType(DeviceType::Kind::Km5);
  // An empty object, null members and an unknown key all give the same default filters.
  const Case cases[] = {
      {"{}", DeviceFilters{}},
      {R"({"resource_type":null,"port":null,"unknown":[1]})", DeviceFilters{}},
      {R"({"device_type":"km5"})", km5},
      {R"({"sort_order":"reading_incomplete","reading_status_filter":"with_errors","port":65535,"host":"10.0.0.1",
          "connection_filter":"server","device_type":{"custom":"Свой"},"resource_type":"hot_water"})",
       full},
  };
  for (const Case& c : cases) {
    auto read = wire::from_json<DeviceFilters>(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  EXPECT_EQ(wire::to_json(full),
            R"({"resource_type":"hot_water","device_type":{"custom":"Свой"},"connection_filter":"server",)"
            R"("host":"10.0.0.1","port":65535,"reading_status_filter":"with_errors","sort_order":"reading_incomplete"})");
  // Unset filters are written out as null, not left out, and sort_order is written even at its
  // default.
  EXPECT_EQ(wire::to_json(DeviceFilters{}),
            R"({"resource_type":null,"device_type":null,"connection_filter":null,"host":null,"port":null,)"
            R"("reading_status_filter":null,"sort_order":"name_asc"})");
}

// A bad value costs only its own filter and one warning, and the read as a whole succeeds.
TEST(DeviceFilters, AValueOutsideItsListReadsAsNotSet) {
  struct Case {
    std::string_view text;
    DeviceFilters expected;
    std::vector<std::string> warnings;
  };
  DeviceFilters host_only;
  host_only.host = "h";
  DeviceFilters by_errors;
  by_errors.sort_order = DeviceSortOrder::ErrorsDesc;
  // Repeats the complete log line, with its level, target and message, so a change to the wording
  // in warn_unrecognised has to be made here too.
  const auto warning = [](std::string_view key) {
    return "warn dravik_quorin::pages::devices::filters: Фильтры приборов: значение " + std::string(key) +
           " не распознано";
  };
  // Ports are tried just past the upper end (65536) and below zero. The case with two bad values
  // shows that the good host next to them survives and that warnings follow the order of the
  // input. An unknown key gives no warning, and a bare string is reported once under
  // "device_filters".
  const Case cases[] = {
      {R"({"resource_type":"gas"})", {}, {warning("resource_type")}},
      {R"({"device_type":"km6"})", {}, {warning("device_type")}},
      {R"({"connection_filter":"both"})", {}, {warning("connection_filter")}},
      {R"({"port":65536})", {}, {warning("port")}},
      {R"({"port":-1})", {}, {warning("port")}},
      {R"({"reading_status_filter":"all"})", {}, {warning("reading_status_filter")}},
      {R"({"sort_order":null})", {}, {warning("sort_order")}},
      {R"({"host":5})", {}, {warning("host")}},
      {R"({"sort_order":"name_desc","port":70000,"host":"h"})", host_only, {warning("sort_order"), warning("port")}},
      {R"({"sort_order":"errors_desc","future_key":{"a":1}})", by_errors, {}},
      {R"("name_asc")", {}, {warning("device_filters")}},
  };
  testing::LogCapture log;
  for (const Case& c : cases) {
    // Lines pile up across reads, including the second read at the end of each round, so the
    // capture is emptied before the one that is checked.
    log.clear();
    auto read = wire::from_json<DeviceFilters>(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
    EXPECT_EQ(*read, c.expected) << c.text;
    EXPECT_EQ(log.lines(), c.warnings) << c.text;
    // Runs the same text through the other reading route, which has to give equal filters; its
    // warnings are not compared.
    auto visited = wire::from_json_visiting<DeviceFilters>(c.text);
    ASSERT_TRUE(visited) << c.text;
    EXPECT_EQ(*visited, c.expected) << c.text;
  }
  // A missing value is a syntax error that stops the read before any member is looked at, unlike a
  // well-formed value of the wrong kind.
  EXPECT_FALSE(wire::from_json<DeviceFilters>(R"({"port":})")) << "broken JSON stays an error";
}

TEST(DeviceFilters, EnumerationTextsRoundTrip) {
  // The enumerators are listed by hand, here and in the loop below, so a new one is covered only
  // once it is added.
  for (auto o : {DeviceSortOrder::NameAsc, DeviceSortOrder::ReadingComplete, DeviceSortOrder::ReadingIncomplete,
                 DeviceSortOrder::ErrorsDesc}) {
    EXPECT_EQ(parse_device_sort_order(to_string(o)), o);
  }
  for (auto f : {ReadingStatusFilter::NoData, ReadingStatusFilter::Partial, ReadingStatusFilter::Complete,
                 ReadingStatusFilter::WithErrors}) {
    EXPECT_EQ(parse_reading_status_filter(to_string(f)), f);
  }
  EXPECT_EQ(parse_connection_filter("client"), ConnectionFilter::Client);
  // The capitalised form is the row's debug text, which parsing does not accept.
  EXPECT_EQ(parse_connection_filter("Client"), std::nullopt);
}

// Compares the final Russian texts, so a key that no longer leads to its translation shows up here
// as well as a changed label.
TEST(DeviceFilters, LabelKeysHaveTheirTranslations) {
  const auto ru = [](std::string_view key) { return i18n::t(key, i18n::Lang::Ru); };
  EXPECT_EQ(ru(label_key(ConnectionFilter::Client)), "Клиент");
  EXPECT_EQ(ru(label_key(ConnectionFilter::Server)), "Сервер");
  EXPECT_EQ(ru(label_key(ReadingStatusFilter::NoData)), "Без показаний");
  EXPECT_EQ(ru(label_key(ReadingStatusFilter::Partial)), "Частично считанные");
  EXPECT_EQ(ru(label_key(ReadingStatusFilter::Complete)), "Полностью считанные");
  EXPECT_EQ(ru(label_key(ReadingStatusFilter::WithErrors)), "Со сбоями");
  EXPECT_EQ(ru(label_key(DeviceSortOrder::NameAsc)), "По имени");
  EXPECT_EQ(ru(label_key(DeviceSortOrder::ReadingComplete)), "Считанные первые");
  EXPECT_EQ(ru(label_key(DeviceSortOrder::ReadingIncomplete)), "Несчитанные первые");
  EXPECT_EQ(ru(label_key(DeviceSortOrder::ErrorsDesc)), "По сбоям");
}

// Every call draws a new random id, so devices with equal names still have separate entries in a
// ReadingStatusMap. The connection variant decides whether the device is in client or server mode.
Device device(std::string name, ConnectionMode connection, Meta meta = {}) {
  Device d;
  d.id = wire::Uuid::new_v4();
  d.name = std::move(name);
  d.connection = std::move(connection);
  for (auto& [key, value] : meta) d.metadata.emplace(key, std::move(value));
  return d;
}

// Names come back in the order of the devices, so the expected lists have to follow that order
// too.
std::vector<std::string> kept_names(const std::vector<Device>& devices, const DeviceFilters& filters) {
  std::vector<std::string> names;
  for (const Device& d : devices) {
    if (filters.matches(d)) names.push_back(d.name);
  }
  return names;
}

TEST(DeviceFilters, EverySetFilterMustHold) {
  std::vector<Device> devices = {
      device("client502", ClientConnection{"10.0.0.1", 502}),
      device("server502", ServerConnection{502}),
      device("server4001", ServerConnection{4001}),
      device("server4001ip", ServerConnection{4001}, {{"ip_address", wire::Value("192.168.4.2")}}),
      device("named", ClientConnection{"Meter.Local", 80}),
      device("custom", ClientConnection{"10.9.9.9", 80}),
      device("custom_lower", ClientConnection{"10.9.9.9", 80}),
      device("custom_km5", ClientConnection{"10.9.9.9", 80}),
  };
  // These indices refer to the list above: 0 is client502, and 5 to 7 are the three custom
  // devices. A device inserted before them shifts the numbers.
  devices[0].resource_type = ResourceType::Heating;
  devices[0].device_type = DeviceType::Kind::Km5;
  devices[5].device_type = DeviceType::custom("Свой");
  devices[6].device_type = DeviceType::custom("свой");
  // A custom type whose text equals a built-in name remains custom: the "named type" case expects
  // client502 alone and not this device.
  devices[7].device_type = DeviceType::custom("km5");

  // Starts from default filters and applies one change, so each case states only what it sets.
  const auto with = [](auto set) {
    DeviceFilters f;
    set(f);
    return f;
  };
  struct Case {
    const char* what;
    DeviceFilters filters;
    std::vector<std::string> kept;
  };
  // The names kept by filters with nothing set; the size check below confirms that this is the
  // complete list, and the empty host case has to give the same.
  const std::vector<std::string> all = kept_names(devices, {});
  // The host ":40" finds server4001, whose address text is ":4001", but not server4001ip, whose
  // "ip_address" metadata takes the place of the port text. "TER.loc" lies inside "Meter.Local"
  // once both are lower-cased.
  const Case cases[] = {
      {"client keeps the devices that dial in", with([](auto& f) { f.connection_filter = ConnectionFilter::Client; }),
       {"server502", "server4001", "server4001ip"}},
      {"server keeps the devices it dials", with([](auto& f) { f.connection_filter = ConnectionFilter::Server; }),
       {"client502", "named", "custom", "custom_lower", "custom_km5"}},
      {"port in both modes", with([](auto& f) { f.port = 502; }), {"client502", "server502"}},
      {"host on the listen port", with([](auto& f) { f.host = ":40"; }), {"server4001"}},
      {"host in any case, anywhere", with([](auto& f) { f.host = "TER.loc"; }), {"named"}},
      {"empty host", with([](auto& f) { f.host = ""; }), all},
      {"custom type by its exact text", with([](auto& f) { f.device_type = DeviceType::custom("Свой"); }),
       {"custom"}},
      {"named type", with([](auto& f) { f.device_type = DeviceType::Kind::Km5; }), {"client502"}},
      {"resource", with([](auto& f) { f.resource_type = ResourceType::Heating; }), {"client502"}},
      {"all of them", with([](auto& f) {
         f.connection_filter = ConnectionFilter::Server;
         f.port = 502;
         f.host = "10.0.";
       }),
       {"client502"}},
  };
  EXPECT_EQ(all.size(), devices.size());
  for (const Case& c : cases) EXPECT_EQ(kept_names(devices, c.filters), c.kept) << c.what;
}

TEST(DeviceFilters, SearchLooksAtTheListedFieldsOnly) {
  // Mixes searched metadata with keys that are not searched ("house_number", "district", "note"),
  // each with a text of its own so that a hit can be traced to one field. The device number is a
  // JSON number, not a string.
  Device d = device("Узел Учёта", ClientConnection{"meter.host", 502},
                    {{"street", wire::Value("Проспект Абая")},
                     {"house_number", wire::Value("15")},
                     {"district", wire::Value("Алмалинский")},
                     {"consumer", wire::Value("ТОО Жылу")},
                     {"device_number", wire::Value(4401)},
                     {"ip_address", wire::Value("10.2.3.4")},
                     {"note", wire::Value("заметка")}});
  d.serial_number = "SN-77";
  d.location = "Котельная";
  struct Case {
    std::string_view search;
    bool found;
  };
  // The search text is not trimmed: " абая" is found because a space precedes the word in the
  // street, while "абая " is not, as nothing follows it. Folding changes case only, so "учета"
  // does not find "Учёта". "440" finds the number 4401 through its text, and "meter.host" fails
  // because the connection's host is not searched.
  const Case cases[] = {
      {"", true},         {"ПРОСПЕКТ аБАЯ", true}, {" абая", true},     {"абая ", false},
      {"УЧЁТА", true},    {"учета", false},        {"sn-77", true},     {"котельная", true},
      {"жылу", true},     {"440", true},           {"10.2.3", true},    {"15", false},
      {"алмалинский", false}, {"заметка", false},  {"meter.host", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_search(d, c.search), c.found) << c.search;
}

TEST(DeviceFilters, ReadingStateAndCompleteness) {
  using F = ReadingStatusFilter;
  struct Case {
    const char* what;
    std::optional<DeviceReadingStatus> record;
    // EXPECT_EQ compares doubles exactly, so the half-hours case is written as the sum 0.35 + 0.3,
    // the way the code adds it, and not as 0.65.
    double completeness;
    std::vector<F> passes;
  };
  // Arguments are the hourly count and expected count, the daily count and expected count, the
  // monthly count, then the errors.
  const auto record = [](std::uint32_t h, std::uint32_t he, std::uint32_t dc, std::uint32_t de, std::uint32_t m,
                         std::uint32_t errors) {
    DeviceReadingStatus r;
    r.hourly_count = h;
    r.hourly_expected = he;
    r.daily_count = dc;
    r.daily_expected = de;
    r.monthly_count = m;
    r.error_count = errors;
    return r;
  };
  // The score and the state can disagree: twice the hours with no days expected reaches 1.0 yet is
  // Partial, since completeness of state needs an expected count above 0 in both periods. Errors
  // do not alter the state; they add WithErrors to it.
  const Case cases[] = {
      {"no record", std::nullopt, 0.0, {F::NoData}},
      {"half the hours", record(12, 24, 1, 1, 0, 0), 0.35 + 0.3, {F::Partial}},
      {"everything", record(24, 24, 1, 1, 0, 0), 1.0, {F::Complete}},
      {"twice the hours, no days expected", record(48, 24, 5, 0, 0, 0), 1.0, {F::Partial}},
      {"nothing expected", record(3, 0, 2, 0, 0, 0), 0.0, {F::Partial}},
      {"no counts", record(0, 24, 0, 1, 0, 0), 0.0, {F::NoData}},
      {"only a month", record(0, 24, 0, 1, 1, 0), 0.0, {F::Partial}},
      {"complete with errors", record(24, 24, 1, 1, 0, 3), 1.0, {F::Complete, F::WithErrors}},
      {"errors only", record(0, 0, 0, 0, 0, 2), 0.0, {F::NoData, F::WithErrors}},
  };
  const Device d = device("d", ServerConnection{1});
  for (const Case& c : cases) {
    ReadingStatusMap statuses;
    // Its 9 errors and full counts would show up in the results if the lookup did not go by id,
    // most clearly in the case without a record.
    statuses.emplace(wire::Uuid::new_v4(), record(24, 24, 1, 1, 1, 9));  // another device's
    if (c.record) statuses.emplace(d.id, *c.record);
    EXPECT_EQ(reading_completeness(d.id, statuses), c.completeness) << c.what;
    EXPECT_EQ(reading_error_count(d.id, statuses), c.record ? c.record->error_count : 0u) << c.what;
    std::vector<F> passes;
    // Filters are tried in this order, so the passes lists in the cases have to be written in it.
    for (F f : {F::NoData, F::Partial, F::Complete, F::WithErrors}) {
      if (matches_reading_status(d, f, statuses)) passes.push_back(f);
    }
    EXPECT_EQ(passes, c.passes) << c.what;
    EXPECT_TRUE(matches_reading_status(d, std::nullopt, statuses)) << c.what;
  }
}

TEST(DeviceFilters, SortOrdersHaveOneKeyAndKeepTies) {
  std::vector<Device> devices;
  // "B" appears twice, at 1 and 6, to make a tie. The third and fourth names are Cyrillic, and
  // their UTF-8 bytes sort after all the Latin names, capital before small.
  for (const char* name : {"b", "B", "а", "А", "Ab", "A", "B"}) devices.push_back(device(name, ServerConnection{1}));
  ReadingStatusMap statuses;
  // Sets hourly counters only, so a full device scores 0.7 and not 1.0: 5 of 10 gives 0.35 and 10
  // of 10 gives 0.7. Positions 3, 5 and 6 get no record.
  const auto set = [&](std::size_t i, std::uint32_t hourly, std::uint32_t errors) {
    DeviceReadingStatus r;
    r.hourly_count = hourly;
    r.hourly_expected = 10;
    r.error_count = errors;
    statuses.emplace(devices[i].id, r);
  };
  set(0, 5, 1);
  set(1, 10, 5);
  set(2, 5, 5);
  set(4, 10, 0);
  // Scores: 0.35, 0.7, 0.35, none, 0.7, none, none. Errors: 1, 5, 5, 0, 0, 0, 0.
  struct Case {
    DeviceSortOrder order;
    std::vector<std::size_t> positions;
    std::vector<std::size_t> sorted;
  };
  // The list {6, 2, 1} shows that a subset can be sorted and that ties follow the incoming order:
  // 2 and 1 both have 5 errors, so 2 stays ahead of 1, and 6 with none goes last.
  const Case cases[] = {
      {DeviceSortOrder::NameAsc, {0, 1, 2, 3, 4, 5, 6}, {5, 4, 1, 6, 0, 3, 2}},
      {DeviceSortOrder::ReadingComplete, {0, 1, 2, 3, 4, 5, 6}, {1, 4, 0, 2, 3, 5, 6}},
      {DeviceSortOrder::ReadingIncomplete, {0, 1, 2, 3, 4, 5, 6}, {3, 5, 6, 0, 2, 1, 4}},
      {DeviceSortOrder::ErrorsDesc, {0, 1, 2, 3, 4, 5, 6}, {1, 2, 0, 3, 4, 5, 6}},
      {DeviceSortOrder::ErrorsDesc, {6, 2, 1}, {2, 1, 6}},
      {DeviceSortOrder::NameAsc, {}, {}},
  };
  for (const Case& c : cases) {
    // Sorting works in place, so each case's starting positions are copied first.
    std::vector<std::size_t> positions = c.positions;
    sort_device_indices(positions, devices, c.order, statuses);
    EXPECT_EQ(positions, c.sorted) << to_string(c.order);
  }
}

TEST(DeviceFilters, ChoicesAreDistinctAndAscending) {
  // Device d has no address and is missing from the addresses, but its port 80 still counts.
  // Device f takes its address from metadata and repeats that of a and e, while c has only its
  // listen port to show.
  const std::vector<Device> devices = {
      device("a", ClientConnection{"10.0.0.2", 502}),
      device("b", ClientConnection{"10.0.0.10", 502}),
      device("c", ServerConnection{4001}),
      device("d", ClientConnection{"", 80}),
      device("e", ClientConnection{"10.0.0.2", 503}),
      device("f", ServerConnection{4001}, {{"ip_address", wire::Value("10.0.0.2")}}),
  };
  EXPECT_EQ(collect_unique_ips(devices), (std::vector<std::string>{"10.0.0.10", "10.0.0.2", ":4001"}));
  EXPECT_EQ(collect_unique_ports(devices), (std::vector<std::uint16_t>{80, 502, 503, 4001}));
  EXPECT_TRUE(collect_unique_ips({}).empty());
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
