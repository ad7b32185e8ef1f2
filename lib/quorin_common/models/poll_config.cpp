/*
 * Maps PollConfig to and from its JSON record through a table of key names and member pointers.
 * The serde macro at the end supplies the conversions that the header declares.
 */
#include "quorin_common/models/poll_config.hpp"

#include "quorin_common/models/wire_tables.hpp"

// Every field takes PollConfig{}'s value when its key is absent.
template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::PollConfig> {
  using T = quorin_common::models::PollConfig;
  static constexpr std::string_view name = "PollConfig";
  // The order is part of the format: it sets the order of written keys and the meaning of array
  // elements, so "[5,5]" fills read_retries and connect_retries.
  static constexpr auto fields = std::make_tuple(
      defaulted("read_retries", &T::read_retries), defaulted("connect_retries", &T::connect_retries),
      defaulted("connect_timeout_ms", &T::connect_timeout_ms),
      defaulted("response_timeout_ms", &T::response_timeout_ms),
      defaulted("assembly_timeout_ms", &T::assembly_timeout_ms),
      defaulted("overwrite_existing", &T::overwrite_existing),
      defaulted("expected_records_per_day", &T::expected_records_per_day),
      defaulted("traffic_stats_period_hours", &T::traffic_stats_period_hours));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::PollConfig)
