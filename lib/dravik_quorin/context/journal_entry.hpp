#pragma once
// One line of the scheduler journal the application context holds, filled
// from the server's journal records and from live scheduler_log messages.
#include <optional>
#include <string>

#include "dravik_quorin/api/responses.hpp"
#include "quorin_common/models/scheduler_journal.hpp"
#include "quorin_common/protocol/ws.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::context {

// Info, warning or error: the levels of the live messages.
using JournalLevel = quorin_common::protocol::ws::NotificationLevel;

struct SchedulerJournalEntry {
  quorin_common::wire::DateTime timestamp;
  JournalLevel level = JournalLevel::Info;
  std::string message;
  std::optional<std::string> rule_name;
  std::optional<quorin_common::wire::Uuid> device_id;
  std::optional<std::string> device_name;
  std::optional<quorin_common::models::JournalProgress> progress;
  // Entries with the same id report on one job; a live message's UUID is
  // held in its canonical text.
  std::optional<std::string> progress_id;

  // "error" and "warning" are those levels; any other text is info.
  [[nodiscard]] static SchedulerJournalEntry from_dto(api::SchedulerJournalDto dto);
  // The rule id is not kept.
  [[nodiscard]] static SchedulerJournalEntry from_ws(quorin_common::protocol::ws::server::SchedulerLog log);

  friend bool operator==(const SchedulerJournalEntry&, const SchedulerJournalEntry&) = default;
};

}  // namespace dravik_quorin::context
