#pragma once
// The reply records of the API that the client defines itself: the scheduler
// status, the device import result and one scheduler journal entry. The
// client reads them; the fake server and the inspection tool write them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/scheduler_journal.hpp"
#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/ws.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::api {

struct SchedulerJournalDto {
  quorin_common::wire::DateTime timestamp;
  std::optional<std::string> rule_name;
  std::optional<quorin_common::wire::Uuid> device_id;
  std::optional<std::string> device_name;
  std::string message;
  std::string level;
  std::optional<quorin_common::models::JournalProgress> progress;
  std::optional<std::string> progress_id;

  friend bool operator==(const SchedulerJournalDto&, const SchedulerJournalDto&) = default;
};

struct SchedulerStatusResponse {
  quorin_common::protocol::ws::SchedulerState state = quorin_common::protocol::ws::SchedulerState::Stopped;
  std::uint64_t active_rules = 0;
  std::uint64_t running_polls = 0;
  std::vector<SchedulerJournalDto> journal;

  friend bool operator==(const SchedulerStatusResponse&, const SchedulerStatusResponse&) = default;
};

struct XlsImportResponse {
  std::uint64_t imported = 0;
  std::uint64_t skipped = 0;
  std::vector<std::string> errors;

  friend bool operator==(const XlsImportResponse&, const XlsImportResponse&) = default;
};

}  // namespace dravik_quorin::api

QUORIN_DECLARE_SERDE(dravik_quorin::api::SchedulerJournalDto);
QUORIN_DECLARE_SERDE(dravik_quorin::api::SchedulerStatusResponse);
QUORIN_DECLARE_SERDE(dravik_quorin::api::XlsImportResponse);
