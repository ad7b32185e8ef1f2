/*
 * Draws through OpenGL 3.3 core on either a windowless EGL context or an SDL window. An instance
 * creates the context and keeps it in Shared, its adapter hands out a device and a queue, the
 * device makes GL objects, and the queue replays recorded commands in submit. Setters during a
 * replay store state and raise dirty flags, which are turned into GL calls just before a draw. The
 * objects work on whichever context is current, so it must be current when they are made, used or
 * destroyed. Textures keep their top row at row 0 while the window's framebuffer counts from the
 * bottom, so passes, scissors and presenting treat the two apart.
 */
#include "lumbra2/gpu/api/gl/gl.hpp"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>

namespace lumbra2::gpu::api::gl {
namespace {

// Bind points of group g, binding b: uniform block binding and texture unit.
constexpr GLuint slot_of(std::uint32_t group, std::uint32_t binding) { return group * 4 + binding; }

class GlDevice;

// Owns one GL buffer name whose storage is allocated once, at the descriptor's size. Binding goes
// through GL_COPY_WRITE_BUFFER, which no draw reads, so creating or filling a buffer leaves the
// vertex, index and uniform bindings alone.
class GlBuffer final : public Buffer {
 public:
  // `labels`: the context has object labels (asked once per device: the
  // extension lookup walks the whole extension list).
  GlBuffer(BufferDescriptor d, bool labels) : Buffer(std::move(d)) {
    glGenBuffers(1, &name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    // Only a hint to the driver: buffers with Uniform or CopyDst usage are expected to be
    // rewritten, the others to be filled once.
    const bool dynamic = (descriptor().usage & (BufferUsage::Uniform | BufferUsage::CopyDst)) != 0;
    // Null data reserves the storage with undefined contents; bytes arrive later through write or
    // upload_mapped, which never resize it.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size()), nullptr,
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (labels && !label().empty()) {
      // The length is passed explicitly, so GL does not look for a terminator.
      glObjectLabel(GL_BUFFER, name, static_cast<GLsizei>(label().size()), label().data());
    }
  }
  ~GlBuffer() override { glDeleteBuffers(1, &name); }
  void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                    bytes.data());
  }
  GLuint name = 0;

 protected:
  // The mapped bytes begin at the start of the buffer, hence offset 0.
  void upload_mapped(std::span<const std::uint8_t> bytes) override { write(0, bytes); }
};

// Both formats hold four 8-bit channels. With the sRGB one GL decodes to linear when sampling and,
// while GL_FRAMEBUFFER_SRGB is enabled, encodes when drawing.
GLenum internal_format(TextureFormat f) { return is_srgb(f) ? GL_SRGB8_ALPHA8 : GL_RGBA8; }

// Either an ordinary GL texture with one mip level, or a stand-for of the window. For the window
// both name and fbo stay 0, and code that needs a texture name must test the window flag first.
class GlTexture final : public Texture {
 public:
  GlTexture(TextureDescriptor d, bool labels) : Texture(std::move(d)) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Only level 0 gets storage. GlSampler always picks a mipmapped minifying filter, and with
    // GL's default maximum level the missing levels would make the texture incomplete and unusable
    // for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format(format())), static_cast<GLsizei>(width()),
                 static_cast<GLsizei>(height()), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (labels && !label().empty()) {
      glObjectLabel(GL_TEXTURE, name, static_cast<GLsizei>(label().size()), label().data());
    }
  }
  // The window's default framebuffer: no GL texture behind it.
  struct Window {};
  // Makes no GL call; the descriptor only carries the size and format that passes read.
  GlTexture(TextureDescriptor d, Window) : Texture(std::move(d)), window(true) {}
  ~GlTexture() override {
    // A texture that was never a render target or copied through a framebuffer has fbo 0, and a
    // window texture has neither name, so each is deleted only if it was made.
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (name != 0) glDeleteTextures(1, &name);
  }
  // The framebuffer that draws into the texture, made on first use.
  GLuint framebuffer() {
    // For the window this is skipped and 0 is returned, which GL takes as the default framebuffer.
    // A pass can therefore bind the result without telling the two kinds apart.
    if (!window && fbo == 0) {
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    }
    return fbo;
  }
  GLuint name = 0;
  GLuint fbo = 0;
  bool window = false;
  // The window's drawable height when its frame began: its rows count from
  // the bottom, so a texture's top row lands on row drawable_height - 1.
  std::uint32_t drawable_height = 0;
};

// An unchecked downcast: the pointer must be non-null and the texture must come from this backend.
GlTexture& gl_texture(const std::shared_ptr<Texture>& t) { return static_cast<GlTexture&>(*t); }

// ClampToEdge leaves the switch for the final return, which also catches values outside the enum.
// Without a default case the compiler can warn when an enumerator is added and not handled.
GLenum address(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat:
      return GL_REPEAT;
    case AddressMode::MirrorRepeat:
      return GL_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge:
      break;
  }
  return GL_CLAMP_TO_EDGE;
}

// A GL sampler object, which overrides the filter and wrap settings of whatever texture is bound
// to the same unit. One sampler can serve several units at once.
class GlSampler final : public Sampler {
 public:
  explicit GlSampler(SamplerDescriptor d) : Sampler(std::move(d)) {
    const auto& s = descriptor();
    glGenSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(address(s.address_mode_u)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(address(s.address_mode_v)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(address(s.address_mode_w)));
    // Magnification never uses mip levels, so only the plain filters are valid here.
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, s.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    GLint min = GL_NEAREST;
    // GL folds the filter within a level and the filter between levels into one value. Linear
    // minification with a Nearest mipmap filter, for example, becomes GL_LINEAR_MIPMAP_NEAREST.
    if (s.min_filter == FilterMode::Linear) {
      min = s.mipmap_filter == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    } else {
      min = s.mipmap_filter == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, s.lod_min_clamp);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, s.lod_max_clamp);
  }
  ~GlSampler() override { glDeleteSamplers(1, &name); }
  GLuint name = 0;
};

