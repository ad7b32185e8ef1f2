#pragma once
// The time the client reads as now: the system clock, or an instant a test
// or tool sets, which then stands still until it is set again.
#include <cstdint>
#include <optional>

#include "quorin_common/wire/time.hpp"

namespace dravik_quorin::platform {

[[nodiscard]] quorin_common::wire::DateTime now_utc();

// Now on the wall clock of the local zone: that of `TZ` when it is set
// ("Etc/GMT-5"), else the system's.
struct LocalTime {
  quorin_common::wire::CivilDateTime civil;
  std::int32_t utc_offset_seconds = 0;  // east of UTC positive
};
[[nodiscard]] LocalTime now_local();

// Tests and tools: now is `instant` until the next call; none: the system
// clock again.
void set_now(std::optional<quorin_common::wire::DateTime> instant);

}  // namespace dravik_quorin::platform
