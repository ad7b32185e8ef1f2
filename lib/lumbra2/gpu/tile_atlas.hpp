#pragma once
// The map tiles on screen, or recently, in one 2048 x 2048 texture of 64
// fixed 256 x 256 slots; the least recently used tile makes room when all
// are taken. The CPU copy is written to the texture whole, at most once a
// frame, when a tile was placed. Copy and texture are made with the first
// tile: a window without a map never holds their 32 MiB. Shared behind one mutex (SharedTileAtlas)
// between the renderer and the map view.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu {

inline constexpr std::uint32_t kTileAtlasSize = 2048;
inline constexpr std::uint32_t kTileSize = 256;
inline constexpr std::uint32_t kTileSlots = 64;
inline constexpr std::size_t kTileBytes = std::size_t{kTileSize} * kTileSize * 4;

struct TileKey {
  std::uint32_t x = 0;  // column
  std::uint32_t y = 0;  // row
  std::uint8_t z = 0;   // zoom
  std::uint8_t provider_id = 0;
  friend bool operator==(const TileKey&, const TileKey&) = default;
};
// "TileKey { x: 1, y: 2, z: 3, provider_id: 0 }"
[[nodiscard]] std::string to_string(const TileKey& key);

struct TileKeyHash {
  std::size_t operator()(const TileKey& k) const noexcept {
    const std::uint64_t v = (std::uint64_t{k.x} << 32) ^ (std::uint64_t{k.y} << 16) ^ (std::uint64_t{k.z} << 8) ^
                            k.provider_id;
    return std::hash<std::uint64_t>{}(v ^ (std::uint64_t{k.y} >> 16));
  }
};

struct TileSlot {
  std::uint32_t slot = 0;
  // Origin and extent in the atlas: (u, v, 0.125, 0.125).
  std::array<float, 4> uv{0, 0, 0, 0};
  friend bool operator==(const TileSlot&, const TileSlot&) = default;
};

class TileAtlas {
 public:
  TileAtlas() = default;

  // The tile's slot; a present tile keeps its pixels and becomes the most
  // recently used. None (and an error logged, nothing changed) when the
  // pixels are fewer than one 256 x 256 tile; bytes past one tile are
  // ignored.
  std::optional<TileSlot> insert_tile(const TileKey& key, std::span<const std::uint8_t> rgba);
  // The tile's slot, marking it most recently used.
  std::optional<TileSlot> get_tile(const TileKey& key);
  // Forgets every tile of the provider; the pixels stay until overwritten.
  void clear_provider(std::uint8_t provider_id);
  // When dirty: clears the flag and writes the whole copy to the texture,
  // making "Tile Atlas" and "Tile Sampler" on the first call that writes.
  void upload(api::Device& device, api::Queue& queue);

  [[nodiscard]] bool dirty() const { return dirty_; }
  [[nodiscard]] bool slot_used(std::uint32_t slot) const { return slot_used_[slot]; }
  // Bit i: every pixel slot i holds has alpha 255 (a freed slot keeps its
  // pixels, and so its bit; a slot never written is transparent).
  [[nodiscard]] std::uint64_t opaque_slots() const { return opaque_slots_; }
  [[nodiscard]] std::size_t size() const { return tiles_.size(); }
  // The CPU copy of the texture; empty until the first tile is placed.
  [[nodiscard]] std::span<const std::uint8_t> pixels() const { return pixels_; }
  // None until the first upload that writes.
  const std::shared_ptr<api::Texture>& texture() const { return texture_; }
  const std::shared_ptr<api::TextureView>& view() const { return view_; }
  const std::shared_ptr<api::Sampler>& sampler() const { return sampler_; }

 private:
  std::deque<TileKey> lru_;  // least recently used first
  std::array<bool, kTileSlots> slot_used_{};
  std::uint64_t opaque_slots_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<TileKey, TileSlot, TileKeyHash> tiles_;
  std::shared_ptr<api::Texture> texture_;
  std::shared_ptr<api::TextureView> view_;
  std::shared_ptr<api::Sampler> sampler_;
  bool dirty_ = false;
};

struct SharedTileAtlas {
  std::mutex mutex;
  TileAtlas atlas;
};

}  // namespace lumbra2::gpu
