#pragma once
// The GPU layer's objects. Every object is a shared handle that keeps its
// descriptor; a backend subclasses the ones that own GPU state. Encoders and
// passes are backend-neutral: they record commands that the queue replays
// at `submit`.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/gpu/api/types.hpp"

namespace lumbra2::gpu::api {

class Buffer {
 public:
  explicit Buffer(BufferDescriptor d);
  virtual ~Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const BufferDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }
  std::uint64_t size() const { return desc_.size; }

  // Host bytes of a mapped buffer (empty when not mapped). `unmap` hands
  // them to the GPU copy; `map_write` maps again, zeroed.
  std::span<std::uint8_t> mapped() { return mapped_; }
  bool is_mapped() const { return mapped_flag_; }
  void unmap();
  void map_write();

 protected:
  virtual void upload_mapped(std::span<const std::uint8_t> bytes) = 0;

 private:
  BufferDescriptor desc_;
  std::vector<std::uint8_t> mapped_;
  bool mapped_flag_ = false;
};

class Texture {
 public:
  explicit Texture(TextureDescriptor d) : desc_(std::move(d)) {}
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  const TextureDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }
  std::uint32_t width() const { return desc_.size.width; }
  std::uint32_t height() const { return desc_.size.height; }
  TextureFormat format() const { return desc_.format; }

 private:
  TextureDescriptor desc_;
};

// The default view: the whole texture.
class TextureView {
 public:
  explicit TextureView(std::shared_ptr<Texture> t) : texture_(std::move(t)) {}
  virtual ~TextureView() = default;
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture> texture_;
};

class Sampler {
 public:
  explicit Sampler(SamplerDescriptor d) : desc_(std::move(d)) {}
  virtual ~Sampler() = default;
  const SamplerDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }

 private:
  SamplerDescriptor desc_;
};

class BindGroupLayout {
 public:
  explicit BindGroupLayout(BindGroupLayoutDescriptor d) : desc_(std::move(d)) {}
  virtual ~BindGroupLayout() = default;
  const BindGroupLayoutDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }
  std::size_t dynamic_offset_count() const;

 private:
  BindGroupLayoutDescriptor desc_;
};

struct BufferBinding {
  std::shared_ptr<Buffer> buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // 0: to the end
};
struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<BufferBinding, std::shared_ptr<TextureView>, std::shared_ptr<Sampler>> resource;
};
struct BindGroupDescriptor {
  std::string label;
  std::shared_ptr<BindGroupLayout> layout;
  std::vector<BindGroupEntry> entries;
};
class BindGroup {
 public:
  explicit BindGroup(BindGroupDescriptor d) : desc_(std::move(d)) {}
  virtual ~BindGroup() = default;
  const BindGroupDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }

 private:
  BindGroupDescriptor desc_;
};

class ShaderModule {
 public:
  explicit ShaderModule(ShaderModuleDescriptor d) : desc_(std::move(d)) {}
  virtual ~ShaderModule() = default;
  const ShaderModuleDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }

 private:
  ShaderModuleDescriptor desc_;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<std::shared_ptr<BindGroupLayout>> bind_group_layouts;
};
class PipelineLayout {
 public:
  explicit PipelineLayout(PipelineLayoutDescriptor d) : desc_(std::move(d)) {}
  virtual ~PipelineLayout() = default;
  const PipelineLayoutDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }

 private:
  PipelineLayoutDescriptor desc_;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::optional<BlendState> blend;
  std::uint32_t write_mask = 0xF;  // all channels
};
struct RenderPipelineDescriptor {
  std::string label;
  std::shared_ptr<PipelineLayout> layout;
  std::shared_ptr<ShaderModule> module;
  std::string vertex_entry = "vs_main";
  std::string fragment_entry = "fs_main";
  std::vector<VertexBufferLayout> buffers;
  ColorTargetState target;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  bool cull_back = false;
  std::uint32_t sample_count = 1;
};
class RenderPipeline {
 public:
  explicit RenderPipeline(RenderPipelineDescriptor d) : desc_(std::move(d)) {}
  virtual ~RenderPipeline() = default;
  const RenderPipelineDescriptor& descriptor() const { return desc_; }
  const std::string& label() const { return desc_.label; }

 private:
  RenderPipelineDescriptor desc_;
};

