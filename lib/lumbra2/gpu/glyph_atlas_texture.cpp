/*
 * Owns the GPU copy of the font atlas and keeps it in step with the CPU pixels. The constructor
 * makes a cleared texture, its view and its sampler; upload then copies over just the band of rows
 * the atlas reports as changed and resets its dirty flag, so it can be called repeatedly and costs
 * nothing while no glyphs are added.
 */
#include "lumbra2/gpu/glyph_atlas_texture.hpp"

#include <vector>

#include "lumbra2/text/font_atlas.hpp"

namespace lumbra2::gpu {

namespace {
constexpr std::uint32_t kRowBytes = text::kAtlasSize * 4;
}

AtlasTexture create_atlas_texture(api::Device& device, api::Queue& queue, std::string texture_label,
                                  std::string sampler_label, std::uint32_t side) {
  AtlasTexture made;
  api::TextureDescriptor d;
  d.label = std::move(texture_label);
  d.size = {side, side, 1};
  d.format = api::TextureFormat::Rgba8UnormSrgb;
  d.usage = api::TextureUsage::TextureBinding | api::TextureUsage::CopyDst;
  made.texture = device.create_texture(std::move(d));
  made.view = device.create_view(made.texture);
  api::SamplerDescriptor s;
  s.label = std::move(sampler_label);
  s.mag_filter = s.min_filter = api::FilterMode::Linear;
  s.mipmap_filter = api::FilterMode::Nearest;
  made.sampler = device.create_sampler(std::move(s));
  queue.clear_texture(*made.texture);
  return made;
}

GlyphAtlasTexture::GlyphAtlasTexture(api::Device& device, api::Queue& queue)
    : atlas_(create_atlas_texture(device, queue, "Font Atlas", "Font Sampler", text::kAtlasSize)) {}

bool GlyphAtlasTexture::upload(api::Queue& queue, text::FontAtlas& atlas) {
  if (!atlas.dirty()) return false;
  // Rows outside the band are as the texture already holds them.
  const auto [first, end] = atlas.dirty_rows();
  // The band was copied out above, so clearing the flag cannot alter it.
  atlas.clear_dirty();
  if (end <= first) return true;
  // With a side of 2048 a row is 8192 bytes, so rows 10 up to 14 are 32768 bytes starting at byte
  // 81920.
  const std::span<const std::uint8_t> band =
      atlas.pixels().subspan(std::size_t{first} * kRowBytes, std::size_t{end - first} * kRowBytes);
  queue.write_texture(*atlas_.texture, {0, first, 0}, band, kRowBytes, {text::kAtlasSize, end - first, 1});
  return true;
}

}  // namespace lumbra2::gpu