// GLSL 3.30 samples through a texture and sampler combined on one unit, while bind groups list
// them as separate entries. Each pair says which unit the sampler at this group and binding must
// be bound to; two textures that share a sampler give two pairs.
struct SamplerPair {
  std::uint32_t group;
  std::uint32_t sampler_binding;
  GLuint unit;
};

// The linked program, its vertex array and what a draw must know about the shader.
// create_render_pipeline fills the fields; after a failed link vao stays 0, flip_location stays -1
// and samplers stays empty.
class GlPipeline final : public RenderPipeline {
 public:
  explicit GlPipeline(RenderPipelineDescriptor d) : RenderPipeline(std::move(d)) {}
  ~GlPipeline() override {
    if (program != 0) glDeleteProgram(program);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
  }
  GLuint program = 0;
  GLuint vao = 0;
  GLint flip_location = -1;
  std::vector<SamplerPair> samplers;
};

// The last return is reached only by a value outside the enum.
GLenum blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

// Declared ahead because the device's constructor registers it, while its body needs the complete
// GlDevice.
void GLAPIENTRY debug_message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length, const GLchar* message,
                              const void* user);

// Makes the GL objects and holds what the context can do, asked once in the constructor. The
// context must already be current then, since the extension queries and the enables act on it.
class GlDevice final : public Device {
 public:
  explicit GlDevice(std::string label) {
    label_ = std::move(label);
    // Core since GL 4.3; without it submit copies textures by blitting between framebuffers.
    has_copy_image_ = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    // Core since GL 4.4; without it the queue clears a texture by uploading zeros in bands.
    has_clear_texture_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
    if (epoxy_has_gl_extension("GL_KHR_debug")) {
      glEnable(GL_DEBUG_OUTPUT);
      // Makes the driver call back on the same thread, inside the GL call that caused the message.
      // Otherwise messages could come later and from another thread.
      glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
      // The callback receives this as a raw pointer, so the destructor has to unregister it.
      glDebugMessageCallback(debug_message, this);
      debug_ = true;
    }
    // Stays on as the resting state: it affects only sRGB targets, and plain RGBA8 ones are
    // written unchanged. Code that turns it off to move raw bytes must turn it on again.
    glEnable(GL_FRAMEBUFFER_SRGB);
  }
  ~GlDevice() override {
    // The context can outlive the device, and a later message would otherwise reach a destroyed
    // object.
    if (debug_) glDebugMessageCallback(nullptr, nullptr);
  }

