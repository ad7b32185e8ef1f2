/*
 * Implements the common parts of a GPU interface: names for enums and usage flags, CPU memory
 * behind mapped buffers, command recording, error reporting, bind group checks and a staging belt
 * for uploads. Passes and copies do no work themselves; they append commands to a CommandEncoder.
 * The belt ties these together: write_buffer() records a copy and returns mapped memory to fill,
 * finish() unmaps the chunks and so uploads them, and recall() makes them available again. That
 * order must be kept, because unmapping releases the memory the caller writes to.
 */
#include "lumbra2/gpu/api/device.hpp"

#include <algorithm>

#include "support/log.hpp"

namespace lumbra2::gpu::api {

namespace {
constexpr std::string_view kTarget = "lumbra2::gpu";

// Pairs a usage bit with its printed name; the order of a table is the order of the names in the
// text.
struct FlagName {
  std::uint32_t bit;
  std::string_view name;
};
constexpr FlagName kBufferUsages[] = {{BufferUsage::MapRead, "MAP_READ"}, {BufferUsage::MapWrite, "MAP_WRITE"},
                                      {BufferUsage::CopySrc, "COPY_SRC"}, {BufferUsage::CopyDst, "COPY_DST"},
                                      {BufferUsage::Index, "INDEX"},      {BufferUsage::Vertex, "VERTEX"},
                                      {BufferUsage::Uniform, "UNIFORM"}};
constexpr FlagName kTextureUsages[] = {{TextureUsage::CopySrc, "COPY_SRC"},
                                       {TextureUsage::CopyDst, "COPY_DST"},
                                       {TextureUsage::TextureBinding, "TEXTURE_BINDING"},
                                       {TextureUsage::RenderAttachment, "RENDER_ATTACHMENT"}};

// Joins the names of the set bits with "|", so CopySrc with CopyDst gives "COPY_SRC|COPY_DST".
// Bits without a table entry are skipped, and "NONE" results when no name matched.
std::string flags_text(std::uint32_t bits, std::span<const FlagName> names) {
  std::string out;
  for (const auto& n : names) {
    if ((bits & n.bit) == 0) continue;
    if (!out.empty()) out += '|';
    out += n.name;
  }
  return out.empty() ? std::string("NONE") : out;
}

// This and the next two tables are indexed by the enumerator's value, so their order must match
// the enums. The assertions fix only the number of names, not their order.
constexpr std::string_view kFormatNames[] = {"Rgba8Unorm", "Rgba8UnormSrgb", "Bgra8Unorm", "Bgra8UnormSrgb"};
static_assert(std::size(kFormatNames) == 4);
constexpr std::string_view kSurfaceErrorNames[] = {"Timeout", "Outdated", "Lost", "OutOfMemory"};
static_assert(std::size(kSurfaceErrorNames) == 4);
constexpr std::string_view kErrorKindNames[] = {"Validation", "OutOfMemory", "Internal"};
static_assert(std::size(kErrorKindNames) == 3);
}  // namespace

// The value is used as an index without a range check, here and in the two overloads below, so it
// must be a declared enumerator.
std::string_view to_string(TextureFormat format) { return kFormatNames[static_cast<std::size_t>(format)]; }
std::string_view to_string(SurfaceError error) { return kSurfaceErrorNames[static_cast<std::size_t>(error)]; }
std::string_view to_string(ErrorKind kind) { return kErrorKindNames[static_cast<std::size_t>(kind)]; }
std::string buffer_usage_text(std::uint32_t usage) { return flags_text(usage, kBufferUsages); }
std::string texture_usage_text(std::uint32_t usage) { return flags_text(usage, kTextureUsages); }

Buffer::Buffer(BufferDescriptor d) : desc_(std::move(d)) {
  if (desc_.mapped_at_creation) {
    // The CPU-side memory starts as zeros, so bytes the caller never writes are uploaded as zero.
    mapped_.assign(desc_.size, 0);
    mapped_flag_ = true;
  }
}

void Buffer::unmap() {
  // Makes a repeated call harmless: without it, a second unmap would upload an empty block.
  if (!mapped_flag_) return;
  // Must come before the clear, since it reads the bytes the caller wrote.
  upload_mapped(mapped_);
  mapped_.clear();
  // clear() keeps the capacity; this asks for the memory to be given back while the buffer is
  // unmapped.
  mapped_.shrink_to_fit();
  mapped_flag_ = false;
}

// Starts from zeros rather than from the buffer's present content, so a caller has to write
// everything it wants kept.
void Buffer::map_write() {
  mapped_.assign(desc_.size, 0);
  mapped_flag_ = true;
}

std::size_t BindGroupLayout::dynamic_offset_count() const {
  return static_cast<std::size_t>(std::count_if(desc_.entries.begin(), desc_.entries.end(),
                                                [](const BindGroupLayoutEntry& e) { return e.has_dynamic_offset; }));
}

// Like the other recording calls here, it needs a pass that has not ended: end() clears encoder_,
// and these calls do not test it.
void RenderPass::set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline) {
  encoder_->record(cmd::SetPipeline{pipeline});
}
void RenderPass::set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group,
                                std::span<const std::uint32_t> offsets) {
  encoder_->record(cmd::SetBindGroup{index, group, {offsets.begin(), offsets.end()}});
}
void RenderPass::set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer) {
  encoder_->record(cmd::SetVertexBuffer{slot, buffer});
}
void RenderPass::set_index_buffer(const std::shared_ptr<Buffer>& buffer, IndexFormat format) {
  encoder_->record(cmd::SetIndexBuffer{buffer, format});
}
void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  encoder_->record(cmd::SetScissor{x, y, width, height});
}
void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
  encoder_->record(cmd::DrawIndexed{index_count, instance_count, first_index, base_vertex, first_instance});
}
void RenderPass::end() {
  // Lets end() be called again without recording a second EndPass.
  if (encoder_ == nullptr) return;
  encoder_->record(cmd::EndPass{});
  encoder_ = nullptr;
}

