/*
 * Gives the three record types of a poll session their JSON form by listing, for each, the keys,
 * the members behind them and how a missing key is treated. ProtocolLog holds vectors of the other
 * two, so its exchanges and log lines are read by their tables.
 */
#include "quorin_common/models/protocol_log.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ExchangeEntry> {
  using T = quorin_common::models::ExchangeEntry;
  static constexpr std::string_view name = "ExchangeEntry";
  // Only error may be absent or null, and both leave it empty. In array form its place still has
  // to be filled: five elements are rejected and six are needed.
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
  // The six required fields come first, so an array may stop after result_status and leave the
  // counters and lines at their defaults. Inserting a field in the middle would shift the later
  // elements of array input.
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("session_id", &T::session_id), required("exchanges", &T::exchanges),
      required("total_duration_ms", &T::total_duration_ms), required("result_status", &T::result_status),
      defaulted("bytes_tx_ok", &T::bytes_tx_ok), defaulted("bytes_rx_ok", &T::bytes_rx_ok),
      defaulted("bytes_tx_err", &T::bytes_tx_err), defaulted("bytes_rx_err", &T::bytes_rx_err),
      defaulted("exchanges_ok", &T::exchanges_ok), defaulted("exchanges_err", &T::exchanges_err),
      defaulted("log_lines", &T::log_lines));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::ExchangeEntry)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::LogEntry)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::ProtocolLog)
