/*
 * Lends out textures of one size and format, each with a view and a bind group built on a shared
 * layout and sampler. `acquire` takes a free entry or makes another, `release` frees it and stamps
 * it with the current frame, and `end_frame` advances the frame number and drops entries left free
 * too long. `resize` rebuilds the entries at the new size.
 */
#include "lumbra2/gpu/texture_pool.hpp"

#include <algorithm>

#include "support/log.hpp"

namespace lumbra2::gpu {

// The binding numbers must match those `make_entry` uses for its bind group: 0 for the view, 1 for
// the sampler.
std::vector<api::BindGroupLayoutEntry> texture_sampler_layout_entries() {
  api::BindGroupLayoutEntry texture;
  texture.binding = 0;
  texture.visibility = api::ShaderStage::Fragment;
  texture.type = api::BindingType::Texture;
  api::BindGroupLayoutEntry sampler;
  sampler.binding = 1;
  sampler.visibility = api::ShaderStage::Fragment;
  sampler.type = api::BindingType::Sampler;
  return {texture, sampler};
}

TexturePool::TexturePool(api::Device& device, api::TextureFormat format, std::uint32_t width, std::uint32_t height)
    : format_(format), width_(width), height_(height) {
  layout_ = device.create_bind_group_layout({"TexturePool BGL", texture_sampler_layout_entries()});
  api::SamplerDescriptor s;
  s.label = "TexturePool Sampler";
  s.mag_filter = s.min_filter = s.mipmap_filter = api::FilterMode::Linear;
  sampler_ = device.create_sampler(std::move(s));
}

PoolEntry TexturePool::make_entry(api::Device& device, bool in_use) {
  PoolEntry e;
  api::TextureDescriptor d;
  d.label = "TexturePool Entry";
  // A texture can't have a zero extent, so a width or height of 0 becomes 1 here, while `width_`
  // and `height_` keep the value given.
  d.size = {std::max(width_, 1u), std::max(height_, 1u), 1};
  d.format = format_;
  d.usage = api::TextureUsage::CopySrc | api::TextureUsage::CopyDst | api::TextureUsage::TextureBinding |
            api::TextureUsage::RenderAttachment;
  e.texture = device.create_texture(std::move(d));
  e.view = device.create_view(e.texture);
  e.bind_group = device.create_bind_group({"TexturePool Entry BG", layout_, {{0, e.view}, {1, sampler_}}});
  e.last_used_frame = frame_;
  e.in_use = in_use;
  return e;
}

PoolHandle TexturePool::acquire(api::Device& device) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].in_use) {
      entries_[i].in_use = true;
      entries_[i].last_used_frame = frame_;
      return {i};
    }
  }
  // The target is no limit: with six entries all in use, a seventh is still made, after a warning.
  if (entries_.size() >= kPoolTargetSize) {
    support::log::warn("lumbra2::gpu::texture_pool", "TexturePool: growing beyond target size {} (now {})",
                       kPoolTargetSize, entries_.size() + 1);
  }
  entries_.push_back(make_entry(device, true));
  return {entries_.size() - 1};
}

void TexturePool::release(PoolHandle handle) {
  if (handle.index >= entries_.size()) return;
  entries_[handle.index].in_use = false;
  entries_[handle.index].last_used_frame = frame_;
}

void TexturePool::end_frame() {
  ++frame_;
  // An entry released in frame 10 goes when `frame_` reaches 130; entries in use stay, however old
  // their stamp.
  std::erase_if(entries_, [&](const PoolEntry& e) { return !e.in_use && frame_ - e.last_used_frame >= kPoolIdleFrames; });
}

void TexturePool::resize(api::Device& device, std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Taken before the clear, so that as many entries are made again, all free and stamped with the
  // current frame.
  const std::size_t count = entries_.size();
  entries_.clear();
  for (std::size_t i = 0; i < count; ++i) entries_.push_back(make_entry(device, false));
}

}  // namespace lumbra2::gpu
