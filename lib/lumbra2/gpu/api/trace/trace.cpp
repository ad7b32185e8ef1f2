/*
 * Implements the GPU layer's interfaces without a GPU, turning calls into lines of text in a
 * shared TraceLog. An instance hands its log to the surfaces and adapters it makes, and an adapter
 * passes it on to the device and queue, so their lines land in one list in call order. Resource
 * creation and queue writes are logged at once, while recorded commands become text only when
 * their command buffer is submitted. The log also carries settings inwards: it can make the next
 * surface acquire fail, and it decides whether surfaces count as window surfaces.
 */
#include "lumbra2/gpu/api/trace/trace.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace lumbra2::gpu::api::trace {
namespace {

// An empty label still prints as a pair of quotes, so the label's place in a line is never
// missing.
std::string quoted(const std::string& label) { return "\"" + label + "\""; }

std::string color_text(const std::array<double, 4>& c) { return fmt::format("{},{},{},{}", c[0], c[1], c[2], c[3]); }

// Uses the base class's own storage and drops the upload step, as there is no GPU memory to copy
// mapped bytes into.
class TraceBuffer final : public Buffer {
 public:
  using Buffer::Buffer;

 protected:
  void upload_mapped(std::span<const std::uint8_t>) override {}
};

// Picks the wording at compile time from the command's type. The last branch takes whatever type
// the others leave, so a new command kind needs its own branch above it.
std::string command_line(const Command& command) {
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, cmd::BeginPass>) {
          // A pass without a target prints an empty name, so the target is tested before its
          // texture is reached.
          std::string line = "pass " + quoted(c.label) + " " + quoted(c.target ? c.target->texture()->label() : "");
          if (c.load.kind == LoadKind::Clear) return line + " clear " + color_text(c.load.clear);
          return line + " load";
        } else if constexpr (std::is_same_v<T, cmd::EndPass>) {
          return "end";
        } else if constexpr (std::is_same_v<T, cmd::SetPipeline>) {
          return "pipeline " + quoted(c.pipeline->label());
        } else if constexpr (std::is_same_v<T, cmd::SetBindGroup>) {
          std::string line = "bind " + std::to_string(c.index) + " " + quoted(c.group->label());
          // The first offset brings the keyword and later ones a comma: offsets 256 and 512 give "
          // offset 256,512", and no offsets add nothing.
          for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            line += (i == 0 ? " offset " : ",") + std::to_string(c.offsets[i]);
          }
          return line;
        } else if constexpr (std::is_same_v<T, cmd::SetVertexBuffer>) {
          return "vertex " + std::to_string(c.slot) + " " + quoted(c.buffer->label()) + " " +
                 std::to_string(c.buffer->size());
        } else if constexpr (std::is_same_v<T, cmd::SetIndexBuffer>) {
          return "index " + quoted(c.buffer->label()) + " " + std::to_string(c.buffer->size());
        } else if constexpr (std::is_same_v<T, cmd::SetScissor>) {
          return fmt::format("scissor {} {} {} {}", c.x, c.y, c.width, c.height);
        } else if constexpr (std::is_same_v<T, cmd::DrawIndexed>) {
          // Only values that differ from the plain case are printed. Six indices with zero offsets
          // and one instance give "draw 6"; starting at index 12 with three instances gives "draw
          // 6 from 12 instances 3".
          std::string line = "draw " + std::to_string(c.index_count);
          if (c.first_index != 0) line += " from " + std::to_string(c.first_index);
          if (c.base_vertex != 0) line += " base " + std::to_string(c.base_vertex);
          if (c.instance_count != 1) line += " instances " + std::to_string(c.instance_count);
          return line;
        } else if constexpr (std::is_same_v<T, cmd::CopyBuffer>) {
          return fmt::format("copy {} {} {} {} {}", quoted(c.source->label()), c.source_offset,
                             quoted(c.destination->label()), c.destination_offset, c.size);
        } else {
          return fmt::format("copy-texture {} {} {}x{}", quoted(c.source->label()), quoted(c.destination->label()),
                             c.size.width, c.size.height);
        }
      },
      command);
}

