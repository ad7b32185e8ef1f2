/*
 * Binds the driver settings to the JSON record machinery: a table pairs each key with its member,
 * and the closing macro defines reading and writing from that table.
 */
#include "quorin_common/config/config.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::config {

std::string default_dravik_connection() { return std::string(kDefaultDravikConnection); }

}  // namespace quorin_common::config

// Every field takes DravikDriverConfig{}'s value when its key is absent.
template <>
struct quorin_common::wire::RecordTraits<quorin_common::config::DravikDriverConfig> {
  using T = quorin_common::config::DravikDriverConfig;
  static constexpr std::string_view name = "DravikDriverConfig";
  static constexpr auto fields = std::make_tuple(
      defaulted("connection", &T::connection).default_with(&quorin_common::config::default_dravik_connection),
      defaulted("enabled", &T::enabled), defaulted("reconnect_interval_secs", &T::reconnect_interval_secs),
      defaulted("time_correction_enabled", &T::time_correction_enabled),
      defaulted("time_correction_threshold_secs", &T::time_correction_threshold_secs));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::config::DravikDriverConfig)
