#include "quorin_common/protocol/api.hpp"

#include "quorin_common/wire/decode.hpp"

namespace quorin_common::protocol::api {

namespace {
using Traits = wire::UnitEnumTraits<PollDataType>;
}

std::string_view to_string(PollDataType t) { return wire::to_string(t); }

std::optional<PollDataType> parse_poll_data_type(std::string_view wire) {
  return wire::parse_enum<PollDataType>(wire);
}

std::string_view lower_name(PollDataType t) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "текущие",      "часовые",       "суточные",     "помесячные",        "архивные",
      "интегральные", "аварийные посуточные", "журнал событий", "защищённый журнал",
  };
  return kNames[static_cast<std::size_t>(t)];
}

std::string_view label_key(PollDataType t) {
  static constexpr std::array<std::string_view, 9> kKeys = {
      "poll.current",  "poll.hourly",    "poll.daily",  "poll.monthly",   "poll.archive",
      "poll.integral", "poll.emergency", "poll.events", "poll.protected",
  };
  return kKeys[static_cast<std::size_t>(t)];
}

std::string query_value(PollDataType t) {
  // The JSON text of the value with its quotes stripped.
  std::string json = wire::to_json(t);
  return json.substr(1, json.size() - 2);
}

}  // namespace quorin_common::protocol::api
