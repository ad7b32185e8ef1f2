#include "lumbra2/gpu/glyph_atlas_texture.hpp"

#include <vector>

#include "lumbra2/text/font_atlas.hpp"

namespace lumbra2::gpu {

namespace {
constexpr std::uint32_t kRowBytes = text::kAtlasSize * 4;
}

GlyphAtlasTexture::GlyphAtlasTexture(api::Device& device, api::Queue& queue) {
  api::TextureDescriptor d;
  d.label = "Font Atlas";
  d.size = {text::kAtlasSize, text::kAtlasSize, 1};
  d.format = api::TextureFormat::Rgba8UnormSrgb;
  d.usage = api::TextureUsage::TextureBinding | api::TextureUsage::CopyDst;
  texture_ = device.create_texture(std::move(d));
  view_ = device.create_view(texture_);
  api::SamplerDescriptor s;
  s.label = "Font Sampler";
  s.mag_filter = s.min_filter = api::FilterMode::Linear;
  s.mipmap_filter = api::FilterMode::Nearest;
  sampler_ = device.create_sampler(std::move(s));
  // Fully transparent from the start.
  const std::vector<std::uint8_t> zeros(std::size_t{kRowBytes} * text::kAtlasSize, 0);
  queue.write_texture(*texture_, {}, zeros, kRowBytes, {text::kAtlasSize, text::kAtlasSize, 1});
}

bool GlyphAtlasTexture::upload(api::Queue& queue, text::FontAtlas& atlas) {
  if (!atlas.dirty()) return false;
  atlas.clear_dirty();
  queue.write_texture(*texture_, {}, atlas.pixels(), kRowBytes, {text::kAtlasSize, text::kAtlasSize, 1});
  return true;
}

}  // namespace lumbra2::gpu
