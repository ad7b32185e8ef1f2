// The operations the client owns, each one row of method, path, body,
// accepted statuses and result.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <exception>
#include <functional>

#include "dravik_quorin/api/client.hpp"
#include "quorin_common/protocol/archive.hpp"
#include "support/log.hpp"

namespace dravik_quorin::api {

namespace asio = boost::asio;
namespace models = quorin_common::models;
namespace protocol = quorin_common::protocol;
using quorin_common::wire::DateTime;
using quorin_common::wire::Uuid;

// Whole seconds only: nothing finer reaches the text, as in "2024-03-05T07:08:09Z". It holds no
// "+", so it can be put into a URL as it is.
std::string path_time(const DateTime& t) {
  const auto c = t.civil();
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// The result contains a "+", which a form-decoding server reads as a blank, so it must be passed
// as a query pair to be encoded and not pasted into a path. "2024-03-05T07:08:09Z" becomes
// "2024-03-05T07:08:09+00:00".
std::string query_time(const DateTime& t) {
  std::string text = t.to_rfc3339();
  text.pop_back();  // the "Z"
  return text + "+00:00";
}

namespace {

constexpr Accepted kOk = Accepted::exactly(200);

CallOptions logged() {
  CallOptions options;
  options.log_line = true;
  return options;
}

// The values are joined without escaping, which works because an id and path_time() hold no
// character that means something in a query. Free text added here would have to go through
// append_form_encoded() first.
std::string range_query(const Uuid& device_id, const DateTime& from, const DateTime& to) {
  return "device_id=" + device_id.to_string() + "&from=" + path_time(from) + "&to=" + path_time(to);
}

// Two tasks run side by side on one strand, started in the order given, and
// awaited together; neither waits for the other's answer. Everything that
// touches the state runs on that strand; the timer stands for "both done".
template <class A, class B>
class Join {
 public:
  using Strand = asio::strand<asio::any_io_executor>;

  // Asio awaitables are lazy, so neither task begins before its co_spawn. The coroutines and
  // completion handlers each hold `state`, which keeps it alive until the last of them ends.
  // Awaiting wait() with use_awaitable brings the caller back on its own executor, not on the
  // strand.
  static asio::awaitable<std::pair<A, B>> both(asio::awaitable<A> first, asio::awaitable<B> second) {
    auto state = std::make_shared<Join>(asio::make_strand(co_await asio::this_coro::executor));
    asio::co_spawn(state->strand_, run(state, std::move(first), &Join::a_),
                   [state](std::exception_ptr e) { state->done(e); });
    asio::co_spawn(state->strand_, run(state, std::move(second), &Join::b_),
                   [state](std::exception_ptr e) { state->done(e); });
    co_return co_await asio::co_spawn(state->strand_, wait(state), asio::use_awaitable);
  }

  explicit Join(Strand strand) : strand_(std::move(strand)), all_done_(strand_) {
    // The timer must not expire by itself; done() ends the wait by cancelling it.
    all_done_.expires_at(asio::steady_timer::time_point::max());
  }

 private:
  // The pointer to member lets one body fill either slot, and T needs no default constructor. If
  // the task throws, the slot stays empty and the exception goes to the co_spawn handler, which
  // passes it to done().
  template <class T>
  static asio::awaitable<void> run(std::shared_ptr<Join> state, asio::awaitable<T> task, std::optional<T> Join::*slot) {
    T result = co_await std::move(task);
    ((*state).*slot).emplace(std::move(result));
  }

  static asio::awaitable<std::pair<A, B>> wait(std::shared_ptr<Join> state) {
    // Both tasks may have ended before this coroutine first runs. Their cancel() then found no
    // waiter, and a wait begun now would never be woken, hence the check. On the strand, done()
    // cannot slip in between the check and the wait.
    if (state->left_ > 0) {
      // A cancelled wait reports operation_aborted; redirect_error stores it here, so the normal
      // wake-up does not throw.
      boost::system::error_code cancelled;
      co_await state->all_done_.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    }
    // Rethrown only now, so a failure in one task does not cut the other short.
    if (state->failure_) std::rethrow_exception(state->failure_);
    // With left_ at 0 and no failure stored, both slots are filled, since run() either fills its
    // slot or throws.
    co_return std::pair<A, B>(std::move(*state->a_), std::move(*state->b_));
  }

  // Called once per task, whether it succeeded or threw: left_ goes 2, 1, 0 and the second call
  // wakes wait(). If both throw, the first exception is kept and the other dropped.
  void done(std::exception_ptr failure) {
    if (failure && !failure_) failure_ = failure;
    if (--left_ == 0) all_done_.cancel();
  }

  // Must stay declared before all_done_, which is constructed from it.
  Strand strand_;
  asio::steady_timer all_done_;
  std::optional<A> a_;
  std::optional<B> b_;
  std::exception_ptr failure_;
  // Has to equal the number of tasks that both() spawns with a done() handler.
  int left_ = 2;
};

// A refused session check: the server's own refusal when the body is one,
// else "Токен недействителен".
ApiError session_refusal(const std::expected<std::string, HttpError>& body) {
  namespace auth = protocol::auth;
  // An unread body and one that does not parse as AuthError both fall through to the default
  // refusal.
  if (body) {
    if (auto refusal = quorin_common::wire::from_body<auth::AuthError>(*body)) return ApiError::Auth{std::move(*refusal)};
  }
  return ApiError::Auth{auth::AuthError::make("Токен недействителен", auth::AuthErrorCode::TokenExpired)};
}

// `self` is taken by value so that the coroutine frame owns its client while it is suspended.
// Without a token it ends before anything is sent, though the log line is already written.
asio::awaitable<ApiResult<protocol::auth::UserInfo>> session_check(ApiClient self) {
  support::log::info(kClientTarget, "API GET /api/auth/me");
  const std::optional<std::string> token = self.token();
  if (!token) co_return std::unexpected(ApiError::no_token());
  HttpRequest request;
  request.url = self.url("/api/auth/me");
  request.headers.emplace_back("Authorization", "Bearer " + *token);
  auto response = co_await self.http().send(std::move(request));
  if (!response) co_return std::unexpected(ApiError::network(std::move(response.error().message)));
  if (response->status == 200) {
    // A cut body counts as a network error only under status 200; under another status
    // session_refusal() still gives an Auth error.
    if (!response->body) co_return std::unexpected(ApiError::network(std::move(response->body.error().message)));
    co_return decode_body<protocol::auth::UserInfo>(*response->body);
  }
  co_return std::unexpected(session_refusal(response->body));
}

}  // namespace

ApiClient::Task<ApiClient::Devices> ApiClient::list_devices() const {
  return call<Devices>("GET", "/api/devices", std::nullopt, kOk, logged());
}

ApiClient::Task<std::vector<models::Facility>> ApiClient::list_facilities() const {
  return call<std::vector<models::Facility>>("GET", "/api/facilities", std::nullopt, kOk, logged());
}

ApiClient::Task<std::vector<models::PollSchedule>> ApiClient::list_schedules() const {
  return call<std::vector<models::PollSchedule>>("GET", "/api/schedules", std::nullopt, kOk);
}

ApiClient::Task<models::PollSchedule> ApiClient::update_schedule(const models::PollSchedule& schedule) const {
  return call<models::PollSchedule>("PUT", "/api/schedules/" + schedule.id.to_string(), json_body(schedule), kOk);
}

ApiClient::Task<models::SchedulerConfig> ApiClient::get_scheduler_config() const {
  return call<models::SchedulerConfig>("GET", "/api/scheduler/config", std::nullopt, kOk);
}

// The action is not checked here: "pause" is sent as {"action":"pause"}.
ApiClient::Task<void> ApiClient::scheduler_control(std::string action) const {
  quorin_common::wire::JsonWriter body;
  body.begin_object();
  body.key("action");
  body.string(action);
  body.end_object();
  return call_no_result("POST", "/api/scheduler/control", body.take(), kOk);
}

ApiClient::Task<std::vector<SchedulerJournalDto>> ApiClient::get_scheduler_journal(
    std::uint32_t limit, std::optional<DateTime> before) const {
  CallOptions options;
  options.query.emplace_back("limit", std::to_string(limit));
  // Without `before` the key is left out altogether, not sent empty.
  if (before) options.query.emplace_back("before", query_time(*before));
  return call<std::vector<SchedulerJournalDto>>("GET", "/api/scheduler/journal", std::nullopt, kOk,
                                                std::move(options));
}

ApiClient::Task<ApiClient::Readings> ApiClient::get_recent_readings(std::uint64_t limit) const {
  return call<Readings>("GET", "/api/readings/recent?limit=" + std::to_string(limit), std::nullopt, kOk);
}

ApiClient::Task<ApiClient::Readings> ApiClient::query_readings(const Uuid& device_id, const DateTime& from,
                                                               const DateTime& to,
                                                               std::optional<protocol::api::PollDataType> data_type) const {
  std::string path = "/api/readings?" + range_query(device_id, from, to);
  // The leading "&" relies on range_query() never being empty.
  if (data_type) path += "&data_type=" + protocol::api::query_value(*data_type);
  return call<Readings>("GET", std::move(path), std::nullopt, kOk);
}

ApiClient::Task<ApiClient::Overrides> ApiClient::list_reading_overrides(const Uuid& device_id, const DateTime& from,
                                                                        const DateTime& to) const {
  // The lambda captures nothing on purpose: parameters are moved into the coroutine frame, while
  // captures would die with the temporary lambda before the lazy task runs. It unwraps the
  // response so that callers get the bare list.
  return [](ApiClient self, std::string path) -> Task<Overrides> {
    auto list = co_await self.call<protocol::api::OverrideListResponse>("GET", std::move(path), std::nullopt, kOk);
    if (!list) co_return std::unexpected(std::move(list.error()));
    co_return std::move(list->overrides);
  }(*this, "/api/readings/overrides?" + range_query(device_id, from, to));
}

ApiClient::Task<models::PollConfig> ApiClient::get_poll_config() const {
  return call<models::PollConfig>("GET", "/api/server/config", std::nullopt, kOk);
}

ApiClient::Task<std::vector<models::Role>> ApiClient::list_roles() const {
  return call<std::vector<models::Role>>("GET", "/api/roles", std::nullopt, Accepted::success());
}

ApiClient::Task<protocol::admin::UserListResponse> ApiClient::list_users() const {
  return call<protocol::admin::UserListResponse>("GET", "/api/users", std::nullopt, Accepted::success());
}

ApiClient::Task<protocol::auth::UserInfo> ApiClient::me() const { return session_check(*this); }

// The arguments are read while the two tasks are built, before the returned awaitable runs. A
// failed call is a value in its own ApiResult, so readings stay usable when the overrides fail;
// only a thrown exception loses both.
asio::awaitable<ApiClient::ReadingsWithOverrides> ApiClient::readings_with_overrides(
    const Uuid& device_id, const DateTime& from, const DateTime& to,
    std::optional<protocol::api::PollDataType> data_type) const {
  return [](asio::awaitable<ApiResult<Readings>> readings,
            asio::awaitable<ApiResult<Overrides>> overrides) -> asio::awaitable<ReadingsWithOverrides> {
    auto [r, o] = co_await Join<ApiResult<Readings>, ApiResult<Overrides>>::both(std::move(readings), std::move(overrides));
    co_return ReadingsWithOverrides{std::move(r), std::move(o)};
  }(query_readings(device_id, from, to, data_type), list_reading_overrides(device_id, from, to));
}

}  // namespace dravik_quorin::api
