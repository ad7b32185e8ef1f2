#include "dravik_quorin/platform/clock.hpp"

#include <time.h>

#include <atomic>
#include <mutex>

namespace dravik_quorin::platform {

namespace {

namespace wire = quorin_common::wire;

struct Fixed {
  std::atomic<bool> set{false};  // read without the lock on every call
  std::mutex mutex;
  wire::DateTime instant;
};

Fixed& fixed() {
  static Fixed* f = new Fixed;  // tasks may still read the time at exit
  return *f;
}

}  // namespace

wire::DateTime now_utc() {
  Fixed& f = fixed();
  if (f.set.load()) {
    std::lock_guard lock(f.mutex);
    if (f.set.load()) return f.instant;
  }
  return wire::DateTime::now();
}

LocalTime now_local() {
  const wire::DateTime now = now_utc();
  // The C library knows the zones; tzset reads `TZ` again if it changed.
  ::tzset();
  const time_t seconds = static_cast<time_t>(now.unix_seconds());
  tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return LocalTime{now.civil(), 0};
  const auto offset = static_cast<std::int32_t>(local.tm_gmtoff);
  wire::CivilDateTime civil = wire::DateTime::from_unix(now.unix_seconds() + offset, now.nanos()).civil();
  return LocalTime{civil, offset};
}

void set_now(std::optional<wire::DateTime> instant) {
  Fixed& f = fixed();
  std::lock_guard lock(f.mutex);
  if (instant) f.instant = *instant;
  f.set.store(instant.has_value());
}

}  // namespace dravik_quorin::platform
