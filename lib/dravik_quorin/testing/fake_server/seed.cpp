/*
 * Converts between a Store and a JSON seed document, with Seed as the form in the middle for both
 * directions. make_store builds the demo store first, then reads the seed file and lays it over
 * that store through apply_seed. Failures travel back as strings, and a document is fully parsed
 * and checked before the store is touched. Bearer tokens, poll sessions and the running number are
 * not part of a seed, so a dump does not carry them.
 */
#include "dravik_quorin/testing/fake_server/seed.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::testing::fake_server {

namespace {

namespace papi = quorin_common::protocol::api;

// Every part is optional: one a seed leaves out keeps the demo's.
struct Seed {
  std::optional<std::vector<models::Device>> devices;
  std::optional<std::vector<models::Reading>> readings;
  std::optional<std::vector<models::ReadingOverride>> overrides;
  std::optional<std::vector<models::Facility>> facilities;
  std::optional<std::vector<models::PollSchedule>> schedules;
  std::optional<models::SchedulerConfig> scheduler_config;
  std::optional<quorin_common::protocol::ws::SchedulerState> scheduler_state;
  std::optional<std::vector<api::SchedulerJournalDto>> scheduler_journal;
  std::optional<std::vector<models::Role>> roles;
  std::optional<std::vector<User>> users;
  std::optional<std::vector<models::EventLog>> event_logs;
  std::optional<models::PollConfig> poll_config;
  std::optional<std::vector<papi::DriverInfo>> drivers;
  std::optional<quorin_common::config::DravikDriverConfig> dravik_config;
};

}  // namespace

}  // namespace dravik_quorin::testing::fake_server

// Specialized ahead of the first from_json<Seed> and to_pretty_json: a specialization has to be
// visible before the use that would instantiate it. That is why the enclosing namespace is closed
// here and opened again below.
template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::testing::fake_server::User> {
  using T = dravik_quorin::testing::fake_server::User;
  static constexpr std::string_view name = "User";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("username", &T::username), optional("display_name", &T::display_name),
      required("password", &T::password), optional("role_id", &T::role_id), required("created_at", &T::created_at),
      required("updated_at", &T::updated_at));
};

// A new part needs a member in Seed, an entry here, and a line in both dump_seed and apply_seed.
// check_keys takes its list of known names from this table, so it needs no change.
template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::testing::fake_server::Seed> {
  using T = dravik_quorin::testing::fake_server::Seed;
  static constexpr std::string_view name = "Seed";
  static constexpr auto fields = std::make_tuple(
      optional("devices", &T::devices, Absent::Omit), optional("readings", &T::readings, Absent::Omit),
      optional("overrides", &T::overrides, Absent::Omit), optional("facilities", &T::facilities, Absent::Omit),
      optional("schedules", &T::schedules, Absent::Omit),
      optional("scheduler_config", &T::scheduler_config, Absent::Omit),
      optional("scheduler_state", &T::scheduler_state, Absent::Omit),
      optional("scheduler_journal", &T::scheduler_journal, Absent::Omit), optional("roles", &T::roles, Absent::Omit),
      optional("users", &T::users, Absent::Omit), optional("event_logs", &T::event_logs, Absent::Omit),
      optional("poll_config", &T::poll_config, Absent::Omit), optional("drivers", &T::drivers, Absent::Omit),
      optional("dravik_config", &T::dravik_config, Absent::Omit));
};

namespace dravik_quorin::testing::fake_server {

namespace {

// The record layer passes over keys it does not know and reads null as
// absent; in a seed either would quietly keep a part of the demo that the
// test meant to replace.
std::expected<void, std::string> check_keys(std::string_view document) {
  // A second, untyped parse of the same text, because a Seed no longer shows which keys were
  // passed over or null. Only the top level is looked at; keys inside a device or a user are not
  // checked here.
  auto doc = wire::from_json<wire::Value>(document);
  if (!doc) return std::unexpected(doc.error().to_string());
  const wire::Object* top = doc->as_object();
  if (top == nullptr) return std::unexpected("expected an object");
  for (const auto& [key, value] : *top) {
    bool known = false;
    // Compares the key with the name of each entry in the field table; the fold stops at the first
    // match.
    std::apply([&](const auto&... field) { known = ((field.name == key) || ...); },
               wire::RecordTraits<Seed>::fields);
    if (!known) return std::unexpected(fmt::format("unknown key \"{}\"", key));
    if (value.is_null()) return std::unexpected(fmt::format("\"{}\" is null", key));
  }
  return {};
}

// Reads the whole file in binary mode, so the bytes arrive unchanged. An empty file is not an
// error here: it gives an empty string, left for the JSON parser to judge.
std::expected<std::string, std::string> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::unexpected(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fread returns 0 both at the end and on an error, so ferror has to tell them apart while the
  // file is still open. errno is saved before fclose, which may overwrite it.
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) return std::unexpected(fmt::format("cannot read {}: {}", path, std::strerror(error)));
  return text;
}

}  // namespace

