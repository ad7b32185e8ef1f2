#pragma once
// Fetches one map view's tiles in the background. The view asks every frame
// for each visible tile the atlas lacks; the loader answers from its table
// and, for a tile it has not seen, starts a detached download thread (at
// most 8 a loader) that tries the disk cache, else downloads, decodes to
// 256 x 256 RGBA, stores the bytes in the cache and records the result.
// Threads hold only shared handles, so they may outlive the loader.
//
// A tile asked while 8 run waits in a bounded list of wanted tiles, and a
// thread that finishes takes the next one at once instead of ending, so no
// slot idles until the next frame. The tiles the latest frame asked go
// first, in the order asked; `begin_frame` drops those the frame before did
// not ask again (scrolled out of view).
//
// Ready tiles are kept up to the options' budget (least recently answered
// out first), and a thread takes a wanted tile only while fewer than that
// wait unanswered; a failed tile is fetched again when asked after its
// back-off.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"
#include "lumbra2/widgets/visual/map_view/tile_fetch.hpp"
#include "lumbra2/widgets/visual/map_view/tile_image.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::widgets::visual::map_view {

inline constexpr std::size_t kMaxDownloads = 8;
// Wanted tiles kept beyond the running downloads: more than a 4K view's cells.
inline constexpr std::size_t kMaxWanted = 256;
inline constexpr std::string_view kTileLoaderTarget = "lumbra2::widgets::visual::map_view::tile_loader";

struct TileEntry {
  enum class State : std::uint8_t { Pending, Ready, Failed };
  State state = State::Pending;
  TilePixels pixels;  // Ready only: 256 x 256 x 4 bytes, shared by every answer

  [[nodiscard]] static TileEntry pending() { return {}; }
  [[nodiscard]] static TileEntry failed() { return {State::Failed, nullptr}; }
  [[nodiscard]] static TileEntry ready(TilePixels pixels) { return {State::Ready, std::move(pixels)}; }
  friend bool operator==(const TileEntry&, const TileEntry&) = default;
};
[[nodiscard]] std::string_view to_string(TileEntry::State state);

class TileLoader {
 public:
  // Without a disk cache.
  TileLoader() : TileLoader(nullptr) {}
  explicit TileLoader(std::shared_ptr<TileCache> cache, TileFetchOptions options = {});
  [[nodiscard]] static TileLoader with_cache(std::shared_ptr<TileCache> cache) { return TileLoader(std::move(cache)); }
  TileLoader(const TileLoader&) = delete;
  TileLoader& operator=(const TileLoader&) = delete;
  TileLoader(TileLoader&&) noexcept = default;
  TileLoader& operator=(TileLoader&& other) noexcept;
  // Running downloads finish; nothing wanted is started any more.
  ~TileLoader();

  // The tile's state; starts a download when the table has no entry (or a
  // failed one past its back-off) and fewer than 8 run, else marks it
  // wanted. `url` is called only when a download starts or the tile joins
  // the wanted list.
  [[nodiscard]] TileEntry request_tile(const TileKey& key, support::FunctionRef<std::string()> url);
  [[nodiscard]] TileEntry request_tile(const TileKey& key, const std::string& url) {
    return request_tile(key, [&url] { return url; });
  }
  // While any download thread of this loader runs.
  [[nodiscard]] bool has_pending() const { return in_flight_->load() > 0; }
  // Forgets every entry and wanted tile of the provider; a running download
  // records again.
  void clear_provider(std::uint8_t id);
  // Called by the view before a frame's requests: the wanted tiles the
  // previous frame did not ask for are dropped.
  void begin_frame();

  // For tests and the inspection tool.
  [[nodiscard]] std::size_t downloads() const { return in_flight_->load(); }
  [[nodiscard]] bool has_entry(const TileKey& key) const;
  [[nodiscard]] std::size_t entry_count() const;
  [[nodiscard]] std::size_t wanted_count() const;

  // The table shared with the download threads.
  struct Table;

 private:
  using Clock = std::chrono::steady_clock;
  [[nodiscard]] Clock::time_point now() const { return options_.clock ? options_.clock() : Clock::now(); }
  void start(const TileKey& key, std::string url);

  std::shared_ptr<Table> table_;
  std::shared_ptr<std::atomic<std::size_t>> in_flight_;
  std::shared_ptr<TileCache> cache_;
  TileFetchOptions options_;
};

}  // namespace lumbra2::widgets::visual::map_view
