/*
 * Reads and writes polling schedules and the polling period inside them. The period is a tagged
 * choice of five variants: its reader buffers the content, learns the variant from the tag and
 * then hands the content to that variant's reader. Objects and arrays both go this way and meet in
 * read_variant. The tag names, the positions in the variant and the ids used while reading are one
 * numbering, so the order of kPollPeriodTypes and of PollPeriod::Variant must change together.
 */
#include "quorin_common/models/schedule.hpp"

#include <tuple>

#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/error.hpp"

namespace quorin_common::models {

// Uses the position of the held alternative as the index of its name, which is right only while
// both lists have the same order.
std::string_view type_name(const PollPeriod& period) { return kPollPeriodTypes[period.value.index()]; }

namespace {

using wire::Content;
using wire::Deserializer;
using wire::Status;

constexpr auto kLastNDaysFields = std::make_tuple(wire::required("days", &PollPeriod::LastNDays::days));
// An open range is allowed: from must be given, to may be absent or null.
constexpr auto kDateRangeFields = std::make_tuple(wire::required("from", &PollPeriod::DateRange::from),
                                                  wire::optional("to", &PollPeriod::DateRange::to));

constexpr std::string_view kLastNDaysExpecting = "struct variant PollPeriod::LastNDays";
constexpr std::string_view kDateRangeExpecting = "struct variant PollPeriod::DateRange";

// Reads a tag value: a string naming one of the five variants.
[[nodiscard]] Status read_tag(Deserializer& d, int& id) {
  // On success id holds the position of the name in kPollPeriodTypes, from 0 up. The callers start
  // it at -1 to tell that no tag has been read.
  wire::VariantIdVisitor v(kPollPeriodTypes, id);
  return d.deserialize_str(v);
}

// Reads nothing: a unit variant's content is any buffered keys (ignored) or
// no further elements.
class UnitContentVisitor final : public wire::Visitor {
 public:
  std::string expecting() const override { return "unit variant"; }
  Status visit_seq(wire::SeqAccess&) override { return {}; }
  // Returns without asking for a key, so whatever stands beside the tag of a unit variant has no
  // effect.
  Status visit_map(wire::MapAccess&) override { return {}; }
};

// Exactly one of members and items is set: members for the object form, items for the array form.
// A null members is what selects the array.
template <class V, class Fields>
[[nodiscard]] Status read_content_struct(PollPeriod& out, const Fields& fields, std::string_view expecting,
                           const std::vector<std::pair<std::string, Content>>* members,
                           const std::vector<Content>* items) {
  // The content is read into a local value and moved out only on success, so a failed read leaves
  // the caller's period as it was.
  V v{};
  wire::StructVisitor<V, Fields> visitor(v, fields, expecting);
  WIRE_TRY(members ? wire::visit_content_map(*members, visitor) : wire::visit_content_seq(*items, visitor));
  out.value = std::move(v);
  return {};
}

template <class V, class Variant>
struct IndexIn;
template <class V, class... Ts>
struct IndexIn<V, std::variant<Ts...>> {
  // Works out the position at compile time: if V is the third of Ts, same[2] is the first true
  // entry and the value is 2. A type that isn't among them gives -1, which no tag id can match.
  static constexpr int value = [] {
    constexpr bool same[] = {std::is_same_v<V, Ts>...};
    for (int i = 0; i < static_cast<int>(sizeof...(Ts)); ++i) {
      if (same[i]) return i;
    }
    return -1;
  }();
};

// The position of `V` among the variants, which is also its place in
// kPollPeriodTypes.
template <class V>
constexpr int index_of = IndexIn<V, PollPeriod::Variant>::value;

// Reads the variant `id` from the buffered keys (object form) or the buffered
// elements after the tag (array form).
[[nodiscard]] Status read_variant(PollPeriod& out, int id, const std::vector<std::pair<std::string, Content>>* members,
                    const std::vector<Content>* items) {
  // The two variants with content return from here; the three without go on below.
  switch (id) {
    case index_of<PollPeriod::LastNDays>:
      return read_content_struct<PollPeriod::LastNDays>(out, kLastNDaysFields, kLastNDaysExpecting, members, items);
    case index_of<PollPeriod::DateRange>:
      return read_content_struct<PollPeriod::DateRange>(out, kDateRangeFields, kDateRangeExpecting, members, items);
    default: break;
  }
  // Only the array form needs a look at its content. In the object form the other keys are
  // ignored, so members isn't touched.
  if (items) {
    UnitContentVisitor unit;
    WIRE_TRY(wire::visit_content_seq(*items, unit));
  }
  switch (id) {
    case index_of<PollPeriod::CurrentMonth>: out.value = PollPeriod::CurrentMonth{}; break;
    case index_of<PollPeriod::AllData>: out.value = PollPeriod::AllData{}; break;
    // The default stands for SinceCommissioning, the one id left after the other four. A sixth
    // variant would end up here unless it gets a case of its own.
    default: out.value = PollPeriod::SinceCommissioning{}; break;
  }
  return {};
}

class PollPeriodVisitor final : public wire::Visitor {
 public:
  explicit PollPeriodVisitor(PollPeriod& out) : out_(out) {}
  std::string expecting() const override { return "internally tagged enum PollPeriod"; }