// Recorded commands, replayed by the queue.
namespace cmd {
struct BeginPass {
  std::string label;
  std::shared_ptr<TextureView> target;
  ColorLoad load;
  StoreOp store = StoreOp::Store;
};
struct EndPass {};
struct SetPipeline {
  std::shared_ptr<RenderPipeline> pipeline;
};
struct SetBindGroup {
  std::uint32_t index = 0;
  std::shared_ptr<BindGroup> group;
  std::vector<std::uint32_t> offsets;
};
struct SetVertexBuffer {
  std::uint32_t slot = 0;
  std::shared_ptr<Buffer> buffer;
};
struct SetIndexBuffer {
  std::shared_ptr<Buffer> buffer;
  IndexFormat format = IndexFormat::Uint32;
};
struct SetScissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
struct DrawIndexed {
  std::uint32_t index_count = 0;
  std::uint32_t instance_count = 1;
  std::uint32_t first_index = 0;
  std::int32_t base_vertex = 0;
  std::uint32_t first_instance = 0;
};
struct CopyBuffer {
  std::shared_ptr<Buffer> source;
  std::uint64_t source_offset = 0;
  std::shared_ptr<Buffer> destination;
  std::uint64_t destination_offset = 0;
  std::uint64_t size = 0;
};
struct CopyTexture {
  std::shared_ptr<Texture> source;
  Origin3d source_origin;
  std::shared_ptr<Texture> destination;
  Origin3d destination_origin;
  Extent3d size;
};
}  // namespace cmd
using Command = std::variant<cmd::BeginPass, cmd::EndPass, cmd::SetPipeline, cmd::SetBindGroup, cmd::SetVertexBuffer,
                             cmd::SetIndexBuffer, cmd::SetScissor, cmd::DrawIndexed, cmd::CopyBuffer,
                             cmd::CopyTexture>;

struct CommandBuffer {
  std::string label;
  std::vector<Command> commands;
};

class CommandEncoder;

struct RenderPassColorAttachment {
  std::shared_ptr<TextureView> view;
  ColorLoad load;
  StoreOp store = StoreOp::Store;
};
struct RenderPassDescriptor {
  std::string label;
  RenderPassColorAttachment color;
};

// Records into its encoder until `end` (or its destruction).
class RenderPass {
 public:
  RenderPass(RenderPass&& other) noexcept : encoder_(std::exchange(other.encoder_, nullptr)) {}
  RenderPass& operator=(RenderPass&&) = delete;
  ~RenderPass() { end(); }

  void set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline);
  void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group,
                      std::span<const std::uint32_t> offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer);
  void set_index_buffer(const std::shared_ptr<Buffer>& buffer, IndexFormat format);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end();

 private:
  friend class CommandEncoder;
  explicit RenderPass(CommandEncoder* encoder) : encoder_(encoder) {}
  CommandEncoder* encoder_;
};

class CommandEncoder {
 public:
  explicit CommandEncoder(std::string label) { buffer_.label = std::move(label); }
  const std::string& label() const { return buffer_.label; }

  [[nodiscard]] RenderPass begin_render_pass(RenderPassDescriptor desc);
  void copy_buffer_to_buffer(const std::shared_ptr<Buffer>& source, std::uint64_t source_offset,
                             const std::shared_ptr<Buffer>& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  void copy_texture_to_texture(const std::shared_ptr<Texture>& source, Origin3d source_origin,
                               const std::shared_ptr<Texture>& destination, Origin3d destination_origin,
                               Extent3d size);
  [[nodiscard]] CommandBuffer finish() { return std::move(buffer_); }
  template <class T>
  void record(T&& c) {
    buffer_.commands.emplace_back(std::in_place_type<std::decay_t<T>>, std::forward<T>(c));
  }

 private:
  CommandBuffer buffer_;
};

using ErrorCallback = std::function<void(ErrorKind kind, std::string_view message)>;

class Device {
 public:
  Device();
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& label() const { return label_; }