  // debug_ doubles as the label flag because glObjectLabel belongs to the same GL_KHR_debug
  // extension.
  std::shared_ptr<Buffer> create_buffer(BufferDescriptor d) override {
    return std::make_shared<GlBuffer>(std::move(d), debug_);
  }
  std::shared_ptr<Texture> create_texture(TextureDescriptor d) override {
    // The error is reported but a texture is still made, so the caller gets a non-null object: a
    // request for 0 by 256 yields 1 by 256.
    if (d.size.width == 0 || d.size.height == 0) {
      report_error(ErrorKind::Validation, "texture \"" + d.label + "\" has a zero size");
      d.size.width = std::max(d.size.width, 1u);
      d.size.height = std::max(d.size.height, 1u);
    }
    return std::make_shared<GlTexture>(std::move(d), debug_);
  }
  // A view covers the whole texture, so it needs no GL object of its own and just shares ownership
  // of the texture.
  std::shared_ptr<TextureView> create_view(const std::shared_ptr<Texture>& texture) override {
    return std::make_shared<TextureView>(texture);
  }
  std::shared_ptr<Sampler> create_sampler(SamplerDescriptor d) override {
    return std::make_shared<GlSampler>(std::move(d));
  }
  std::shared_ptr<BindGroupLayout> create_bind_group_layout(BindGroupLayoutDescriptor d) override {
    return std::make_shared<BindGroupLayout>(std::move(d));
  }
  std::shared_ptr<BindGroup> create_bind_group(BindGroupDescriptor d) override {
    check_bind_group(d);
    return std::make_shared<BindGroup>(std::move(d));
  }
  // Nothing is compiled yet: the stage and entry names are known only to a pipeline, so shader
  // errors are reported from create_render_pipeline.
  std::shared_ptr<ShaderModule> create_shader_module(ShaderModuleDescriptor d) override {
    return std::make_shared<ShaderModule>(std::move(d));
  }
  std::shared_ptr<PipelineLayout> create_pipeline_layout(PipelineLayoutDescriptor d) override {
    return std::make_shared<PipelineLayout>(std::move(d));
  }
  std::shared_ptr<RenderPipeline> create_render_pipeline(RenderPipelineDescriptor d) override;
  std::vector<std::uint8_t> read_texture(const Texture& texture) override {
    // The const is cast away because framebuffer() may have to create the framebuffer object on
    // first use.
    auto& t = const_cast<GlTexture&>(static_cast<const GlTexture&>(texture));
    // Four bytes per texel, zero-filled: 3 by 2 texels take 24 bytes. The window case below
    // returns these zeros at full size. Widening to size_t first keeps the product from wrapping
    // at 32 bits.
    std::vector<std::uint8_t> out(std::size_t{t.width()} * t.height() * 4);
    if (t.window) {
      report_error(ErrorKind::Validation, "the window's surface texture cannot be read");
      return out;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reading into host memory makes GL finish the earlier work on the texture first. Row 0 holds
    // the top row, so no flip is needed.
    glReadPixels(0, 0, static_cast<GLsizei>(t.width()), static_cast<GLsizei>(t.height()), GL_RGBA,
                 GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  bool has_copy_image() const { return has_copy_image_; }
  bool has_clear_texture() const { return has_clear_texture_; }

 private:
  GLuint compile(const std::string& label, GLenum stage, const std::string& source, const std::string& entry);
  bool has_copy_image_ = false;
  bool has_clear_texture_ = false;
  bool debug_ = false;
};

void GLAPIENTRY debug_message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length, const GLchar* message,
                              const void* user) {
  // Errors pass at any severity and other kinds only at high severity, which keeps out performance
  // hints and notifications.
  if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
  auto* device = const_cast<GlDevice*>(static_cast<const GlDevice*>(user));
  // A negative length means the message is null-terminated; otherwise it is the number of
  // characters.
  device->report_error(ErrorKind::Validation,
                       std::string_view(message, length < 0 ? std::strlen(message) : std::size_t(length)));
}

// Compiles one stage out of a source that holds both. The shader is returned even when it fails,
// so the link fails after it and the caller has one place to clean up.
GLuint GlDevice::compile(const std::string& label, GLenum stage, const std::string& source,
                         const std::string& entry) {
  // GLSL wants the entry point to be called main, so with entry vs_main the prefix adds "#define
  // vs_main main", and VERTEX or FRAGMENT lets the source pick its stage. The version directive
  // must come first, so the module's source must not bring its own. The #line directive makes
  // compile logs count lines from the start of the module's source.
  const std::string head = std::string("#version 330 core\n#define ") +
                           (stage == GL_VERTEX_SHADER ? "VERTEX" : "FRAGMENT") + " 1\n#define " + entry +
                           " main\n#line 1\n";
  const char* parts[] = {head.c_str(), source.c_str()};
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &n);
    // The reported length includes the terminator and may be 0, so at least one character is kept.
    // Taking c_str() below drops the terminator from the message.
    std::string log(static_cast<std::size_t>(std::max(n, 1)), '\0');
    glGetShaderInfoLog(shader, n, nullptr, log.data());
    report_error(ErrorKind::Validation, "shader \"" + label + "\" (" +
                                            (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                            ") does not compile: " + log.c_str());
  }
  return shader;
}

// Links the program, then fixes the slot of each resource once, since GL stores those in the
// program. Problems are reported and a non-null pipeline is returned in each case.
std::shared_ptr<RenderPipeline> GlDevice::create_render_pipeline(RenderPipelineDescriptor d) {
  auto p = std::make_shared<GlPipeline>(std::move(d));
  const auto& desc = p->descriptor();
  const auto& mod = desc.module->descriptor();
  GLuint vs = compile(mod.label, GL_VERTEX_SHADER, mod.source, desc.vertex_entry);
  GLuint fs = compile(mod.label, GL_FRAGMENT_SHADER, mod.source, desc.fragment_entry);
  p->program = glCreateProgram();
  glAttachShader(p->program, vs);
  glAttachShader(p->program, fs);
  glLinkProgram(p->program);
  // A shader attached to a program is only marked for deletion here; it goes away together with
  // the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p->program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p->program, GL_INFO_LOG_LENGTH, &n);
    std::string log(static_cast<std::size_t>(std::max(n, 1)), '\0');
    glGetProgramInfoLog(p->program, n, nullptr, log.data());
    report_error(ErrorKind::Validation, "pipeline \"" + desc.label + "\" does not link: " + log.c_str());
    // The resources cannot be looked up in a program that did not link.
    return p;
  }
  // glUniform1i writes to the program in use, so this must come before the loop.
  glUseProgram(p->program);
  for (const auto& r : mod.resources) {
    if (r.texture) {
      const GLint loc = glGetUniformLocation(p->program, r.name.c_str());
      if (loc < 0) {
        // GL also gives -1 for a sampler the shader declares but does not use, so that is reported
        // as well.
        report_error(ErrorKind::Validation, "shader \"" + mod.label + "\" has no sampler " + r.name);
        continue;
      }
      // Group 1, binding 2 gets unit 1 * 4 + 2 = 6. Bindings must stay below 4: group 0, binding 4
      // would land on 4, the slot of group 1, binding 0.
      glUniform1i(loc, static_cast<GLint>(slot_of(r.group, r.binding)));
      // apply_group binds textures by slot alone, but needs this record to find the units a
      // sampler belongs to.
      p->samplers.push_back({r.group, r.sampler_binding, slot_of(r.group, r.binding)});
    } else {
      const GLuint index = glGetUniformBlockIndex(p->program, r.name.c_str());
      if (index == GL_INVALID_INDEX) {
        report_error(ErrorKind::Validation, "shader \"" + mod.label + "\" has no uniform block " + r.name);
        continue;
      }
      // Uniform block bindings are numbered apart from texture units, so the same slot formula can
      // serve both without a clash.
      glUniformBlockBinding(p->program, index, slot_of(r.group, r.binding));
    }
  }
  p->flip_location = glGetUniformLocation(p->program, "lumbra_flip");
  // The core profile cannot draw without a vertex array. Its attributes are set by
  // apply_draw_state, because the vertex buffer is known only at the draw.
  glGenVertexArrays(1, &p->vao);
  // Draws read only the first layout; the pipeline is still returned.
  if (desc.buffers.size() > 1) {
    report_error(ErrorKind::Validation, "pipeline \"" + desc.label + "\": one vertex buffer at most");
  }
  return p;
}

// Replays command buffers and performs direct writes. It shares ownership of the device, which
// therefore lives as long as its queue and can take the error reports.
class GlQueue final : public Queue {
 public:
  explicit GlQueue(std::shared_ptr<GlDevice> device) : device_(std::move(device)) {}

