#pragma once
// The HTTP client of every server call and of the address lookup: one libcurl
// multi handle driven by the async runtime's io_context through the multi
// socket interface; each request is an awaitable completed by its transfer,
// so no thread waits for the network. Copies share the handle and its pool
// of connections. Every request accepts compressed answers (the encodings
// libcurl was built with) and gets the body decoded.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravik_quorin::api {

// Limits that keep a silent server or an endless body from holding a task
// for ever; there is no limit on the whole transfer, so a long body on a slow
// link still finishes.
struct HttpOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // A transfer that moves no byte for this long ends (whole seconds).
  std::chrono::seconds stall_timeout = std::chrono::seconds(60);
  std::size_t max_body_bytes = std::size_t{256} << 20;
};

// One part of a multipart/form-data body.
struct MimePart {
  std::string name;
  std::string data;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Name and value; values with control characters are refused.
  std::vector<std::pair<std::string, std::string>> headers;
  // Appended to the URL's query in order, form-encoded.
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<std::string> body;
  std::optional<std::string> content_type;
  // A multipart body instead of `body`.
  std::vector<MimePart> parts;
  // Given the status once the head is in: false ends the transfer there,
  // leaving the body unread. None: the body is always read.
  std::function<bool(std::uint16_t)> wants_body;
};

// A request that could not be built or sent, or whose answer was cut short;
// the text is the failure's own description.
struct HttpError {
  std::string message;
  [[nodiscard]] const std::string& to_string() const { return message; }
  friend bool operator==(const HttpError&, const HttpError&) = default;
};

struct HttpResponse {
  std::uint16_t status = 0;
  // The whole body, or why it could not be read after the head came (cut
  // short, stalled, too large). Empty when the request did not want it.
  std::expected<std::string, HttpError> body;
};

namespace detail {
class Multi;
}

class HttpClient {
 public:
  // On the shared async runtime.
  explicit HttpClient(HttpOptions options = {});
  HttpClient(boost::asio::io_context::executor_type executor, HttpOptions options);

  // Sends the request and completes once the transfer ends: with the status
  // and the body, or with the reason no answer head arrived. A URL that does
  // not parse (or is not http/https) and a refused header value end at once,
  // with nothing sent.
  [[nodiscard]] boost::asio::awaitable<std::expected<HttpResponse, HttpError>> send(HttpRequest request) const;

  [[nodiscard]] const HttpOptions& options() const;

 private:
  std::shared_ptr<detail::Multi> multi_;
};

// Appends `text` form-encoded: letters, digits and "-._~" stay, the blank
// becomes "+", every other byte "%XX" (upper-case hex).
void append_form_encoded(std::string& out, std::string_view text);

}  // namespace dravik_quorin::api
