#pragma once
// The server's summary of the communication with one device over a period.
#include <cstdint>
#include <string>

#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct DeviceTrafficDto {
  wire::Uuid device_id;
  std::string device_name;
  std::uint64_t bytes_tx_ok = 0;
  std::uint64_t bytes_rx_ok = 0;
  std::uint64_t bytes_tx_err = 0;
  std::uint64_t bytes_rx_err = 0;
  std::uint32_t exchanges_ok = 0;
  std::uint32_t exchanges_err = 0;
  float success_rate = 0;  // 1.0 means all; taken as sent
  std::uint32_t period_hours = 0;
  wire::DateTime since;

  friend bool operator==(const DeviceTrafficDto&, const DeviceTrafficDto&) = default;
};

}  // namespace quorin_common::models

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
