/*
 * Turns image requests into handles and load states, with the slow work done on a few threads.
 * `request` registers the key and queues a job that reads the bytes, checks the declared size,
 * reserves output memory, decodes, and pushes a result to a shared list. `poll_bg` drains that
 * list, updates the entries and queues the pixels that `take_pending_uploads` hands over. Valid
 * RGBA sources skip the threads and are ready at once. The result list, the budget and the pool
 * have their own locks; the entries and counters have none and are not touched by the jobs.
 */
#include "lumbra2/gpu/image_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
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
// `to_string` indexes this by the enum's value, so the rows must keep the enum's order; the
// assertion below checks only how many there are.
constexpr ImageLoadStateInfo kStates[] = {
    {ImageLoadState::Loading, "Loading"}, {ImageLoadState::Ready, "Ready"}, {ImageLoadState::Failed, "Failed"}};
static_assert(std::size(kStates) == 3);

// The whole file, or why it is not read: the system's reason, "not a
// regular file" (a FIFO or a device could block or never end, so the file is
// opened without blocking and checked before any read) or "file too large".
std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::string& path) {
  // An errno of 0 is reported as an I/O error, so a failure never reads as success. The message is
  // built before `closer` runs, so close() cannot change errno first.
  const auto system_error = [] { return std::unexpected(std::generic_category().message(errno != 0 ? errno : EIO)); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return system_error();
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error();
  if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file");
  // Checked before the buffer is allocated, so the size of an oversized file is never reserved.
  if (static_cast<std::uint64_t>(info.st_size) > ImageStore::kMaxFileBytes) return std::unexpected("file too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  // read() into `to`, retried when interrupted.
  const auto read_some = [fd](std::uint8_t* to, std::size_t n) {
    for (;;) {
      const ssize_t got = ::read(fd, to, n);
      if (got >= 0 || errno != EINTR) return got;
    }
  };
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = read_some(bytes.data() + have, bytes.size() - have);
    if (n < 0) return system_error();
    // The file shrank since fstat; the resize below drops the part that was never filled.
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  // A file that grew since fstat: the rest, still capped.
  std::uint8_t more[4096];
  // A file of unchanged size ends here on its first read, which returns 0.
  for (;;) {
    const ssize_t n = read_some(more, sizeof more);
    if (n < 0) return system_error();
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > ImageStore::kMaxFileBytes) {
      return std::unexpected("file too large");
    }
    bytes.insert(bytes.end(), more, more + n);
  }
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
      // Jobs still queued are dropped, while running ones finish, because `run` looks at
      // `stopping_` only between jobs.
      queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // False when no thread runs and none can be started.
  bool submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    // A thread is added only when the queue holds more jobs than there are waiting threads: with
    // one idle and two queued, a second thread starts.
    if (idle_ < queue_.size() && threads_.size() < ImageStore::kDecodeThreads) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error&) {
        // With other threads alive the job stays queued for them. With none, it is still the last
        // element, as the mutex has been held since the push.
        if (threads_.empty()) {
          queue_.pop_back();
          return false;
        }
      }
    }
    wake_.notify_one();
    return true;
  }

  // The count includes the caller: the first decode to enter gets 1.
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
      // Released while the job runs, so that other threads can take work and `submit` does not
      // wait for a decode.
      lock.unlock();
      // Each job reports its own failures; this only keeps the thread alive
      // when even that report fails.
      try {
        job();
      } catch (...) {
      }
      lock.lock();
    }
  }

  // Guards the queue, the thread list, `idle_` and `stopping_`; `running_` is atomic because jobs
  // change it without this lock.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::atomic<std::size_t> running_{0};
  bool stopping_ = false;
};

// The decoded output the decodes in flight hold together.
struct DecodeBudget {
  enum class Outcome : std::uint8_t { Held, TooLarge, Closed };

