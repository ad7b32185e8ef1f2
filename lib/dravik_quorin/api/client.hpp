#pragma once
// The client's one gateway to the server's HTTP API: the shared HTTP client,
// the base URL and the session's bearer token, the request pattern every
// server call follows, and the operations the client owns. Copies share all
// three, so a new token set through one copy is seen by every other.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dravik_quorin/api/http.hpp"
#include "dravik_quorin/api/responses.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/facility.hpp"
#include "quorin_common/models/poll_config.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_override.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/role.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/scheduler_config.hpp"
#include "quorin_common/protocol/admin.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/protocol/auth.hpp"
#include "quorin_common/wire/decode.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::api {

inline constexpr std::string_view kClientTarget = "dravik_quorin::api::client";

// The one error of every request to the server.
class ApiError {
 public:
  // The request could not be sent or answered, or the accepted answer's body
  // could not be read or decoded.
  struct Network {
    std::string message;
    friend bool operator==(const Network&, const Network&) = default;
  };
  // No token, or a refused session check.
  struct Auth {
    quorin_common::protocol::auth::AuthError error;
    friend bool operator==(const Auth&, const Auth&) = default;
  };
  // A status the request does not accept, with the body text (empty when it
  // could not be read).
  struct Server {
    std::uint16_t status = 0;
    std::string body;
    friend bool operator==(const Server&, const Server&) = default;
  };
  using Value = std::variant<Network, Auth, Server>;

  ApiError(Network v) : value_(std::move(v)) {}
  ApiError(Auth v) : value_(std::move(v)) {}
  ApiError(Server v) : value_(std::move(v)) {}

  [[nodiscard]] static ApiError network(std::string message) { return Network{std::move(message)}; }
  [[nodiscard]] static ApiError server(std::uint16_t status, std::string body) { return Server{status, std::move(body)}; }
  // "Нет токена", invalid_token.
  [[nodiscard]] static ApiError no_token();

  [[nodiscard]] const Value& value() const { return value_; }
  [[nodiscard]] const Network* network() const { return std::get_if<Network>(&value_); }
  [[nodiscard]] const Auth* auth() const { return std::get_if<Auth>(&value_); }
  [[nodiscard]] const Server* server() const { return std::get_if<Server>(&value_); }

  // "Network: …", "Auth: " and the error text, "Server 503: down".
  [[nodiscard]] std::string to_string() const;
  // Network("…"), Auth(AuthError { … }), Server(404, "not found").
  [[nodiscard]] std::string debug_string() const;

  friend bool operator==(const ApiError&, const ApiError&) = default;

 private:
  Value value_;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

// The statuses a request takes as success.
class Accepted {
 public:
  [[nodiscard]] static constexpr Accepted exactly(std::uint16_t status) { return Accepted(status, status); }
  // Any status from 200 to 299.
  [[nodiscard]] static constexpr Accepted success() { return Accepted(200, 299); }
  [[nodiscard]] constexpr bool operator()(std::uint16_t status) const { return status >= low_ && status <= high_; }

 private:
  constexpr Accepted(std::uint16_t low, std::uint16_t high) : low_(low), high_(high) {}
  std::uint16_t low_;
  std::uint16_t high_;
};

// What a call adds to method, path, body and accepted statuses.
struct CallOptions {
  // Logs "API METHOD PATH" at level info before anything else.
  bool log_line = false;
  // Form-encoded after the path's own query, in order.
  std::vector<std::pair<std::string, std::string>> query;
  // A multipart body (instead of the JSON body).
  std::vector<MimePart> parts;
};

// The record written as the JSON text of a request body.
template <class T>
[[nodiscard]] std::string json_body(const T& record) {
  return quorin_common::wire::to_json(record);
}

// The body of an accepted answer decoded as T; a failure is Network with the
// record layer's error and its position.
template <class T>
[[nodiscard]] ApiResult<T> decode_body(std::string_view bytes) {
  auto decoded = quorin_common::wire::from_body<T>(bytes);
  if (!decoded) return std::unexpected(ApiError::network("error decoding response body: " + decoded.error().to_string()));
  return std::move(*decoded);
}

class ApiClient {
 public:
  template <class T>
  using Task = boost::asio::awaitable<ApiResult<T>>;
  using Devices = std::vector<quorin_common::models::Device>;
  using Readings = std::vector<quorin_common::models::Reading>;
  using Overrides = std::vector<quorin_common::models::ReadingOverride>;

  // A client of `base_url` with no token; nothing is sent or logged.
  [[nodiscard]] static ApiClient new_(std::string base_url, HttpOptions options = {});

  // The base URL immediately followed by `path`, nothing added or encoded.
  [[nodiscard]] std::string url(std::string_view path) const;
  // "Bearer " and the token; no token is the Auth error "Нет токена".
  [[nodiscard]] ApiResult<std::string> auth_header() const;
  [[nodiscard]] std::optional<std::string> token() const;
  void set_token(std::optional<std::string> token) const;
  [[nodiscard]] std::string base_url() const;
  void set_base_url(std::string url) const;
  void switch_to(std::string url, std::optional<std::string> token) const;
  [[nodiscard]] const HttpClient& http() const { return http_; }

