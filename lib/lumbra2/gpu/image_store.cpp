#include "lumbra2/gpu/image_store.hpp"

#include <atomic>
#include <cerrno>
#include <deque>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "support/log.hpp"

namespace lumbra2::gpu {

namespace {

constexpr std::string_view kTarget = "lumbra2::gpu::image_store";

struct ImageLoadStateInfo {
  ImageLoadState state;
  std::string_view name;
};
constexpr ImageLoadStateInfo kStates[] = {
    {ImageLoadState::Loading, "Loading"}, {ImageLoadState::Ready, "Ready"}, {ImageLoadState::Failed, "Failed"}};
static_assert(std::size(kStates) == 3);

// The whole file, or the system's reason it cannot be read.
std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::string& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno != 0 ? errno : ENOENT;
    return std::unexpected(std::generic_category().message(err));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::generic_category().message(errno != 0 ? errno : EIO));
  return bytes;
}

}  // namespace

// Up to kDecodeThreads threads, started as work arrives and joined with the
// store; queued work waits for a free thread.
class DecodePool {
 public:
  ~DecodePool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // False when no thread runs and none can be started.
  bool submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < ImageStore::kDecodeThreads) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error&) {
        if (threads_.empty()) {
          queue_.pop_back();
          return false;
        }
      }
    }
    wake_.notify_one();
    return true;
  }

  std::size_t enter() { return running_.fetch_add(1) + 1; }
  void leave() { running_.fetch_sub(1); }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::atomic<std::size_t> running_{0};
  bool stopping_ = false;
};

const std::string& source_key(const ImageSource& source) {
  return std::visit(
      [](const auto& s) -> const std::string& {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, image_source::Path>) {
          return s.path;
        } else if constexpr (std::is_same_v<T, image_source::Url>) {
          return s.url;
        } else {
          return s.key;
        }
      },
      source);
}

std::string_view to_string(ImageLoadState state) { return kStates[static_cast<std::size_t>(state)].name; }

void ImageStore::Results::push(LoadResult r) {
  {
    std::lock_guard lock(mutex);
    list.push_back(std::move(r));
  }
  ready.notify_all();
}

ImageStore::ImageStore() : results_(std::make_shared<Results>()), pool_(std::make_unique<DecodePool>()) {}

ImageStore::~ImageStore() { pool_.reset(); }

