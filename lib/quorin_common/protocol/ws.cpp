/*
 * Reads and writes the JSON of the live WebSocket. One field table per struct serves both
 * directions, so a key and its member are paired in one place. When reading,
 * read_adjacently_tagged turns the tag name into an index and calls back into a switch that fills
 * the matching variant alternative. When writing, the variant index picks the name and std::visit
 * writes the content. Both directions therefore depend on one order shared by the Kind enum, the
 * variant and the name array. Server types are read and written here, client messages only
 * written.
 */
#include "quorin_common/protocol/ws.hpp"

#include <tuple>
#include <utility>

#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/protocol/tagged.hpp"
#include "quorin_common/wire/decode.hpp"

namespace quorin_common::protocol::ws {

namespace {

// These rows are the one source of the state names: to_string looks them up, and the name list
// used for reading is derived from them. A new enumerator needs a row here, a larger array size
// and, if it comes last, its name in the assertion below.
constexpr std::array<models::WireRow<SchedulerState>, 3> kStates = {{
    {SchedulerState::Running, "running"},
    {SchedulerState::Paused, "paused"},
    {SchedulerState::Stopped, "stopped"},
}};
static_assert(models::rows_in_order(kStates, SchedulerState::Stopped));

constexpr std::array<models::WireRow<NotificationLevel>, 3> kLevels = {{
    {NotificationLevel::Info, "info"},
    {NotificationLevel::Warning, "warning"},
    {NotificationLevel::Error, "error"},
}};
// The second argument has to stay the last enumerator. The check knows the end of the enum only
// through it, so an enumerator added after Error goes unnoticed until this line is changed too.
static_assert(models::rows_in_order(kLevels, NotificationLevel::Error));

constexpr std::array<models::WireRow<PollStep>, 5> kSteps = {{
    {PollStep::Connecting, "connecting"},
    {PollStep::Identifying, "identifying"},
    {PollStep::Reading, "reading"},
    {PollStep::Done, "done"},
    {PollStep::Error, "error"},
}};
static_assert(models::rows_in_order(kSteps, PollStep::Error));

}  // namespace

// Deriving the name lists from the row tables keeps reading and to_string in step: a renamed row
// changes both at once.
constexpr auto kStateNames = models::wire_names(kStates);
constexpr auto kLevelNames = models::wire_names(kLevels);
constexpr auto kStepNames = models::wire_names(kSteps);

// The returned view points at a string literal in the table, so it stays valid for the life of the
// program.
std::string_view to_string(SchedulerState s) { return models::row_of(kStates, s).wire; }
std::string_view to_string(NotificationLevel l) { return models::row_of(kLevels, l).wire; }
std::string_view to_string(PollStep s) { return models::row_of(kSteps, s).wire; }

namespace {

using wire::Deserializer;
using wire::JsonWriter;
using wire::Status;
using wire::defaulted;
using wire::optional;
using wire::required;

// ---- poll progress events --------------------------------------------------

using Ev = PollProgressEvent;

// Table order matters twice. Fields are written in this order whatever order they came in, and
// when several required keys are absent the first one listed is reported: without both "sequence"
// and "request_hex", the error names "sequence". An optional field may be absent or null, and is
// written as null when empty.
constexpr auto kExchangeFields = std::make_tuple(
    required("sequence", &Ev::Exchange::sequence), required("description", &Ev::Exchange::description),
    required("request_hex", &Ev::Exchange::request_hex), required("response_hex", &Ev::Exchange::response_hex),
    required("duration_ms", &Ev::Exchange::duration_ms), optional("error", &Ev::Exchange::error));
// The member is a 64-bit integer, but read_usize replaces its default reader so that errors say
// "expected usize" instead of "expected u64". A count of -1 thus fails with "invalid value:
// integer `-1`, expected usize".
constexpr auto kFinishedFields =
    std::make_tuple(required("readings_count", &Ev::Finished::readings_count).read_with(&wire::read_usize),
                    required("total_duration_ms", &Ev::Finished::total_duration_ms));
constexpr auto kFailedFields = std::make_tuple(required("error", &Ev::Failed::error));
constexpr auto kDuplicateFoundFields =
    std::make_tuple(required("count", &Ev::DuplicateFound::count).read_with(&wire::read_usize));

// The position of a name in kPollProgressKinds is the index later handed to read_event_payload, so
// "failed", at position 4, must match Ev::Kind::Failed. The last string is what errors quote when
// the envelope itself has the wrong shape.
constexpr detail::AdjacentTagging kEventTagging{
    "kind", "payload", kPollProgressKinds, "adjacently tagged enum PollProgressEvent"};

// Each case fills a local value and assigns it to `out` only after the read has succeeded, so a
// failed payload leaves `out` as it was. The index doubles as the Kind value, which holds while
// names and enumerators keep the same order.
[[nodiscard]] Status read_event_payload(int index, Deserializer& d, Ev& out) {
  switch (static_cast<Ev::Kind>(index)) {
    case Ev::Kind::StepChanged: {
      Ev::StepChanged v;
      // The payload is the bare step, as in {"kind":"step_changed","payload":"reading"}, so it
      // needs no field table even though the C++ type wraps it in a struct.
      WIRE_TRY(wire::read(d, v.step));
      out.value = v;
      return {};
    }
    case Ev::Kind::LogLine: {
      Ev::LogLine v;
      WIRE_TRY(wire::read(d, v.line));
      out.value = std::move(v);
      return {};
    }
    case Ev::Kind::Exchange: {
      Ev::Exchange v;
      // read_struct_content accepts an object only. An array such as [1,"d","01","02",5] is
      // refused with the text given here, although it lists values in field order.
      WIRE_TRY(detail::read_struct_content(d, v, kExchangeFields, "struct variant PollProgressEvent::Exchange"));
      out.value = std::move(v);
      return {};
    }
    case Ev::Kind::Finished: {
      Ev::Finished v;
      WIRE_TRY(detail::read_struct_content(d, v, kFinishedFields, "struct variant PollProgressEvent::Finished"));
      out.value = v;
      return {};
    }
    case Ev::Kind::Failed: {
      Ev::Failed v;
      WIRE_TRY(detail::read_struct_content(d, v, kFailedFields, "struct variant PollProgressEvent::Failed"));
      out.value = std::move(v);
      return {};
    }
    case Ev::Kind::DuplicateFound: {
      Ev::DuplicateFound v;
      WIRE_TRY(detail::read_struct_content(d, v, kDuplicateFoundFields,
                                           "struct variant PollProgressEvent::DuplicateFound"));
      out.value = v;
      return {};
    }
  }
  // Indexes taken from the name array do not get this far: it has six names, and the six cases
  // above cover 0 to 5.
  return {};
}

// ---- server messages -------------------------------------------------------

using Msg = WsServerMessage;

constexpr auto kDeviceStatusFields =
    std::make_tuple(required("device_id", &Msg::DeviceStatus::device_id),
                    required("online", &Msg::DeviceStatus::online), optional("last_error", &Msg::DeviceStatus::last_error));
constexpr auto kPollEventFields = std::make_tuple(required("device_id", &Msg::PollEvent::device_id),
                                                  required("status", &Msg::PollEvent::status));
// The "event" field is itself a tagged value, so reading it enters Serde<PollProgressEvent> from
// inside this struct, with its own "kind" and "payload" envelope.
constexpr auto kPollProgressFields = std::make_tuple(required("device_id", &Msg::PollProgress::device_id),
                                                     required("session_id", &Msg::PollProgress::session_id),
                                                     required("event", &Msg::PollProgress::event));
constexpr auto kNotificationFields = std::make_tuple(required("level", &Msg::Notification::level),
                                                     required("message", &Msg::Notification::message));
// Both counters use the default 64-bit reader, so 18446744073709551615 is the largest value
// accepted, and a bad one is reported as "expected u64".
constexpr auto kSchedulerStatusFields = std::make_tuple(required("state", &Msg::SchedulerStatus::state),
                                                        required("active_rules", &Msg::SchedulerStatus::active_rules),
                                                        required("running_polls", &Msg::SchedulerStatus::running_polls));
// Three of the nine keys are required: "timestamp", "message" and "level". The other six come out
// as null when they were absent, so a written entry has all nine keys.
constexpr auto kSchedulerLogFields = std::make_tuple(
    required("timestamp", &Msg::SchedulerLog::timestamp), optional("rule_id", &Msg::SchedulerLog::rule_id),
    optional("rule_name", &Msg::SchedulerLog::rule_name), optional("device_id", &Msg::SchedulerLog::device_id),
    optional("device_name", &Msg::SchedulerLog::device_name), required("message", &Msg::SchedulerLog::message),
    required("level", &Msg::SchedulerLog::level), optional("progress", &Msg::SchedulerLog::progress),
    optional("progress_id", &Msg::SchedulerLog::progress_id));
constexpr auto kReadingStatusUpdatedFields =
    std::make_tuple(required("device_id", &Msg::ReadingStatusUpdated::device_id),
                    required("status", &Msg::ReadingStatusUpdated::status));

constexpr detail::AdjacentTagging kMessageTagging{"type", "data", kServerMessageTypes,
                                                  "adjacently tagged enum WsServerMessage"};

// V cannot be deduced from the arguments, so callers name it, and it must match the field table
// they pass. As in read_event_payload, the local value reaches `out` only once the whole content
// has been read.
template <class V, class Fields>
[[nodiscard]] Status read_message_content(Deserializer& d, Msg& out, const Fields& fields, std::string_view expecting) {
  V v;
  WIRE_TRY(detail::read_struct_content(d, v, fields, expecting));
  out.value = std::move(v);
  return {};
}

// NewReading skips read_message_content because that helper would refuse the array form, which a
// reading accepts. The remaining kinds are plain structs and differ only in type, table and error
// text.
[[nodiscard]] Status read_message_data(int index, Deserializer& d, Msg& out) {
  switch (static_cast<Msg::Kind>(index)) {
    case Msg::Kind::NewReading: {
      // The whole reading, in every form its own reader accepts.
      Msg::NewReading v;
      WIRE_TRY(wire::read(d, v.reading));
      out.value = std::move(v);
      return {};
    }
    case Msg::Kind::DeviceStatus:
      return read_message_content<Msg::DeviceStatus>(d, out, kDeviceStatusFields,
                                                     "struct variant WsServerMessage::DeviceStatus");
    case Msg::Kind::PollEvent:
      return read_message_content<Msg::PollEvent>(d, out, kPollEventFields,
                                                  "struct variant WsServerMessage::PollEvent");
    case Msg::Kind::PollProgress:
      return read_message_content<Msg::PollProgress>(d, out, kPollProgressFields,
                                                     "struct variant WsServerMessage::PollProgress");
    case Msg::Kind::Notification:
      return read_message_content<Msg::Notification>(d, out, kNotificationFields,
                                                     "struct variant WsServerMessage::Notification");
    case Msg::Kind::SchedulerStatus:
      return read_message_content<Msg::SchedulerStatus>(d, out, kSchedulerStatusFields,
                                                        "struct variant WsServerMessage::SchedulerStatus");
    case Msg::Kind::SchedulerLog:
      return read_message_content<Msg::SchedulerLog>(d, out, kSchedulerLogFields,
                                                     "struct variant WsServerMessage::SchedulerLog");
    case Msg::Kind::ReadingStatusUpdated:
      return read_message_content<Msg::ReadingStatusUpdated>(d, out, kReadingStatusUpdatedFields,
                                                             "struct variant WsServerMessage::ReadingStatusUpdated");
  }
  return {};
}

// ---- client messages -------------------------------------------------------

void write_ids(JsonWriter& w, std::string_view key, const std::vector<wire::Uuid>& ids) {
  // An empty list is still written, as {"device_ids":[]}, so the key is present whatever the
  // number of ids.
  w.begin_object();
  w.key(key);
  wire::write(w, ids);
  w.end_object();
}

void write_id(JsonWriter& w, std::string_view key, const wire::Uuid& id) {
  w.begin_object();
  w.key(key);
  wire::write(w, id);
  w.end_object();
}

}  // namespace

// Client messages have a writer and no reader, so this text cannot be read back through the same
// Serde.
std::string encode(const WsClientMessage& message) { return wire::to_json(message); }

}  // namespace quorin_common::protocol::ws

