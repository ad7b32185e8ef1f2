/*
 * Decides which devices the list shows and in what order, and stores those choices as settings.
 * DeviceFilters::matches, matches_search and matches_reading_status are separate tests that a
 * caller has to combine; matches does not consult reading_status_filter. Sorting rearranges
 * positions into a device span and leaves the devices alone, and the reading counters come from a
 * map the caller passes, looked up by device id. Settings are first read into a Content tree and
 * then taken apart member by member, so broken JSON fails the read while an unreadable value only
 * resets its own filter.
 */
#include "dravik_quorin/pages/devices/filters.hpp"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <variant>

#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/content.hpp"
#include "support/log.hpp"
#include "support/unicode.hpp"

namespace dravik_quorin::pages::devices {

namespace {

using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;
using quorin_common::models::find_wire;
using quorin_common::models::row_of;
using quorin_common::models::rows_in_order;

// The second argument is the last enumerator of each enumeration; one appended after it needs a
// row in its table and a change here.
static_assert(rows_in_order(kConnectionFilters, ConnectionFilter::Server));
static_assert(rows_in_order(kReadingStatusFilters, ReadingStatusFilter::WithErrors));
static_assert(rows_in_order(kDeviceSortOrders, DeviceSortOrder::ErrorsDesc));

// The port dialled for a client connection, the listen port in server mode. A third connection
// alternative would make std::get throw std::bad_variant_access.
std::uint16_t device_port(const Device& device) {
  if (const auto* client = std::get_if<quorin_common::models::ClientConnection>(&device.connection)) {
    return client->port;
  }
  return std::get<quorin_common::models::ServerConnection>(device.connection).listen_port;
}

bool is_server_mode(const Device& device) {
  return std::holds_alternative<quorin_common::models::ServerConnection>(device.connection);
}

// The pointer leads into the caller's map and holds only while that entry exists; null means the
// device has no record.
const DeviceReadingStatus* find_status(const quorin_common::wire::Uuid& id, const ReadingStatusMap& statuses) {
  const auto it = statuses.find(id);
  return it == statuses.end() ? nullptr : &it->second;
}

// An expected count of 0 is never reached.
bool is_complete(const DeviceReadingStatus& r) {
  // Both periods have to be met, and months play no part. With 48 of 24 hours and 5 of 0 days the
  // result is false, although reading_completeness gives 1.0 for the same record.
  return r.hourly_expected > 0 && r.hourly_count >= r.hourly_expected && r.daily_expected > 0 &&
         r.daily_count >= r.daily_expected;
}

// Only the text is folded here: the caller folds the needle beforehand, which lets matches_search
// fold it once for all its fields.
bool contains_folded(std::string_view text, std::string_view folded_needle) {
  return support::unicode::to_lower(text).find(folded_needle) != std::string::npos;
}

// Positions ordered by one key per position; equal keys keep their order.
template <class Key, class Before>
void sort_by_key(std::vector<std::size_t>& indices, Key key_of, Before before) {
  using K = decltype(key_of(std::size_t{}));
  // Each key is computed once per position, not at every comparison; for the completeness and
  // error orders a key costs a map lookup.
  std::vector<std::pair<K, std::size_t>> keyed;
  keyed.reserve(indices.size());
  for (std::size_t i : indices) keyed.emplace_back(key_of(i), i);
  // Only the keys are compared. Comparing whole pairs would settle ties by position value and lose
  // the incoming order.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
  for (std::size_t i = 0; i < keyed.size(); ++i) indices[i] = keyed[i].second;
}

}  // namespace

// Built from the same rows that to_string and the parse functions use, so the settings format and
// these texts stay in step. The serde definitions below take them.
constexpr auto kConnectionNames = quorin_common::models::wire_names(kConnectionFilters);
constexpr auto kReadingStatusNames = quorin_common::models::wire_names(kReadingStatusFilters);
constexpr auto kSortNames = quorin_common::models::wire_names(kDeviceSortOrders);

std::string_view to_string(ConnectionFilter f) { return row_of(kConnectionFilters, f).wire; }
std::string_view to_string(ReadingStatusFilter f) { return row_of(kReadingStatusFilters, f).wire; }
std::string_view to_string(DeviceSortOrder o) { return row_of(kDeviceSortOrders, o).wire; }
// The text has to match exactly: "client" parses, "Client" gives nullopt.
std::optional<ConnectionFilter> parse_connection_filter(std::string_view text) {
  return find_wire(kConnectionFilters, text);
}
std::optional<ReadingStatusFilter> parse_reading_status_filter(std::string_view text) {
  return find_wire(kReadingStatusFilters, text);
}
std::optional<DeviceSortOrder> parse_device_sort_order(std::string_view text) {
  return find_wire(kDeviceSortOrders, text);
}
std::string_view label_key(ConnectionFilter f) { return row_of(kConnectionFilters, f).label_key; }
std::string_view label_key(ReadingStatusFilter f) { return row_of(kReadingStatusFilters, f).label_key; }
std::string_view label_key(DeviceSortOrder o) { return row_of(kDeviceSortOrders, o).label_key; }

// Filters are tested one after another and the first miss ends the test; an unset one lets the
// device through.
bool DeviceFilters::matches(const Device& device) const {
  if (resource_type && device.resource_type != *resource_type) return false;
  // A custom model matches only the same text, byte for byte.
  if (device_type && device.device_type != *device_type) return false;
  if (connection_filter) {
    // The filter names the device's role: a client device dials in.
    const bool wants_server_mode = *connection_filter == ConnectionFilter::Client;
    // Under Client a device with a ServerConnection gives true on both sides and stays; under
    // Server the same device gives true against false and is dropped.
    if (is_server_mode(device) != wants_server_mode) return false;
  }
  // Finds the host anywhere in the device_ip text, in any letter case. An empty host counts as
  // unset.
  if (host && !host->empty() && !contains_folded(device_ip(device), support::unicode::to_lower(*host))) return false;
  if (port && device_port(device) != *port) return false;
  return true;
}

bool matches_search(const Device& device, std::string_view search) {
  if (search.empty()) return true;
  const std::string needle = support::unicode::to_lower(search);
  if (contains_folded(device.name, needle)) return true;
  if (device.serial_number && contains_folded(*device.serial_number, needle)) return true;
  if (device.location && contains_folded(*device.location, needle)) return true;
  // The host of the connection itself is not among the searched texts; an address is found here
  // through the "ip_address" metadata.
  for (std::string_view key : {"device_number", "consumer", "address", "city", "street", "ip_address"}) {
    const std::string value = get_meta(device, key);
    if (!value.empty() && contains_folded(value, needle)) return true;
  }
  return false;
}

bool matches_reading_status(const Device& device, std::optional<ReadingStatusFilter> filter,
                            const ReadingStatusMap& statuses) {
  if (!filter) return true;
  const DeviceReadingStatus* r = find_status(device.id, statuses);
  // A monthly count alone is enough to have readings, so a device with one month and no hours or
  // days is Partial, not NoData.
  const bool has_readings = r && (r->hourly_count > 0 || r->daily_count > 0 || r->monthly_count > 0);
  // NoData, Partial and Complete exclude one another and together cover every device; WithErrors
  // is independent and can hold alongside any of them.
  switch (*filter) {
    case ReadingStatusFilter::NoData: return !has_readings;
    case ReadingStatusFilter::Complete: return r && is_complete(*r);
    // has_readings is true only with a record, so r is not null when it is dereferenced.
    case ReadingStatusFilter::Partial: return has_readings && !is_complete(*r);
    case ReadingStatusFilter::WithErrors: return r && r->error_count > 0;
  }
  return false;
}

double reading_completeness(const quorin_common::wire::Uuid& device_id, const ReadingStatusMap& statuses) {
  const DeviceReadingStatus* r = find_status(device_id, statuses);
  if (!r) return 0.0;
  // An expected count of 0 gives a share of 0 and avoids the division. The cast comes first
  // because 12 / 24 in integers would be 0; as doubles it gives 0.5 * 0.7 = 0.35.
  const double hourly =
      r->hourly_expected == 0 ? 0.0 : static_cast<double>(r->hourly_count) / r->hourly_expected * 0.7;
  const double daily = r->daily_expected == 0 ? 0.0 : static_cast<double>(r->daily_count) / r->daily_expected * 0.3;
  // The cap applies to the sum, not to each share: 48 of 24 hours give 1.4, which becomes 1.0 even
  // with no daily share.
  return std::min(hourly + daily, 1.0);
}

std::uint32_t reading_error_count(const quorin_common::wire::Uuid& device_id, const ReadingStatusMap& statuses) {
  const DeviceReadingStatus* r = find_status(device_id, statuses);
  return r ? r->error_count : 0;
}

// Positions may be a subset of the list in any order, but each must be below devices.size(), as
// the span is indexed unchecked.
void sort_device_indices(std::vector<std::size_t>& indices, std::span<const Device> devices, DeviceSortOrder order,
                         const ReadingStatusMap& statuses) {
  // A device without a record scores 0.0, so it comes last in ReadingComplete and first in
  // ReadingIncomplete.
  const auto completeness = [&](std::size_t i) { return reading_completeness(devices[i].id, statuses); };
  switch (order) {
    case DeviceSortOrder::NameAsc:
      // std::string_view compares bytes as unsigned: UTF-8 byte order.
      sort_by_key(indices, [&](std::size_t i) { return std::string_view(devices[i].name); }, std::less<>());
      return;
    // Descending order comes from the comparison; reversing an ascending result would also reverse
    // the ties.
    case DeviceSortOrder::ReadingComplete: sort_by_key(indices, completeness, std::greater<>()); return;
    case DeviceSortOrder::ReadingIncomplete: sort_by_key(indices, completeness, std::less<>()); return;
    case DeviceSortOrder::ErrorsDesc:
      sort_by_key(indices, [&](std::size_t i) { return reading_error_count(devices[i].id, statuses); },
                  std::greater<>());
      return;
  }
}

std::vector<std::string> collect_unique_ips(std::span<const Device> devices) {
  std::vector<std::string> ips;
  for (const Device& device : devices) {
    std::string ip = device_ip(device);
    if (!ip.empty()) ips.push_back(std::move(ip));
  }
  // std::unique drops only adjacent repeats, so the sort has to come first.
  std::sort(ips.begin(), ips.end());
  ips.erase(std::unique(ips.begin(), ips.end()), ips.end());
  return ips;
}

std::vector<std::uint16_t> collect_unique_ports(std::span<const Device> devices) {
  std::vector<std::uint16_t> ports;
  ports.reserve(devices.size());
  for (const Device& device : devices) ports.push_back(device_port(device));
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace dravik_quorin::pages::devices

namespace dp = dravik_quorin::pages::devices;

QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::ConnectionFilter, dp::kConnectionNames, "enum ConnectionFilter")
QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::ReadingStatusFilter, dp::kReadingStatusNames, "enum ReadingStatusFilter")
QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::DeviceSortOrder, dp::kSortNames, "enum DeviceSortOrder")