  // The tag may come after the keys it governs, so every other value is buffered until the object
  // ends and only then read as a variant. {"days":7,"type":...} therefore works like the same
  // object with the tag first.
  Status visit_map(wire::MapAccess& map) override {
    int id = -1;
    std::vector<std::pair<std::string, Content>> members;
    while (true) {
      std::string key;
      auto more = map.next_key([&](Deserializer& d) {
        wire::StringVisitor v(key);
        return d.deserialize_identifier(v);
      });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (key == "type") {
        // An id of 0 or more means that the tag was already read, so a second one is refused even
        // if it names the same variant.
        if (id >= 0) return std::unexpected(wire::duplicate_field("type"));
        WIRE_TRY(map.next_value([&](Deserializer& d) { return read_tag(d, id); }));
        continue;
      }
      Content value;
      WIRE_TRY(map.next_value([&](Deserializer& d) { return wire::read_content(d, value); }));
      // Keys are kept as a list and not as a map, so a repeated key is passed on twice and isn't
      // silently merged here.
      members.emplace_back(std::move(key), std::move(value));
    }
    // Absence of the tag is known only once all keys have been seen, so broken content is reported
    // before a missing type.
    if (id < 0) return std::unexpected(wire::missing_field("type"));
    return read_variant(out_, id, &members, nullptr);
  }

  // In the array form the tag must be the first element, and the elements after it fill the
  // variant's fields in their table order, as in a tag followed by the number of days.
  Status visit_seq(wire::SeqAccess& seq) override {
    int id = -1;
    auto first = seq.next_element([&](Deserializer& d) { return read_tag(d, id); });
    if (!first) return std::unexpected(std::move(first.error()));
    // An empty array has no tag and gives the same error as an object without one.
    if (!*first) return std::unexpected(wire::missing_field("type"));
    std::vector<Content> items;
    while (true) {
      // Each round needs a fresh Content, because the one before was moved into items.
      Content item;
      auto more = seq.next_element([&](Deserializer& d) { return wire::read_content(d, item); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      items.push_back(std::move(item));
    }
    return read_variant(out_, id, nullptr, &items);
  }

 private:
  PollPeriod& out_;
};

}  // namespace

}  // namespace quorin_common::models

namespace quorin_common::wire {

using models::PollPeriod;

// Lets the input decide: an object leads to visit_map, an array to visit_seq, and other kinds of
// value are errors told with expecting().
Status Serde<PollPeriod>::read(Deserializer& d, PollPeriod& out) {
  models::PollPeriodVisitor v(out);
  return d.deserialize_any(v);
}

// Writes the object form only, with the tag first. The fields stand beside the tag and not in an
// object of their own, which is the layout visit_map takes apart again.
void Serde<PollPeriod>::write(JsonWriter& w, const PollPeriod& v) {
  w.begin_object();
  w.key("type");
  w.string(models::type_name(v));
  // The three variants without content match neither branch and consist of the tag alone. For a
  // date range the key to is written in any case, even when the range is open.
  if (const auto* last = std::get_if<PollPeriod::LastNDays>(&v.value)) {
    w.key("days");
    w.u64(last->days);
  } else if (const auto* range = std::get_if<PollPeriod::DateRange>(&v.value)) {
    w.key("from");
    wire::write(w, range->from);
    w.key("to");
    wire::write(w, range->to);
  }
  w.end_object();
}

}  // namespace quorin_common::wire

// The optional fields other than `cron_expr` may be left out at the end of
// the positional form; `cron_expr` must stand there, as null at least.
template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::PollSchedule> {
  using T = quorin_common::models::PollSchedule;
  static constexpr std::string_view name = "PollSchedule";
  // The required entries enabled, created_at and updated_at come after defaulted ones, so the
  // order must be kept for the array form. In an object, poll_period may be absent and then keeps
  // its default; when present it goes through the tagged reader above.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), defaulted("name", &T::name), required("device_ids", &T::device_ids),
      required("interval_secs", &T::interval_secs), optional("cron_expr", &T::cron_expr),
      defaulted("time_of_day", &T::time_of_day), defaulted("days_of_week", &T::days_of_week),
      defaulted("batch_size", &T::batch_size), defaulted("batch_pause_secs", &T::batch_pause_secs),
      defaulted("priority", &T::priority), defaulted("color", &T::color),
      defaulted("estimated_duration_secs", &T::estimated_duration_secs), required("enabled", &T::enabled),
      defaulted("device_type_filter", &T::device_type_filter), defaulted("data_types", &T::data_types),
      defaulted("poll_period", &T::poll_period), defaulted("retry_delay_mins", &T::retry_delay_mins),
      defaulted("max_devices_per_poll", &T::max_devices_per_poll), required("created_at", &T::created_at),
      required("updated_at", &T::updated_at));
};

// Stands after the table because a specialisation has to be declared before the code that uses it.
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::PollSchedule)

QUORIN_DEFINE_JSON_READ_BY_VISITOR(quorin_common::models::PollPeriod)
