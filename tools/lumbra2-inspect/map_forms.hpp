#pragma once
// The map view's values as the inspection tool reads them: markers as
// JSON objects of their fields (times in seconds after an origin) and tile
// keys as X/Y/Z[@P].
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/widgets/visual/map_view/marker.hpp"

namespace lumbra2_inspect {

// {"lat", "lon", "label", "color", "size", "duration", "created_at",
// "expires_at", "pulse"}, lat and lon needed; `fail` throws with the reason.
lumbra2::widgets::visual::map_view::MapMarker read_marker(
    const nlohmann::json& v, lumbra2::widgets::visual::map_view::Instant origin,
    const std::function<void(const std::string&)>& fail);

// "X/Y/Z" (provider 0) or "X/Y/Z@P"; none when malformed.
std::optional<lumbra2::gpu::TileKey> parse_tile_key(std::string_view text);
// "X/Y/Z@P".
std::string tile_key_form(const lumbra2::gpu::TileKey& key);

}  // namespace lumbra2_inspect