  // Waits until `bytes` fit beside what the running decodes hold.
  Outcome acquire(std::size_t bytes) {
    std::unique_lock lock(mutex);
    // Such a request could never fit, however many decodes finish, so it is refused instead of
    // waiting.
    if (bytes > capacity) return Outcome::TooLarge;
    if (!closed && in_use + bytes > capacity) {
      // The hook is copied and called unlocked, so it may itself change the budget, and replacing
      // it meanwhile does not destroy the one running.
      const auto hook = wait_hook;
      lock.unlock();
      if (hook) (*hook)();
      lock.lock();
      // Everything is tested again, since the state may have changed while unlocked. With capacity
      // 100 and 70 in use, a request for 40 waits until use falls to 60, the capacity grows to
      // 110, or the budget closes.
      freed.wait(lock, [&] { return closed || bytes > capacity || in_use + bytes <= capacity; });
      if (!closed && bytes > capacity) return Outcome::TooLarge;
    }
    if (closed) return Outcome::Closed;
    in_use += bytes;
    return Outcome::Held;
  }
  void release(std::size_t bytes) {
    {
      std::lock_guard lock(mutex);
      in_use -= bytes;
    }
    // Wakes all waiters, as they need different amounts: the one woken alone might still not fit
    // while a smaller one could.
    freed.notify_all();
  }
  // The store is going: waiting decodes give up.
  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    freed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable freed;
  std::size_t capacity = ImageStore::kDecodeBudgetBytes;
  std::size_t in_use = 0;
  bool closed = false;
  std::shared_ptr<std::function<void()>> wait_hook;
};

// The reference points into `source`, so it lives no longer than the source does.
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

ImageStore::ImageStore()
    : results_(std::make_shared<Results>()),
      budget_(std::make_shared<DecodeBudget>()),
      pool_(std::make_unique<DecodePool>()) {}

ImageStore::~ImageStore() {
  // Closed before the pool is joined; otherwise the join would wait for threads blocked in
  // `acquire`.
  budget_->close();
  pool_.reset();
}

void ImageStore::set_decode_budget(std::size_t bytes) {
  {
    std::lock_guard lock(budget_->mutex);
    budget_->capacity = bytes;
  }
  // Waiting decodes look again: a raised budget may let them in, and one lowered below their size
  // refuses them.
  budget_->freed.notify_all();
}

void ImageStore::set_budget_wait_hook(std::function<void()> hook) {
  std::lock_guard lock(budget_->mutex);
  budget_->wait_hook = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
}