  void write_buffer(Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // A write may end exactly at the buffer's end: 4 bytes at offset 12 fit a buffer of 16. A
    // longer one is dropped whole, not cut.
    if (offset + bytes.size() > buffer.size()) {
      device_->report_error(ErrorKind::Validation, "write past the end of buffer \"" + buffer.label() + "\"");
      return;
    }
    static_cast<GlBuffer&>(buffer).write(offset, bytes);
  }
  void write_texture(Texture& texture, Origin3d origin, std::span<const std::uint8_t> bytes,
                     std::uint32_t bytes_per_row, Extent3d size) override {
    // The last row counts in full too: 3 by 2 texels with 16 bytes per row need 32 bytes, and a
    // row may not be shorter than 3 * 4 = 12.
    if (std::uint64_t{bytes_per_row} * size.height > bytes.size() || bytes_per_row < size.width * 4) {
      device_->report_error(ErrorKind::Validation, "texture write to \"" + texture.label() + "\" is short");
      return;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GlTexture&>(texture).name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in texels, so 256 bytes per row become 64; bytes_per_row has to be
    // a multiple of 4.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(origin.x), static_cast<GLint>(origin.y),
                    static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
                    bytes.data());
    // This is context-wide state. Left set, it would make later uploads step through their data
    // with this texture's stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  void clear_texture(Texture& texture) override {
    const GLuint name = static_cast<GlTexture&>(texture).name;
    if (device_->has_clear_texture()) {
      // Null data clears to zero, without a zeroed copy of the texture in memory.
      glClearTexImage(name, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      return;
    }
    // The fallback reuses one block of 64 zeroed rows, so memory depends on the width only: 1024
    // texels wide takes 256 KiB however tall the texture is.
    constexpr std::uint32_t kBandRows = 64;
    const std::uint32_t width = texture.width();
    const std::vector<std::uint8_t> zeros(std::size_t{width} * 4 * kBandRows, 0);
    for (std::uint32_t y = 0; y < texture.height(); y += kBandRows) {
      // A height of 150 is cleared in bands of 64, 64 and 22 rows. The last one passes more zeros
      // than it needs, which write_texture accepts.
      const std::uint32_t rows = std::min(kBandRows, texture.height() - y);
      write_texture(texture, {0, y, 0}, zeros, width * 4, {width, rows, 1});
    }
  }
  void submit(CommandBuffer buffer) override;

 private:
  // A group as the pass set it, with its dynamic offsets; a null group means nothing was set at
  // that index.
  struct BoundGroup {
    std::shared_ptr<BindGroup> group;
    std::vector<std::uint32_t> offsets;
  };
  // Both run during a replay and only just before a draw; pipeline_ must be set by then.
  void apply_draw_state();
  void apply_group(std::uint32_t index, const BoundGroup& bound);

  std::shared_ptr<GlDevice> device_;
  // Replay state of the current pass.
  GlPipeline* pipeline_ = nullptr;
  // Raised when the pass begins or the pipeline changes; applying the pipeline in turn marks the
  // groups and buffers dirty.
  bool pipeline_dirty_ = true;
  // Indices 0 to 3, so with four bindings each the slots run from 0 to 15.
  std::array<BoundGroup, 4> groups_;
  std::array<bool, 4> group_dirty_{};
  std::shared_ptr<Buffer> vertex_;
  std::shared_ptr<Buffer> index_;
  // Covers the vertex and index buffers together, since both are recorded in the pipeline's vertex
  // array.
  bool buffers_dirty_ = true;
  std::string pass_label_;
  // The pass draws into the window's framebuffer, whose rows count from the
  // bottom: the target's rows are target_base_ .. target_base_ + target_h_.
  bool window_target_ = false;
  GLint target_base_ = 0;
  GLint target_h_ = 0;
};

// Binds the entries of one group to their GL slots: buffers to uniform block bindings, textures to
// units, samplers to the units that the current pipeline pairs with them.
void GlQueue::apply_group(std::uint32_t index, const BoundGroup& bound) {
  const auto& desc = bound.group->descriptor();
  const auto& layout = desc.layout->descriptor().entries;
  // Dynamic offsets go to the dynamic entries in binding order.
  std::vector<std::uint32_t> dynamic_bindings;
  for (const auto& le : layout) {
    if (le.has_dynamic_offset) dynamic_bindings.push_back(le.binding);
  }
  // The layout may list its entries in any order. With dynamic bindings declared as 3 then 1 and
  // offsets {256, 512}, binding 1 gets 256 and binding 3 gets 512.
  std::sort(dynamic_bindings.begin(), dynamic_bindings.end());
  // Checked before the first bind, so a mismatch leaves no part of this group bound.
  if (dynamic_bindings.size() != bound.offsets.size()) {
    device_->report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\" in pass \"" + pass_label_ +
                                                     "\" expects " + std::to_string(dynamic_bindings.size()) +
                                                     " dynamic offsets, got " +
                                                     std::to_string(bound.offsets.size()));
    return;
  }
  for (const auto& e : desc.entries) {
    if (const auto* b = std::get_if<BufferBinding>(&e.resource)) {
      std::uint64_t offset = b->offset;
      auto it = std::find(dynamic_bindings.begin(), dynamic_bindings.end(), e.binding);
      // The position in the sorted list is also the position in the offsets.
      if (it != dynamic_bindings.end()) offset += bound.offsets[static_cast<std::size_t>(it - dynamic_bindings.begin())];
      // Size 0 reaches from the entry's own offset to the end, before the dynamic offset is added.
      // For a 1024-byte buffer bound at 0 that gives 1024, so a dynamic offset of 256 would end at
      // 1280 and is refused; such entries need an explicit size.
      const std::uint64_t size = b->size != 0 ? b->size : b->buffer->size() - b->offset;
      if (offset + size > b->buffer->size()) {
        device_->report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\": offset " +
                                                         std::to_string(offset) + " is past the end of \"" +
                                                         b->buffer->label() + "\"");
        continue;
      }
      // GL requires the offset to be a multiple of min_uniform_buffer_offset_alignment from the
      // adapter's limits, dynamic part included.
      glBindBufferRange(GL_UNIFORM_BUFFER, slot_of(index, e.binding), static_cast<GlBuffer&>(*b->buffer).name,
                        static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
    } else if (const auto* v = std::get_if<std::shared_ptr<TextureView>>(&e.resource)) {
      // The window has no texture name that could be bound to a unit.
      if (gl_texture((*v)->texture()).window) {
        device_->report_error(ErrorKind::Validation, "bind group \"" + desc.label + "\" samples the window");
        continue;
      }
      // glBindTexture acts on the active unit, so the unit has to be chosen first.
      glActiveTexture(GL_TEXTURE0 + slot_of(index, e.binding));
      glBindTexture(GL_TEXTURE_2D, gl_texture((*v)->texture()).name);
    } else if (const auto* s = std::get_if<std::shared_ptr<Sampler>>(&e.resource)) {
      if (pipeline_ == nullptr) continue;
      // Goes through the pairs to the end because several textures may use this sampler. The
      // result depends on the pipeline, which is why a pipeline change applies the groups again.
      for (const auto& pair : pipeline_->samplers) {
        if (pair.group == index && pair.sampler_binding == e.binding) {
          glBindSampler(pair.unit, static_cast<GlSampler&>(**s).name);
        }
      }
    }
  }
}

