#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/log.hpp"

namespace lumbra2::widgets::visual::map_view {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct TileLoader::Table {
  struct Slot {
    TileEntry entry;
    std::uint32_t failures = 0;           // in a row, for the back-off
    Clock::time_point failed_at{};        // Failed only
    std::list<TileKey>::iterator answered;  // Ready only: its place in `ready`
  };
  std::mutex mutex;
  std::unordered_map<TileKey, Slot, gpu::TileKeyHash> tiles;
  std::list<TileKey> ready;  // Ready keys, least recently answered first
  std::size_t ready_budget = 0;

  void drop_ready(Slot& slot) {
    if (slot.entry.state == TileEntry::State::Ready) ready.erase(slot.answered);
  }
  // Records a thread's outcome, replacing whatever entry the key has.
  void record(const TileKey& key, TileEntry entry, Clock::time_point now) {
    Slot& slot = tiles[key];
    drop_ready(slot);
    if (entry.state == TileEntry::State::Failed) {
      slot.failures += 1;
      slot.failed_at = now;
    } else {
      slot.failures = 0;
    }
    slot.entry = std::move(entry);
    if (slot.entry.state != TileEntry::State::Ready) return;
    ready.push_back(key);
    slot.answered = std::prev(ready.end());
    while (ready.size() > ready_budget) {
      const TileKey oldest = ready.front();
      ready.pop_front();
      tiles.erase(oldest);
    }
  }
};

std::string_view to_string(TileEntry::State state) {
  switch (state) {
    case TileEntry::State::Pending:
      return "pending";
    case TileEntry::State::Ready:
      return "ready";
    case TileEntry::State::Failed:
      return "failed";
  }
  return "pending";
}

TileLoader::TileLoader(std::shared_ptr<TileCache> cache, TileFetchOptions options)
    : table_(std::make_shared<Table>()),
      in_flight_(std::make_shared<std::atomic<std::size_t>>(0)),
      cache_(std::move(cache)),
      options_(std::move(options)) {
  table_->ready_budget = std::max<std::size_t>(options_.ready_budget, 1);
}

namespace {

// The download thread's whole work; holds only shared handles.
void download(TileKey key, std::string url, std::shared_ptr<TileLoader::Table> table,
              std::shared_ptr<std::atomic<std::size_t>> in_flight, std::shared_ptr<TileCache> cache,
              TileFetchOptions options);

}  // namespace

void TileLoader::start(const TileKey& key, std::string url) {
  in_flight_->fetch_add(1);
  try {
    std::thread(
        [key, url = std::move(url), table = table_, in_flight = in_flight_, cache = cache_, options = options_]() mutable {
          download(key, std::move(url), std::move(table), std::move(in_flight), std::move(cache), std::move(options));
        })
        .detach();
  } catch (const std::system_error& e) {
    in_flight_->fetch_sub(1);
    support::log::warn(kTileLoaderTarget, "Tile fetch failed for {}: Thread error: {}", gpu::to_string(key), e.what());
    table_->record(key, TileEntry::failed(), now());
  }
}

TileEntry TileLoader::request_tile(const TileKey& key, support::FunctionRef<std::string()> url) {
  std::lock_guard lock(table_->mutex);
  const auto it = table_->tiles.find(key);
  if (it != table_->tiles.end()) {
    Table::Slot& slot = it->second;
    if (slot.entry.state == TileEntry::State::Ready) {
      table_->ready.splice(table_->ready.end(), table_->ready, slot.answered);
      return slot.entry;
    }
    if (slot.entry.state == TileEntry::State::Pending) return slot.entry;
    // Failed: again once its back-off has passed and a download is free.
    const auto shift = std::min<std::uint32_t>(slot.failures > 0 ? slot.failures - 1 : 0, 20);
    const auto backoff = std::min(options_.first_backoff * (std::int64_t{1} << shift), options_.max_backoff);
    if (now() - slot.failed_at < backoff || in_flight_->load() >= kMaxDownloads) return slot.entry;
    slot.entry = TileEntry::pending();
    start(key, url());
    return table_->tiles.contains(key) ? table_->tiles[key].entry : TileEntry::failed();
  }
  if (in_flight_->load() >= kMaxDownloads) return TileEntry::pending();
  table_->tiles[key].entry = TileEntry::pending();
  start(key, url());
  return table_->tiles[key].entry;
}

void TileLoader::clear_provider(std::uint8_t id) {
  std::lock_guard lock(table_->mutex);
  for (auto it = table_->tiles.begin(); it != table_->tiles.end();) {
    if (it->first.provider_id == id) {
      table_->drop_ready(it->second);
      it = table_->tiles.erase(it);
    } else {
      ++it;
    }
  }
}

bool TileLoader::has_entry(const TileKey& key) const {
  std::lock_guard lock(table_->mutex);
  return table_->tiles.contains(key);
}

std::size_t TileLoader::entry_count() const {
  std::lock_guard lock(table_->mutex);
  return table_->tiles.size();
}

namespace {

void download(TileKey key, std::string url, std::shared_ptr<TileLoader::Table> table,
              std::shared_ptr<std::atomic<std::size_t>> in_flight, std::shared_ptr<TileCache> cache,
              TileFetchOptions options) {
  const auto now = [&options] { return options.clock ? options.clock() : Clock::now(); };
  TileEntry outcome = TileEntry::failed();
  std::optional<TilePixels> cached;
  if (cache) cached = cache->get(key);
  if (cached) {
    outcome = TileEntry::ready(std::move(*cached));
  } else {
    std::string message;
    auto body = fetch_tile(url, options);
    if (!body) {
      message = body.error().to_string();
    } else if (auto pixels = decode_tile(*body); !pixels) {
      message = "Decode error: " + pixels.error();
    } else {
      if (cache) cache->put(key, *body);
      outcome = TileEntry::ready(std::move(*pixels));
    }
    if (!message.empty()) {
      support::log::warn(kTileLoaderTarget, "Tile fetch failed for {}: {}", gpu::to_string(key), message);
    }
  }
  {
    std::lock_guard lock(table->mutex);
    table->record(key, std::move(outcome), now());
  }
  // The thread's last touch of the table is done; a thread may outlive its
  // loader, so the handles go with it.
  table.reset();
  in_flight->fetch_sub(1);
}

}  // namespace

}  // namespace lumbra2::widgets::visual::map_view
