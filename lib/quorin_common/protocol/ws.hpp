#pragma once
// The messages of the live WebSocket: what the server pushes (read only) and
// what the client sends (written only), with the poll progress events and the
// two small enumerations they share.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/scheduler_journal.hpp"
#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::protocol::ws {

enum class SchedulerState : std::uint8_t { Running, Paused, Stopped };
enum class NotificationLevel : std::uint8_t { Info, Warning, Error };
// The stages of a manual poll.
enum class PollStep : std::uint8_t { Connecting, Identifying, Reading, Done, Error };

// The wire names: "running", "warning", "identifying", ...
std::string_view to_string(SchedulerState s);
std::string_view to_string(NotificationLevel l);
std::string_view to_string(PollStep s);

// The payloads of the poll progress events, one per kind. They live out of
// their owner's class so that the variant holding them is default
// constructible.
namespace progress {
struct StepChanged {
  PollStep step = PollStep::Connecting;
};
struct LogLine {
  std::string line;
};
struct Exchange {
  std::uint32_t sequence = 0;
  std::string description;
  std::string request_hex;
  std::string response_hex;
  std::uint64_t duration_ms = 0;
  std::optional<std::string> error;
};
struct Finished {
  std::uint64_t readings_count = 0;
  std::uint64_t total_duration_ms = 0;
};
struct Failed {
  std::string error;
};
struct DuplicateFound {
  std::uint64_t count = 0;
};
}  // namespace progress

// One event of a manual poll session, tagged by "kind" and "payload".
struct PollProgressEvent {
  using StepChanged = progress::StepChanged;
  using LogLine = progress::LogLine;
  using Exchange = progress::Exchange;
  using Finished = progress::Finished;
  using Failed = progress::Failed;
  using DuplicateFound = progress::DuplicateFound;

  enum class Kind : std::uint8_t { StepChanged, LogLine, Exchange, Finished, Failed, DuplicateFound };
  using Variant = std::variant<StepChanged, LogLine, Exchange, Finished, Failed, DuplicateFound>;

  Variant value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
};

// The contents of the server messages, one per type.
namespace server {
struct NewReading {
  models::Reading reading;
};
struct DeviceStatus {
  wire::Uuid device_id;
  bool online = false;
  std::optional<std::string> last_error;
};
struct PollEvent {
  wire::Uuid device_id;
  models::ReadingStatus status;
};
struct PollProgress {
  wire::Uuid device_id;
  wire::Uuid session_id;
  PollProgressEvent event;
};
struct Notification {
  NotificationLevel level = NotificationLevel::Info;
  std::string message;
};
struct SchedulerStatus {
  SchedulerState state = SchedulerState::Stopped;
  std::uint64_t active_rules = 0;
  std::uint64_t running_polls = 0;
};
struct SchedulerLog {
  wire::DateTime timestamp;
  std::optional<wire::Uuid> rule_id;
  std::optional<std::string> rule_name;
  std::optional<wire::Uuid> device_id;
  std::optional<std::string> device_name;
  std::string message;
  NotificationLevel level = NotificationLevel::Info;
  std::optional<models::JournalProgress> progress;
  // Later entries with the same id report on the same job.
  std::optional<wire::Uuid> progress_id;
};
struct ReadingStatusUpdated {
  wire::Uuid device_id;
  models::DeviceReadingStatus status;
};
}  // namespace server

// A message pushed by the server, tagged by "type" and "data".
struct WsServerMessage {
  using NewReading = server::NewReading;
  using DeviceStatus = server::DeviceStatus;
  using PollEvent = server::PollEvent;
  using PollProgress = server::PollProgress;
  using Notification = server::Notification;
  using SchedulerStatus = server::SchedulerStatus;
  using SchedulerLog = server::SchedulerLog;
  using ReadingStatusUpdated = server::ReadingStatusUpdated;