// Brings GL in line with the recorded state before a draw, touching only what is dirty. The
// pipeline comes first, because it chooses the program and vertex array that the later steps write
// to and dirties the rest.
void GlQueue::apply_draw_state() {
  if (pipeline_dirty_) {
    const auto& desc = pipeline_->descriptor();
    glUseProgram(pipeline_->program);
    // Textures have row 0 at the top: every vertex program flips y last,
    // which also turns the winding. The window counts rows from the bottom
    // as GL does: no flip there.
    if (pipeline_->flip_location >= 0) glUniform1f(pipeline_->flip_location, window_target_ ? 1.0f : -1.0f);
    // A pipeline with Ccw fronts gets GL_CW on a texture target, where the flip mirrors the
    // triangles, and GL_CCW on the window.
    const bool ccw = (desc.front_face == FrontFace::Ccw) == window_target_;
    glFrontFace(ccw ? GL_CCW : GL_CW);
    if (desc.cull_back) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    if (desc.target.blend) {
      const auto& b = *desc.target.blend;
      glEnable(GL_BLEND);
      // The equation is always addition; only the factors come from the descriptor.
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(blend_factor(b.color.src_factor), blend_factor(b.color.dst_factor),
                          blend_factor(b.alpha.src_factor), blend_factor(b.alpha.dst_factor));
    } else {
      glDisable(GL_BLEND);
    }
    const auto m = desc.target.write_mask;
    // The bits are red, green, blue and alpha from the lowest up: 0xF writes the four channels,
    // 0x7 leaves the target's alpha as it was.
    glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    glBindVertexArray(pipeline_->vao);
    // Attribute pointers and the index buffer belong to the vertex array just bound, so they must
    // be set again for it.
    buffers_dirty_ = true;
    // The new program may pair samplers with other units and use other groups.
    group_dirty_.fill(true);
    pipeline_dirty_ = false;
  }
  const auto& layouts = pipeline_->descriptor().layout->descriptor().bind_group_layouts;
  // Only groups in the pipeline's layout are applied. One set at a higher index keeps its dirty
  // flag until a pipeline that uses it comes along.
  for (std::uint32_t i = 0; i < layouts.size() && i < groups_.size(); ++i) {
    if (!group_dirty_[i]) continue;
    if (!groups_[i].group) {
      device_->report_error(ErrorKind::Validation,
                            "pass \"" + pass_label_ + "\": group " + std::to_string(i) + " of pipeline \"" +
                                pipeline_->label() + "\" is not set");
      // The flag stays raised, so a later draw with the group still unset reports it again.
      continue;
    }
    apply_group(i, groups_[i]);
    group_dirty_[i] = false;
  }
  if (buffers_dirty_ && vertex_) {
    const auto& desc = pipeline_->descriptor();
    // glVertexAttribPointer captures the buffer bound here, so this must come before the
    // attributes are set.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GlBuffer&>(*vertex_).name);
    if (!desc.buffers.empty()) {
      const auto& layout = desc.buffers[0];
      // A divisor of 1 steps the attribute once per instance, 0 once per vertex.
      const GLuint divisor = layout.step_mode == VertexStepMode::Instance ? 1 : 0;
      for (const auto& a : layout.attributes) {
        // A format other than Float32 and Float32x2 is read as four floats, so a new VertexFormat
        // of another size needs its own case.
        const GLint size = a.format == VertexFormat::Float32 ? 1 : a.format == VertexFormat::Float32x2 ? 2 : 4;
        glEnableVertexAttribArray(a.shader_location);
        glVertexAttribPointer(a.shader_location, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(layout.array_stride),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a.offset)));
        // The vertex array is shared by every pipeline: each sets its own.
        glVertexAttribDivisor(a.shader_location, divisor);
      }
    }
    // The index buffer binding is stored in the bound vertex array, so the pipeline's array must
    // be bound by now.
    if (index_) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GlBuffer&>(*index_).name);
    buffers_dirty_ = false;
  }
}

