#pragma once
// The registry of images by key: widgets request an image by its source and
// get a handle and a state; files and encoded bytes are decoded on the
// store's own small pool of threads, and the finished results are moved
// into the store by `poll_bg` on the UI thread. Shared behind one mutex
// (SharedImageStore) between the renderer and the image widgets.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/gpu/image_decode.hpp"

namespace lumbra2::gpu {

using ImageHandle = std::uint32_t;

namespace image_source {
struct Path {
  std::string path;
};
struct Bytes {
  std::string key;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // encoded
};
struct Rgba {
  std::string key;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // width x height x 4
};
struct Url {
  std::string url;
};
}  // namespace image_source
using ImageSource = std::variant<image_source::Path, image_source::Bytes, image_source::Rgba, image_source::Url>;

// The name of the image in the store: the path, the key or the URL.
[[nodiscard]] const std::string& source_key(const ImageSource& source);

enum class ImageLoadState : std::uint8_t { Loading, Ready, Failed };
[[nodiscard]] std::string_view to_string(ImageLoadState state);

struct ImageEntry {
  ImageHandle handle = 0;
  std::uint32_t width = 0;  // 0 x 0 until ready
  std::uint32_t height = 0;
  ImageLoadState state = ImageLoadState::Loading;
};

struct ImageData {
  ImageHandle handle = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a decoding thread hands back.
struct LoadedImage {
  std::string key;
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageHandle handle = 0;
};
struct FailedImage {
  std::string key;
};
using LoadResult = std::variant<LoadedImage, FailedImage>;

class DecodePool;
struct DecodeBudget;

class ImageStore {
 public:
  // At most this many images decode at once.
  static constexpr std::size_t kDecodeThreads = 4;
  // The decodes in flight hold at most this much decoded output together;
  // one that would pass it waits for a running decode to finish.
  static constexpr std::size_t kDecodeBudgetBytes = std::size_t{256} << 20;
  // Files larger than this are not read.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  ImageStore();
  ~ImageStore();  // joins the decoding threads; unfinished requests are dropped
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  // A known key answers its handle and current state and starts nothing.
  [[nodiscard]] std::pair<ImageHandle, ImageLoadState> request(const ImageSource& source);
  [[nodiscard]] std::optional<ImageLoadState> state_of(ImageHandle handle) const;
  // Only for a ready image.
  [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> dimensions(ImageHandle handle) const;
  [[nodiscard]] bool has_loading() const { return loading_ > 0; }
  // Moves the finished decodes into the store, in the order they finished.
  void poll_bg();
  // Decoded pixels not yet given to the GPU, oldest first; the list is left
  // empty.
  [[nodiscard]] std::vector<ImageData> take_pending_uploads();

  // Images with a longer side are refused before decoding (the device's
  // largest 2-D texture); 8,192 until the renderer says otherwise.
  void set_max_texture_side(std::uint32_t side) { limits_.max_side = side; }
  // Images of more pixels are refused before decoding; 16 megapixels by
  // default.
  void set_max_image_pixels(std::uint64_t pixels) { limits_.max_pixels = pixels; }
  [[nodiscard]] const DecodeLimits& limits() const { return limits_; }
  // The output the decodes in flight may hold together; for requests made
  // from now on. An image larger than the whole budget is refused.
  void set_decode_budget(std::size_t bytes);

  // Blocks until a finished decode waits for `poll_bg`, or `bound` passes;
  // true when one waits. For callers that must see an image loaded.
  [[nodiscard]] bool wait_for_results(std::chrono::milliseconds bound) const;
  // Test hook: called on a decoding thread as a decode starts (its output
  // reserved), with the number of decodes running then (this one included).
  // What it throws fails that image as a decoding error would.
  void set_decode_hook(std::function<void(std::size_t running)> hook);
  // Test hook: called on a decoding thread when a decode starts waiting for
  // the budget.
  void set_budget_wait_hook(std::function<void()> hook);

 private:
  struct Results {
    mutable std::mutex mutex;
    mutable std::condition_variable ready;
    std::vector<LoadResult> list;
    void push(LoadResult r);
  };

  ImageEntry* entry_of(const std::string& key);
  void fail(ImageEntry& entry);
  // Runs `job` on the pool; false when no thread can take it.
  bool start(const std::string& key, std::function<void()> job);

  std::unordered_map<std::string, ImageEntry> entries_;
  std::unordered_map<ImageHandle, std::string> keys_;
  std::vector<ImageData> pending_uploads_;
  std::shared_ptr<Results> results_;
  ImageHandle next_handle_ = 1;
  std::size_t loading_ = 0;
  DecodeLimits limits_;
  std::shared_ptr<std::function<void(std::size_t)>> decode_hook_;
  std::shared_ptr<DecodeBudget> budget_;
  std::unique_ptr<DecodePool> pool_;  // last: joined before the rest goes
};

// The store and the mutex that guards it, shared by the renderer, the
// element trees and the image widgets.
struct SharedImageStore {
  std::mutex mutex;
  ImageStore store;
};

}  // namespace lumbra2::gpu