ImageEntry* ImageStore::entry_of(const std::string& key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void ImageStore::fail(ImageEntry& entry) {
  // Only an entry still loading is counted in `loading_`, so a second failure must not lower it
  // again.
  if (entry.state == ImageLoadState::Loading) --loading_;
  entry.state = ImageLoadState::Failed;
}

bool ImageStore::start(const std::string& key, std::function<void()> job) {
  if (pool_->submit(std::move(job))) return true;
  support::log::error(kTarget, "Failed to start decoding image '{}': no decoding thread", key);
  return false;
}

void ImageStore::set_decode_hook(std::function<void(std::size_t)> hook) {
  // Each request captures the hook set at that time, so a change affects later requests only.
  decode_hook_ = hook ? std::make_shared<std::function<void(std::size_t)>>(std::move(hook)) : nullptr;
}

std::pair<ImageHandle, ImageLoadState> ImageStore::request(const ImageSource& source) {
  const std::string& key = source_key(source);
  // This also covers failed images: their entries stay, so asking again does not retry the load.
  if (const ImageEntry* known = entry_of(key)) return {known->handle, known->state};
  const ImageHandle handle = next_handle_++;
  keys_.emplace(handle, key);
  ImageEntry& entry = entries_[key];
  entry.handle = handle;
  ++loading_;

  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  // The decode, on a pool thread: it touches only its inputs, `results` and
  // the budget. Whatever it throws fails the image, never the thread.
  auto decode_job = [results = results_, hook = decode_hook_, budget = budget_, pool = pool_.get(), limits = limits_,
                     key, handle](std::function<std::expected<Shared, std::string>()> read) {
    return [=] {
      const auto failed = [&](const std::string& why) {
        support::log::error(kTarget, "Failed to decode image '{}': {}", key, why);
        results->push(FailedImage{key});
      };
      try {
        auto bytes = read();
        if (!bytes) {
          support::log::error(kTarget, "Failed to read image file '{}': {}", key, bytes.error());
          results->push(FailedImage{key});
          return;
        }
        const std::span<const std::uint8_t> encoded(**bytes);
        // The header says how much output the decode will hold.
        auto size = read_image_size(encoded);
        if (!size) return failed(size.error());
        if (auto refused = check_image_size(size->width, size->height, limits)) return failed(*refused);
        // The largest image allowed by default takes 64 MiB, so four of them exactly fill the
        // default budget of 256 MiB.
        const std::size_t output = std::size_t{size->width} * size->height * 4;
        switch (budget->acquire(output)) {
          case DecodeBudget::Outcome::Held: break;
          case DecodeBudget::Outcome::TooLarge:
            return failed("image too large (" + std::to_string(size->width) + "x" + std::to_string(size->height) +
                          ")");
          // The store is being destroyed, so nobody will poll for a result and none is pushed.
          case DecodeBudget::Outcome::Closed: return;
        }
        struct Running {
          DecodeBudget& budget;
          std::size_t output;
          DecodePool& pool;
          // Gives back the reservation on every way out, exceptions included. Leaving comes before
          // releasing, so a decode woken by the freed bytes no longer counts this one as running.
          ~Running() {
            pool.leave();
            budget.release(output);
          }
        } running{*budget, output, *pool};
        const std::size_t now = pool->enter();
        if (hook) (*hook)(now);
        auto image = decode_image_bytes(encoded, limits);
        if (!image) return failed(image.error());
        results->push(LoadedImage{key, std::move(image->pixels), image->width, image->height, handle});
      } catch (const std::exception& e) {
        failed(e.what());
      } catch (...) {
        failed("unknown error");
      }
    };
  };

  if (const auto* path = std::get_if<image_source::Path>(&source)) {
    // Copied because the job may run after `source` is gone.
    const std::string file = path->path;
    auto read = [file]() -> std::expected<Shared, std::string> {
      auto bytes = read_whole_file(file);
      if (!bytes) return std::unexpected(bytes.error());
      return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    };
    if (!start(key, decode_job(read))) fail(entry);
  } else if (const auto* encoded = std::get_if<image_source::Bytes>(&source)) {
    // A null pointer becomes an empty buffer, since the job dereferences what `read` returns.
    Shared bytes = encoded->bytes ? encoded->bytes : std::make_shared<const std::vector<std::uint8_t>>();
    auto read = [bytes]() -> std::expected<Shared, std::string> { return bytes; };
    if (!start(key, decode_job(read))) fail(entry);
  } else if (const auto* rgba = std::get_if<image_source::Rgba>(&source)) {
    const std::size_t given = rgba->pixels ? rgba->pixels->size() : 0;
    // The buffer must match exactly: 2x2 needs 16 bytes, and both fewer and more are refused.
    const std::uint64_t wanted = std::uint64_t{rgba->width} * rgba->height * 4;
    if (rgba->width == 0 || rgba->height == 0 || given != wanted) {
      support::log::error(kTarget, "Invalid RGBA image '{}': {}x{} needs {} bytes, got {}", key, rgba->width,
                          rgba->height, wanted, given);
      fail(entry);
    } else if (auto refused = check_image_size(rgba->width, rgba->height, limits_)) {
      support::log::error(kTarget, "Invalid RGBA image '{}': {}", key, *refused);
      fail(entry);
    } else {
      // No job will report this image, so the count raised above is taken back here and the pixels
      // are queued directly.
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
    // The first caller is told Loading although the entry is already Failed, which is what
    // `state_of` and later requests answer.
    return {handle, ImageLoadState::Loading};
  }
  return {handle, entry.state};
}

std::optional<ImageLoadState> ImageStore::state_of(ImageHandle handle) const {
  auto key = keys_.find(handle);
  if (key == keys_.end()) return std::nullopt;
  // `at` finds the entry because `request` adds the handle and its entry together and nothing here
  // removes either.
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
    // Swapped out under the lock and processed after it, so decoding threads are held up only
    // briefly.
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
  // The condition also covers a result pushed before the call. The list is left as it is;
  // `poll_bg` still has to move it.
  return results_->ready.wait_for(lock, bound, [this] { return !results_->list.empty(); });
}

}  // namespace lumbra2::gpu
