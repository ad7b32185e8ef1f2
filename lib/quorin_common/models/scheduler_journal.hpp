#pragma once
// Progress of one piece of work reported in a scheduler journal entry. The
// client only reads it.
#include <cstdint>
#include <string>

#include "quorin_common/wire/record.hpp"

namespace quorin_common::models {

struct JournalProgress {
  std::string phase;
  std::uint32_t current = 0;
  std::uint32_t total = 0;

  friend bool operator==(const JournalProgress&, const JournalProgress&) = default;
};

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::JournalProgress> {
  using T = quorin_common::models::JournalProgress;
  static constexpr std::string_view name = "JournalProgress";
  static constexpr auto fields =
      std::make_tuple(required("phase", &T::phase), required("current", &T::current), required("total", &T::total));
};