  enum class Kind : std::uint8_t {
    NewReading,
    DeviceStatus,
    PollEvent,
    PollProgress,
    Notification,
    SchedulerStatus,
    SchedulerLog,
    ReadingStatusUpdated,
  };
  using Variant = std::variant<NewReading, DeviceStatus, PollEvent, PollProgress, Notification, SchedulerStatus,
                               SchedulerLog, ReadingStatusUpdated>;

  Variant value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
};

// The wire names of the server messages, in declaration order.
inline constexpr std::array<std::string_view, 8> kServerMessageTypes = {
    "new_reading",  "device_status",    "poll_event",    "poll_progress",
    "notification", "scheduler_status", "scheduler_log", "reading_status_updated",
};
inline constexpr std::array<std::string_view, 6> kPollProgressKinds = {
    "step_changed", "log_line", "exchange", "finished", "failed", "duplicate_found",
};

static_assert(std::variant_size_v<WsServerMessage::Variant> == kServerMessageTypes.size());
static_assert(std::variant_size_v<WsServerMessage::Variant> ==
              static_cast<std::size_t>(WsServerMessage::Kind::ReadingStatusUpdated) + 1);
static_assert(std::variant_size_v<PollProgressEvent::Variant> == kPollProgressKinds.size());
static_assert(std::variant_size_v<PollProgressEvent::Variant> ==
              static_cast<std::size_t>(PollProgressEvent::Kind::DuplicateFound) + 1);

// A message the client sends. Only `subscribe` is sent today; the others are
// part of the protocol and written the same way.
struct WsClientMessage {
  struct Subscribe {
    std::vector<wire::Uuid> device_ids;
  };
  struct Unsubscribe {
    std::vector<wire::Uuid> device_ids;
  };
  struct PollNow {
    wire::Uuid device_id;
  };
  struct StartScheduler {};
  struct StopScheduler {};
  struct PauseScheduler {};
  struct RunRuleNow {
    wire::Uuid rule_id;
  };
  struct GetSchedulerStatus {};

  enum class Kind : std::uint8_t {
    Subscribe,
    Unsubscribe,
    PollNow,
    StartScheduler,
    StopScheduler,
    PauseScheduler,
    RunRuleNow,
    GetSchedulerStatus,
  };
  using Variant = std::variant<Subscribe, Unsubscribe, PollNow, StartScheduler, StopScheduler, PauseScheduler,
                               RunRuleNow, GetSchedulerStatus>;

  Variant value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
};

inline constexpr std::array<std::string_view, 8> kClientMessageTypes = {
    "subscribe",      "unsubscribe",     "poll_now",     "start_scheduler",
    "stop_scheduler", "pause_scheduler", "run_rule_now", "get_scheduler_status",
};

static_assert(std::variant_size_v<WsClientMessage::Variant> == kClientMessageTypes.size());
static_assert(std::variant_size_v<WsClientMessage::Variant> ==
              static_cast<std::size_t>(WsClientMessage::Kind::GetSchedulerStatus) + 1);

// The compact JSON text of one client message.
std::string encode(const WsClientMessage& message);

}  // namespace quorin_common::protocol::ws

QUORIN_DECLARE_SERDE(quorin_common::protocol::ws::SchedulerState);
QUORIN_DECLARE_SERDE(quorin_common::protocol::ws::NotificationLevel);
QUORIN_DECLARE_SERDE(quorin_common::protocol::ws::PollStep);

// The writers of the two server-side types serve the inspection tool only:
// the client never sends them.
QUORIN_DECLARE_SERDE(quorin_common::protocol::ws::PollProgressEvent);
QUORIN_DECLARE_SERDE(quorin_common::protocol::ws::WsServerMessage);

template <>
struct quorin_common::wire::Serde<quorin_common::protocol::ws::WsClientMessage> {
  static void write(JsonWriter& w, const quorin_common::protocol::ws::WsClientMessage& v);
};
