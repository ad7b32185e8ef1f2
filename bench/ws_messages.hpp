/*
 * Makes a repeatable list of JSON messages for decoding benchmarks. `make_messages` walks an index
 * and takes from it the kind of message, the order of its two keys and the numbers inside, while
 * `envelope` joins type and data into the finished text. No random source or shared state is
 * involved, so equal arguments give equal texts. The caller picks the fourth kind in the cycle
 * with `Fourth`.
 */
#pragma once
// The WebSocket server messages the benchmarks read: the kinds the client
// acts on, half of them with "data" before "type" (held as buffered
// content first).
#include <cstddef>
#include <string>
#include <vector>

namespace ws_messages {

// What the fourth of every four messages is.
enum class Fourth { PollProgress, ReadingStatus };

// Both arguments go in as they are: `data` must already be valid JSON, and `type` must need no
// escaping.
inline std::string envelope(const std::string& type, const std::string& data, bool data_first) {
  if (data_first) return R"({"data":)" + data + R"(,"type":")" + type + R"("})";
  return R"({"type":")" + type + R"(","data":)" + data + "}";
}

inline std::vector<std::string> make_messages(std::size_t count, Fourth fourth = Fourth::PollProgress) {
  const std::string device = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  const std::string session = "0f8fad5b-d9cb-469f-a165-70867728950e";
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Odd indexes put the data first, and the kind follows from the index modulo 4, so order and
    // kind go together: `new_reading` and `scheduler_log` have the type first, `notification` and
    // the fourth kind have the data first.
    const bool data_first = i % 2 == 1;
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        // The fraction keeps three digits: index 0 gives .100, index 899 gives .999 and index 900
        // gives .100 again.
        out.push_back(envelope("new_reading",
                               R"({"device_id":")" + device + R"(","timestamp":"2024-03-01T10:00:00.)" +
                                   std::to_string(100 + i % 900) +
                                   R"(+03:00","data_type":"hourly","values":[{"name":"Q1","value":12.5,"unit":"Гкал"},)"
                                   R"({"name":"T1","value":)" + n + R"(,"unit":"°C","raw_value":7}],"status":"ok"})",
                               data_first));
        break;
      case 1:
        out.push_back(envelope("notification", R"({"level":"warning","message":"Прибор )" + n + R"( не отвечает"})",
                               data_first));
        break;
      case 2:
        out.push_back(envelope("scheduler_log",
                               R"({"timestamp":"2024-03-01T10:00:00Z","rule_id":")" + session +
                                   R"(","rule_name":"Ночной опрос","device_id":")" + device +
                                   R"(","message":"Опрос )" + n +
                                   R"(","level":"info","progress":{"phase":"reading","current":3,"total":10}})",
                               data_first));
        break;
      default:
        // Without the other choice the case goes on to `poll_progress` below.
        if (fourth == Fourth::ReadingStatus) {
          out.push_back(envelope("reading_status_updated",
                                 R"({"device_id":")" + device + R"(","status":{"device_id":")" + device +
                                     R"(","hourly_count":)" + n +
                                     R"(,"hourly_expected":24,"daily_count":1,"daily_expected":1,"monthly_count":0,"error_count":0}})",
                                 data_first));
          break;
        }
        out.push_back(envelope("poll_progress",
                               R"({"device_id":")" + device + R"(","session_id":")" + session +
                                   R"(","event":{"kind":"exchange","payload":{"sequence":)" + n +
                                   R"(,"description":"read","request_hex":"0103000A0002","response_hex":"010304000A000B",)"
                                   R"("duration_ms":42}}})",
                               data_first));
    }
  }
  return out;
}

}  // namespace ws_messages