class TraceDevice final : public Device {
 public:
  explicit TraceDevice(std::shared_ptr<TraceLog> log, std::string label) : log_(std::move(log)) {
    // The label is a base class member, so it is assigned here and cannot go in the initializer
    // list.
    label_ = std::move(label);
  }

  // As in the other create methods that log, the line is built before the descriptor is moved into
  // the new object; after the move its label could be empty.
  std::shared_ptr<Buffer> create_buffer(BufferDescriptor d) override {
    add(fmt::format("buffer {} {} {}", quoted(d.label), d.size, buffer_usage_text(d.usage)));
    return std::make_shared<TraceBuffer>(std::move(d));
  }
  std::shared_ptr<Texture> create_texture(TextureDescriptor d) override {
    add(fmt::format("texture {} {}x{} {}", quoted(d.label), d.size.width, d.size.height, to_string(d.format)));
    return std::make_shared<Texture>(std::move(d));
  }
  // Views add no line to the log; a pass names the texture behind its view instead.
  std::shared_ptr<TextureView> create_view(const std::shared_ptr<Texture>& texture) override {
    return std::make_shared<TextureView>(texture);
  }
  std::shared_ptr<Sampler> create_sampler(SamplerDescriptor d) override {
    add("sampler " + quoted(d.label));
    return std::make_shared<Sampler>(std::move(d));
  }
  std::shared_ptr<BindGroupLayout> create_bind_group_layout(BindGroupLayoutDescriptor d) override {
    add("bind-group-layout " + quoted(d.label));
    return std::make_shared<BindGroupLayout>(std::move(d));
  }
  std::shared_ptr<BindGroup> create_bind_group(BindGroupDescriptor d) override {
    // Logged ahead of the check, so the line is in the log whatever the check then does with the
    // descriptor.
    add("bind-group " + quoted(d.label));
    check_bind_group(d);
    return std::make_shared<BindGroup>(std::move(d));
  }
  std::shared_ptr<ShaderModule> create_shader_module(ShaderModuleDescriptor d) override {
    add("shader " + quoted(d.label));
    return std::make_shared<ShaderModule>(std::move(d));
  }
  std::shared_ptr<PipelineLayout> create_pipeline_layout(PipelineLayoutDescriptor d) override {
    add("pipeline-layout " + quoted(d.label));
    return std::make_shared<PipelineLayout>(std::move(d));
  }
  std::shared_ptr<RenderPipeline> create_render_pipeline(RenderPipelineDescriptor d) override {
    add("render-pipeline " + quoted(d.label));
    return std::make_shared<RenderPipeline>(std::move(d));
  }
  std::vector<std::uint8_t> read_texture(const Texture& texture) override {
    // Nothing is ever drawn, so the result is all zeros at four bytes per pixel whatever the
    // format: a 2x3 texture gives 24 bytes. Widening the width first keeps the product out of
    // 32-bit arithmetic.
    return std::vector<std::uint8_t>(std::size_t{texture.width()} * texture.height() * 4, 0);
  }

  void add(std::string line) { log_->lines.push_back(std::move(line)); }

 private:
  std::shared_ptr<TraceLog> log_;
};

class TraceQueue final : public Queue {
 public:
  explicit TraceQueue(std::shared_ptr<TraceLog> log) : log_(std::move(log)) {}
  // Logs the byte count only; the contents are neither stored nor printed.
  void write_buffer(Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    log_->lines.push_back(fmt::format("write {} {} {}", quoted(buffer.label()), offset, bytes.size()));
  }
  void write_texture(Texture& texture, Origin3d origin, std::span<const std::uint8_t> bytes, std::uint32_t,
                     Extent3d size) override {
    std::string line =
        fmt::format("write-texture {} {}x{} {}", quoted(texture.label()), size.width, size.height, bytes.size());
    // The position appears only when x or y is not zero, so a write at the origin keeps the short
    // form.
    if (origin.x != 0 || origin.y != 0) line += fmt::format(" at {},{}", origin.x, origin.y);
    log_->lines.push_back(std::move(line));
  }
  void clear_texture(Texture& texture) override {
    log_->lines.push_back(
        fmt::format("clear-texture {} {}x{}", quoted(texture.label()), texture.width(), texture.height()));
  }
  // Commands are logged here and not while they are recorded, so a buffer write made between
  // recording and submitting comes before them in the log. The submit line closes the group.
  void submit(CommandBuffer buffer) override {
    for (const auto& c : buffer.commands) log_->lines.push_back(command_line(c));
    log_->lines.push_back("submit " + quoted(buffer.label));
  }

