/*
 * Describes the JSON fields of the server status and the driver information, from which the macros
 * at the end build the read and write functions. Keys are written, and array elements read, in the
 * order listed.
 */
#include "quorin_common/protocol/server.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::ServerStatus> {
  using T = quorin_common::protocol::api::ServerStatus;
  static constexpr std::string_view name = "ServerStatus";
  // The counts with their own reader name usize as the expected type in errors; uptime_secs keeps
  // the u64 wording.
  static constexpr auto fields = std::make_tuple(
      required("version", &T::version), required("uptime_secs", &T::uptime_secs),
      required("active_connections", &T::active_connections).read_with(&read_usize),
      required("devices_total", &T::devices_total).read_with(&read_usize),
      required("devices_online", &T::devices_online).read_with(&read_usize));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::DriverInfo> {
  using T = quorin_common::protocol::api::DriverInfo;
  static constexpr std::string_view name = "DriverInfo";
  // Without these two keys a driver is enabled and has 0 devices, the initial values in the
  // struct.
  static constexpr auto fields =
      std::make_tuple(required("device_type", &T::device_type), required("display_name", &T::display_name),
                      required("capabilities", &T::capabilities), defaulted("enabled", &T::enabled),
                      defaulted("device_count", &T::device_count));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::ServerStatus)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::DriverInfo)
