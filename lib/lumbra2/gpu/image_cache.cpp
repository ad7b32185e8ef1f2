/*
 * Keeps a texture, view and bind group for each image handle, with one sampler and one layout
 * shared by them all. process_uploads polls the store, takes its pending images and passes each to
 * upload, which fills the map that the two lookups read by handle.
 */
#include "lumbra2/gpu/image_cache.hpp"

#include "lumbra2/gpu/occlusion.hpp"
#include "lumbra2/gpu/texture_pool.hpp"

namespace lumbra2::gpu {

ImageGpuCache::ImageGpuCache(api::Device& device) {
  api::SamplerDescriptor s;
  s.label = "Image Sampler";
  s.mag_filter = s.min_filter = s.mipmap_filter = api::FilterMode::Linear;
  sampler_ = device.create_sampler(std::move(s));
  layout_ = device.create_bind_group_layout({"Image BGL", texture_sampler_layout_entries()});
}

bool ImageGpuCache::process_uploads(api::Device& device, api::Queue& queue, ImageStore& store) {
  store.poll_bg();
  const std::vector<ImageData> pending = store.take_pending_uploads();
  for (const ImageData& data : pending) upload(device, queue, data.handle, data);
  return !pending.empty();
}

void ImageGpuCache::upload(api::Device& device, api::Queue& queue, ImageHandle handle, const ImageData& data) {
  const api::Extent3d size{data.width, data.height, 1};
  auto it = images_.find(handle);
  // An equal size keeps the texture object, so the view and bind group stay valid and bind groups
  // already handed out show the new pixels.
  if (it != images_.end() && it->second.texture->width() == data.width &&
      it->second.texture->height() == data.height) {
    queue.write_texture(*it->second.texture, {}, data.pixels, data.width * 4, size);
    // Recomputed on every refresh, since new pixels may gain or lose transparency.
    it->second.opaque = rgba_opaque(data.pixels);
    return;
  }
  api::TextureDescriptor d;
  d.label = "Image Texture";
  d.size = size;
  d.format = api::TextureFormat::Rgba8UnormSrgb;
  d.usage = api::TextureUsage::TextureBinding | api::TextureUsage::CopyDst;
  GpuImage image;
  image.texture = device.create_texture(std::move(d));
  queue.write_texture(*image.texture, {}, data.pixels, data.width * 4, size);
  image.view = device.create_view(image.texture);
  image.bind_group = device.create_bind_group({"Image BG", layout_, {{0, image.view}, {1, sampler_}}});
  image.opaque = rgba_opaque(data.pixels);
  // Drops the cache's hold on an older set for this handle; a bind group a caller still holds
  // lives on through its shared pointer.
  images_[handle] = std::move(image);
}

bool ImageGpuCache::is_opaque(ImageHandle handle) const {
  auto it = images_.find(handle);
  return it != images_.end() && it->second.opaque;
}

std::shared_ptr<api::BindGroup> ImageGpuCache::get_bind_group(ImageHandle handle) const {
  auto it = images_.find(handle);
  return it == images_.end() ? nullptr : it->second.bind_group;
}

}  // namespace lumbra2::gpu
