#pragma once
// What the fake server holds: the demo data, the same on every run (or what
// a seed put in its place), and what the requests change in it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dravik_quorin/api/responses.hpp"
#include "quorin_common/config/config.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/event_log.hpp"
#include "quorin_common/models/facility.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_override.hpp"
#include "quorin_common/models/role.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/scheduler_config.hpp"
#include "quorin_common/models/poll_config.hpp"
#include "quorin_common/protocol/server.hpp"
#include "quorin_common/protocol/ws.hpp"

namespace dravik_quorin::testing::fake_server {

namespace models = quorin_common::models;
namespace wire = quorin_common::wire;

// Ids of demo and created records: a kind byte first, a running number last,
// so that a test can write them down.
enum class IdKind : std::uint8_t {
  Device = 0xde,
  Facility = 0xfa,
  Schedule = 0x5c,
  User = 0xa1,
  Journal = 0x10,
  Event = 0xe0,
  Override = 0x0f,
  Session = 0x5e,
  ProtocolLog = 0x70,
  Config = 0xc0,
};
wire::Uuid demo_id(IdKind kind, std::uint64_t number);

// The hours of demo readings each device has: the 72 before this time.
inline constexpr std::int64_t kReadingsEnd = 1740787200;  // 2025-03-01T00:00:00Z
inline constexpr std::size_t kReadingHours = 72;
inline constexpr std::size_t kDemoDevices = 12;

struct User {
  std::string id;
  std::string username;
  std::optional<std::string> display_name;
  std::string password;
  std::optional<std::string> role_id;
  wire::DateTime created_at;
  wire::DateTime updated_at;
};

// The demo reading of the device at generator index `index` for hour `hour`
// (0 the oldest of the 72).
models::Reading demo_reading(const wire::Uuid& device, std::size_t index, std::size_t hour);
wire::DateTime reading_time(std::size_t hour);

// The readings of one device, oldest first. A demo device's come from the
// generator until a request changes them (keeping the 720,000 of 10,000
// devices would cost seconds and hundreds of MB at every start); a seed's
// are kept as they came.
class DeviceReadings {
 public:
  DeviceReadings() = default;
  static DeviceReadings demo(const wire::Uuid& device, std::size_t index);
  explicit DeviceReadings(std::vector<models::Reading> kept) : kept_(std::move(kept)) {}

  std::size_t size() const { return demo_index_ ? kReadingHours : kept_.size(); }
  wire::DateTime time_at(std::size_t i) const { return demo_index_ ? reading_time(i) : kept_[i].timestamp; }
  models::Reading at(std::size_t i) const { return demo_index_ ? demo_reading(device_, *demo_index_, i) : kept_[i]; }
  // f(const models::Reading&) for each, oldest first.
  template <class F>
  void for_each(F f) const {
    if (!demo_index_) {
      for (const models::Reading& r : kept_) f(r);
      return;
    }
    for (std::size_t h = 0; h < kReadingHours; ++h) f(demo_reading(device_, *demo_index_, h));
  }
  // The readings to change; from here on they are kept.
  std::vector<models::Reading>& to_change();

 private:
  wire::Uuid device_;
  std::optional<std::size_t> demo_index_;
  std::vector<models::Reading> kept_;
};

struct Store {
  std::vector<models::Device> devices;
  // By device id; devices created during the run have none.
  std::map<wire::Uuid, DeviceReadings> readings;
  std::vector<models::Facility> facilities;
  std::vector<models::PollSchedule> schedules;
  models::SchedulerConfig scheduler_config;
  quorin_common::protocol::ws::SchedulerState scheduler_state = quorin_common::protocol::ws::SchedulerState::Stopped;
  std::vector<api::SchedulerJournalDto> journal;  // newest first
  std::vector<models::Role> roles;
  std::vector<User> users;
  std::map<std::string, std::string> tokens;  // bearer token -> user id
  std::vector<models::EventLog> events;       // newest first
  std::vector<models::ReadingOverride> overrides;
  std::map<wire::Uuid, wire::Uuid> poll_sessions;  // device id -> session id
  models::PollConfig poll_config;
  std::vector<quorin_common::protocol::api::DriverInfo> drivers;
  quorin_common::config::DravikDriverConfig dravik_config;
  std::uint64_t next_number = 1;  // of created ids and tokens

  // A fresh id of a record created during the run.
  wire::Uuid new_id(IdKind kind) { return demo_id(kind, 0x10000 + next_number++); }
  const User* user_of_token(std::string_view token) const;
  const User* find_user(std::string_view username) const;
  const models::Role* find_role(std::string_view id) const;
  models::Device* find_device(const wire::Uuid& id);
  // The readings of a device; none for an unknown one.
  const DeviceReadings& readings_of(const wire::Uuid& device) const;
  // Gives the bearer tokens to the user admin, else to the first user.
  void hand_out_tokens(const std::vector<std::string>& admin_tokens);
};

// The demo data; `devices` generated devices instead of the usual twelve.
Store make_demo_store(std::size_t devices, const std::vector<std::string>& admin_tokens);

}  // namespace dravik_quorin::testing::fake_server
