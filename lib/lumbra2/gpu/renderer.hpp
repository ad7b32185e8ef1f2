#pragma once
// The GPU objects that draw one window: pipelines, bind-group layouts,
// uniform buffers, the full-screen quad, the batcher, the glyph atlas with
// its texture, the texture pool and the offscreen scene texture. `render`
// draws a frame from the window's display list.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/gpu/api/device.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/gpu/effect_plan.hpp"
#include "lumbra2/gpu/glyph_atlas_texture.hpp"
#include "lumbra2/gpu/image_cache.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/gpu/occlusion.hpp"
#include "lumbra2/gpu/rect_modes.hpp"
#include "lumbra2/gpu/retained_buffer.hpp"
#include "lumbra2/gpu/texture_pool.hpp"
#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/render/batch.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/text/font_atlas.hpp"

namespace lumbra2::gpu {

struct GlyphAtlasConfig {
  // The UI font family; sans-serif without one.
  std::optional<std::string> family;
  // An atlas made by the caller (fonts pinned by file) instead of the
  // discovered one.
  std::unique_ptr<text::FontAtlas> atlas;
};

struct FontAtlasStats {
  std::uint64_t glyph_count = 0;
  std::uint32_t atlas_width = 0;
  std::uint32_t atlas_height = 0;
  std::uint64_t pixel_bytes = 0;
  std::uint64_t font_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint32_t cursor_x = 0;
  std::uint32_t cursor_y = 0;
  std::uint32_t row_height = 0;
};

// What a frame drew: its draw batches (skipped ones too) and their index sum.
struct FrameCounts {
  std::uint64_t draws = 0;
  std::uint64_t indices = 0;
  friend bool operator==(const FrameCounts&, const FrameCounts&) = default;
};

// A draw batch's place in the frame's vertex and index buffers, which all
// batches share.
struct GpuBatchBuffers {
  render::TextureId texture;
  // Its first vertex and index there; its indices count from its first
  // vertex.
  std::int32_t base_vertex = 0;
  std::uint32_t first_index = 0;
  render::ClipRect clip;
  std::uint32_t index_count = 0;
  // A Line batch draws the shared quad once a segment from its own
  // instance records; 1 and none for the others.
  std::uint32_t instance_count = 1;
  std::shared_ptr<api::Buffer> instance_buffer;
  std::uint32_t uniform_offset = 0;
  render::PipelineKind pipeline = render::PipelineKind::Rect;
  // A Rect batch's indices by the mode of the program that draws them
  // (rect_runs, counted from first_index); empty for the other kinds.
  std::vector<RectRun> rect_runs;
  // An Image batch's indices by whether they draw opaque, without
  // blending (image_runs); empty when none could.
  std::vector<ImageRun> image_runs;
  // Its uniform slot clips to rounded corners: drawn by the programs with
  // the rounded clip.
  bool rounded_clip = false;
};

// A drawing program's pipelines: with the rounded clip, and without it for
// batches whose clip has no rounded corners.
struct DrawingPipelines {
  std::shared_ptr<api::RenderPipeline> plain;
  std::shared_ptr<api::RenderPipeline> rounded_clip;
  std::shared_ptr<api::RenderPipeline>& of(bool rounded) { return rounded ? rounded_clip : plain; }
  const std::shared_ptr<api::RenderPipeline>& of(bool rounded) const { return rounded ? rounded_clip : plain; }
};

// Uniform slots: 256 bytes each, the first 48 the drawing programs'
// `Uniforms`.
inline constexpr std::uint32_t kUniformSlotSize = 256;
inline constexpr std::uint32_t kUniformSlots = 64;
inline constexpr std::uint64_t kStagingChunkSize = 1048576;
inline constexpr std::uint64_t kThroughputSize = 4194304;

class Renderer {
 public:
  Renderer(const GpuContext& context, api::TextureFormat surface_format, std::uint32_t physical_width,
           std::uint32_t physical_height, std::uint32_t logical_width, std::uint32_t logical_height,
           GlyphAtlasConfig atlas_config);

  // Draws the list onto `surface` and presents it.
  [[nodiscard]] FrameCounts render(const GpuContext& context, api::Surface& surface,
                                   const render::display_list::DisplayList& list,
                                   const std::array<float, 4>& clear_color);
  void resize(api::Device& device, std::uint32_t physical_width, std::uint32_t physical_height,
              std::uint32_t logical_width, std::uint32_t logical_height);
  void set_staging_belt(bool enabled, api::Device& device);
  // The window no longer shows the last frame (the window system exposed
  // it): the next frame draws and presents even when nothing changed.
  void forget_presented() { shown_ = false; }
  // Creates the map tile atlas once; image batches of texture 0 draw from
  // it through "Tile Atlas BG", made with its texture at the frame that
  // uploads its first tile (before that they draw nothing).
  void ensure_tile_atlas(const GpuContext& context);
  [[nodiscard]] FontAtlasStats font_atlas_stats();

