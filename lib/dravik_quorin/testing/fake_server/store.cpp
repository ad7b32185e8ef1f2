/*
 * Generates the demo data by arithmetic on record indexes, with neither clock nor random source,
 * so the same arguments give the same store. make_demo_store builds in order of dependency:
 * devices come first, then the facilities and schedules that link to them, and last the journal,
 * events and drivers, which read what is already there. Hourly readings are not stored but
 * computed on request until DeviceReadings::to_change turns them into kept records. The Store
 * lookups scan its lists and return pointers into them, which hold only until that list is
 * changed.
 */
#include "dravik_quorin/testing/fake_server/store.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "quorin_common/models/permission.hpp"

namespace dravik_quorin::testing::fake_server {

namespace {

using models::DeviceType;
using models::ResourceType;
using quorin_common::protocol::api::PollDataType;
using K = DeviceType::Kind;

// 2025-01-10T08:00:00Z: when the demo records were made.
constexpr std::int64_t kCreated = 1736496000;

wire::DateTime at(std::int64_t unix_seconds) { return wire::DateTime::from_unix(unix_seconds); }

// The label serves twice: in the names of demo devices and as the display name of the driver.
struct TypeRow {
  K kind;
  std::string_view label;
  ResourceType resource;
};
// Device i takes row i % 5, so reordering or adding rows changes the type, name and resource of
// existing demo devices, and with them the driver counts.
constexpr std::array<TypeRow, 5> kTypes = {{
    {K::Tv7, "ТВ7", ResourceType::Heating},
    {K::Karat307, "Карат-307", ResourceType::HotWater},
    {K::Spt941, "СПТ941", ResourceType::Heating},
    {K::VzletTsrv024, "ВЗЛЁТ ТСРВ-024", ResourceType::ColdWater},
    {K::Km5, "КМ-5", ResourceType::Electricity},
}};

// Builds device i from its index alone. For i = 7: row 2 of kTypes, name "СПТ941 №8", a server
// connection on port 5007, Modbus address 8, serial SN-100007, location number 7 / 3 + 1 = 3,
// enabled, created seven minutes after kCreated. Ids and names count from 1, the index from 0.
models::Device make_device(std::size_t i) {
  const TypeRow& type = kTypes[i % kTypes.size()];
  models::Device d;
  d.id = demo_id(IdKind::Device, i + 1);
  d.name = fmt::format("{} №{}", type.label, i + 1);
  d.device_type = type.kind;
  d.resource_type = type.resource;
  if (i % 2 == 0) {
    d.connection = models::ClientConnection{fmt::format("10.0.{}.{}", i / 250, 10 + i % 250), 4001};
  } else {
    d.connection = models::ServerConnection{static_cast<std::uint16_t>(5000 + i % 1000)};
  }
  // Stays within 1 to 247, the unit addresses Modbus allows; i = 247 starts again at 1.
  d.modbus_address = static_cast<std::uint8_t>(1 + i % 247);
  d.serial_number = fmt::format("SN-{:06}", 100000 + i);
  // Two devices share a location and the third has none: 0 and 1 get number 1, 2 gets nothing, 3
  // and 4 get number 2.
  if (i % 3 != 2) d.location = fmt::format("Тепловой пункт {}", i / 3 + 1);
  d.enabled = i % 6 != 5;
  d.created_at = at(kCreated + static_cast<std::int64_t>(i) * 60);
  d.updated_at = d.created_at;
  return d;
}

struct FacilityRow {
  std::string_view name, city, address;
  double lat, lng;
};
constexpr std::array<FacilityRow, 3> kFacilities = {{
    {"Котельная Центральная", "Алматы", "ул. Абая 10/2", 43.2380, 76.9286},
    {"ЖК Северный", "Астана", "пр. Республики 5", 51.1694, 71.4491},
    {"Школа №12", "Алматы", "ул. Толе би 45", 43.2551, 76.9126},
}};

// Needs the devices to be in the store already; with none the rule simply has an empty device
// list.
models::PollSchedule make_schedule(std::size_t i, const Store& s) {
  models::PollSchedule r;
  r.id = demo_id(IdKind::Schedule, i + 1);
  // Steps of three from i deal the first 60 devices out among the three rules without overlap, at
  // most 20 each. With twelve devices rule 0 gets 0, 3, 6 and 9.
  for (std::size_t d = i; d < s.devices.size() && d < 60; d += 3) r.device_ids.push_back(s.devices[d].id);
  r.created_at = at(kCreated);
  r.updated_at = at(kCreated);
  switch (i) {
    case 0:
      r.name = "Часовые архивы";
      r.interval_secs = 3600;
      r.priority = 5;
      r.color = "#2196F3";
      r.enabled = true;
      r.data_types = std::vector<PollDataType>{PollDataType::Hourly};
      r.poll_period = models::PollPeriod::LastNDays{3};
      break;
    case 1:
      r.name = "Суточные архивы";
      r.interval_secs = 86400;
      r.time_of_day = "01:00";
      r.days_of_week = std::vector<std::uint8_t>{0, 1, 2, 3, 4};
      r.batch_size = 10;
      r.batch_pause_secs = 30;
      r.priority = 3;
      r.enabled = true;
      r.data_types = std::vector<PollDataType>{PollDataType::Daily, PollDataType::Monthly};
      r.poll_period = models::PollPeriod::CurrentMonth{};
      break;
    // The one disabled rule. Its cron expression steps by 15 minutes, the same pace as the 900
    // seconds of the interval.
    default:
      r.name = "Текущие значения";
      r.interval_secs = 900;
      r.cron_expr = "0 */15 * * * *";
      r.priority = 1;
      r.enabled = false;
      r.data_types = std::vector<PollDataType>{PollDataType::Current};
      r.poll_period = models::PollPeriod::AllData{};
      r.retry_delay_mins = 5;
      break;
  }
  return r;
}

// Needs at least one schedule and one device, as both sizes are used as divisors. Entry 0 lies ten
// minutes before kReadingsEnd and each next one 20 minutes earlier, so appending by rising i gives
// newest first.
api::SchedulerJournalDto make_journal_entry(std::size_t i, const Store& s) {
  api::SchedulerJournalDto e;
  e.timestamp = at(kReadingsEnd - 600 - static_cast<std::int64_t>(i) * 1200);
  const models::PollSchedule& rule = s.schedules[i % s.schedules.size()];
  e.rule_name = rule.name;
  // The order of the tests matters where the remainders meet: entry 24 would also be a warning but
  // is a rule start, and 17 would also be an error but is a warning. Among the first 30 entries
  // that leaves warnings at 3, 10 and 17 and errors at 6 and 28. A rule start returns early and
  // names no device.
  if (i % 5 == 4) {
    e.message = fmt::format("Правило «{}» запущено", rule.name);
    e.level = "info";
    return e;
  }
  const models::Device& device = s.devices[i % s.devices.size()];
  e.device_id = device.id;
  e.device_name = device.name;
  if (i % 7 == 3) {
    e.message = "Прибор не отвечает";
    e.level = "warning";
  } else if (i % 11 == 6) {
    e.message = "Ошибка CRC";
    e.level = "error";
  } else {
    e.message = "Опрос завершён";
    e.level = "info";
    // As many records as kReadingHours, but written out: a change of that constant does not reach
    // this line.
    e.progress = models::JournalProgress{"hourly", 72, 72};
    e.progress_id = fmt::format("poll-{}", i + 1);
  }
  return e;
}

// Needs two users and at least one device, schedule and facility. The action repeats every five
// events and the user every three, so a pairing of the two comes back after 15. Event 4, for
// example, is the admin creating facility 4 % 3 = 1, the second in the list.
models::EventLog make_event(std::size_t i, const Store& s) {
  models::EventLog e;
  e.id = demo_id(IdKind::Event, i + 1);
  const User& user = s.users[i % 3 == 2 ? 1 : 0];
  e.user_id = user.id;
  e.username = user.username;
  e.timestamp = at(kReadingsEnd - 900 - static_cast<std::int64_t>(i) * 3600);
  switch (i % 5) {
    case 0:
      e.action = models::EventAction::Login;
      e.entity_type = models::EntityType::Auth;
      e.entity_id = user.id;
      break;
    case 1: {
      const models::Device& d = s.devices[i % s.devices.size()];
      e.action = models::EventAction::Update;
      e.entity_type = models::EntityType::Device;
      e.entity_id = d.id.to_string();
      e.entity_name = d.name;
      break;
    }
    case 2:
      e.action = models::EventAction::LoginFailed;
      e.entity_type = models::EntityType::Auth;
      // A failed login is recorded under the username, a successful one under the user id.
      e.entity_id = user.username;
      e.details = wire::Value(wire::Object::from_members({{"reason", wire::Value("invalid_credentials")}}));
      break;
    case 3: {
      const models::PollSchedule& r = s.schedules[i % s.schedules.size()];
      e.action = models::EventAction::RuleStart;
      e.entity_type = models::EntityType::Schedule;
      e.entity_id = r.id.to_string();
      e.entity_name = r.name;
      break;
    }
    default: {
      const models::Facility& f = s.facilities[i % s.facilities.size()];
      e.action = models::EventAction::Create;
      e.entity_type = models::EntityType::Facility;
      e.entity_id = f.id.to_string();
      e.entity_name = f.name;
      break;
    }
  }
  return e;
}

// Runs after the devices are in place, since it counts them by type. Twelve devices over five
// types give the first two drivers three each and the others two. A type without devices still
// gets its driver.
void add_drivers(Store& s) {
  using models::DriverCapability;
  for (const TypeRow& type : kTypes) {
    quorin_common::protocol::api::DriverInfo d;
    d.device_type = std::string(models::to_string(type.kind));
    d.display_name = std::string(type.label);
    d.capabilities = {DriverCapability::CurrentValues, DriverCapability::HourlyArchive, DriverCapability::DailyArchive,
                      DriverCapability::DeviceInfo};
    if (type.kind == K::Tv7) d.capabilities.push_back(DriverCapability::TimeSync);
    for (const models::Device& dev : s.devices) {
      if (dev.device_type == DeviceType(type.kind)) ++d.device_count;
    }
    s.drivers.push_back(std::move(d));
  }
  // Has no row in kTypes, so no demo device is of this type; it is listed last and disabled.
  quorin_common::protocol::api::DriverInfo automatic;
  automatic.device_type = std::string(models::to_string(K::DravikAutomatic));
  automatic.display_name = "Автоматика";
  automatic.capabilities = {DriverCapability::CurrentValues, DriverCapability::ErrorStatus};
  automatic.enabled = false;
  s.drivers.push_back(std::move(automatic));
}

}  // namespace

wire::Uuid demo_id(IdKind kind, std::uint64_t number) {
  std::array<std::uint8_t, 16> b{};
  b[0] = static_cast<std::uint8_t>(kind);
  b[6] = 0x40;  // version 4
  b[8] = 0x80;  // RFC 4122 variant
  // Writes the low 48 bits of the number big-endian into the last six bytes, so it reads as the
  // last group of the UUID: device 1 is de000000-0000-4000-8000-000000000001. Demo records count
  // from 1 and Store::new_id from 0x10001, which keeps the two apart up to 65536 demo records of a
  // kind.
  for (int i = 0; i < 6; ++i) b[15 - i] = static_cast<std::uint8_t>(number >> (8 * i));
  return wire::Uuid(b);
}

// Hour 0 is 72 hours before kReadingsEnd, 2025-02-26T00:00:00Z, and hour 71 is one hour before it;
// the end itself has no reading.
wire::DateTime reading_time(std::size_t hour) {
  return at(kReadingsEnd - static_cast<std::int64_t>(kReadingHours - hour) * 3600);
}

models::Reading demo_reading(const wire::Uuid& device, std::size_t index, std::size_t hour) {
  models::Reading r;
  r.device_id = device;
  r.timestamp = reading_time(hour);
  r.data_type = PollDataType::Hourly;
  const double base = static_cast<double>(index % 100);
  const double h = static_cast<double>(hour);
  r.values = {
      {"Q1", 0.25 + base / 100 + h / 1000, "Гкал", std::nullopt, std::nullopt},
      {"T1", 70 + base / 10 + static_cast<double>(hour % 24) / 4, "°C", std::nullopt, std::nullopt},
      {"T2", 45 + base / 10, "°C", std::nullopt, std::nullopt},
      {"V1", 10 + base + h / 2, "м³", static_cast<std::uint32_t>(1000 + index % 1000 + hour), std::nullopt},
  };
  // One or two of the 72 hours of a device time out: hours 0 and 37 for index 0, 30 and 67 for
  // index 1. Such a reading keeps its timestamp but has no values.
  if ((index * 7 + hour) % 37 == 0) {
    r.status = models::ReadingStatus::timeout();
    r.values.clear();
  }
  return r;
}

// Remembers only the id and the index. A set demo_index_ is what tells the other methods to
// generate rather than look in kept_.
DeviceReadings DeviceReadings::demo(const wire::Uuid& device, std::size_t index) {
  DeviceReadings r;
  r.device_ = device;
  r.demo_index_ = index;
  return r;
}

// Switches from generated to kept readings once and for good; later calls return the same vector.
// Whoever changes it has to keep the oldest-first order the class promises.
std::vector<models::Reading>& DeviceReadings::to_change() {
  if (demo_index_) {
    kept_.clear();
    for_each([&](const models::Reading& r) { kept_.push_back(r); });
    // Reset only after the loop: for_each generates as long as the index is set, and without it
    // would walk kept_ while the callback appends to it.
    demo_index_.reset();
  }
  return kept_;
}

Store make_demo_store(std::size_t devices, const std::vector<std::string>& admin_tokens) {
  Store s;
  for (std::size_t i = 0; i < devices; ++i) {
    s.devices.push_back(make_device(i));
    s.readings.emplace(s.devices.back().id, DeviceReadings::demo(s.devices.back().id, i));
  }
  for (std::size_t i = 0; i < kFacilities.size(); ++i) {
    const FacilityRow& row = kFacilities[i];
    models::Facility f;
    f.id = demo_id(IdKind::Facility, i + 1);
    f.name = std::string(row.name);
    f.city = std::string(row.city);
    f.address = std::string(row.address);
    f.lat = row.lat;
    f.lng = row.lng;
    // The same dealing as in make_schedule: facility i links the devices that schedule i polls.
    for (std::size_t d = i; d < s.devices.size() && d < 60; d += kFacilities.size()) {
      f.linked_device_ids.push_back(s.devices[d].id);
    }
    f.enabled = true;
    f.created_at = at(kCreated);
    f.updated_at = at(kCreated);
    s.facilities.push_back(std::move(f));
  }
  for (std::size_t i = 0; i < 3; ++i) s.schedules.push_back(make_schedule(i, s));

  s.scheduler_config.id = demo_id(IdKind::Config, 1);
  s.scheduler_config.daily_traffic_limit_mb = 500;
  s.scheduler_config.quiet_hours_start = "23:00";
  s.scheduler_config.quiet_hours_end = "06:00";
  s.scheduler_config.updated_at = at(kCreated);

  models::Role admin;
  admin.id = "admin";
  admin.name = "Администратор";
  admin.description = "Все права";
  // Taken from the model's full list, so the admin follows when a permission is added there; the
  // operator's list below is fixed.
  admin.permissions.assign(models::all_permissions().begin(), models::all_permissions().end());
  admin.is_system = true;
  admin.created_at = at(kCreated);
  admin.updated_at = at(kCreated);
  models::Role operator_;
  operator_.id = "operator";
  operator_.name = "Оператор";
  operator_.description = "Просмотр приборов и показаний";
  using P = models::Permission;
  operator_.permissions = {P::DevicesRead, P::FacilitiesRead, P::SchedulesRead,
                           P::ReadingsRead, P::ReadingsExport, P::ArchivesRead};
  operator_.created_at = at(kCreated);
  operator_.updated_at = at(kCreated);
  s.roles = {std::move(admin), std::move(operator_)};

  // The order counts: make_event takes users[0] as the admin and users[1] as the operator. The
  // fifth value is the role id and has to match an id in s.roles.
  s.users.push_back({demo_id(IdKind::User, 1).to_string(), "admin", "Администратор", "admin123", "admin",
                     at(kCreated), at(kCreated)});
  s.users.push_back({demo_id(IdKind::User, 2).to_string(), "operator", "Оператор смены", "operator123",
                     "operator", at(kCreated + 3600), at(kCreated + 3600)});
  s.hand_out_tokens(admin_tokens);

  // Without devices both lists stay empty, because the generators take remainders by the device
  // count.
  for (std::size_t i = 0; i < 30 && !s.devices.empty(); ++i) s.journal.push_back(make_journal_entry(i, s));
  for (std::size_t i = 0; i < 30 && !s.devices.empty(); ++i) s.events.push_back(make_event(i, s));
  add_drivers(s);
  return s;
}

// Null both for an unknown token and for one whose user is no longer in the list.
const User* Store::user_of_token(std::string_view token) const {
  auto it = tokens.find(std::string(token));
  if (it == tokens.end()) return nullptr;
  for (const User& u : users) {
    if (u.id == it->second) return &u;
  }
  return nullptr;
}

const User* Store::find_user(std::string_view username) const {
  for (const User& u : users) {
    if (u.username == username) return &u;
  }
  return nullptr;
}

const models::Role* Store::find_role(std::string_view id) const {
  for (const models::Role& r : roles) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// The pointer is not const, so a caller can change the device in place; adding or removing devices
// may invalidate it.
models::Device* Store::find_device(const wire::Uuid& id) {
  for (models::Device& d : devices) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

const DeviceReadings& Store::readings_of(const wire::Uuid& device) const {
  // One shared empty object, so that a reference can be returned for a device without an entry.
  static const DeviceReadings kNone;
  auto it = readings.find(device);
  return it == readings.end() ? kNone : it->second;
}

void Store::hand_out_tokens(const std::vector<std::string>& admin_tokens) {
  // Forgets every earlier token, not just those in admin_tokens, since they may name users that
  // were replaced. With no users the map then stays empty, and front() below is never reached on
  // an empty list.
  tokens.clear();
  if (users.empty()) return;
  const User* admin = find_user("admin");
  for (const std::string& token : admin_tokens) tokens[token] = admin != nullptr ? admin->id : users.front().id;
}

}  // namespace dravik_quorin::testing::fake_server
