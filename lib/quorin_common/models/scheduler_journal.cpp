/*
 * Supplies the field table for JournalProgress: phase, current and total are all required, and
 * their order here is also their order in the array form.
 */
#include "quorin_common/models/scheduler_journal.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::JournalProgress> {
  using T = quorin_common::models::JournalProgress;
  static constexpr std::string_view name = "JournalProgress";
  static constexpr auto fields =
      std::make_tuple(required("phase", &T::phase), required("current", &T::current), required("total", &T::total));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::JournalProgress)