  // Shared with text measuring.
  const std::shared_ptr<text::SharedFontAtlas>& glyph_atlas() const { return glyph_atlas_; }
  // Shared with the element trees and the image widgets.
  const std::shared_ptr<SharedImageStore>& image_store() const { return image_store_; }
  // Shared with the map view; none until ensure_tile_atlas.
  const std::shared_ptr<SharedTileAtlas>& tile_atlas() const { return tile_atlas_; }
  TexturePool& texture_pool() { return *pool_; }
  const std::shared_ptr<api::Texture>& scene_texture() const { return scene_texture_; }
  const std::vector<GpuBatchBuffers>& batch_buffers() const { return batch_buffers_; }
  // The batches' vertices and indices; none before a frame drew one.
  const std::shared_ptr<api::Buffer>& vertex_buffer() const { return vertices_.buffer(); }
  const std::shared_ptr<api::Buffer>& index_buffer() const { return indices_.buffer(); }
  // Uniform slots the buffer holds now (it grows when a frame has more
  // distinct clips).
  std::uint32_t uniform_slot_capacity() const { return uniform_slots_; }
  // Device pixels per logical pixel: 1 when either width is 0.
  float scale_factor() const;
  // Whether batches draw through the programs made for them (of one Rect
  // mode, without the rounded clip where theirs has no rounded corners: the
  // default) or through the general programs alone; both give the same
  // pixels.
  void set_specialised_programs(bool enabled) {
    specialised_ = enabled;
    shown_ = false;
  }

 private:
  void create_scene_resources(api::Device& device);
  // What a pipeline reads from its vertex buffer: drawing vertices, the
  // full-screen quad's, or one line segment an instance.
  enum class VertexInput : std::uint8_t { Drawing, Fullscreen, Lines };
  std::shared_ptr<api::RenderPipeline> make_pipeline(api::Device& device, const std::string& name,
                                                     const std::shared_ptr<api::ShaderModule>& module,
                                                     const std::shared_ptr<api::PipelineLayout>& layout,
                                                     VertexInput input, bool additive, bool blend = true);
  void ensure_uniform_slots(api::Device& device, std::uint32_t slots);
  void draw_batches(api::RenderPass& pass, std::size_t first, std::size_t end, float scale);
  // Drops from the batches' geometry (`kept`, else the operation's own) the
  // quads that opaque quads drawn after them hide, and gives each Rect
  // batch without a rounded clip the pixels that opaque quads of later
  // batches paint over (`painted_after`).
  void hide_occluded(const std::vector<const render::Draw*>& draws, std::vector<std::optional<KeptFills>>& kept,
                     std::vector<std::vector<PixelRect>>& painted_after, DeviceScale scale) const;
  struct TextureOpacity {
    TexelOpacity texels;
    std::uint32_t width = 1, height = 1;
  };
  // What is known of the opacity of an image batch's texture this frame.
  TextureOpacity texture_opacity(const render::TextureId& texture) const;
  // The pipeline of a batch of another kind than Rect.
  const std::shared_ptr<api::RenderPipeline>& pipeline_for(const GpuBatchBuffers& batch) const;
  // The program of a Rect batch's run: the general one without runs or
  // while the specialised programs are off.
  const std::shared_ptr<api::RenderPipeline>& rect_pipeline(const GpuBatchBuffers& batch, std::size_t run) const;
  // The bind group an image batch samples: the tile atlas's for id 0, the
  // cache's otherwise; none while it does not exist.
  std::shared_ptr<api::BindGroup> image_bind_group(const render::TextureId& texture) const;
  // One planned step into the encoder; `scale` is device per logical pixel.
  void record_step(api::CommandEncoder& encoder, const EffectRenderStep& step, float scale);
  const std::shared_ptr<api::TextureView>& target_view(const EffectTarget& target) const;
  // An offscreen surface texture the scene could be: drawable, of its
  // format and size, so the blit would copy it unchanged.
  bool stands_for_scene(const api::Texture& texture) const;

  std::shared_ptr<api::Device> device_;
  std::shared_ptr<api::Queue> queue_;

