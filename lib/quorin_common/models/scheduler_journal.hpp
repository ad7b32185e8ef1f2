#pragma once
// Progress of one piece of work reported in a scheduler journal entry. The
// client only reads it.
#include <cstdint>
#include <string>

#include "quorin_common/models/serde_decl.hpp"

namespace quorin_common::models {

struct JournalProgress {
  std::string phase;
  std::uint32_t current = 0;
  std::uint32_t total = 0;

  friend bool operator==(const JournalProgress&, const JournalProgress&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::JournalProgress);