// Takes the store by value, because the parts are moved out of it and its readings are erased
// along the way. Generated readings are written out in full: twelve demo devices give 12 * 72 =
// 864 of them.
std::string dump_seed(Store store) {
  Seed seed;
  // The readings device by device in the order of the list, then those of
  // devices it does not hold.
  std::vector<models::Reading> readings;
  const auto take = [&](const DeviceReadings& list) {
    list.for_each([&](const models::Reading& r) { readings.push_back(r); });
  };
  for (const models::Device& d : store.devices) {
    auto it = store.readings.find(d.id);
    if (it == store.readings.end()) continue;
    take(it->second);
    // Erasing what was taken leaves just the readings without a listed device for the loop below,
    // and keeps an id listed twice from being dumped twice.
    store.readings.erase(it);
  }
  for (const auto& [id, list] : store.readings) take(list);
  // The devices can be moved only now, since the loop above still walked them.
  seed.devices = std::move(store.devices);
  seed.readings = std::move(readings);
  seed.overrides = std::move(store.overrides);
  seed.facilities = std::move(store.facilities);
  seed.schedules = std::move(store.schedules);
  seed.scheduler_config = std::move(store.scheduler_config);
  seed.scheduler_state = store.scheduler_state;
  seed.scheduler_journal = std::move(store.journal);
  seed.roles = std::move(store.roles);
  seed.users = std::move(store.users);
  seed.event_logs = std::move(store.events);
  seed.poll_config = std::move(store.poll_config);
  seed.drivers = std::move(store.drivers);
  seed.dravik_config = std::move(store.dravik_config);
  return wire::to_pretty_json(seed);
}

// Both checks return before the first assignment, so a refused document leaves the store as it
// was. The typed read comes first, and its error wins when a document also has an unknown key.
std::expected<void, std::string> apply_seed(Store& store, std::string_view document,
                                            const std::vector<std::string>& admin_tokens) {
  auto seed = wire::from_json<Seed>(document);
  if (!seed) return std::unexpected(seed.error().to_string());
  if (auto checked = check_keys(document); !checked) return checked;
  // The parts are replaced independently. New devices alone leave the old readings, facility links
  // and schedules pointing at the earlier device ids, so a seed that needs them to agree has to
  // bring those parts as well.
  if (seed->devices) store.devices = std::move(*seed->devices);
  if (seed->readings) {
    std::map<wire::Uuid, std::vector<models::Reading>> by_device;
    // Records may come in any order and mixed between devices; the map gathers them by device id.
    for (models::Reading& r : *seed->readings) by_device[r.device_id].push_back(std::move(r));
    // Drops the readings of devices the document does not mention too: an empty "readings" list
    // leaves no device with any.
    store.readings.clear();
    for (auto& [id, list] : by_device) {
      // DeviceReadings expects its records oldest first and does not sort them itself. The stable
      // sort keeps records with the same timestamp in document order.
      std::stable_sort(list.begin(), list.end(),
                       [](const models::Reading& a, const models::Reading& b) { return a.timestamp < b.timestamp; });
      store.readings.emplace(id, DeviceReadings(std::move(list)));
    }
  }
  if (seed->overrides) store.overrides = std::move(*seed->overrides);
  if (seed->facilities) store.facilities = std::move(*seed->facilities);
  if (seed->schedules) store.schedules = std::move(*seed->schedules);
  if (seed->scheduler_config) store.scheduler_config = std::move(*seed->scheduler_config);
  if (seed->scheduler_state) store.scheduler_state = *seed->scheduler_state;
  if (seed->scheduler_journal) store.journal = std::move(*seed->scheduler_journal);
  if (seed->roles) store.roles = std::move(*seed->roles);
  if (seed->users) {
    store.users = std::move(*seed->users);
    // Has to follow the assignment of the users, because tokens are stored as user ids looked up
    // in the new list. Without "users" in the document the tokens given out by make_demo_store
    // stay valid.
    store.hand_out_tokens(admin_tokens);
  }
  if (seed->event_logs) store.events = std::move(*seed->event_logs);
  if (seed->poll_config) store.poll_config = std::move(*seed->poll_config);
  if (seed->drivers) store.drivers = std::move(*seed->drivers);
  if (seed->dravik_config) store.dravik_config = std::move(*seed->dravik_config);
  return {};
}

std::expected<Store, std::string> make_store(const FakeServerOptions& options) {
  // The device count of the options shapes only this demo store; a seed with its own "devices"
  // replaces the list whatever the count was.
  Store store = make_demo_store(options.devices.value_or(kDemoDevices), options.tokens);
  if (!options.seed_file) return store;
  auto text = read_file(*options.seed_file);
  if (!text) return std::unexpected("seed: " + text.error());
  if (auto applied = apply_seed(store, *text, options.tokens); !applied) {
    return std::unexpected("seed: " + applied.error());
  }
  return store;
}

}  // namespace dravik_quorin::testing::fake_server