  // The request pattern: the token and base URL as they are now, the
  // request, the status test, and the answer body decoded as T. A copy of
  // the client goes with the task.
  template <class T>
  [[nodiscard]] Task<T> call(std::string method, std::string path, std::optional<std::string> body, Accepted accepted,
                             CallOptions options = {}) const {
    return call_as<T>(*this, std::move(method), std::move(path), std::move(body), accepted, std::move(options));
  }
  // The same for a request without a result: an accepted answer's body is
  // never read.
  [[nodiscard]] Task<void> call_no_result(std::string method, std::string path, std::optional<std::string> body,
                                          Accepted accepted, CallOptions options = {}) const;

  // ---- the operations the client owns -----------------------------------
  [[nodiscard]] Task<Devices> list_devices() const;
  [[nodiscard]] Task<std::vector<quorin_common::models::Facility>> list_facilities() const;
  [[nodiscard]] Task<std::vector<quorin_common::models::PollSchedule>> list_schedules() const;
  [[nodiscard]] Task<quorin_common::models::PollSchedule> update_schedule(
      const quorin_common::models::PollSchedule& schedule) const;
  [[nodiscard]] Task<quorin_common::models::SchedulerConfig> get_scheduler_config() const;
  [[nodiscard]] Task<void> scheduler_control(std::string action) const;
  [[nodiscard]] Task<std::vector<SchedulerJournalDto>> get_scheduler_journal(
      std::uint32_t limit, std::optional<quorin_common::wire::DateTime> before) const;
  [[nodiscard]] Task<Readings> get_recent_readings(std::uint64_t limit) const;
  [[nodiscard]] Task<Readings> query_readings(const quorin_common::wire::Uuid& device_id,
                                              const quorin_common::wire::DateTime& from,
                                              const quorin_common::wire::DateTime& to,
                                              std::optional<quorin_common::protocol::api::PollDataType> data_type) const;
  [[nodiscard]] Task<Overrides> list_reading_overrides(const quorin_common::wire::Uuid& device_id,
                                                       const quorin_common::wire::DateTime& from,
                                                       const quorin_common::wire::DateTime& to) const;
  [[nodiscard]] Task<quorin_common::models::PollConfig> get_poll_config() const;
  [[nodiscard]] Task<std::vector<quorin_common::models::Role>> list_roles() const;
  [[nodiscard]] Task<quorin_common::protocol::admin::UserListResponse> list_users() const;
  // The session check: a refused answer is always Auth.
  [[nodiscard]] Task<quorin_common::protocol::auth::UserInfo> me() const;
  // GET /api/status without the session header: true on 200. Logs its
  // outcome.
  [[nodiscard]] boost::asio::awaitable<bool> ping() const;
  [[nodiscard]] Task<std::vector<quorin_common::models::DeviceReadingStatus>> get_reading_statuses(
      std::int32_t year, std::uint32_t month) const;

  // The readings and their overrides, both requests in flight at once; each
  // result stands on its own.
  struct ReadingsWithOverrides {
    ApiResult<Readings> readings;
    ApiResult<Overrides> overrides;
  };
  [[nodiscard]] boost::asio::awaitable<ReadingsWithOverrides> readings_with_overrides(
      const quorin_common::wire::Uuid& device_id, const quorin_common::wire::DateTime& from,
      const quorin_common::wire::DateTime& to,
      std::optional<quorin_common::protocol::api::PollDataType> data_type) const;

 private:
  template <class V>
  struct Cell {
    mutable std::mutex mutex;
    V value;
  };

  ApiClient(HttpClient http, std::string base_url);

  // Steps one to eight of the pattern; the accepted answer's body when
  // `wants_result`, else an empty text.
  [[nodiscard]] static Task<std::string> exchange(ApiClient self, std::string method, std::string path,
                                                  std::optional<std::string> body, Accepted accepted,
                                                  CallOptions options, bool wants_result);

  template <class T>
  static Task<T> call_as(ApiClient self, std::string method, std::string path, std::optional<std::string> body,
                         Accepted accepted, CallOptions options) {
    auto bytes = co_await exchange(std::move(self), std::move(method), std::move(path), std::move(body), accepted,
                                   std::move(options), true);
    if (!bytes) co_return std::unexpected(std::move(bytes.error()));
    co_return decode_body<T>(*bytes);
  }

  HttpClient http_;
  std::shared_ptr<Cell<std::string>> base_url_;
  std::shared_ptr<Cell<std::optional<std::string>>> token_;
};

// Path and query forms of the operations' values.
// "%Y-%m-%dT%H:%M:%SZ": whole seconds, fraction dropped.
[[nodiscard]] std::string path_time(const quorin_common::wire::DateTime& t);
// RFC 3339 with "+00:00", the fraction only when there is one.
[[nodiscard]] std::string query_time(const quorin_common::wire::DateTime& t);

}  // namespace dravik_quorin::api
