#pragma once
// Offscreen render targets of the window's size for effect layers, kept
// from frame to frame and dropped after 120 frames without use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu {

// An entry's index in the pool; valid until the end of the frame that
// acquired it.
struct PoolHandle {
  std::size_t index = 0;
  friend bool operator==(const PoolHandle&, const PoolHandle&) = default;
};

struct PoolEntry {
  std::uint64_t last_used_frame = 0;
  std::shared_ptr<api::BindGroup> bind_group;
  std::shared_ptr<api::Texture> texture;
  std::shared_ptr<api::TextureView> view;
  bool in_use = false;
};

inline constexpr std::size_t kPoolTargetSize = 6;
inline constexpr std::uint64_t kPoolIdleFrames = 120;

class TexturePool {
 public:
  TexturePool(api::Device& device, api::TextureFormat format, std::uint32_t width, std::uint32_t height);

  [[nodiscard]] PoolHandle acquire(api::Device& device);
  // Handles beyond the list are ignored.
  void release(PoolHandle handle);
  void end_frame();
  void resize(api::Device& device, std::uint32_t width, std::uint32_t height);

  const std::vector<PoolEntry>& entries() const { return entries_; }
  const PoolEntry& entry(PoolHandle h) const { return entries_.at(h.index); }
  const std::shared_ptr<api::BindGroupLayout>& layout() const { return layout_; }
  const std::shared_ptr<api::Sampler>& sampler() const { return sampler_; }
  std::uint64_t frame() const { return frame_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  PoolEntry make_entry(api::Device& device, bool in_use);

  std::vector<PoolEntry> entries_;
  std::shared_ptr<api::BindGroupLayout> layout_;
  std::shared_ptr<api::Sampler> sampler_;
  std::uint64_t frame_ = 0;
  api::TextureFormat format_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// The two entries of "Text BGL", "TexturePool BGL" and "Image BGL": a
// filterable 2-D texture and a filtering sampler, both for the fragment
// stage.
std::vector<api::BindGroupLayoutEntry> texture_sampler_layout_entries();

}  // namespace lumbra2::gpu
