#pragma once
// The GPU half of the glyph atlas: its texture, view and sampler, and the
// once-a-frame upload of the CPU copy when glyphs were added.
#include <memory>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::text {
class FontAtlas;
}

namespace lumbra2::gpu {

class GlyphAtlasTexture {
 public:
  // "Font Atlas" (2048 x 2048 sRGB RGBA, written all zero once) and
  // "Font Sampler".
  GlyphAtlasTexture(api::Device& device, api::Queue& queue);

  // When the atlas is dirty: clears the flag and writes the whole pixel
  // copy in one transfer. True when it wrote.
  bool upload(api::Queue& queue, text::FontAtlas& atlas);

  const std::shared_ptr<api::Texture>& texture() const { return texture_; }
  const std::shared_ptr<api::TextureView>& view() const { return view_; }
  const std::shared_ptr<api::Sampler>& sampler() const { return sampler_; }

 private:
  std::shared_ptr<api::Texture> texture_;
  std::shared_ptr<api::TextureView> view_;
  std::shared_ptr<api::Sampler> sampler_;
};

}  // namespace lumbra2::gpu
