/*
 * Ties the members of DeviceTrafficDto to their JSON keys. All eleven are required, so a missing
 * key is an error, and an array needs exactly eleven elements in the order listed here.
 */
#include "quorin_common/models/traffic_stats.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::DeviceTrafficDto> {
  using T = quorin_common::models::DeviceTrafficDto;
  static constexpr std::string_view name = "DeviceTrafficDto";
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("device_name", &T::device_name),
      required("bytes_tx_ok", &T::bytes_tx_ok), required("bytes_rx_ok", &T::bytes_rx_ok),
      required("bytes_tx_err", &T::bytes_tx_err), required("bytes_rx_err", &T::bytes_rx_err),
      required("exchanges_ok", &T::exchanges_ok), required("exchanges_err", &T::exchanges_err),
      required("success_rate", &T::success_rate), required("period_hours", &T::period_hours),
      required("since", &T::since));
};

// Stays below the table, since a specialization has to be declared before its first use.
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::DeviceTrafficDto)
