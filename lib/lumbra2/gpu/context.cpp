/*
 * Builds a GPU context in a fixed chain (surface, adapter, device and queue, configuration),
 * stopping at the first step that fails and reporting which one it was. Window and headless
 * creation share that chain and differ in the target they pass. A secondary window runs a shorter
 * one that borrows the main context's instance, adapter and device. The chosen configuration is
 * stored beside its surface, so a resize changes two numbers and configures again.
 */
#include "lumbra2/gpu/context.hpp"

#include <algorithm>

namespace lumbra2::gpu {

namespace {
// Indexed by ContextError::Kind, so the order must follow the enumerators; the assertion below
// checks the count, not the order.
constexpr std::string_view kErrorTexts[] = {"Failed to create surface", "Failed to find suitable adapter",
                                            "Failed to create device"};
static_assert(std::size(kErrorTexts) == 3);

template <class T>
bool offers(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The order is forced: the adapter is requested for the surface, capabilities need the adapter,
// and configure needs the device. An early return drops the references gathered so far.
std::expected<GpuContext, ContextError> create(std::shared_ptr<api::Instance> instance,
                                               const api::SurfaceTarget& target, const SurfaceSettings& settings) {
  GpuContext ctx;
  ctx.instance = std::move(instance);
  auto surface = ctx.instance->create_surface(target);
  if (!surface) return std::unexpected(ContextError{ContextError::Kind::CreateSurface, surface.error()});
  ctx.surface = std::move(*surface);
  ctx.adapter = ctx.instance->request_adapter(ctx.surface.get());
  // A missing adapter comes back as a null pointer without a reason, so the detail stays empty.
  if (!ctx.adapter) return std::unexpected(ContextError{ContextError::Kind::FindAdapter, {}});
  auto dq = ctx.adapter->request_device({"GPU Device"});
  if (!dq) return std::unexpected(ContextError{ContextError::Kind::CreateDevice, dq.error()});
  ctx.device = std::move(dq->device);
  ctx.queue = std::move(dq->queue);
  ctx.config = choose_configuration(ctx.surface->capabilities(*ctx.adapter), settings, target.width, target.height);
  ctx.surface->configure(*ctx.device, ctx.config);
  return ctx;
}
}  // namespace

std::string_view ContextError::to_string() const { return kErrorTexts[static_cast<std::size_t>(kind)]; }

api::SurfaceConfiguration choose_configuration(const api::SurfaceCapabilities& caps, const SurfaceSettings& settings,
                                               std::uint32_t width, std::uint32_t height) {
  api::SurfaceConfiguration c;
  c.usage = api::TextureUsage::RenderAttachment;
  c.format = caps.formats.empty() ? api::TextureFormat::Rgba8UnormSrgb : caps.formats.front();
  // The first sRGB format in the surface's own order replaces the fallback: {Bgra8Unorm,
  // Bgra8UnormSrgb} starts at Bgra8Unorm and ends at Bgra8UnormSrgb.
  for (auto f : caps.formats) {
    if (api::is_srgb(f)) {
      c.format = f;
      break;
    }
  }
  const auto want_present = settings.vsync ? api::PresentMode::Fifo : api::PresentMode::Immediate;
  // An empty list keeps the wished mode; a list without it gives its first entry, so vsync on a
  // surface with just Mailbox yields Mailbox.
  c.present_mode = offers(caps.present_modes, want_present) || caps.present_modes.empty()
                       ? want_present
                       : caps.present_modes.front();
  c.alpha_mode = caps.alpha_modes.empty() ? api::CompositeAlphaMode::Auto : caps.alpha_modes.front();
  if (settings.transparent) {
    // Premultiplied is tried first; a surface with neither mode keeps the choice made above, even
    // when transparency was asked for.
    for (auto m : {api::CompositeAlphaMode::PreMultiplied, api::CompositeAlphaMode::PostMultiplied}) {
      if (offers(caps.alpha_modes, m)) {
        c.alpha_mode = m;
        break;
      }
    }
  }
  // A zero side becomes 1, so 0x30 is configured as 1x30. This differs from resize, which ignores
  // such sizes.
  c.width = std::max(width, 1u);
  c.height = std::max(height, 1u);
  c.desired_maximum_frame_latency = 2;
  c.view_formats.clear();
  return c;
}

void GpuContext::resize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  config.width = width;
  config.height = height;
  // The whole stored configuration is sent again, which carries format, present and alpha modes
  // over unchanged.
  surface->configure(*device, config);
}

// The device is a parameter because this struct holds none; creation configured the surface on the
// main context's device.
void WindowSurface::resize(api::Device& device, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  config.width = width;
  config.height = height;
  surface->configure(device, config);
}

std::expected<GpuContext, ContextError> create_for_window(std::shared_ptr<api::Instance> instance, void* sdl_window,
                                                          std::uint32_t width, std::uint32_t height,
                                                          const SurfaceSettings& settings) {
  return create(std::move(instance), {sdl_window, width, height}, settings);
}

std::expected<GpuContext, ContextError> create_headless(std::shared_ptr<api::Instance> instance, std::uint32_t width,
                                                        std::uint32_t height) {
  // The null window marks the target as headless; default settings ask for vsync and no
  // transparency.
  return create(std::move(instance), {nullptr, width, height}, {});
}

// Dereferences the main context's adapter and device, so that context must be fully created.
// CreateSurface is the one error kind returned here.
std::expected<WindowSurface, ContextError> create_window_surface(const GpuContext& main, void* sdl_window,
                                                                 std::uint32_t width, std::uint32_t height,
                                                                 const SurfaceSettings& settings) {
  auto surface = main.instance->create_surface({sdl_window, width, height});
  if (!surface) return std::unexpected(ContextError{ContextError::Kind::CreateSurface, surface.error()});
  WindowSurface ws;
  ws.surface = std::move(*surface);
  ws.config = choose_configuration(ws.surface->capabilities(*main.adapter), settings, width, height);
  ws.surface->configure(*main.device, ws.config);
  return ws;
}

}  // namespace lumbra2::gpu
