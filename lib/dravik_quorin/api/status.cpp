// The two requests of the shell's background tasks: the server ping and the
// month's reading statuses.
#include <string>
#include <string_view>
#include <utility>

#include "dravik_quorin/api/client.hpp"
#include "quorin_common/protocol/archive.hpp"
#include "support/log.hpp"

namespace dravik_quorin::api {

namespace {

// Phrases for the statuses in the list; any other gives an empty view, which tells the caller to
// log the bare number. The views point at string literals and so never dangle.
std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace

// Only status 200 counts as reachable: a 204 or a redirect gives false, just as a failed request
// does. The log alone tells the two kinds of failure apart.
boost::asio::awaitable<bool> ApiClient::ping() const {
  HttpRequest request;
  request.url = url("/api/status");
  // The answer is decided by the status code alone, so the body is declined whatever the status.
  request.wants_body = [](std::uint16_t) { return false; };
  auto response = co_await http().send(std::move(request));
  if (!response) {
    support::log::warn(kClientTarget, "Ping: сервер недоступен ({})", response.error().to_string());
    co_return false;
  }
  if (response->status == 200) {
    support::log::info(kClientTarget, "Ping: сервер доступен");
    co_return true;
  }
  const auto phrase = reason_phrase(response->status);
  if (phrase.empty()) support::log::warn(kClientTarget, "Ping: неожиданный статус {}", response->status);
  else support::log::warn(kClientTarget, "Ping: неожиданный статус {} {}", response->status, phrase);
  co_return false;
}

ApiClient::Task<std::vector<quorin_common::models::DeviceReadingStatus>> ApiClient::get_reading_statuses(
    std::int32_t year, std::uint32_t month) const {
  support::log::info(kClientTarget, "API GET /api/devices/reading-status year={} month={}", year, month);
  // Both numbers are written as decimals and need no percent-encoding: 2025 and 2 give
  // `?year=2025&month=2`.
  const std::string path =
      "/api/devices/reading-status?year=" + std::to_string(year) + "&month=" + std::to_string(month);
  auto reply = co_await call<quorin_common::protocol::api::DeviceReadingStatusResponse>("GET", path, std::nullopt,
                                                                                           Accepted::exactly(200));
  // The error goes to the caller unchanged, with no retry or fallback to an empty list.
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  // The reply is only an envelope here; its list is moved out, since `reply` ends with this
  // coroutine.
  co_return std::move(reply->statuses);
}

}  // namespace dravik_quorin::api
