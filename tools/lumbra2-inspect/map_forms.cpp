/*
 * Converts between the text forms used on the command line and the map view's marker and tile key
 * values. Markers are read strictly: an unknown field or wrong type ends the read through the
 * caller's `fail`, so callers choose the exception. Tile keys are parsed without throwing, and an
 * empty result marks a malformed one. What tile_key_form writes, parse_tile_key reads back to the
 * same key.
 */
#include "map_forms.hpp"

#include <charconv>
#include <chrono>
#include <stdexcept>

namespace lumbra2_inspect {

using lumbra2::widgets::visual::map_view::Instant;
using lumbra2::widgets::visual::map_view::MapMarker;

namespace {

Instant at_seconds(Instant origin, double seconds) {
  return origin + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
}

// Succeeds only if the whole text is one number in T's range, so "12x" and an empty text both
// fail.
template <class T>
bool read_number(std::string_view text, T& v) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

MapMarker read_marker(const nlohmann::json& v, Instant origin, const std::function<void(const std::string&)>& fail) {
  // Typed to return a marker so it can be used in a return statement. The throw after `fail`
  // guarantees that reading never goes on past an error.
  const auto failed = [&](const std::string& why) -> MapMarker {
    fail(why);
    throw std::logic_error(why);  // `fail` throws; never reached
  };
  if (!v.is_object() || !v.contains("lat") || !v.contains("lon")) return failed("a marker needs \"lat\" and \"lon\"");
  // The key must exist, because indexing a const JSON object with a missing key is undefined. Lat
  // and lon are checked above, and the loop passes only keys it is visiting.
  const auto number = [&](const std::string& key) {
    if (!v[key].is_number()) failed("marker " + key + ": expected a number");
    return v[key].get<double>();
  };
  MapMarker m(number("lat"), number("lon"));
  for (const auto& [key, value] : v.items()) {
    if (key == "lat" || key == "lon") continue;
    if (key == "label") {
      if (!value.is_string()) failed("marker label: expected a text");
      m.label = value.get<std::string>();
    } else if (key == "color") {
      if (!value.is_string()) failed("marker color: expected \"#RRGGBB\"");
      m.color = lumbra2::core::Color::from_hex(value.get<std::string>());
    } else if (key == "size") {
      m.size = static_cast<float>(number(key));
    } else if (key == "duration") {
      m.duration = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(number(key)));
    } else if (key == "created_at") {
      m.created_at = at_seconds(origin, number(key));
    } else if (key == "expires_at") {
      m.expires_at = at_seconds(origin, number(key));
    } else if (key == "pulse") {
      if (!value.is_boolean()) failed("marker pulse: expected true or false");
      m.pulse = value.get<bool>();
    } else {
      // Refusing unknown names makes a misspelt field an error instead of a silently ignored one.
      failed("unknown marker field " + key);
    }
  }
  return m;
}

// For "5/3/4@2" the provider 2 is cut off first, then the slashes at 1 and 3 give x 5, y 3 and z
// 4.
std::optional<lumbra2::gpu::TileKey> parse_tile_key(std::string_view text) {
  lumbra2::gpu::TileKey key;
  const std::size_t at = text.find('@');
  unsigned provider = 0;
  if (at != std::string_view::npos) {
    if (!read_number(text.substr(at + 1), provider) || provider > 255) return std::nullopt;
    text = text.substr(0, at);
  }
  const std::size_t a = text.find('/');
  // A missing first slash makes b npos too, so one check covers both.
  const std::size_t b = a == std::string_view::npos ? a : text.find('/', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  unsigned z = 0;
  // A fourth part, as in "1/2/3/4", leaves "3/4" as the zoom text, which fails to parse.
  if (!read_number(text.substr(0, a), key.x) || !read_number(text.substr(a + 1, b - a - 1), key.y) ||
      !read_number(text.substr(b + 1), z) || z > 255) {
    return std::nullopt;
  }
  key.z = static_cast<std::uint8_t>(z);
  key.provider_id = static_cast<std::uint8_t>(provider);
  return key;
}

std::string tile_key_form(const lumbra2::gpu::TileKey& key) {
  return std::to_string(key.x) + "/" + std::to_string(key.y) + "/" + std::to_string(key.z) + "@" +
         std::to_string(key.provider_id);
}

}  // namespace lumbra2_inspect