// The returned pass keeps a pointer to this encoder, so the encoder must stay in place until the
// pass has ended.
RenderPass CommandEncoder::begin_render_pass(RenderPassDescriptor desc) {
  record(cmd::BeginPass{std::move(desc.label), std::move(desc.color.view), desc.color.load, desc.color.store});
  return RenderPass(this);
}

void CommandEncoder::copy_buffer_to_buffer(const std::shared_ptr<Buffer>& source, std::uint64_t source_offset,
                                           const std::shared_ptr<Buffer>& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  record(cmd::CopyBuffer{source, source_offset, destination, destination_offset, size});
}

void CommandEncoder::copy_texture_to_texture(const std::shared_ptr<Texture>& source, Origin3d source_origin,
                                             const std::shared_ptr<Texture>& destination,
                                             Origin3d destination_origin, Extent3d size) {
  record(cmd::CopyTexture{source, source_origin, destination, destination_origin, size});
}

Device::Device() {
  // Until a caller installs its own callback, errors go to the log instead of being lost.
  callback_ = std::make_shared<ErrorCallback>([](ErrorKind kind, std::string_view message) {
    support::log::error(kTarget, "{} error: {}", to_string(kind), message);
  });
}

void Device::set_error_callback(ErrorCallback callback) {
  std::lock_guard lock(callback_mutex_);
  callback_ = std::make_shared<ErrorCallback>(std::move(callback));
}

void Device::report_error(ErrorKind kind, std::string_view message) {
  std::shared_ptr<ErrorCallback> cb;
  {
    // The lock covers only the copy of the pointer. The callback then runs unlocked, so it may
    // itself report an error or replace the callback without a deadlock, and the copy keeps it
    // alive if another thread replaces it meanwhile.
    std::lock_guard lock(callback_mutex_);
    cb = callback_;
  }
  // An empty callback is allowed and discards the error.
  if (cb && *cb) (*cb)(kind, message);
}

std::shared_ptr<Buffer> Device::create_buffer_init(std::string label, std::uint32_t usage,
                                                   std::span<const std::uint8_t> bytes) {
  // Created mapped, so the bytes can be written straight into its CPU memory; unmap() then uploads
  // them.
  auto buffer = create_buffer({std::move(label), bytes.size(), usage, true});
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), buffer->mapped().begin());
  buffer->unmap();
  return buffer;
}

