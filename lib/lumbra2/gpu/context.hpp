#pragma once
// A window's GPU objects: the main window's instance, adapter, device,
// queue and surface (GpuContext), and a secondary window's surface
// (WindowSurface), each with the configuration it follows on resize.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu {

// What the window asks of its surface.
struct SurfaceSettings {
  bool vsync = true;
  bool transparent = false;
};

struct ContextError {
  enum class Kind : std::uint8_t { CreateSurface, FindAdapter, CreateDevice };
  Kind kind = Kind::CreateSurface;
  std::string detail;  // the backend's reason
  // "Failed to create surface", "Failed to find suitable adapter",
  // "Failed to create device".
  std::string_view to_string() const;
};

struct GpuContext {
  std::shared_ptr<api::Instance> instance;
  std::shared_ptr<api::Adapter> adapter;
  std::shared_ptr<api::Device> device;
  std::shared_ptr<api::Queue> queue;
  std::shared_ptr<api::Surface> surface;
  api::SurfaceConfiguration config;

  // Nothing at a zero side: a minimised window keeps its configuration.
  void resize(std::uint32_t width, std::uint32_t height);
};

struct WindowSurface {
  std::shared_ptr<api::Surface> surface;
  api::SurfaceConfiguration config;

  void resize(api::Device& device, std::uint32_t width, std::uint32_t height);
};

// The surface configuration for a render attachment of width x height
// (each at least 1): an sRGB format when offered, the present and alpha
// modes from the settings where the surface has them, latency 2.
[[nodiscard]] api::SurfaceConfiguration choose_configuration(const api::SurfaceCapabilities& caps,
                                                             const SurfaceSettings& settings, std::uint32_t width,
                                                             std::uint32_t height);

// Instance, surface on the SDL window, adapter, the device "GPU Device"
// and its queue, and the configured surface.
[[nodiscard]] std::expected<GpuContext, ContextError> create_for_window(std::shared_ptr<api::Instance> instance,
                                                                        void* sdl_window, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        const SurfaceSettings& settings = {});
// The same on a headless target of width x height.
[[nodiscard]] std::expected<GpuContext, ContextError> create_headless(std::shared_ptr<api::Instance> instance,
                                                                      std::uint32_t width, std::uint32_t height);
// A secondary window's surface on the main context's device.
[[nodiscard]] std::expected<WindowSurface, ContextError> create_window_surface(const GpuContext& main,
                                                                               void* sdl_window, std::uint32_t width,
                                                                               std::uint32_t height,
                                                                               const SurfaceSettings& settings = {});

}  // namespace lumbra2::gpu
