/*
 * Describes how three server responses are read and written as records. Each RecordTraits
 * specialisation pairs a wire key with the member it fills and says whether the field may be
 * missing; the macros at the end define the serialisation for these types. The specialisations
 * have to stand before the macros, since a template must be specialised before its first use.
 */
#include "dravik_quorin/api/responses.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::api::SchedulerJournalDto> {
  using T = dravik_quorin::api::SchedulerJournalDto;
  static constexpr std::string_view name = "SchedulerJournalDto";
  // The last two are defaulted rather than optional so that the positional
  // form may leave them out.
  static constexpr auto fields = std::make_tuple(
      required("timestamp", &T::timestamp), optional("rule_name", &T::rule_name),
      optional("device_id", &T::device_id), optional("device_name", &T::device_name),
      required("message", &T::message), required("level", &T::level), defaulted("progress", &T::progress),
      defaulted("progress_id", &T::progress_id));
};

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::api::SchedulerStatusResponse> {
  using T = dravik_quorin::api::SchedulerStatusResponse;
  static constexpr std::string_view name = "SchedulerStatusResponse";
  // All four fields are required. Their order counts in the positional form, so a reordering
  // changes the wire format.
  static constexpr auto fields =
      std::make_tuple(required("state", &T::state), required("active_rules", &T::active_rules),
                      required("running_polls", &T::running_polls), required("journal", &T::journal));
};

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::api::XlsImportResponse> {
  using T = dravik_quorin::api::XlsImportResponse;
  static constexpr std::string_view name = "XlsImportResponse";
  static constexpr auto fields = std::make_tuple(required("imported", &T::imported), required("skipped", &T::skipped),
                                                 required("errors", &T::errors));
};

// A new record needs both a RecordTraits specialisation above and its own line here.
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::api::SchedulerJournalDto)
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::api::SchedulerStatusResponse)
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::api::XlsImportResponse)