  virtual std::shared_ptr<Buffer> create_buffer(BufferDescriptor desc) = 0;
  // A buffer holding `bytes` (its size), usage as given.
  std::shared_ptr<Buffer> create_buffer_init(std::string label, std::uint32_t usage,
                                             std::span<const std::uint8_t> bytes);
  virtual std::shared_ptr<Texture> create_texture(TextureDescriptor desc) = 0;
  virtual std::shared_ptr<TextureView> create_view(const std::shared_ptr<Texture>& texture) = 0;
  virtual std::shared_ptr<Sampler> create_sampler(SamplerDescriptor desc) = 0;
  virtual std::shared_ptr<BindGroupLayout> create_bind_group_layout(BindGroupLayoutDescriptor desc) = 0;
  virtual std::shared_ptr<BindGroup> create_bind_group(BindGroupDescriptor desc) = 0;
  virtual std::shared_ptr<ShaderModule> create_shader_module(ShaderModuleDescriptor desc) = 0;
  virtual std::shared_ptr<PipelineLayout> create_pipeline_layout(PipelineLayoutDescriptor desc) = 0;
  virtual std::shared_ptr<RenderPipeline> create_render_pipeline(RenderPipelineDescriptor desc) = 0;
  CommandEncoder create_command_encoder(std::string label) { return CommandEncoder(std::move(label)); }

  // RGBA8 bytes of the whole texture, rows top to bottom; waits for the
  // work submitted before. A window's surface texture cannot be read.
  virtual std::vector<std::uint8_t> read_texture(const Texture& texture) = 0;

  // Validation and backend messages; the default logs them at error level,
  // target lumbra2::gpu.
  void set_error_callback(ErrorCallback callback);
  void report_error(ErrorKind kind, std::string_view message);

 protected:
  std::string label_;
  // The layer's own checks of a descriptor; false (and an error reported)
  // when it cannot be made.
  bool check_bind_group(const BindGroupDescriptor& desc);

 private:
  std::mutex callback_mutex_;
  std::shared_ptr<ErrorCallback> callback_;
};

class Queue {
 public:
  virtual ~Queue() = default;
  virtual void write_buffer(Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Tightly packed rows of `bytes_per_row`, `size` texels from `origin`.
  virtual void write_texture(Texture& texture, Origin3d origin, std::span<const std::uint8_t> bytes,
                             std::uint32_t bytes_per_row, Extent3d size) = 0;
  // Sets every texel of the texture to zero (transparent black).
  virtual void clear_texture(Texture& texture) = 0;
  virtual void submit(CommandBuffer buffer) = 0;
};

struct SurfaceTexture {
  std::shared_ptr<Texture> texture;
  // The texture stands for the window's own framebuffer: passes draw
  // straight into what `present` shows, and it can only be a pass's
  // target (never sampled, copied or read back). False for a headless
  // surface, whose texture is an ordinary one.
  bool window = false;
};

class Adapter;

class Surface {
 public:
  virtual ~Surface() = default;
  virtual SurfaceCapabilities capabilities(const Adapter& adapter) const = 0;
  virtual void configure(Device& device, const SurfaceConfiguration& config) = 0;
  [[nodiscard]] virtual std::expected<SurfaceTexture, SurfaceError> get_current_texture() = 0;
  virtual void present() = 0;
};

struct DeviceDescriptor {
  std::string label;
};
struct DeviceAndQueue {
  std::shared_ptr<Device> device;
  std::shared_ptr<Queue> queue;
};

class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual Limits limits() const = 0;
  virtual std::string name() const = 0;
  [[nodiscard]] virtual std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& desc) = 0;
};

// What a surface is made on: an SDL window (SDL_Window*), or a headless
// target of a size.
struct SurfaceTarget {
  void* sdl_window = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Instance {
 public:
  virtual ~Instance() = default;
  [[nodiscard]] virtual std::expected<std::shared_ptr<Surface>, std::string> create_surface(
      const SurfaceTarget& target) = 0;
  // An adapter that can draw on `compatible` (any surface when null).
  [[nodiscard]] virtual std::shared_ptr<Adapter> request_adapter(const Surface* compatible) = 0;
};

// Uploads through an encoder: `write_buffer` hands out host bytes that are
// copied into `target` when the encoder's work runs; `finish` before
// submitting, `recall` after.
class StagingBelt {
 public:
  explicit StagingBelt(std::uint64_t chunk_size) : chunk_size_(chunk_size) {}
  std::span<std::uint8_t> write_buffer(CommandEncoder& encoder, const std::shared_ptr<Buffer>& target,
                                       std::uint64_t offset, std::uint64_t size, Device& device);
  void finish();
  void recall();
  std::size_t chunk_count() const { return free_.size() + active_.size() + closed_.size(); }

 private:
  struct Chunk {
    std::shared_ptr<Buffer> buffer;
    std::uint64_t used = 0;
  };
  std::uint64_t chunk_size_;
  std::vector<Chunk> free_, active_, closed_;
};

}  // namespace lumbra2::gpu::api
