/*
 * Downloads one tile over HTTP or HTTPS with libcurl, blocking the calling thread until the
 * transfer ends. Each call uses its own handle, and `on_body` gathers the response in memory up to
 * a fixed limit. The caller gets either the complete body or an error that separates failures
 * while reading from all others.
 */
#include "lumbra2/widgets/visual/map_view/tile_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "support/fatal.hpp"

#ifndef LUMBRA2_TILE_USER_AGENT
#define LUMBRA2_TILE_USER_AGENT "DravikQuorin/0.1"
#endif

namespace lumbra2::widgets::visual::map_view {

namespace {

// Concurrent first callers wait here until the one initialisation is done, so no handle is created
// before it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) support::fatal("curl_global_init failed");
  });
}

struct Body {
  std::vector<std::uint8_t> bytes;
  bool too_long = false;
};

// Called once per arriving chunk. The limit is tested before appending, so the buffer never grows
// past kMaxTileBody.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > kMaxTileBody) {
    body->too_long = true;
    return 0;  // libcurl stops with a write error
  }
  body->bytes.insert(body->bytes.end(), data, data + n);
  return n;
}

}  // namespace

std::string TileFetchOptions::default_user_agent() { return LUMBRA2_TILE_USER_AGENT; }

std::string FetchError::to_string() const { return (kind == Kind::Http ? "HTTP error: " : "Read error: ") + text; }

std::expected<std::vector<std::uint8_t>, FetchError> fetch_tile(const std::string& url,
                                                                const TileFetchOptions& options) {
  global_init();
  std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return std::unexpected(FetchError{FetchError::Kind::Http, "cannot create a transfer"});
  CURL* e = handle.get();
  Body body;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which would be unsuitable with several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
  // Turns a status of 400 or above into a failed transfer; otherwise a server's error page would
  // be returned as tile bytes.
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.transfer_timeout.count()));
  // Gives up when the speed stays below 1 byte per second for the time set next, which libcurl
  // counts in seconds, not milliseconds.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(e);
  // Tested before `rc`, because the stopped transfer also fails there and would be reported as a
  // plain write error of kind Http.
  if (body.too_long) {
    return std::unexpected(
        FetchError{FetchError::Kind::Read, "response body exceeds " + std::to_string(kMaxTileBody) + " bytes"});
  }
  if (rc != CURLE_OK) {
    const std::string text = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc));
    // Read means the connection broke while receiving or the body ended early; timeouts, refused
    // connections and error statuses count as Http.
    const auto kind = rc == CURLE_RECV_ERROR || rc == CURLE_PARTIAL_FILE ? FetchError::Kind::Read : FetchError::Kind::Http;
    return std::unexpected(FetchError{kind, text});
  }
  return std::move(body.bytes);
}

}  // namespace lumbra2::widgets::visual::map_view
