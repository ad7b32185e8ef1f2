#pragma once
// The server's record of one poll session of one device: the exchanges with
// the device, the text lines written between them, and the session counters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct ExchangeEntry {
  std::uint32_t sequence = 0;
  std::string request_hex;
  std::string response_hex;  // may be empty
  std::uint64_t duration_ms = 0;
  std::string description;
  // None when the exchange succeeded; an empty text is still an error text.
  std::optional<std::string> error;

  friend bool operator==(const ExchangeEntry&, const ExchangeEntry&) = default;
};

struct LogEntry {
  // 0: before the first exchange; n: right after the exchange numbered n-1.
  std::uint32_t after_sequence = 0;
  std::string text;

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

struct ProtocolLog {
  wire::Uuid device_id;
  wire::DateTime timestamp;
  wire::Uuid session_id;
  std::vector<ExchangeEntry> exchanges;
  std::uint64_t total_duration_ms = 0;
  ReadingStatus result_status;
  std::uint64_t bytes_tx_ok = 0;
  std::uint64_t bytes_rx_ok = 0;
  std::uint64_t bytes_tx_err = 0;
  std::uint64_t bytes_rx_err = 0;
  std::uint32_t exchanges_ok = 0;
  std::uint32_t exchanges_err = 0;
  std::vector<LogEntry> log_lines;

  friend bool operator==(const ProtocolLog&, const ProtocolLog&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::ExchangeEntry);
QUORIN_DECLARE_SERDE(quorin_common::models::LogEntry);
QUORIN_DECLARE_SERDE(quorin_common::models::ProtocolLog);
