/*
 * Defines a polling rule and the period of data it reads as plain values that compare member by
 * member. PollPeriod wraps a variant with one alternative per period, and kPollPeriodTypes gives
 * the tags in the same order as the variant. PollSchedule holds a PollPeriod next to its timing,
 * batching and filter settings. The Serde declarations stand after the namespace closes, because a
 * specialization of a wire template can't be declared inside models.
 */
#pragma once
// Polling rules of the server's scheduler and the range of data a run reads.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

// Which range of a device's data one run reads; tagged by "type" inside the
// same object as its own keys.
struct PollPeriod {
  struct CurrentMonth {
    friend bool operator==(const CurrentMonth&, const CurrentMonth&) = default;
  };
  struct LastNDays {
    std::uint32_t days = 0;
    friend bool operator==(const LastNDays&, const LastNDays&) = default;
  };
  struct AllData {
    friend bool operator==(const AllData&, const AllData&) = default;
  };
  struct SinceCommissioning {
    friend bool operator==(const SinceCommissioning&, const SinceCommissioning&) = default;
  };
  struct DateRange {
    wire::DateTime from;
    // None: no end given.
    std::optional<wire::DateTime> to;
    friend bool operator==(const DateRange&, const DateRange&) = default;
  };
  using Variant = std::variant<CurrentMonth, LastNDays, AllData, SinceCommissioning, DateRange>;

  // A default-constructed period holds the first alternative, CurrentMonth, so moving another one
  // to the front of Variant would change the default.
  Variant value;

  PollPeriod() = default;
  // Lets an alternative be passed where a PollPeriod is expected. PollPeriod itself is excluded,
  // so copies and moves stay with the implicit constructors.
  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, PollPeriod> && std::is_constructible_v<Variant, V &&>)
  PollPeriod(V&& v) : value(std::forward<V>(v)) {}  // NOLINT: implicit on purpose

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }

  friend bool operator==(const PollPeriod&, const PollPeriod&) = default;
};

// The "type" values in declaration order.
inline constexpr std::array<std::string_view, 5> kPollPeriodTypes = {"current_month", "last_n_days", "all_data",
                                                                     "since_commissioning", "date_range"};
// Compares the counts only: a reordered variant still compiles, so both lists have to be changed
// together.
static_assert(std::variant_size_v<PollPeriod::Variant> == kPollPeriodTypes.size());
std::string_view type_name(const PollPeriod& period);

struct PollSchedule {
  wire::Uuid id;
  std::string name;
  std::vector<wire::Uuid> device_ids;
  std::uint64_t interval_secs = 0;
  std::optional<std::string> cron_expr;
  std::optional<std::string> time_of_day;
  // 0 Monday .. 6 Sunday; none: every day.
  std::optional<std::vector<std::uint8_t>> days_of_week;
  std::optional<std::uint32_t> batch_size;
  std::optional<std::uint32_t> batch_pause_secs;
  // The whole range 0 to 255 is accepted. A missing key leaves 0, but null is an error, unlike in
  // the optional fields.
  std::uint8_t priority = 0;
  std::optional<std::string> color;
  std::optional<std::uint64_t> estimated_duration_secs;
  bool enabled = false;
  std::optional<std::vector<DeviceType>> device_type_filter;
  std::optional<std::vector<protocol::api::PollDataType>> data_types;
  PollPeriod poll_period;
  std::optional<std::uint32_t> retry_delay_mins;
  std::optional<std::uint32_t> max_devices_per_poll;
  wire::DateTime created_at;
  wire::DateTime updated_at;

  friend bool operator==(const PollSchedule&, const PollSchedule&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::PollPeriod);
QUORIN_DECLARE_SERDE(quorin_common::models::PollSchedule);
