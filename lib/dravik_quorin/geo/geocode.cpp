/*
 * Looks an address up over HTTP and reads the coordinates of the first place in the JSON reply.
 * The lookup builds its URL from a process-wide base address, sends one request and hands the body
 * to a parser that gives a position only if both coordinates can be read. The base address sits
 * behind a mutex, so it can be replaced while lookups run; a lookup that has already built its URL
 * keeps the old one.
 */
#include "dravik_quorin/geo/geocode.hpp"

#include <mutex>

#include "dravik_quorin/api/http.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin::geo {

namespace {

struct Service {
  std::mutex mutex;
  std::string url = QUORIN_GEOCODER_URL;
};

// Created on first use, with thread-safe initialisation by the language, so other static
// initialisers may call it too.
Service& service() {
  static Service s;
  return s;
}

// A reply larger than this is no list of places.
constexpr std::size_t kMaxReply = std::size_t{1} << 20;

// Only number texts count; a JSON number does not.
std::optional<double> coordinate(const quorin_common::wire::Object& place, std::string_view key) {
  const quorin_common::wire::Value* value = place.find(key);
  const std::string_view* text = value ? value->as_string() : nullptr;
  if (!text) return std::nullopt;
  return support::parse_f64(*text);
}

std::optional<LatLon> first_place(std::string_view body) {
  auto reply = quorin_common::wire::from_json<quorin_common::wire::Value>(body);
  if (!reply) return std::nullopt;
  const quorin_common::wire::Array* places = reply->as_array();
  if (!places || places->empty()) return std::nullopt;
  const quorin_common::wire::Object* place = (*places)[0].as_object();
  if (!place) return std::nullopt;
  auto lat = coordinate(*place, "lat");
  auto lon = coordinate(*place, "lon");
  // Both are needed: one readable coordinate alone gives no position.
  if (!lat || !lon) return std::nullopt;
  return LatLon{*lat, *lon};
}

}  // namespace

std::string urlencoded(std::string_view text) {
  std::string out;
  // The worst case is three characters for each byte ("%XX"), so appending never has to
  // reallocate.
  out.reserve(text.size() * 3);
  api::append_form_encoded(out, text);
  return out;
}

std::string geocoder_url() {
  std::lock_guard lock(service().mutex);
  // The copy is made before the lock is released; a reference would escape the mutex.
  return service().url;
}

void set_geocoder_url(std::string url) {
  std::lock_guard lock(service().mutex);
  service().url = std::move(url);
}

boost::asio::awaitable<std::optional<LatLon>> geocode(std::string address) {
  api::HttpOptions options;
  // Has to be set before the client is built from these options.
  options.max_body_bytes = kMaxReply;
  const api::HttpClient http(options);
  api::HttpRequest request;
  request.url = geocoder_url() + "/search?q=" + urlencoded(address) + "&format=json&limit=1";
  request.headers.emplace_back("User-Agent", "DravikQuorin/0.1");
  auto response = co_await http.send(std::move(request));
  // Whatever the status, a body that reads as a list of places counts.
  if (!response || !response->body) co_return std::nullopt;
  co_return first_place(*response->body);
}

}  // namespace dravik_quorin::geo