// Takes the command buffer by value: its shared handles keep the recorded objects alive until the
// replay is over, even if the caller has dropped them.
void GlQueue::submit(CommandBuffer buffer) {
  std::uint32_t target_w = 0, target_h = 0;
  for (auto& command : buffer.commands) {
    if (auto* c = std::get_if<cmd::BeginPass>(&command)) {
      auto& t = gl_texture(c->target->texture());
      glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer());
      target_w = t.width();
      target_h = t.height();
      window_target_ = t.window;
      target_h_ = static_cast<GLint>(target_h);
      // The surface's top row on the window's top row, whatever the
      // window's size now.
      target_base_ = t.window && t.drawable_height != 0 ? static_cast<GLint>(t.drawable_height) - target_h_ : 0;
      // With a drawable 720 rows high and a surface of 600, the base is 120: the pass covers rows
      // 120 to 719, and the window's lowest 120 rows are not drawn.
      glViewport(0, target_base_, static_cast<GLsizei>(target_w), static_cast<GLsizei>(target_h));
      // The window's bytes are what it shows: encoded only for an sRGB
      // surface.
      if (t.window && !is_srgb(t.format())) {
        glDisable(GL_FRAMEBUFFER_SRGB);
      } else {
        glEnable(GL_FRAMEBUFFER_SRGB);
      }
      // glClear obeys both the scissor and the color mask, so what an earlier pass left behind
      // would clear only part of the target.
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      // With another load kind the target keeps its contents.
      if (c->load.kind == LoadKind::Clear) {
        glClearColor(static_cast<float>(c->load.clear[0]), static_cast<float>(c->load.clear[1]),
                     static_cast<float>(c->load.clear[2]), static_cast<float>(c->load.clear[3]));
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glEnable(GL_SCISSOR_TEST);
      // Until the pass sets a rectangle of its own, the scissor is the whole target.
      glScissor(0, target_base_, static_cast<GLsizei>(target_w), static_cast<GLsizei>(target_h));
      // Nothing carries over from one pass to the next. Uploads and object creation between passes
      // also change GL bindings, so everything is bound again.
      pipeline_ = nullptr;
      pipeline_dirty_ = true;
      groups_ = {};
      group_dirty_.fill(true);
      vertex_.reset();
      index_.reset();
      pass_label_ = c->label;
    } else if (std::holds_alternative<cmd::EndPass>(command)) {
      // The scissor would also clip framebuffer blits, such as the one in present.
      glDisable(GL_SCISSOR_TEST);
    } else if (auto* c = std::get_if<cmd::SetPipeline>(&command)) {
      auto* p = static_cast<GlPipeline*>(c->pipeline.get());
      // Setting the same pipeline again costs nothing, as its state is already applied or still
      // marked dirty.
      if (p != pipeline_) {
        pipeline_ = p;
        pipeline_dirty_ = true;
      }
    } else if (auto* c = std::get_if<cmd::SetBindGroup>(&command)) {
      // The array holds four groups; a higher index is reported and the command skipped.
      if (c->index >= groups_.size()) {
        device_->report_error(ErrorKind::Validation, "bind group index " + std::to_string(c->index) + " too high");
        continue;
      }
      groups_[c->index] = {c->group, c->offsets};
      group_dirty_[c->index] = true;
    } else if (auto* c = std::get_if<cmd::SetVertexBuffer>(&command)) {
      vertex_ = c->buffer;
      buffers_dirty_ = true;
    } else if (auto* c = std::get_if<cmd::SetIndexBuffer>(&command)) {
      index_ = c->buffer;
      buffers_dirty_ = true;
    } else if (auto* c = std::get_if<cmd::SetScissor>(&command)) {
      // Rectangles come top-left; the window's is its bottom-left corner.
      const GLint y = window_target_
                          ? target_base_ + target_h_ - static_cast<GLint>(c->y) - static_cast<GLint>(c->height)
                          : static_cast<GLint>(c->y);
      // With base 120 and height 600, a rectangle at y 50 and 100 high starts at 120 + 600 - 50 -
      // 100 = 570. It covers rows 570 to 669, whose upper edge is 50 rows below the window's top.
      glScissor(static_cast<GLint>(c->x), y, static_cast<GLsizei>(c->width), static_cast<GLsizei>(c->height));
    } else if (auto* c = std::get_if<cmd::DrawIndexed>(&command)) {
      if (pipeline_ == nullptr || !vertex_ || !index_) {
        device_->report_error(ErrorKind::Validation, "draw in pass \"" + pass_label_ +
                                                         "\" without a pipeline, vertex or index buffer");
        continue;
      }
      if (std::uint64_t{c->first_index + c->index_count} * 4 > index_->size()) {
        device_->report_error(ErrorKind::Validation, "draw in pass \"" + pass_label_ + "\" reads past \"" +
                                                         index_->label() + "\"");
        continue;
      }
      apply_draw_state();
      // GL takes a byte offset into the bound index buffer, passed as a pointer: first_index 6
      // becomes 24.
      const auto* first = reinterpret_cast<const void*>(std::uintptr_t{c->first_index} * 4);
      // One instance takes the plain call. Other counts take the instanced one, and a count of 0
      // draws nothing.
      if (c->instance_count == 1 && c->first_instance == 0) {
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(c->index_count), GL_UNSIGNED_INT, first,
                                 c->base_vertex);
      } else if (c->first_instance == 0) {
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(c->index_count), GL_UNSIGNED_INT,
                                          first, static_cast<GLsizei>(c->instance_count), c->base_vertex);
      } else {
        device_->report_error(ErrorKind::Validation, "draw in pass \"" + pass_label_ +
                                                         "\" starts past the first instance, which GL 3.3 cannot");
      }
    } else if (auto* c = std::get_if<cmd::CopyBuffer>(&command)) {
      // The copy targets are used so that no vertex, index or uniform binding changes.
      glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GlBuffer&>(*c->source).name);
      glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GlBuffer&>(*c->destination).name);
      glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(c->source_offset),
                          static_cast<GLintptr>(c->destination_offset), static_cast<GLsizeiptr>(c->size));
    } else if (auto* c = std::get_if<cmd::CopyTexture>(&command)) {
      auto& s = gl_texture(c->source);
      auto& d = gl_texture(c->destination);
      // The window has no texture name to copy from or to.
      if (s.window || d.window) {
        device_->report_error(ErrorKind::Validation, "a texture copy cannot use the window's surface texture");
        continue;
      }
      if (device_->has_copy_image()) {
        // Moves texels without conversion, so bytes copied between an sRGB and a plain RGBA8
        // texture stay the same.
        glCopyImageSubData(s.name, GL_TEXTURE_2D, 0, static_cast<GLint>(c->source_origin.x),
                           static_cast<GLint>(c->source_origin.y), 0, d.name, GL_TEXTURE_2D, 0,
                           static_cast<GLint>(c->destination_origin.x), static_cast<GLint>(c->destination_origin.y),
                           0, static_cast<GLsizei>(c->size.width), static_cast<GLsizei>(c->size.height), 1);
      } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.framebuffer());
        glDisable(GL_FRAMEBUFFER_SRGB);
        const auto sx = static_cast<GLint>(c->source_origin.x), sy = static_cast<GLint>(c->source_origin.y);
        const auto dx = static_cast<GLint>(c->destination_origin.x), dy = static_cast<GLint>(c->destination_origin.y);
        const auto w = static_cast<GLint>(c->size.width), h = static_cast<GLint>(c->size.height);
        glBlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glEnable(GL_FRAMEBUFFER_SRGB);
      }
    }
  }
  // This raw pointer is kept alive only by the command buffer, which is destroyed when submit
  // returns. Dropping the other handles keeps the queue from holding objects between submits.
  pipeline_ = nullptr;
  groups_ = {};
  vertex_.reset();
  index_.reset();
  window_target_ = false;
  // A pass into a window that is not sRGB may have left encoding off.
  glEnable(GL_FRAMEBUFFER_SRGB);
  // With no vertex array bound, a later index buffer binding cannot alter a pipeline's.
  glBindVertexArray(0);
  // Starts the work without waiting for it; read_texture is what waits.
  glFlush();
}

