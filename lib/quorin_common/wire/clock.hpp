#pragma once
// DateTime and the system clock's time points. Apart from time.hpp, so that
// only the code that converts pays for <chrono>.
#include <chrono>

#include "quorin_common/wire/time.hpp"

namespace quorin_common::wire {

// Saturates at the clock's range: a time before its earliest point (about
// 1677-09-21 for a nanosecond clock) gives time_point::min(), one after its
// latest (about 2262-04-11), such as the "never expires" 9999-12-31, gives
// time_point::max().
[[nodiscard]] std::chrono::system_clock::time_point to_sys(const DateTime& t);
[[nodiscard]] DateTime from_sys(std::chrono::system_clock::time_point t);

}  // namespace quorin_common::wire
