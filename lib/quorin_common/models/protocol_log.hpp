#pragma once
// The server's record of one poll session of one device: the exchanges with
// the device, the text lines written between them, and the session counters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/reading.hpp"
#include "quorin_common/wire/record.hpp"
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

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ExchangeEntry> {
  using T = quorin_common::models::ExchangeEntry;
  static constexpr std::string_view name = "ExchangeEntry";
  static constexpr auto fields = std::make_tuple(
      required("sequence", &T::sequence), required("request_hex", &T::request_hex),
      required("response_hex", &T::response_hex), required("duration_ms", &T::duration_ms),
      required("description", &T::description), optional("error", &T::error));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::LogEntry> {
  using T = quorin_common::models::LogEntry;
  static constexpr std::string_view name = "LogEntry";
  static constexpr auto fields = std::make_tuple(required("after_sequence", &T::after_sequence),
                                                 required("text", &T::text));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ProtocolLog> {
  using T = quorin_common::models::ProtocolLog;
  static constexpr std::string_view name = "ProtocolLog";
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("session_id", &T::session_id), required("exchanges", &T::exchanges),
      required("total_duration_ms", &T::total_duration_ms), required("result_status", &T::result_status),
      defaulted("bytes_tx_ok", &T::bytes_tx_ok), defaulted("bytes_rx_ok", &T::bytes_rx_ok),
      defaulted("bytes_tx_err", &T::bytes_tx_err), defaulted("bytes_rx_err", &T::bytes_rx_err),
      defaulted("exchanges_ok", &T::exchanges_ok), defaulted("exchanges_err", &T::exchanges_err),
      defaulted("log_lines", &T::log_lines));
};