 private:
  std::shared_ptr<TraceLog> log_;
};

class TraceAdapter final : public Adapter {
 public:
  explicit TraceAdapter(std::shared_ptr<TraceLog> log) : log_(std::move(log)) {}
  Limits limits() const override { return {}; }
  std::string name() const override { return "trace"; }
  std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& desc) override {
    return DeviceAndQueue{std::make_shared<TraceDevice>(log_, desc.label), std::make_shared<TraceQueue>(log_)};
  }

 private:
  std::shared_ptr<TraceLog> log_;
};

class TraceSurface final : public Surface {
 public:
  TraceSurface(std::shared_ptr<TraceLog> log, std::uint32_t w, std::uint32_t h, bool window)
      : log_(std::move(log)), window_(window) {
    // Gives the surface a size before the first configure call, which then replaces the whole
    // configuration.
    config_.width = w;
    config_.height = h;
  }
  SurfaceCapabilities capabilities(const Adapter&) const override {
    return {{TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm},
            {PresentMode::Fifo},
            {CompositeAlphaMode::Opaque},
            TextureUsage::RenderAttachment | TextureUsage::CopyDst};
  }
  void configure(Device&, const SurfaceConfiguration& config) override {
    config_ = config;
    // Dropping the cached texture makes the next acquire build one with the new size and format.
    // Holders of the old texture keep it alive through their own pointers.
    texture_.reset();
    log_->lines.push_back(fmt::format("configure {}x{} {}", config.width, config.height, to_string(config.format)));
  }
  std::expected<SurfaceTexture, SurfaceError> get_current_texture() override {
    // Reading the requested error also clears it, so exactly one acquire fails and the next goes
    // ahead. The request sits in the shared log, so it hits whichever surface acquires first.
    if (auto e = std::exchange(log_->fail_next_acquire, std::nullopt)) return std::unexpected(*e);
    // One texture serves each acquire until the next configure; presenting does not replace it. It
    // is made directly and not through the device, so no texture line is logged.
    if (!texture_) {
      TextureDescriptor d;
      d.label = "Surface Texture";
      d.size = {config_.width, config_.height, 1};
      d.format = config_.format;
      d.usage = config_.usage;
      texture_ = std::make_shared<Texture>(std::move(d));
    }
    return SurfaceTexture{texture_, window_};
  }
  void present() override { log_->lines.push_back("present"); }

 private:
  std::shared_ptr<TraceLog> log_;
  bool window_;
  SurfaceConfiguration config_;
  std::shared_ptr<Texture> texture_;
};

class TraceInstance final : public Instance {
 public:
  explicit TraceInstance(std::shared_ptr<TraceLog> log) : log_(std::move(log)) {}
  std::expected<std::shared_ptr<Surface>, std::string> create_surface(const SurfaceTarget& target) override {
    // Both the log's setting and a real SDL window are needed. The setting is read once here, so
    // changing it later does not affect surfaces that already exist.
    return std::make_shared<TraceSurface>(log_, target.width, target.height,
                                          log_->window_surfaces && target.sdl_window != nullptr);
  }
  std::shared_ptr<Adapter> request_adapter(const Surface*) override { return std::make_shared<TraceAdapter>(log_); }

 private:
  std::shared_ptr<TraceLog> log_;
};

}  // namespace

// The log must not be null, since the objects made from it use it unchecked. Ownership is shared,
// so a caller that keeps its own pointer can read the lines after the instance is gone.
std::shared_ptr<Instance> create_instance(std::shared_ptr<TraceLog> log) {
  return std::make_shared<TraceInstance>(std::move(log));
}

}  // namespace lumbra2::gpu::api::trace