// Walks the layout, not the supplied entries, and stops at the first mismatch, so one call reports
// at most one error.
bool Device::check_bind_group(const BindGroupDescriptor& desc) {
  if (!desc.layout) {
    report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\" has no layout");
    return false;
  }
  const auto& layout_entries = desc.layout->descriptor().entries;
  for (const auto& le : layout_entries) {
    // Matches by binding number, so the entries may come in a different order from the layout.
    auto it = std::find_if(desc.entries.begin(), desc.entries.end(),
                           [&](const BindGroupEntry& e) { return e.binding == le.binding; });
    if (it == desc.entries.end()) {
      report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\" lacks binding " +
                                              std::to_string(le.binding) + " of layout \"" + desc.layout->label() +
                                              "\"");
      return false;
    }
    // The resource variant must hold the alternative that belongs to the layout's type; any other
    // pairing is reported below.
    const bool ok = (le.type == BindingType::UniformBuffer && std::holds_alternative<BufferBinding>(it->resource)) ||
                    (le.type == BindingType::Texture &&
                     std::holds_alternative<std::shared_ptr<TextureView>>(it->resource)) ||
                    (le.type == BindingType::Sampler && std::holds_alternative<std::shared_ptr<Sampler>>(it->resource));
    if (!ok) {
      report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\": binding " +
                                              std::to_string(le.binding) + " does not match its layout");
      return false;
    }
    if (const auto* b = std::get_if<BufferBinding>(&it->resource)) {
      // A size of 0 stands for the rest of the buffer: offset 64 in a 256-byte buffer gives 192.
      const std::uint64_t size = b->size != 0 ? b->size : (b->buffer ? b->buffer->size() - b->offset : 0);
      if (!b->buffer || b->offset + size > b->buffer->size() ||
          (le.min_binding_size != 0 && size < le.min_binding_size)) {
        report_error(ErrorKind::Validation,
                     "bind group \"" + desc.label + "\": binding " + std::to_string(le.binding) + " has a bad range");
        return false;
      }
    }
  }
  return true;
}

std::span<std::uint8_t> StagingBelt::write_buffer(CommandEncoder& encoder, const std::shared_ptr<Buffer>& target,
                                                  std::uint64_t offset, std::uint64_t size, Device& device) {
  // Chunk-aligned to 4 bytes so every copy stays on a copy boundary.
  const std::uint64_t need = (size + 3) & ~std::uint64_t{3};
  // Space is sought first in chunks already in use, then among recalled ones, and only then is a
  // new buffer created. For a 5-byte write need is 8, so the next write in that chunk starts 8
  // bytes further on.
  Chunk* chunk = nullptr;
  for (auto& c : active_) {
    if (c.buffer->size() - c.used >= need) {
      chunk = &c;
      break;
    }
  }
  if (chunk == nullptr) {
    // Sizes differ between chunks, because a large write gets a chunk of its own size, so a free
    // one has to be measured too.
    auto it = std::find_if(free_.begin(), free_.end(), [&](const Chunk& c) { return c.buffer->size() >= need; });
    if (it != free_.end()) {
      active_.push_back(std::move(*it));
      free_.erase(it);
    } else {
      // A write larger than chunk_size_ enlarges the new chunk instead of being split.
      active_.push_back({device.create_buffer({"Staging Belt Chunk", std::max(chunk_size_, need),
                                               BufferUsage::MapWrite | BufferUsage::CopySrc, true}),
                         0});
    }
    // Taken only after the push_back, which may move the vector's elements.
    chunk = &active_.back();
    // A recalled chunk was unmapped by finish() and needs fresh CPU memory, while a new one is
    // mapped already.
    if (!chunk->buffer->is_mapped()) chunk->buffer->map_write();
    chunk->used = 0;
  }
  const std::uint64_t at = chunk->used;
  chunk->used += need;
  // Recorded before the caller has filled the bytes; they reach the chunk's buffer when finish()
  // unmaps it.
  encoder.copy_buffer_to_buffer(chunk->buffer, at, target, offset, size);
  // The span covers the requested size without the padding. It must be filled before finish(),
  // which releases the memory behind it.
  return chunk->buffer->mapped().subspan(at, size);
}

// Closed chunks are kept apart from the free ones, so later writes cannot reuse them before
// recall().
void StagingBelt::finish() {
  for (auto& c : active_) {
    c.buffer->unmap();
    closed_.push_back(std::move(c));
  }
  active_.clear();
}

// Call this only when the recorded copies no longer need the old bytes, because the next
// write_buffer() may map a chunk again and overwrite it from the start.
void StagingBelt::recall() {
  for (auto& c : closed_) {
    c.used = 0;
    free_.push_back(std::move(c));
  }
  closed_.clear();
}

}  // namespace lumbra2::gpu::api
