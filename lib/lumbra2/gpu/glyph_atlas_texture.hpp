#pragma once
// The GPU half of the glyph atlas: its texture, view and sampler, and the
// once-a-frame upload of the CPU copy when glyphs were added.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::text {
class FontAtlas;
}

namespace lumbra2::gpu {

// An atlas on the GPU: a square sRGB RGBA texture that is sampled and
// written to, its view, and a linear sampler without mip levels.
struct AtlasTexture {
  std::shared_ptr<api::Texture> texture;
  std::shared_ptr<api::TextureView> view;
  std::shared_ptr<api::Sampler> sampler;
};

// The new texture starts cleared to transparent black.
AtlasTexture create_atlas_texture(api::Device& device, api::Queue& queue, std::string texture_label,
                                  std::string sampler_label, std::uint32_t side);

class GlyphAtlasTexture {
 public:
  // "Font Atlas" (2048 x 2048 sRGB RGBA, cleared to zero once) and
  // "Font Sampler".
  GlyphAtlasTexture(api::Device& device, api::Queue& queue);

  // When the atlas is dirty: clears the flag and writes the rows of the
  // pixel copy that changed, in one transfer. True when it was dirty.
  bool upload(api::Queue& queue, text::FontAtlas& atlas);

  const std::shared_ptr<api::Texture>& texture() const { return atlas_.texture; }
  const std::shared_ptr<api::TextureView>& view() const { return atlas_.view; }
  const std::shared_ptr<api::Sampler>& sampler() const { return atlas_.sampler; }

 private:
  AtlasTexture atlas_;
};

}  // namespace lumbra2::gpu
