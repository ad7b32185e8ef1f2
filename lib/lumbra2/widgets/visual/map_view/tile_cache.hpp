#pragma once
// Map tiles on disk between runs: FOLDER/P/Z/X_Y.png holds a tile's bytes as
// the server sent them, and FOLDER/index.bin the least-recently-used order
// as 10-byte records (x u32 LE, y u32 LE, z, provider id), oldest first.
// The cache is bounded by a tile count and optionally by bytes, deleting the
// oldest tiles first. Shared by std::shared_ptr between the owner, the
// loaders and their download threads; the last handle's drop flushes.
//
// Files are written beside their place and renamed over it, and `put`
// rewrites the index when it is older than `flush_interval`, so a crash
// loses at most that much order. Tile files are not synced one by one:
// `flush` syncs those written since the last one, then writes the index
// (synced, renamed into place). Tile files the index does not list (a crash
// before any flush, a damaged index) are found again by `new`; files newer
// than a sound index were never synced and may be torn, so `new` deletes
// them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/widgets/visual/map_view/tile_image.hpp"

namespace lumbra2::widgets::visual::map_view {

using gpu::TileKey;

class TileCache {
 public:
  // Opens the cache in `folder` (created on the first write); never fails.
  explicit TileCache(std::filesystem::path folder);
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;
  ~TileCache();

  // FOLDER/P/Z/X_Y.png.
  [[nodiscard]] std::filesystem::path tile_path_for(const TileKey& key) const;
  // The order in FOLDER/index.bin; empty when missing, unreadable or not a
  // whole number of records.
  [[nodiscard]] static std::vector<TileKey> load_index_from_disk(const std::filesystem::path& folder);

  // The tile decoded to 256 x 256 RGBA, marking it most recently used when
  // listed; none when its file is missing or not a tile image.
  [[nodiscard]] std::optional<TilePixels> get(const TileKey& key);
  // Stores the bytes, marks the key most recently used and evicts. A failed
  // write changes nothing.
  void put(const TileKey& key, std::span<const std::uint8_t> bytes);
  // Writes index.bin when the order changed since the last write.
  void flush();

  // Set by the owner right after construction, before sharing.
  std::uint64_t max_tiles = 1000;
  std::optional<std::uint64_t> max_bytes;
  std::chrono::steady_clock::duration flush_interval = std::chrono::seconds(30);

  // For tests and the inspection tool.
  [[nodiscard]] std::vector<TileKey> order() const;
  [[nodiscard]] std::uint64_t total() const { return total_.load(); }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

 private:
  using Order = std::list<TileKey>;

  // The order with, per key, its occurrences in list order (a loaded index
  // may repeat a key), so a lookup is no scan of the list.
  struct Lru {
    Order list;
    std::unordered_map<TileKey, std::vector<Order::iterator>, gpu::TileKeyHash> where;

    void push_back(const TileKey& key);
    // Removes the first occurrence; false when the key is absent.
    bool erase_first(const TileKey& key);
    void pop_front();
  };

  void add_to_total(std::uint64_t n);
  void find_unlisted_files(std::optional<std::filesystem::file_time_type> index_time);
  [[nodiscard]] bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool durable);

  std::filesystem::path folder_;
  mutable std::mutex lru_mutex_;
  Lru lru_;
  std::mutex sizes_mutex_;
  std::unordered_map<TileKey, std::uint64_t, gpu::TileKeyHash> sizes_;
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> dirty_{false};
  std::mutex flush_mutex_;  // one index write at a time
  // Held shared by tile writes, alone by `flush` while it syncs and writes
  // the index.
  std::shared_mutex write_gate_;
  std::mutex unsynced_mutex_;
  std::vector<std::filesystem::path> unsynced_;  // written since the last flush
  std::atomic<std::chrono::steady_clock::rep> last_flush_;
  std::atomic<std::uint64_t> temp_counter_{0};
};

}  // namespace lumbra2::widgets::visual::map_view