ImageEntry* ImageStore::entry_of(const std::string& key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void ImageStore::fail(ImageEntry& entry) {
  if (entry.state == ImageLoadState::Loading) --loading_;
  entry.state = ImageLoadState::Failed;
}

bool ImageStore::start(const std::string& key, std::function<void()> job) {
  if (pool_->submit(std::move(job))) return true;
  support::log::error(kTarget, "Failed to start decoding image '{}': no decoding thread", key);
  return false;
}

void ImageStore::set_decode_hook(std::function<void(std::size_t)> hook) {
  decode_hook_ = hook ? std::make_shared<std::function<void(std::size_t)>>(std::move(hook)) : nullptr;
}

std::pair<ImageHandle, ImageLoadState> ImageStore::request(const ImageSource& source) {
  const std::string& key = source_key(source);
  if (const ImageEntry* known = entry_of(key)) return {known->handle, known->state};
  const ImageHandle handle = next_handle_++;
  keys_.emplace(handle, key);
  ImageEntry& entry = entries_[key];
  entry.handle = handle;
  ++loading_;

  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  // The decode, on a pool thread: it touches only its inputs and `results`.
  auto decode_job = [results = results_, hook = decode_hook_, pool = pool_.get(), limits = limits_, key, handle](
                        std::function<std::expected<Shared, std::string>()> read) {
    return [=] {
      const std::size_t running = pool->enter();
      if (hook) (*hook)(running);
      auto bytes = read();
      if (!bytes) {
        support::log::error(kTarget, "Failed to read image file '{}': {}", key, bytes.error());
        results->push(FailedImage{key});
      } else if (auto image = decode_image_bytes(**bytes, limits)) {
        results->push(LoadedImage{key, std::move(image->pixels), image->width, image->height, handle});
      } else {
        support::log::error(kTarget, "Failed to decode image '{}': {}", key, image.error());
        results->push(FailedImage{key});
      }
      pool->leave();
    };
  };

  if (const auto* path = std::get_if<image_source::Path>(&source)) {
    const std::string file = path->path;
    auto read = [file]() -> std::expected<Shared, std::string> {
      auto bytes = read_whole_file(file);
      if (!bytes) return std::unexpected(bytes.error());
      return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    };
    if (!start(key, decode_job(read))) fail(entry);
  } else if (const auto* encoded = std::get_if<image_source::Bytes>(&source)) {
    Shared bytes = encoded->bytes ? encoded->bytes : std::make_shared<const std::vector<std::uint8_t>>();
    auto read = [bytes]() -> std::expected<Shared, std::string> { return bytes; };
    if (!start(key, decode_job(read))) fail(entry);
  } else if (const auto* rgba = std::get_if<image_source::Rgba>(&source)) {
    const std::size_t given = rgba->pixels ? rgba->pixels->size() : 0;
    const std::uint64_t wanted = std::uint64_t{rgba->width} * rgba->height * 4;
    if (rgba->width == 0 || rgba->height == 0 || given != wanted) {
      support::log::error(kTarget, "Invalid RGBA image '{}': {}x{} needs {} bytes, got {}", key, rgba->width,
                          rgba->height, wanted, given);
      fail(entry);
    } else if (rgba->width > limits_.max_side || rgba->height > limits_.max_side ||
               std::uint64_t{rgba->width} * rgba->height > limits_.max_pixels) {
      support::log::error(kTarget, "Invalid RGBA image '{}': image too large ({}x{})", key, rgba->width,
                          rgba->height);
      fail(entry);
    } else {
      --loading_;
      entry.state = ImageLoadState::Ready;
      entry.width = rgba->width;
      entry.height = rgba->height;
      pending_uploads_.push_back({handle, *rgba->pixels, rgba->width, rgba->height});
      return {handle, ImageLoadState::Ready};
    }
  } else {
    support::log::warn(kTarget, "Image URL loading requires 'image-network' feature. Image '{}' will not load.", key);
    fail(entry);
    return {handle, ImageLoadState::Loading};
  }
  return {handle, entry.state};
}

std::optional<ImageLoadState> ImageStore::state_of(ImageHandle handle) const {
  auto key = keys_.find(handle);
  if (key == keys_.end()) return std::nullopt;
  return entries_.at(key->second).state;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ImageStore::dimensions(ImageHandle handle) const {
  auto key = keys_.find(handle);
  if (key == keys_.end()) return std::nullopt;
  const ImageEntry& e = entries_.at(key->second);
  if (e.state != ImageLoadState::Ready) return std::nullopt;
  return std::pair{e.width, e.height};
}

void ImageStore::poll_bg() {
  std::vector<LoadResult> finished;
  {
    std::lock_guard lock(results_->mutex);
    finished.swap(results_->list);
  }
  for (auto& result : finished) {
    if (auto* loaded = std::get_if<LoadedImage>(&result)) {
      ImageEntry* e = entry_of(loaded->key);
      if (e == nullptr) continue;
      if (e->state == ImageLoadState::Loading) --loading_;
      e->state = ImageLoadState::Ready;
      e->width = loaded->width;
      e->height = loaded->height;
      pending_uploads_.push_back({loaded->handle, std::move(loaded->pixels), loaded->width, loaded->height});
    } else if (ImageEntry* e = entry_of(std::get<FailedImage>(result).key)) {
      fail(*e);
    }
  }
}

std::vector<ImageData> ImageStore::take_pending_uploads() { return std::exchange(pending_uploads_, {}); }

bool ImageStore::wait_for_results(std::chrono::milliseconds bound) const {
  std::unique_lock lock(results_->mutex);
  return results_->ready.wait_for(lock, bound, [this] { return !results_->list.empty(); });
}

}  // namespace lumbra2::gpu
