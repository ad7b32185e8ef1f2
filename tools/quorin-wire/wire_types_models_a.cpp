// Devices, facilities, readings and their statuses, overrides, polling rules,
// scheduler settings and journal progress.
//
// The settings file's device filters can be tried too:
//
//   quorin-wire settings-entry device-type|resource-type [--key KEY] [--depth N] [--after]  < value
//
// reads one JSON value (the optional filter value, null for none) and prints
// the entry as the settings file writes it: the line break (after "," with
// --after, i.e. when another entry comes before it in its object), the
// indentation of depth N (default 1, two spaces per level), the key
// (default "device_type" or "resource_type"), ": " and the value. A value that
// does not read prints the reading error and exits with 1.
#include <cstdlib>
#include <string>
#include <string_view>

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/facility.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_override.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/scheduler_config.hpp"
#include "quorin_common/models/scheduler_journal.hpp"
#include "wire_registry.hpp"

namespace quorin_tools {

void add_model_types_a(std::vector<WireType>& out) {
  using namespace quorin_common;
  out.push_back(wire_type<models::Device>("Device"));
  out.push_back(wire_type<models::DeviceType>("DeviceType"));
  out.push_back(wire_type<models::ResourceType>("ResourceType"));
  out.push_back(wire_type<models::ConnectionMode>("ConnectionMode"));
  out.push_back(wire_type<models::Facility>("Facility"));
  out.push_back(wire_type<models::Reading>("Reading"));
  out.push_back(wire_type<models::RegisterValue>("RegisterValue"));
  out.push_back(wire_type<models::ReadingStatus>("ReadingStatus"));
  out.push_back(wire_type<models::DeviceReadingStatus>("DeviceReadingStatus"));
  out.push_back(wire_type<models::PollSchedule>("PollSchedule"));
  out.push_back(wire_type<models::PollPeriod>("PollPeriod"));
  out.push_back(wire_type<models::SchedulerConfig>("SchedulerConfig"));
  out.push_back(wire_type<models::JournalProgress>("JournalProgress"));
  out.push_back(wire_type<models::ReadingOverride>("ReadingOverride"));
}

namespace {

int settings_usage() {
  write_error_line("usage: quorin-wire settings-entry device-type|resource-type [--key KEY] [--depth N] [--after] < value");
  return 2;
}

template <class T>
int print_entry(std::string_view key, int depth, bool after) {
  using namespace quorin_common;
  auto value = wire::from_json<std::optional<T>>(read_stdin());
  if (!value) {
    write_line(value.error().to_string());
    return 1;
  }
  // Write the entry inside its enclosing objects (after an earlier entry when
  // asked) with a marker member after it, then cut the entry out of the
  // finished document: it starts after the prefix and ends before the
  // marker's ",", line break and indentation.
  constexpr std::string_view kBefore = "\"before\": null";
  constexpr std::string_view kMarker = "\"\\u0001\"";
  wire::JsonWriter w(wire::JsonWriter::Style::Pretty);
  w.begin_object();
  for (int i = 1; i < depth; ++i) {
    w.key("outer");
    w.begin_object();
  }
  if (after) {
    w.key("before");
    w.null();
  }
  models::write_settings_entry(w, key, *value);
  w.key("\x01");
  w.null();
  for (int i = 0; i < depth; ++i) w.end_object();
  const std::string text = w.take();
  std::size_t start = 0;
  if (after) {
    start = text.find(kBefore) + kBefore.size();
  } else {
    for (int i = 0; i < depth; ++i) start = text.find('{', start) + 1;
  }
  const std::size_t end = text.rfind(kMarker) - 2 - 2 * static_cast<std::size_t>(depth);
  write_line(std::string_view(text).substr(start, end - start));
  return 0;
}

}  // namespace

int settings_entry_command(int argc, char** argv) {
  if (argc < 3) return settings_usage();
  std::string_view kind = argv[2];
  std::string key;
  int depth = 1;
  bool after = false;
  for (int i = 3; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--key" && i + 1 < argc) {
      key = argv[++i];
    } else if (a == "--depth" && i + 1 < argc) {
      depth = std::atoi(argv[++i]);
      if (depth < 1 || depth > 64) return settings_usage();
    } else if (a == "--after") {
      after = true;
    } else {
      return settings_usage();
    }
  }
  if (kind == "device-type") {
    return print_entry<quorin_common::models::DeviceType>(key.empty() ? "device_type" : key, depth, after);
  }
  if (kind == "resource-type") {
    return print_entry<quorin_common::models::ResourceType>(key.empty() ? "resource_type" : key, depth, after);
  }
  return settings_usage();
}

}  // namespace quorin_tools
