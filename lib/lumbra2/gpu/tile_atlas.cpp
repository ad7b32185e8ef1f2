/*
 * Map tiles are placed into a CPU copy of the atlas, and a later upload sends that copy to the
 * GPU. tiles_ maps a key to its slot, lru_ orders the same keys by use and slot_used_ marks taken
 * slots, so a change to one has to be matched in the others. The methods take no lock themselves;
 * sharers hold the mutex of SharedTileAtlas around calls.
 */
#include "lumbra2/gpu/tile_atlas.hpp"

#include <algorithm>
#include <cstring>

#include "lumbra2/gpu/glyph_atlas_texture.hpp"
#include "lumbra2/gpu/occlusion.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {

namespace {

constexpr std::string_view kTarget = "lumbra2::gpu::tile_atlas";
constexpr std::uint32_t kRowBytes = kTileAtlasSize * 4;
constexpr std::uint32_t kSlotsPerRow = kTileAtlasSize / kTileSize;

// A slot spans 256 / 2048 = 0.125 of the atlas each way. Slot 10 is column 2 of row 1, so its
// origin is (0.25, 0.125).
TileSlot slot_of(std::uint32_t i) {
  const float u = 0.125f * static_cast<float>(i % kSlotsPerRow);
  const float v = 0.125f * static_cast<float>(i / kSlotsPerRow);
  return {i, {u, v, 0.125f, 0.125f}};
}

}  // namespace

std::string to_string(const TileKey& key) {
  return "TileKey { x: " + std::to_string(key.x) + ", y: " + std::to_string(key.y) +
         ", z: " + std::to_string(key.z) + ", provider_id: " + std::to_string(key.provider_id) + " }";
}

std::optional<TileSlot> TileAtlas::insert_tile(const TileKey& key, std::span<const std::uint8_t> rgba) {
  // This comes before the size check, so a tile already present is returned and refreshed even
  // when rgba is too short.
  if (auto present = get_tile(key)) return present;
  if (rgba.size() < kTileBytes) {
    support::log::error(kTarget, "Tile RGBA data too small: {} < {}", rgba.size(), kTileBytes);
    return std::nullopt;
  }
  std::uint32_t slot = 0;
  while (slot < kTileSlots && slot_used_[slot]) ++slot;
  // With every slot taken, each one belongs to a key in lru_, so front() and at() both find
  // something. The key is copied because pop_front destroys the original.
  if (slot == kTileSlots) {
    const TileKey oldest = lru_.front();
    lru_.pop_front();
    slot = tiles_.at(oldest).slot;
    tiles_.erase(oldest);
    slot_used_[slot] = false;
  }
  if (pixels_.empty()) pixels_.assign(std::size_t{kRowBytes} * kTileAtlasSize, 0);
  const std::size_t row_bytes = std::size_t{kTileSize} * 4;
  // Tile rows are contiguous in rgba but lie kRowBytes apart in the atlas. Slot 10 starts at 256 *
  // 8192 + 2 * 1024 = byte 2099200.
  for (std::uint32_t r = 0; r < kTileSize; ++r) {
    const std::size_t at = (std::size_t{kTileSize} * (slot / kSlotsPerRow) + r) * kRowBytes +
                           std::size_t{slot % kSlotsPerRow} * row_bytes;
    std::memcpy(pixels_.data() + at, rgba.data() + r * row_bytes, row_bytes);
  }
  // The shift needs a 64-bit one, as slots run up to 63. Both branches write the bit, since a
  // reused slot still carries its former tile's value.
  const std::uint64_t bit = std::uint64_t{1} << slot;
  if (rgba_opaque(rgba.first(kTileBytes))) {
    opaque_slots_ |= bit;
  } else {
    opaque_slots_ &= ~bit;
  }
  dirty_ = true;
  slot_used_[slot] = true;
  const TileSlot placed = slot_of(slot);
  tiles_.emplace(key, placed);
  lru_.push_back(key);
  return placed;
}

std::optional<TileSlot> TileAtlas::get_tile(const TileKey& key) {
  auto it = tiles_.find(key);
  if (it == tiles_.end()) return std::nullopt;
  // The search is linear, but over 64 keys at most.
  lru_.erase(std::find(lru_.begin(), lru_.end(), key));
  lru_.push_back(key);
  return it->second;
}

void TileAtlas::clear_provider(std::uint8_t provider_id) {
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (it->first.provider_id != provider_id) {
      ++it;
      continue;
    }
    slot_used_[it->second.slot] = false;
    // The key is read through the iterator, so it must leave lru_ before the map entry is erased.
    lru_.erase(std::find(lru_.begin(), lru_.end(), it->first));
    it = tiles_.erase(it);
  }
}

void TileAtlas::upload(api::Device& device, api::Queue& queue) {
  if (!dirty_) return;
  dirty_ = false;
  if (!texture_) {
    AtlasTexture made = create_atlas_texture(device, queue, "Tile Atlas", "Tile Sampler", kTileAtlasSize);
    texture_ = std::move(made.texture);
    view_ = std::move(made.view);
    sampler_ = std::move(made.sampler);
  }
  // pixels_ is filled by now: dirty_ is set only after insert_tile has allocated it.
  queue.write_texture(*texture_, {}, pixels_, kRowBytes, {kTileAtlasSize, kTileAtlasSize, 1});
}

}  // namespace lumbra2::gpu