namespace quorin_common::wire {

using protocol::ws::PollProgressEvent;
using protocol::ws::WsClientMessage;
using protocol::ws::WsServerMessage;

// The callback must read from `content`, not from `d`. When the payload came before its tag, it is
// held apart and `d` has already moved past it.
Status Serde<PollProgressEvent>::read(Deserializer& d, PollProgressEvent& out) {
  return protocol::detail::read_adjacently_tagged(
      d, protocol::ws::kEventTagging,
      [&](int index, Deserializer& content) { return protocol::ws::read_event_payload(index, content, out); });
}

void Serde<PollProgressEvent>::write(JsonWriter& w, const PollProgressEvent& v) {
  using Ev = PollProgressEvent;
  w.begin_object();
  w.key("kind");
  // The name comes from the alternative the variant currently holds. The static assertions in the
  // header compare counts only, so reordering the names, the variant or Kind separately would
  // compile and write wrong tags.
  w.string(protocol::ws::kPollProgressKinds[v.value.index()]);
  w.key("payload");
  std::visit(
      [&](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        // The first two kinds write their single member directly, mirroring read_event_payload.
        // The final else stands for DuplicateFound, so a new payload type needs its own branch
        // before it.
        if constexpr (std::is_same_v<T, Ev::StepChanged>) wire::write(w, payload.step);
        else if constexpr (std::is_same_v<T, Ev::LogLine>) wire::write(w, payload.line);
        else if constexpr (std::is_same_v<T, Ev::Exchange>) write_struct(w, payload, protocol::ws::kExchangeFields);
        else if constexpr (std::is_same_v<T, Ev::Finished>) write_struct(w, payload, protocol::ws::kFinishedFields);
        else if constexpr (std::is_same_v<T, Ev::Failed>) write_struct(w, payload, protocol::ws::kFailedFields);
        else write_struct(w, payload, protocol::ws::kDuplicateFoundFields);
      },
      v.value);
  w.end_object();
}

// The index refers to kServerMessageTypes: "poll_progress" is at position 3 and selects
// Msg::Kind::PollProgress.
Status Serde<WsServerMessage>::read(Deserializer& d, WsServerMessage& out) {
  return protocol::detail::read_adjacently_tagged(
      d, protocol::ws::kMessageTagging,
      [&](int index, Deserializer& content) { return protocol::ws::read_message_data(index, content, out); });
}

void Serde<WsServerMessage>::write(JsonWriter& w, const WsServerMessage& v) {
  using Msg = WsServerMessage;
  namespace ws = protocol::ws;
  // The type is written before the data, so a message that arrived with its data first is put back
  // in the usual order.
  w.begin_object();
  w.key("type");
  w.string(ws::kServerMessageTypes[v.value.index()]);
  w.key("data");
  std::visit(
      [&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        // The reading is written by its own Serde, without a wrapper key, so "data" is the reading
        // object itself. The last else belongs to ReadingStatusUpdated.
        if constexpr (std::is_same_v<T, Msg::NewReading>) wire::write(w, data.reading);
        else if constexpr (std::is_same_v<T, Msg::DeviceStatus>) write_struct(w, data, ws::kDeviceStatusFields);
        else if constexpr (std::is_same_v<T, Msg::PollEvent>) write_struct(w, data, ws::kPollEventFields);
        else if constexpr (std::is_same_v<T, Msg::PollProgress>) write_struct(w, data, ws::kPollProgressFields);
        else if constexpr (std::is_same_v<T, Msg::Notification>) write_struct(w, data, ws::kNotificationFields);
        else if constexpr (std::is_same_v<T, Msg::SchedulerStatus>) write_struct(w, data, ws::kSchedulerStatusFields);
        else if constexpr (std::is_same_v<T, Msg::SchedulerLog>) write_struct(w, data, ws::kSchedulerLogFields);
        else write_struct(w, data, ws::kReadingStatusUpdatedFields);
      },
      v.value);
  w.end_object();
}

void Serde<WsClientMessage>::write(JsonWriter& w, const WsClientMessage& v) {
  using M = WsClientMessage;
  namespace ws = protocol::ws;
  w.begin_object();
  w.key("type");
  w.string(ws::kClientMessageTypes[v.value.index()]);
  std::visit(
      [&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        // Both kinds carry the same list shape, so they share a branch and only the type name
        // tells them apart on the wire.
        if constexpr (std::is_same_v<T, M::Subscribe> || std::is_same_v<T, M::Unsubscribe>) {
          w.key("data");
          ws::write_ids(w, "device_ids", data.device_ids);
        } else if constexpr (std::is_same_v<T, M::PollNow>) {
          w.key("data");
          ws::write_id(w, "device_id", data.device_id);
        } else if constexpr (std::is_same_v<T, M::RunRuleNow>) {
          w.key("data");
          ws::write_id(w, "rule_id", data.rule_id);
        }
        // The kinds without data have no "data" key at all.
      },
      v.value);
  w.end_object();
}

}  // namespace quorin_common::wire

// These calls stand outside the namespaces, hence the full names. The name lists passed in are the
// ones derived from the row tables, so a new row also becomes readable without a change here.
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::protocol::ws::SchedulerState, quorin_common::protocol::ws::kStateNames,
                              "enum SchedulerState")
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::protocol::ws::NotificationLevel, quorin_common::protocol::ws::kLevelNames,
                              "enum NotificationLevel")
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::protocol::ws::PollStep, quorin_common::protocol::ws::kStepNames,
                              "enum PollStep")

QUORIN_DEFINE_JSON_READ_BY_VISITOR(quorin_common::protocol::ws::PollProgressEvent)
QUORIN_DEFINE_JSON_READ_BY_VISITOR(quorin_common::protocol::ws::WsServerMessage)
