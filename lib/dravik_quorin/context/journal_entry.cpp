/*
 * Turns stored journal records and live scheduler messages into one entry type. Each factory takes
 * its source by value and moves the texts out of it, so a caller that passes an lvalue keeps its
 * own copy intact.
 */
#include "dravik_quorin/context/journal_entry.hpp"

#include <utility>

namespace dravik_quorin::context {

SchedulerJournalEntry SchedulerJournalEntry::from_dto(api::SchedulerJournalDto dto) {
  // The comparison is exact and case-sensitive: "Error" or "warn" leaves the level at Info.
  JournalLevel level = JournalLevel::Info;
  if (dto.level == "error") level = JournalLevel::Error;
  else if (dto.level == "warning") level = JournalLevel::Warning;
  return {dto.timestamp,
          level,
          std::move(dto.message),
          std::move(dto.rule_name),
          dto.device_id,
          std::move(dto.device_name),
          std::move(dto.progress),
          std::move(dto.progress_id)};
}

SchedulerJournalEntry SchedulerJournalEntry::from_ws(quorin_common::protocol::ws::server::SchedulerLog log) {
  std::optional<std::string> progress_id;
  // An absent id stays nullopt and does not become an empty text.
  if (log.progress_id) progress_id = log.progress_id->to_string();
  return {log.timestamp,
          log.level,
          std::move(log.message),
          std::move(log.rule_name),
          log.device_id,
          std::move(log.device_name),
          std::move(log.progress),
          std::move(progress_id)};
}

}  // namespace dravik_quorin::context
