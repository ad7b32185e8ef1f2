#pragma once
// Descriptors and enumerations of the GPU layer, shaped like WebGPU so a
// second backend can sit under the same renderer. No backend type appears
// here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra2::gpu::api {

enum class TextureFormat : std::uint8_t { Rgba8Unorm, Rgba8UnormSrgb, Bgra8Unorm, Bgra8UnormSrgb };
std::string_view to_string(TextureFormat format);
constexpr bool is_srgb(TextureFormat f) {
  return f == TextureFormat::Rgba8UnormSrgb || f == TextureFormat::Bgra8UnormSrgb;
}

// Bit sets; names as the usage flags of WebGPU.
namespace BufferUsage {
inline constexpr std::uint32_t MapRead = 1, MapWrite = 2, CopySrc = 4, CopyDst = 8, Index = 16, Vertex = 32,
                               Uniform = 64;
}
namespace TextureUsage {
inline constexpr std::uint32_t CopySrc = 1, CopyDst = 2, TextureBinding = 4, RenderAttachment = 16;
}
namespace ShaderStage {
inline constexpr std::uint32_t Vertex = 1, Fragment = 2;
}
// "UNIFORM|COPY_DST", "COPY_SRC|RENDER_ATTACHMENT".
std::string buffer_usage_text(std::uint32_t usage);
std::string texture_usage_text(std::uint32_t usage);

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
};
struct Origin3d {
  std::uint32_t x = 0, y = 0, z = 0;
};

enum class TextureDimension : std::uint8_t { D1, D2, D3 };

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t usage = 0;
  std::vector<TextureFormat> view_formats;
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  std::optional<CompareFunction> compare;
  std::uint16_t anisotropy_clamp = 1;
  std::optional<std::array<float, 4>> border_color;
};

enum class BindingType : std::uint8_t { UniformBuffer, Texture, Sampler };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // ShaderStage bits
  BindingType type = BindingType::UniformBuffer;
  // Uniform buffers.
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;  // 0: none
  // Textures: 2-D float, filterable, one sample; samplers: filtering.
  bool filterable = true;
  bool multisampled = false;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x4 };
struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x2;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};
// Whether a buffer's records advance per vertex or per instance.
enum class VertexStepMode : std::uint8_t { Vertex, Instance };
struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  std::vector<VertexAttribute> attributes;  // per record
  VertexStepMode step_mode = VertexStepMode::Vertex;
};

enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha };
enum class BlendOperation : std::uint8_t { Add };
struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

enum class PrimitiveTopology : std::uint8_t { TriangleList };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class IndexFormat : std::uint8_t { Uint32 };

enum class LoadKind : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };
struct ColorLoad {
  LoadKind kind = LoadKind::Clear;
  std::array<double, 4> clear{0, 0, 0, 0};
  static ColorLoad clear_to(std::array<double, 4> c) { return {LoadKind::Clear, c}; }
  static ColorLoad load() { return {LoadKind::Load, {}}; }
};

// Resources a shader module names: a uniform block or a sampler2D by its
// GLSL name, with the group and binding it takes from bind groups. A
// texture's filtering comes from the sampler at `sampler_binding` of the
// same group.
struct ShaderResource {
  std::string name;
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  bool texture = false;
  std::uint32_t sampler_binding = 0;
};
struct ShaderModuleDescriptor {
  std::string label;
  // GLSL 330 core without the #version line; the vertex and fragment
  // stages are the sections under #ifdef VERTEX and #ifdef FRAGMENT, entry
  // points by name.
  std::string source;
  std::vector<ShaderResource> resources;
};

enum class PresentMode : std::uint8_t { Fifo, Immediate, Mailbox, AutoVsync, AutoNoVsync };
enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

struct SurfaceConfiguration {
  std::uint32_t usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
  std::uint32_t desired_maximum_frame_latency = 2;
  std::vector<TextureFormat> view_formats;
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  std::uint32_t usages = TextureUsage::RenderAttachment;
};

enum class SurfaceError : std::uint8_t { Timeout, Outdated, Lost, OutOfMemory };
// The debug form: "Timeout", "Outdated", "Lost", "OutOfMemory".
std::string_view to_string(SurfaceError error);

struct Limits {
  std::uint32_t max_texture_dimension_2d = 2048;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_uniform_buffer_binding_size = 16384;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t max_vertex_attributes = 16;
};

enum class ErrorKind : std::uint8_t { Validation, OutOfMemory, Internal };
std::string_view to_string(ErrorKind kind);

}  // namespace lumbra2::gpu::api