  std::optional<api::StagingBelt> staging_belt_;
  render::batcher::Batcher batcher_;
  std::vector<GpuBatchBuffers> batch_buffers_;
  RetainedBuffer vertices_{"Vertex Buffer", api::BufferUsage::Vertex};
  RetainedBuffer indices_{"Index Buffer", api::BufferUsage::Index};
  std::shared_ptr<api::Texture> scene_texture_;
  std::shared_ptr<api::TextureView> scene_view_;
  std::shared_ptr<api::BindGroup> scene_bind_group_;
  // What the scene's passes draw into while a frame records: the scene
  // texture, or the window's surface texture itself.
  std::shared_ptr<api::TextureView> scene_target_;
  std::chrono::steady_clock::time_point start_time_;

  std::shared_ptr<api::Buffer> uniform_buffer_;
  std::shared_ptr<api::BindGroupLayout> uniform_layout_;
  std::shared_ptr<api::BindGroup> uniform_bind_group_;
  std::uint32_t uniform_slots_ = kUniformSlots;

  std::unique_ptr<GlyphAtlasTexture> atlas_texture_;
  std::shared_ptr<api::BindGroupLayout> text_layout_;
  std::shared_ptr<api::BindGroup> text_bind_group_;

  std::optional<TexturePool> pool_;

  std::shared_ptr<api::Buffer> blur_uniform_buffer_;
  std::shared_ptr<api::BindGroupLayout> blur_uniform_layout_;
  std::shared_ptr<api::BindGroup> blur_uniform_bind_group_;
  std::shared_ptr<api::Buffer> post_uniform_buffer_;
  std::shared_ptr<api::BindGroupLayout> post_uniform_layout_;
  std::shared_ptr<api::BindGroup> post_uniform_bind_group_;

  std::shared_ptr<api::Buffer> fullscreen_vertices_;
  std::shared_ptr<api::Buffer> fullscreen_indices_;

  // By RectMode; Any is "Rect Pipeline".
  std::array<DrawingPipelines, std::size(kRectModes)> rect_pipelines_;
  DrawingPipelines text_pipeline_;
  DrawingPipelines shadow_pipeline_;
  DrawingPipelines glow_pipeline_;
  DrawingPipelines inner_shadow_pipeline_;
  DrawingPipelines line_pipeline_;
  std::shared_ptr<api::RenderPipeline> blur_pipeline_;
  std::shared_ptr<api::RenderPipeline> post_pipeline_;
  std::shared_ptr<api::RenderPipeline> blit_pipeline_;
  // The Blit program over premultiplied layer textures: source x 1.
  std::shared_ptr<api::RenderPipeline> composite_pipeline_;

  std::shared_ptr<text::SharedFontAtlas> glyph_atlas_;

  std::optional<ImageGpuCache> image_cache_;
  DrawingPipelines image_pipeline_;
  // Opaque image quads outside a rounded clip: no blending.
  std::shared_ptr<api::RenderPipeline> opaque_image_pipeline_;
  std::shared_ptr<SharedImageStore> image_store_;
  std::shared_ptr<SharedTileAtlas> tile_atlas_;
  std::shared_ptr<api::BindGroup> tile_bind_group_;
  // The tile atlas's opaque slots as of this frame's upload.
  std::uint64_t tile_opaque_slots_ = 0;

  // The operations the batch buffers were made from. While `shown_`, the
  // window shows them presented over `shown_clear_` with the image groups
  // `shown_image_groups_`: a frame that would draw all of that again draws
  // and presents nothing.
  std::vector<render::RenderOp> shown_ops_;
  std::array<float, 4> shown_clear_{};
  std::vector<std::shared_ptr<api::BindGroup>> shown_image_groups_;
  const api::Surface* shown_surface_ = nullptr;
  FrameCounts shown_counts_;
  bool shown_ = false;

  std::shared_ptr<api::Buffer> throughput_buffer_;
  api::TextureFormat surface_format_;
  std::uint32_t physical_width_;
  std::uint32_t physical_height_;
  std::uint32_t logical_width_;
  std::uint32_t logical_height_;
  bool staging_ = false;
  bool specialised_ = true;
  // The scale the batch buffers' large boxes were cut at, and whether
  // they were made for the specialised programs.
  float buffers_scale_ = 0;
  bool buffers_specialised_ = true;
};

// The bounded clip's scissor in device pixels, cut at the W x H target;
// none when nothing of it lies on the target.
struct Scissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};
[[nodiscard]] std::optional<Scissor> batch_scissor(const render::ClipRect& clip, float scale, std::uint32_t target_w,
                                                   std::uint32_t target_h);

}  // namespace lumbra2::gpu
