// Feeds arbitrary bytes to the readers of every record the client reads from
// the server; the first byte picks the type, the rest is the document.
// Whatever reads must write back to text that reads to the same text again.
// The generic value reader must also agree with the buffered reader, and the
// typed text readers with the visitor readers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/config/config.hpp"
#include "quorin_common/models/archive_status.hpp"
#include "quorin_common/models/capability.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/event_log.hpp"
#include "quorin_common/models/facility.hpp"
#include "quorin_common/models/poll_config.hpp"
#include "quorin_common/models/protocol_log.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_override.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/role.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/scheduler_config.hpp"
#include "quorin_common/models/traffic_stats.hpp"
#include "quorin_common/protocol/admin.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/protocol/archive.hpp"
#include "quorin_common/protocol/auth.hpp"
#include "quorin_common/protocol/server.hpp"
#include "quorin_common/protocol/ws.hpp"
#include "quorin_common/wire/decode.hpp"
#include "quorin_common/wire/value.hpp"

namespace wire = quorin_common::wire;
namespace models = quorin_common::models;
namespace api = quorin_common::protocol::api;
namespace auth = quorin_common::protocol::auth;
namespace admin = quorin_common::protocol::admin;
namespace ws = quorin_common::protocol::ws;

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, first.c_str(), second.c_str());
  std::abort();
}

std::string describe(const wire::Result<wire::Value>& r) {
  return r ? wire::to_json(*r) : "error: " + r.error().to_string();
}

// The typed text readers and the visitor readers agree: both read or both
// fail with the same error at the same position, and what reads is the same
// record (unless the record defaults a field to the current time).
template <class T, bool kSameRecord>
void compare_paths(std::string_view text, const wire::Result<T>& direct) {
  auto visiting = wire::from_json_visiting<T>(text);
  if (direct.has_value() != visiting.has_value() || (!direct && direct.error() != visiting.error())) {
    mismatch("text and visitor readers disagree", direct ? "ok" : direct.error().to_string(),
             visiting ? "ok" : visiting.error().to_string());
  }
  if constexpr (kSameRecord) {
    if (direct && wire::to_json(*direct) != wire::to_json(*visiting)) {
      mismatch("text and visitor readers read different records", wire::to_json(*direct), wire::to_json(*visiting));
    }
  }
}

// What reads is written; the written text reads again and is written the
// same way.
template <class T, bool kSameRecord = true>
void read_and_round_trip(std::string_view text) {
  auto value = wire::from_body<T>(text);
  compare_paths<T, kSameRecord>(text, value);
  if (!value) return;
  const std::string written = wire::to_json(*value);
  auto again = wire::from_body<T>(written);
  if (!again) mismatch("written text does not read back", written, again.error().to_string());
  const std::string rewritten = wire::to_json(*again);
  if (rewritten != written) mismatch("second write differs", written, rewritten);
}

void read_value(std::string_view text) {
  auto direct = wire::from_body<wire::Value>(text);
  auto buffered = wire::from_buffered<wire::Value>(text);
  if (direct.has_value() != buffered.has_value() || (direct && !(*direct == *buffered))) {
    mismatch("direct and buffered readers disagree", describe(direct), describe(buffered));
  }
  if (direct) read_and_round_trip<wire::Value>(text);
}

using Reader = void (*)(std::string_view);

// Every record and reply body the server sends, and the lists it sends them
// in; the generic value first.
constexpr std::array<Reader, 40> kReaders = {
    &read_value,
    &read_and_round_trip<api::PollDataType>,
    &read_and_round_trip<models::Device>,
    &read_and_round_trip<std::vector<models::Device>>,
    &read_and_round_trip<models::Facility>,
    &read_and_round_trip<std::vector<models::Facility>>,
    &read_and_round_trip<models::Reading>,
    &read_and_round_trip<std::vector<models::Reading>>,
    &read_and_round_trip<models::ReadingStatus>,
    &read_and_round_trip<models::DeviceReadingStatus>,
    &read_and_round_trip<models::PollSchedule>,
    &read_and_round_trip<std::vector<models::PollSchedule>>,
    &read_and_round_trip<models::PollPeriod>,
    &read_and_round_trip<models::SchedulerConfig>,
    &read_and_round_trip<models::JournalProgress>,
    &read_and_round_trip<models::ReadingOverride>,
    &read_and_round_trip<models::ArchiveStatus, false>,
    &read_and_round_trip<models::DriverCapability>,
    &read_and_round_trip<models::Role>,
    &read_and_round_trip<std::vector<models::Role>>,
    &read_and_round_trip<models::EventLog>,
    &read_and_round_trip<std::vector<models::EventLog>>,
    &read_and_round_trip<models::PollConfig>,
    &read_and_round_trip<models::ProtocolLog>,
    &read_and_round_trip<std::vector<models::ProtocolLog>>,
    &read_and_round_trip<models::DeviceTrafficDto>,
    &read_and_round_trip<std::vector<models::DeviceTrafficDto>>,
    &read_and_round_trip<quorin_common::config::DravikDriverConfig>,
    &read_and_round_trip<api::StartPollResponse>,
    &read_and_round_trip<api::StopPollResponse>,
    &read_and_round_trip<api::DeviceReadingStatusResponse>,
    &read_and_round_trip<api::ArchiveStatusResponse, false>,
    &read_and_round_trip<api::ArchiveDeleteResponse>,
    &read_and_round_trip<api::OverrideListResponse>,
    &read_and_round_trip<api::ServerStatus>,
    &read_and_round_trip<std::vector<api::DriverInfo>>,
    &read_and_round_trip<auth::AuthResponse>,
    &read_and_round_trip<auth::AuthError>,
    &read_and_round_trip<admin::UserListResponse>,
    &read_and_round_trip<ws::WsServerMessage>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Reader read = kReaders[data[0] % kReaders.size()];
  read(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