// --- Contexts -------------------------------------------------------------

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current (on a window for window contexts).
  virtual void make_current(void* sdl_window) = 0;
};

// A context with no window and no default framebuffer, so drawing goes to textures through their
// framebuffer objects.
class EglContext final : public GlContext {
 public:
  // Sets up display, API, context and currency in that order. The object exists from the start, so
  // an early return lets its destructor release whatever was made so far.
  static std::expected<std::unique_ptr<EglContext>, std::string> create() {
    auto ctx = std::unique_ptr<EglContext>(new EglContext());
    // Asking with EGL_NO_DISPLAY reads the client extensions, the only ones available before a
    // display exists.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      return std::unexpected(std::string("EGL has no surfaceless platform"));
    }
    ctx->display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (ctx->display_ == EGL_NO_DISPLAY) return std::unexpected(std::string("no surfaceless EGL display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(ctx->display_, &major, &minor)) {
      // Keeps the destructor from terminating a display that was never initialised.
      ctx->display_ = EGL_NO_DISPLAY;
      return std::unexpected(fmt::format("eglInitialize failed (0x{:x})", eglGetError()));
    }
    // EGL defaults to OpenGL ES; the choice must be made before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected(std::string("EGL cannot bind OpenGL"));
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is needed because the context is never paired with an EGL surface.
    ctx->context_ = eglCreateContext(ctx->display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx->context_ == EGL_NO_CONTEXT) {
      return std::unexpected(fmt::format("no OpenGL 3.3 core context (0x{:x})", eglGetError()));
    }
    if (!eglMakeCurrent(ctx->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx->context_)) {
      return std::unexpected(fmt::format("eglMakeCurrent failed (0x{:x})", eglGetError()));
    }
    return ctx;
  }
  ~EglContext() override {
    if (display_ == EGL_NO_DISPLAY) return;
    // A context that is still current would only be marked for deletion, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglTerminate(display_);
  }
  void make_current(void*) override {
    // Currency is per thread, so this asks EGL about the calling thread and skips a needless
    // switch.
    if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }

 private:
  EglContext() = default;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// One context serves all windows of an instance; current_ remembers the window it was last made
// current on.
class SdlContext final : public GlContext {
 public:
  static std::expected<std::unique_ptr<SdlContext>, std::string> create(SDL_Window* window) {
    // SDL reads these attributes when it creates the context, so they must be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext c = SDL_GL_CreateContext(window);
    if (c == nullptr) return std::unexpected(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    auto ctx = std::unique_ptr<SdlContext>(new SdlContext());
    ctx->context_ = c;
    // SDL_GL_CreateContext has already made the context current on this window.
    ctx->current_ = window;
    return ctx;
  }
  ~SdlContext() override { SDL_GL_DeleteContext(context_); }
  void make_current(void* window) override {
    // A null window, or the one already current, changes nothing.
    if (window != nullptr && window != current_) {
      SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context_);
      current_ = window;
    }
  }

 private:
  SdlContext() = default;
  SDL_GLContext context_ = nullptr;
  void* current_ = nullptr;
};

// --- Surfaces, adapter, instance -----------------------------------------

struct Shared {
  // The instance, its adapters and its surfaces own the context jointly; the device and queue do
  // not. One of those owners must be kept until the GL objects are gone.
  std::unique_ptr<GlContext> context;
  std::weak_ptr<GlDevice> device;
};

// Offers frames in one of three ways: headless into an ordinary texture, directly into the
// window's framebuffer, or into a texture that present copies to the window. configure chooses,
// and must be called before the first frame.
class GlSurface final : public Surface {
 public:
  GlSurface(std::shared_ptr<Shared> shared, SDL_Window* window, std::uint32_t w, std::uint32_t h)
      : shared_(std::move(shared)), window_(window) {
    config_.width = w;
    config_.height = h;
  }
  SurfaceCapabilities capabilities(const Adapter&) const override {
    return {{TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm},
            {PresentMode::Fifo, PresentMode::Immediate},
            {CompositeAlphaMode::Opaque},
            TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::CopyDst};
  }
  void configure(Device& device, const SurfaceConfiguration& config) override {
    // A zero size, as from a minimised window, leaves the previous configuration and texture in
    // use.
    if (config.width == 0 || config.height == 0) {
      device.report_error(ErrorKind::Validation, "surface configured with a zero size");
      return;
    }
    config_ = config;
    // A raw pointer: the device must stay alive while the surface hands out frames.
    device_ = &device;
    // The next get_current_texture makes a texture with the new size and format.
    texture_.reset();
    direct_ = false;
    if (window_ != nullptr) {
      // The swap interval and the encoding query below both apply to the current window.
      shared_->context->make_current(window_);
      SDL_GL_SetSwapInterval(config.present_mode == PresentMode::Immediate ? 0 : 1);
      // A plain format can be drawn straight into the window, as its bytes need no encoding. An
      // sRGB format can only if the framebuffer encodes; otherwise frames take the detour through
      // a texture.
      direct_ = !is_srgb(config.format) || window_encodes_srgb();
    }
  }
  std::expected<SurfaceTexture, SurfaceError> get_current_texture() override {
    // Until configure has run there is no device to make a texture with.
    if (device_ == nullptr) return std::unexpected(SurfaceError::Outdated);
    shared_->context->make_current(window_);
    // The same texture is handed out for each frame until the surface is configured again.
    if (!texture_) {
      TextureDescriptor d;
      d.label = "Surface Texture";
      d.size = {config_.width, config_.height, 1};
      d.format = config_.format;
      if (direct_) {
        d.usage = TextureUsage::RenderAttachment;
        texture_ = std::make_shared<GlTexture>(std::move(d), GlTexture::Window{});
      } else {
        d.usage = config_.usage | TextureUsage::CopySrc;
        texture_ = device_->create_texture(std::move(d));
      }
    }
    if (direct_) {
      int w = 0, h = 0;
      // Asked anew each frame because the window may be resized without a configure; submit uses
      // it to line up the top rows.
      SDL_GL_GetDrawableSize(window_, &w, &h);
      gl_texture(texture_).drawable_height = static_cast<std::uint32_t>(std::max(h, 0));
    }
    return SurfaceTexture{texture_, direct_};
  }
  void present() override {
    // A headless surface has nothing to show, and neither has a window before its first frame.
    if (window_ == nullptr || !texture_) return;
    shared_->context->make_current(window_);
    if (direct_) {
      SDL_GL_SwapWindow(window_);
      return;
    }
    auto& t = gl_texture(texture_);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Texture row 0 is the top; the window's framebuffer counts rows from
    // the bottom. The bytes are copied as they are: an sRGB texture into a
    // framebuffer that shows them as encoded.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blits are clipped by the scissor.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The destination's y runs downward, which turns the image over: for a 600-row texture in a
    // 720-row window it goes from 720 to 120. The size stays the same, so nothing is scaled.
    glBlitFramebuffer(0, 0, static_cast<GLint>(t.width()), static_cast<GLint>(t.height()), 0, h,
                      static_cast<GLint>(t.width()), h - static_cast<GLint>(t.height()), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    SDL_GL_SwapWindow(window_);
    (void)w;
  }

 private:
  // Whether the window's framebuffer encodes what an sRGB surface draws;
  // without that the frame goes through a texture whose bytes are copied.
  static bool window_encodes_srgb() {
    // Needs the window's context to be current, which configure sees to. GL_BACK_LEFT is valid
    // only for the default framebuffer, so that must be bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // If the query fails this value stays, and frames go through the texture.
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                          &encoding);
    return encoding == GL_SRGB;
  }

