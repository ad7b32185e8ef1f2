#pragma once
// Address lookup on the public address-search service, for placing devices
// and facilities on maps.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace dravik_quorin::geo {

struct LatLon {
  double lat = 0;
  double lon = 0;
  friend bool operator==(const LatLon&, const LatLon&) = default;
};

// Form encoding of the UTF-8 bytes: letters, digits and "-._~" stay, the
// blank becomes "+", every other byte "%XX" (upper-case hex).
[[nodiscard]] std::string urlencoded(std::string_view text);

// The first match of the address on the service, or none on any failure
// (request, answer, JSON, "lat"/"lon" not number texts). Logs nothing.
[[nodiscard]] boost::asio::awaitable<std::optional<LatLon>> geocode(std::string address);

// The service's address (scheme and host, without "/search"); the build's
// QUORIN_GEOCODER_URL until replaced (tests, the inspection tool).
[[nodiscard]] std::string geocoder_url();
void set_geocoder_url(std::string url);

}  // namespace dravik_quorin::geo
