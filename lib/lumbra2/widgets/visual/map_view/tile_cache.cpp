#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

namespace lumbra2::widgets::visual::map_view {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecord = 10;

std::optional<std::vector<std::uint8_t>> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The index when it reads as whole records; none when missing or damaged.
std::optional<std::vector<TileKey>> read_index(const fs::path& folder) {
  const auto bytes = read_whole(folder / "index.bin");
  if (!bytes || bytes->size() % kRecord != 0) return std::nullopt;
  std::vector<TileKey> keys;
  keys.reserve(bytes->size() / kRecord);
  for (std::size_t at = 0; at < bytes->size(); at += kRecord) {
    const auto u32 = [&](std::size_t o) {
      return std::uint32_t{(*bytes)[o]} | std::uint32_t{(*bytes)[o + 1]} << 8 | std::uint32_t{(*bytes)[o + 2]} << 16 |
             std::uint32_t{(*bytes)[o + 3]} << 24;
    };
    keys.push_back(TileKey{u32(at), u32(at + 4), (*bytes)[at + 8], (*bytes)[at + 9]});
  }
  return keys;
}

template <class T>
std::optional<T> whole_number(std::string_view text) {
  T v{};
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The key of FOLDER/P/Z/X_Y.png, from its three names.
std::optional<TileKey> key_of(std::string_view p, std::string_view z, std::string_view file) {
  if (!file.ends_with(".png")) return std::nullopt;
  file.remove_suffix(4);
  const std::size_t bar = file.find('_');
  if (bar == std::string_view::npos) return std::nullopt;
  const auto provider = whole_number<std::uint8_t>(p);
  const auto zoom = whole_number<std::uint8_t>(z);
  const auto x = whole_number<std::uint32_t>(file.substr(0, bar));
  const auto y = whole_number<std::uint32_t>(file.substr(bar + 1));
  if (!provider || !zoom || !x || !y) return std::nullopt;
  return TileKey{*x, *y, *zoom, *provider};
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::chrono::steady_clock::rep now_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

void TileCache::Lru::push_back(const TileKey& key) {
  list.push_back(key);
  where[key].push_back(std::prev(list.end()));
}

bool TileCache::Lru::erase_first(const TileKey& key) {
  const auto it = where.find(key);
  if (it == where.end()) return false;
  list.erase(it->second.front());
  it->second.erase(it->second.begin());
  if (it->second.empty()) where.erase(it);
  return true;
}

void TileCache::Lru::pop_front() { (void)erase_first(list.front()); }

TileCache::TileCache(fs::path folder) : folder_(std::move(folder)), last_flush_(now_ticks()) {
  const std::optional<std::vector<TileKey>> index = read_index(folder_);
  for (const TileKey& key : index.value_or(std::vector<TileKey>{})) lru_.push_back(key);
  std::optional<fs::file_time_type> index_time;
  if (index) {
    std::error_code ec;
    const auto t = fs::last_write_time(folder_ / "index.bin", ec);
    if (!ec) index_time = t;
  }
  find_unlisted_files(index_time);
  for (const auto& [key, places] : lru_.where) {
    if (sizes_.contains(key)) continue;  // found unlisted, counted
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(tile_path_for(key), ec);
    if (ec) continue;
    sizes_[key] = size;
    for (std::size_t i = 0; i < places.size(); ++i) add_to_total(size);
  }
}

TileCache::~TileCache() { flush(); }

void TileCache::add_to_total(std::uint64_t n) {
  std::uint64_t was = total_.load();
  while (!total_.compare_exchange_weak(was, saturating_add(was, n))) {
  }
}

// Without a sound index, or when a tile folder changed after it was
// written, the tile files it does not list join at the oldest end, oldest
// file first. With a sound index, a file as new as the index or newer was
// written after its flush and never synced: a crash of the system may have
// left it torn, so it is deleted (a listed key stays, as a miss).
void TileCache::find_unlisted_files(std::optional<fs::file_time_type> index_time) {
  struct Found {
    fs::file_time_type time;
    TileKey key;
    std::uint64_t size;
  };
  std::vector<std::pair<fs::path, std::pair<std::string, std::string>>> folders;
  bool changed = !index_time;
  std::error_code ec;
  for (const auto& p : fs::directory_iterator(folder_, ec)) {
    if (!p.is_directory(ec) || !whole_number<std::uint8_t>(p.path().filename().string())) continue;
    std::error_code ec2;
    for (const auto& z : fs::directory_iterator(p.path(), ec2)) {
      if (!z.is_directory(ec2) || !whole_number<std::uint8_t>(z.path().filename().string())) continue;
      folders.push_back({z.path(), {p.path().filename().string(), z.path().filename().string()}});
      std::error_code ec3;
      const auto t = fs::last_write_time(z.path(), ec3);
      if (!ec3 && index_time && t > *index_time) changed = true;
    }
  }
  if (!changed) return;
  std::vector<Found> found;
  for (const auto& [dir, names] : folders) {
    std::error_code ec2;
    for (const auto& f : fs::directory_iterator(dir, ec2)) {
      const auto key = key_of(names.first, names.second, f.path().filename().string());
      if (!key || !f.is_regular_file(ec2)) continue;
      std::error_code ec3;
      const auto time = f.last_write_time(ec3);
      if (ec3) continue;
      if (index_time && time >= *index_time) {
        fs::remove(f.path(), ec3);
        continue;
      }
      if (lru_.where.contains(*key)) continue;
      const std::uintmax_t size = f.file_size(ec3);
      if (ec3) continue;
      found.push_back({time, *key, size});
    }
  }
  if (found.empty()) return;
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.time, a.key.provider_id, a.key.z, a.key.x, a.key.y) <
           std::tie(b.time, b.key.provider_id, b.key.z, b.key.x, b.key.y);
  });
  // Rebuilt with the found files first.
  Lru merged;
  for (const Found& f : found) {
    merged.push_back(f.key);
    sizes_[f.key] = f.size;
    add_to_total(f.size);
  }
  for (const TileKey& key : lru_.list) merged.push_back(key);
  lru_ = std::move(merged);
  dirty_ = true;
}