  std::shared_ptr<Shared> shared_;
  SDL_Window* window_;
  SurfaceConfiguration config_;
  Device* device_ = nullptr;
  std::shared_ptr<Texture> texture_;
  // Frames draw into the window's framebuffer itself.
  bool direct_ = false;
};

class GlAdapter final : public Adapter {
 public:
  explicit GlAdapter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Reads the limits from the current context, not from stored values.
  Limits limits() const override {
    Limits l;
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    l.max_texture_dimension_2d = static_cast<std::uint32_t>(v);
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &v);
    l.max_uniform_buffer_binding_size = static_cast<std::uint32_t>(v);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &v);
    l.min_uniform_buffer_offset_alignment = static_cast<std::uint32_t>(v);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &v);
    l.max_vertex_attributes = static_cast<std::uint32_t>(v);
    return l;
  }
  std::string name() const override {
    const auto* r = glGetString(GL_RENDERER);
    // GL gives null when no context is current, hence the fallback name.
    return r ? reinterpret_cast<const char*>(r) : "OpenGL";
  }
  std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& desc) override {
    // epoxy gives the version as major times ten plus minor, so 33 is 3.3.
    if (epoxy_gl_version() < 33) return std::unexpected(std::string("OpenGL 3.3 is not available"));
    auto device = std::make_shared<GlDevice>(desc.label);
    shared_->device = device;
    return DeviceAndQueue{device, std::make_shared<GlQueue>(device)};
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class HeadlessInstance final : public Instance {
 public:
  explicit HeadlessInstance(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::expected<std::shared_ptr<Surface>, std::string> create_surface(const SurfaceTarget& target) override {
    if (target.sdl_window != nullptr) return std::unexpected(std::string("a headless instance has no windows"));
    return std::make_shared<GlSurface>(shared_, nullptr, target.width, target.height);
  }
  std::shared_ptr<Adapter> request_adapter(const Surface*) override {
    // The limit queries and device creation that follow need the context current on the calling
    // thread.
    shared_->context->make_current(nullptr);
    return std::make_shared<GlAdapter>(shared_);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The context is made together with the first window's surface, so create_surface has to come
// before request_adapter, which returns null until then. Later windows reuse the same context.
class WindowInstance final : public Instance {
 public:
  WindowInstance() : shared_(std::make_shared<Shared>()) {}
  std::expected<std::shared_ptr<Surface>, std::string> create_surface(const SurfaceTarget& target) override {
    auto* window = static_cast<SDL_Window*>(target.sdl_window);
    if (window == nullptr) return std::unexpected(std::string("no window"));
    if (!shared_->context) {
      auto ctx = SdlContext::create(window);
      if (!ctx) return std::unexpected(ctx.error());
      shared_->context = std::move(*ctx);
    }
    // The size in pixels, which on a high-density display can exceed the window's size.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return std::make_shared<GlSurface>(shared_, window, static_cast<std::uint32_t>(w),
                                       static_cast<std::uint32_t>(h));
  }
  std::shared_ptr<Adapter> request_adapter(const Surface*) override {
    if (!shared_->context) return nullptr;
    return std::make_shared<GlAdapter>(shared_);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::expected<std::shared_ptr<Instance>, std::string> create_headless_instance() {
  auto ctx = EglContext::create();
  if (!ctx) return std::unexpected(ctx.error());
  auto shared = std::make_shared<Shared>();
  shared->context = std::move(*ctx);
  return std::make_shared<HeadlessInstance>(std::move(shared));
}

std::expected<std::shared_ptr<Instance>, std::string> shared_headless_instance() {
  // Never destroyed: terminating EGL at exit unloads Mesa's driver while
  // its own allocations are still held, which leak checkers then report
  // without a module to suppress them by.
  static std::mutex mutex;
  static auto* made = new std::optional<std::expected<std::shared_ptr<Instance>, std::string>>();
  // Held during creation too, so callers arriving together wait for one instance instead of making
  // several.
  std::lock_guard lock(mutex);
  // A failure is stored as well: later callers get the same error without another attempt.
  if (!*made) *made = create_headless_instance();
  return **made;
}

// Has nothing that needs a window yet, so context errors show up in create_surface.
std::shared_ptr<Instance> create_window_instance() { return std::make_shared<WindowInstance>(); }

}  // namespace lumbra2::gpu::api::gl
