#pragma once
// A GPU backend without a GPU: every call becomes one text line, in order,
// so the renderer's work can be checked exactly and without a display.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu::api::trace {

struct TraceLog {
  std::vector<std::string> lines;
  // The next get_current_texture fails with this, once.
  std::optional<SurfaceError> fail_next_acquire;
};

[[nodiscard]] std::shared_ptr<Instance> create_instance(std::shared_ptr<TraceLog> log);

// One adapter, device and queue over `log`, and a headless surface of
// width x height configured with `format`.
struct TraceGpu {
  std::shared_ptr<Instance> instance;
  std::shared_ptr<Surface> surface;
  std::shared_ptr<Adapter> adapter;
  std::shared_ptr<Device> device;
  std::shared_ptr<Queue> queue;
};
[[nodiscard]] TraceGpu create_trace_gpu(std::shared_ptr<TraceLog> log, std::uint32_t width, std::uint32_t height,
                                        TextureFormat format = TextureFormat::Rgba8UnormSrgb);

}  // namespace lumbra2::gpu::api::trace
