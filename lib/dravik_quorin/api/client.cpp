/*
 * Turns a method, path and optional body into one authorised HTTP exchange, and sorts each failure
 * into a kind of ApiError. exchange() does this work for calls with and without a result; the
 * wrappers around it only decode or drop the text it returns. The base URL and token sit in
 * mutex-guarded cells behind shared pointers, which is why the setters can be const. Accessors
 * copy the value out under the lock, so no lock is held while a request is awaited.
 */
#include "dravik_quorin/api/client.hpp"

#include <fmt/format.h>

#include "support/debug_text.hpp"
#include "support/log.hpp"

namespace dravik_quorin::api {

namespace auth = quorin_common::protocol::auth;

ApiError ApiError::no_token() { return Auth{auth::AuthError::make("Нет токена", auth::AuthErrorCode::InvalidToken)}; }

// The visitor has one overload per alternative, so a new kind of error does not compile until it
// gets its text here.
std::string ApiError::to_string() const {
  struct Text {
    std::string operator()(const Network& e) const { return "Network: " + e.message; }
    std::string operator()(const Auth& e) const { return "Auth: " + auth::display_text(e.error); }
    std::string operator()(const Server& e) const { return fmt::format("Server {}: {}", e.status, e.body); }
  };
  return std::visit(Text{}, value_);
}

std::string ApiError::debug_string() const {
  struct Text {
    std::string operator()(const Network& e) const { return "Network(" + support::debug_quote(e.message) + ")"; }
    std::string operator()(const Auth& e) const { return "Auth(" + auth::debug_string(e.error) + ")"; }
    std::string operator()(const Server& e) const {
      return fmt::format("Server({}, {})", e.status, support::debug_quote(e.body));
    }
  };
  return std::visit(Text{}, value_);
}

ApiClient::ApiClient(HttpClient http, std::string base_url)
    : http_(std::move(http)),
      base_url_(std::make_shared<Cell<std::string>>()),
      token_(std::make_shared<Cell<std::optional<std::string>>>()) {
  // Written without the lock because no other copy of the client exists yet; the token cell starts
  // out empty.
  base_url_->value = std::move(base_url);
}

ApiClient ApiClient::new_(std::string base_url, HttpOptions options) {
  return ApiClient(HttpClient(options), std::move(base_url));
}

std::string ApiClient::url(std::string_view path) const {
  std::string out = base_url();
  out += path;
  return out;
}

ApiResult<std::string> ApiClient::auth_header() const {
  std::optional<std::string> current = token();
  if (!current) return std::unexpected(ApiError::no_token());
  return "Bearer " + *current;
}

std::optional<std::string> ApiClient::token() const {
  std::lock_guard lock(token_->mutex);
  return token_->value;
}

void ApiClient::set_token(std::optional<std::string> token) const {
  // Logs only whether a token is present, never its text.
  support::log::info(kClientTarget, "API токен {}", token ? "установлен" : "очищен");
  std::lock_guard lock(token_->mutex);
  token_->value = std::move(token);
}

std::string ApiClient::base_url() const {
  std::lock_guard lock(base_url_->mutex);
  return base_url_->value;
}

void ApiClient::set_base_url(std::string url) const {
  support::log::info(kClientTarget, "API base URL: {}", url);
  std::lock_guard lock(base_url_->mutex);
  base_url_->value = std::move(url);
}

void ApiClient::switch_to(std::string url, std::optional<std::string> token) const {
  set_base_url(std::move(url));
  set_token(std::move(token));
}

// A coroutine whose arguments are all taken by value: they live in its frame, so the task does not
// depend on the caller's objects after it is suspended.
ApiClient::Task<std::string> ApiClient::exchange(ApiClient self, std::string method, std::string path,
                                                 std::optional<std::string> body, Accepted accepted,
                                                 CallOptions options, bool wants_result) {
  if (options.log_line) support::log::info(kClientTarget, "API {} {}", method, path);
  // Without a token the call ends here and nothing is sent, though the log line may already be
  // written.
  auto header = self.auth_header();
  if (!header) co_return std::unexpected(std::move(header.error()));

  HttpRequest request;
  request.method = std::move(method);
  request.url = self.url(path);
  request.headers.emplace_back("Authorization", std::move(*header));
  request.query = std::move(options.query);
  request.parts = std::move(options.parts);
  // Multipart calls pass no body, which leaves the JSON content type unset.
  if (body) {
    request.body = std::move(body);
    request.content_type = "application/json";
  }
  // Without a result only a refusal's body is read, for its text.
  if (!wants_result) request.wants_body = [accepted](std::uint16_t status) { return !accepted(status); };

  auto response = co_await self.http_.send(std::move(request));
  if (!response) co_return std::unexpected(ApiError::network(std::move(response.error().message)));
  // The status is judged before the body, so an unreadable body on a refusal still reports the
  // status, with empty text. With exactly(200), a 204 ends here; with success() it passes.
  if (!accepted(response->status)) {
    co_return std::unexpected(ApiError::server(response->status, std::move(response->body).value_or(std::string())));
  }
  // Must come before the body is examined, since for these calls an accepted answer's body was not
  // requested.
  if (!wants_result) co_return std::string();
  if (!response->body) co_return std::unexpected(ApiError::network(std::move(response->body.error().message)));
  co_return std::move(*response->body);
}

ApiClient::Task<void> ApiClient::call_no_result(std::string method, std::string path, std::optional<std::string> body,
                                                Accepted accepted, CallOptions options) const {
  // The lambda captures nothing and receives everything as parameters, including a copy of the
  // client. Captures would belong to the temporary lambda, which is gone once this statement ends,
  // while the parameters stay in the coroutine frame.
  return [](ApiClient self, std::string method, std::string path, std::optional<std::string> body, Accepted accepted,
            CallOptions options) -> Task<void> {
    auto done = co_await exchange(std::move(self), std::move(method), std::move(path), std::move(body), accepted,
                                  std::move(options), false);
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return ApiResult<void>();
  }(*this, std::move(method), std::move(path), std::move(body), accepted, std::move(options));
}

}  // namespace dravik_quorin::api