fs::path TileCache::tile_path_for(const TileKey& key) const {
  return folder_ / std::to_string(key.provider_id) / std::to_string(key.z) /
         (std::to_string(key.x) + "_" + std::to_string(key.y) + ".png");
}

std::vector<TileKey> TileCache::load_index_from_disk(const fs::path& folder) {
  return read_index(folder).value_or(std::vector<TileKey>{});
}

// Writes beside the target and renames over it, so a reader finds the old
// file or the new one whole; `durable` syncs before the rename.
bool TileCache::write_file(const fs::path& path, std::span<const std::uint8_t> bytes, bool durable) {
  const fs::path temp = path.string() + "." + std::to_string(temp_counter_.fetch_add(1)) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == bytes.size() && (!durable || ::fsync(fd) == 0);
  const bool closed = ::close(fd) == 0;
  std::error_code ec;
  if (written && closed) fs::rename(temp, path, ec);
  if (!written || !closed || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

namespace {

// Makes the files' bytes durable. Writeback of a group is started first,
// so each sync waits on writes already under way rather than one by one.
void sync_files(std::vector<fs::path> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  constexpr std::size_t kGroup = 64;
  std::vector<int> fds;
  for (std::size_t at = 0; at < paths.size(); at += kGroup) {
    fds.clear();
    for (std::size_t i = at; i < std::min(paths.size(), at + kGroup); ++i) {
      // Evicted or replaced since: nothing, or a later batch's file.
      const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      fds.push_back(fd);
    }
    for (const int fd : fds) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

}  // namespace

std::optional<TilePixels> TileCache::get(const TileKey& key) {
  const auto bytes = read_whole(tile_path_for(key));
  if (!bytes) return std::nullopt;
  auto pixels = decode_tile(*bytes);
  if (!pixels) return std::nullopt;
  {
    std::lock_guard lock(lru_mutex_);
    if (lru_.erase_first(key)) {
      lru_.push_back(key);
      dirty_ = true;
    }
  }
  return *pixels;
}

void TileCache::put(const TileKey& key, std::span<const std::uint8_t> bytes) {
  const fs::path path = tile_path_for(key);
  std::error_code ec;
  {
    // No sync here: `flush` syncs every file written before it, and only
    // then writes the index that vouches for them.
    std::shared_lock writing(write_gate_);
    fs::create_directories(path.parent_path(), ec);
    if (!write_file(path, bytes, false)) return;
    std::lock_guard lock(unsynced_mutex_);
    unsynced_.push_back(path);
  }
  std::vector<fs::path> evicted;
  {
    std::lock_guard lru_lock(lru_mutex_);
    std::lock_guard sizes_lock(sizes_mutex_);
    const auto drop_size = [&](const TileKey& k) {
      if (const auto it = sizes_.find(k); it != sizes_.end()) {
        total_ -= std::min(total_.load(), it->second);
        sizes_.erase(it);
      }
    };
    if (lru_.erase_first(key)) drop_size(key);
    lru_.push_back(key);
    sizes_[key] = bytes.size();
    add_to_total(bytes.size());
    while (!lru_.list.empty() && (lru_.list.size() > max_tiles || (max_bytes && total_.load() > *max_bytes))) {
      const TileKey oldest = lru_.list.front();
      lru_.pop_front();
      evicted.push_back(tile_path_for(oldest));
      drop_size(oldest);
    }
    dirty_ = true;
  }
  for (const fs::path& p : evicted) fs::remove(p, ec);
  // One of the threads storing at the time flushes.
  auto last = last_flush_.load();
  const auto now = now_ticks();
  if (std::chrono::steady_clock::duration(now - last) >= flush_interval && last_flush_.compare_exchange_strong(last, now)) {
    flush();
  }
}

void TileCache::flush() {
  std::lock_guard flushing(flush_mutex_);
  if (!dirty_) return;
  const auto take_written = [this] {
    std::vector<fs::path> written;
    std::lock_guard lock(unsynced_mutex_);
    written.swap(unsynced_);
    return written;
  };
  // The bulk while downloads go on storing; then, with tile writes held
  // off, the few written meanwhile and the index, so that every tile file
  // older than the index is synced.
  sync_files(take_written());
  std::unique_lock writing(write_gate_);
  sync_files(take_written());
  std::vector<std::uint8_t> bytes;
  {
    std::lock_guard lock(lru_mutex_);
    bytes.reserve(lru_.list.size() * kRecord);
    for (const TileKey& k : lru_.list) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(k.x >> shift));
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(k.y >> shift));
      bytes.push_back(k.z);
      bytes.push_back(k.provider_id);
    }
    dirty_ = false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  (void)write_file(folder_ / "index.bin", bytes, true);
  last_flush_ = now_ticks();
}

std::vector<TileKey> TileCache::order() const {
  std::lock_guard lock(lru_mutex_);
  return {lru_.list.begin(), lru_.list.end()};
}

}  // namespace lumbra2::widgets::visual::map_view