template <>
struct quorin_common::wire::RecordTraits<dp::DeviceFilters> {
  static constexpr std::string_view name = "DeviceFilters";
  // Serves both directions: read_member looks keys up here, and write emits the members in this
  // order. A DeviceFilters member left out of the tuple is neither saved nor restored.
  static constexpr auto fields = std::make_tuple(
      optional("resource_type", &dp::DeviceFilters::resource_type),
      optional("device_type", &dp::DeviceFilters::device_type),
      optional("connection_filter", &dp::DeviceFilters::connection_filter),
      optional("host", &dp::DeviceFilters::host), optional("port", &dp::DeviceFilters::port),
      optional("reading_status_filter", &dp::DeviceFilters::reading_status_filter),
      defaulted("sort_order", &dp::DeviceFilters::sort_order));
};

namespace {

namespace wire = quorin_common::wire;

constexpr std::string_view kFiltersTarget = "dravik_quorin::pages::devices::filters";

void warn_unrecognised(std::string_view key) {
  support::log::warn(kFiltersTarget, "Фильтры приборов: значение {} не распознано", key);
}

// One member of the entry; a value this client cannot read (a newer
// client's, a hand edit) leaves that filter unset.
void read_member(dp::DeviceFilters& out, std::string_view key, const wire::Content& value) {
  // Tries the key against each field in turn. A key that equals no field name passes through
  // without a warning.
  std::apply(
      [&](const auto&... field) {
        const auto take = [&](const auto& f) {
          if (f.name != key) return;
          wire::ContentDeserializer d(value);
          if (f.read_value(d, out)) return;
          // Puts the default back in case the failed read left something in the member; the error
          // itself ends here as a warning.
          f.set_default(out);
          warn_unrecognised(key);
        };
        (take(field), ...);
      },
      wire::RecordTraits<dp::DeviceFilters>::fields);
}

// Member by member, so that one unknown value cannot make the whole
// settings file unreadable; keys the record lacks are ignored.
wire::Status read_filters(const wire::Content& content, dp::DeviceFilters& out) {
  // Clears what the caller's object held, so that keys absent from the entry end up at their
  // defaults.
  out = dp::DeviceFilters{};
  // An entry that is no map at all, such as a bare string, still reads successfully as default
  // filters, with a single warning.
  if (content.kind != wire::Content::Kind::Map) {
    warn_unrecognised("device_filters");
    return {};
  }
  for (const auto& [key, value] : content.map) read_member(out, key, value);
  return {};
}

}  // namespace

// Both read overloads buffer the whole entry and share read_filters, so they accept the same
// values. An error while buffering is returned before out is touched.
wire::Status quorin_common::wire::Serde<dp::DeviceFilters>::read(Deserializer& d, dp::DeviceFilters& out) {
  Content content;
  WIRE_TRY(read_content(d, content));
  return read_filters(content, out);
}
wire::Status quorin_common::wire::Serde<dp::DeviceFilters>::read(JsonReader& r, dp::DeviceFilters& out) {
  Content content;
  WIRE_TRY(r.read_content(content));
  return read_filters(content, out);
}
void quorin_common::wire::Serde<dp::DeviceFilters>::write(JsonWriter& w, const dp::DeviceFilters& v) {
  write_struct(w, v, RecordTraits<dp::DeviceFilters>::fields);
}
