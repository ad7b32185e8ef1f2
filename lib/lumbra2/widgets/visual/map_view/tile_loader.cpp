#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"

#include <algorithm>
#include <optional>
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
    bool seen = false;                      // Ready only: answered since recorded
    std::uint64_t recorded_in = 0;          // Ready only: the frame it arrived in
  };
  // A tile asked while every download ran; its URL is built once, when it
  // joins.
  struct Wanted {
    TileKey key;
    std::string url;
  };
  using WantedList = std::list<Wanted>;
  struct WantedPlace {
    std::uint64_t frame = 0;  // the frame that asked last
    WantedList::iterator at;
  };

  std::mutex mutex;
  std::unordered_map<TileKey, Slot, gpu::TileKeyHash> tiles;
  std::list<TileKey> ready;  // Ready keys, least recently answered first
  std::size_t ready_budget = 0;
  // Ready entries not answered yet, but for those the view stopped asking
  // for (scrolled away before they arrived).
  std::size_t unseen = 0;
  // Wanted tiles, taken from the front: this frame's asks in order, then
  // the previous frame's not asked again yet.
  WantedList asked_now, asked_before;
  std::unordered_map<TileKey, WantedPlace, gpu::TileKeyHash> wanted;
  std::uint64_t frame = 0;

  void drop_ready(Slot& slot) {
    if (slot.entry.state != TileEntry::State::Ready) return;
    ready.erase(slot.answered);
    if (!slot.seen) --unseen;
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
    slot.seen = false;
    slot.recorded_in = frame;
    ++unseen;
    while (ready.size() > ready_budget) {
      const auto oldest = tiles.find(ready.front());
      drop_ready(oldest->second);
      tiles.erase(oldest);
    }
  }

  void want(const TileKey& key, support::FunctionRef<std::string()> url) {
    if (const auto it = wanted.find(key); it != wanted.end()) {
      if (it->second.frame != frame) asked_now.splice(asked_now.end(), asked_before, it->second.at);
      it->second.frame = frame;
      return;
    }
    if (wanted.size() >= kMaxWanted) {
      // This frame's earlier asks come first; else the previous frame's last.
      if (asked_before.empty()) return;
      wanted.erase(asked_before.back().key);
      asked_before.pop_back();
    }
    asked_now.push_back({key, url()});
    wanted[key] = {frame, std::prev(asked_now.end())};
  }
  void unwant(const TileKey& key) {
    const auto it = wanted.find(key);
    if (it == wanted.end()) return;
    (it->second.frame == frame ? asked_now : asked_before).erase(it->second.at);
    wanted.erase(it);
  }
  // The next wanted tile still without a download, marked Pending. None
  // while a budget of Ready tiles waits unanswered: more would push out
  // tiles the view has not taken yet, to be fetched again.
  std::optional<Wanted> take_wanted() {
    if (unseen >= ready_budget) return std::nullopt;
    for (;;) {
      WantedList& from = asked_now.empty() ? asked_before : asked_now;
      if (from.empty()) return std::nullopt;
      Wanted next = std::move(from.front());
      from.pop_front();
      wanted.erase(next.key);
      const auto it = tiles.find(next.key);
      // Recorded meanwhile by a download that outlived clear_provider.
      if (it != tiles.end() && it->second.entry.state != TileEntry::State::Failed) continue;
      Slot& slot = it != tiles.end() ? it->second : tiles[next.key];
      slot.entry = TileEntry::pending();
      return next;
    }
  }
  void begin_frame() {
    for (const Wanted& w : asked_before) wanted.erase(w.key);
    asked_before.clear();
    asked_before.splice(asked_before.end(), asked_now);
    // Arrived before the last frame and not asked by it: no longer awaited.
    if (unseen > 0) {
      for (const TileKey& k : ready) {
        Slot& slot = tiles.find(k)->second;
        if (slot.seen || slot.recorded_in >= frame) continue;
        slot.seen = true;
        --unseen;
      }
    }
    ++frame;
  }
  void drop_wanted_if(auto drop) {
    for (WantedList* list : {&asked_now, &asked_before}) {
      for (auto it = list->begin(); it != list->end();) {
        if (drop(it->key)) {
          wanted.erase(it->key);
          it = list->erase(it);
        } else {
          ++it;
        }
      }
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

TileLoader::~TileLoader() {
  if (!table_) return;  // moved from
  std::lock_guard lock(table_->mutex);
  table_->drop_wanted_if([](const TileKey&) { return true; });
}

TileLoader& TileLoader::operator=(TileLoader&& other) noexcept {
  if (this == &other) return *this;
  TileLoader gone(std::move(*this));
  table_ = std::move(other.table_);
  in_flight_ = std::move(other.in_flight_);
  cache_ = std::move(other.cache_);
  options_ = std::move(other.options_);
  return *this;
}

namespace {

// A download thread's whole work: its tile, then wanted ones while any are
// left; holds only shared handles.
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
  const bool busy = in_flight_->load() >= kMaxDownloads;
  const auto it = table_->tiles.find(key);
  if (it != table_->tiles.end()) {
    Table::Slot& slot = it->second;
    if (slot.entry.state == TileEntry::State::Ready) {
      table_->ready.splice(table_->ready.end(), table_->ready, slot.answered);
      if (!slot.seen) {
        slot.seen = true;
        --table_->unseen;
      }
      return slot.entry;
    }
    if (slot.entry.state == TileEntry::State::Pending) return slot.entry;
    // Failed: again once its back-off has passed.
    const auto shift = std::min<std::uint32_t>(slot.failures > 0 ? slot.failures - 1 : 0, 20);
    const auto backoff = std::min(options_.first_backoff * (std::int64_t{1} << shift), options_.max_backoff);
    if (now() - slot.failed_at < backoff) return slot.entry;
    if (busy) {
      table_->want(key, url);
      return slot.entry;
    }
    slot.entry = TileEntry::pending();
    table_->unwant(key);
    start(key, url());
    return table_->tiles.contains(key) ? table_->tiles[key].entry : TileEntry::failed();
  }
  if (busy) {
    table_->want(key, url);
    return TileEntry::pending();
  }
  table_->tiles[key].entry = TileEntry::pending();
  table_->unwant(key);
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
  table_->drop_wanted_if([id](const TileKey& k) { return k.provider_id == id; });
}

void TileLoader::begin_frame() {
  std::lock_guard lock(table_->mutex);
  table_->begin_frame();
}

bool TileLoader::has_entry(const TileKey& key) const {
  std::lock_guard lock(table_->mutex);
  return table_->tiles.contains(key);
}

std::size_t TileLoader::entry_count() const {
  std::lock_guard lock(table_->mutex);
  return table_->tiles.size();
}

std::size_t TileLoader::wanted_count() const {
  std::lock_guard lock(table_->mutex);
  return table_->wanted.size();
}

namespace {

// The tile from the cache, else downloaded, decoded and stored.
TileEntry fetch_one(const TileKey& key, const std::string& url, TileCache* cache, const TileFetchOptions& options) {
  if (cache) {
    if (std::optional<TilePixels> cached = cache->get(key)) return TileEntry::ready(std::move(*cached));
  }
  std::string message;
  auto body = fetch_tile(url, options);
  if (!body) {
    message = body.error().to_string();
  } else if (auto pixels = decode_tile(*body); !pixels) {
    message = "Decode error: " + pixels.error();
  } else {
    if (cache) cache->put(key, *body);
    return TileEntry::ready(std::move(*pixels));
  }
  support::log::warn(kTileLoaderTarget, "Tile fetch failed for {}: {}", gpu::to_string(key), message);
  return TileEntry::failed();
}

void download(TileKey key, std::string url, std::shared_ptr<TileLoader::Table> table,
              std::shared_ptr<std::atomic<std::size_t>> in_flight, std::shared_ptr<TileCache> cache,
              TileFetchOptions options) {
  const auto now = [&options] { return options.clock ? options.clock() : Clock::now(); };
  for (;;) {
    TileEntry outcome = fetch_one(key, url, cache.get(), options);
    std::optional<TileLoader::Table::Wanted> next;
    {
      std::lock_guard lock(table->mutex);
      table->record(key, std::move(outcome), now());
      next = table->take_wanted();
      // Lowered under the lock: a tile joins the wanted list only while 8
      // run, so every wanted tile has a thread that will look at it.
      if (!next) in_flight->fetch_sub(1);
    }
    if (!next) return;
    key = next->key;
    url = std::move(next->url);
  }
}

}  // namespace

}  // namespace lumbra2::widgets::visual::map_view
