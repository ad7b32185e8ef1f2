#pragma once
// The GPU side of the image store: one texture and bind group per image
// handle, made from the decoded pixels the store hands over each frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "lumbra2/gpu/api/device.hpp"
#include "lumbra2/gpu/image_store.hpp"

namespace lumbra2::gpu {

struct GpuImage {
  std::shared_ptr<api::Texture> texture;
  std::shared_ptr<api::TextureView> view;
  std::shared_ptr<api::BindGroup> bind_group;
  // Every pixel has alpha 255.
  bool opaque = false;
};

class ImageGpuCache {
 public:
  // "Image Sampler" and "Image BGL".
  explicit ImageGpuCache(api::Device& device);

  // Polls the store's decodes and uploads every image it has decoded since.
  // True when it uploaded any.
  bool process_uploads(api::Device& device, api::Queue& queue, ImageStore& store);
  // Refreshes the handle's texture in place when the size is unchanged,
  // else makes a new "Image Texture" and "Image BG".
  void upload(api::Device& device, api::Queue& queue, ImageHandle handle, const ImageData& data);
  // None until the image has been uploaded.
  [[nodiscard]] std::shared_ptr<api::BindGroup> get_bind_group(ImageHandle handle) const;
  // False until the image has been uploaded.
  [[nodiscard]] bool is_opaque(ImageHandle handle) const;

  const std::shared_ptr<api::BindGroupLayout>& layout() const { return layout_; }
  const std::shared_ptr<api::Sampler>& sampler() const { return sampler_; }

 private:
  std::unordered_map<ImageHandle, GpuImage> images_;
  std::shared_ptr<api::Sampler> sampler_;
  std::shared_ptr<api::BindGroupLayout> layout_;
};

}  // namespace lumbra2::gpu
