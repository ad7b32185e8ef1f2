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
  // Surfaces made for a window (a target with an SDL window) hand out a
  // texture that stands for the window, as a window backend does.
  bool window_surfaces = false;
};

[[nodiscard]] std::shared_ptr<Instance> create_instance(std::shared_ptr<TraceLog> log);

}  // namespace lumbra2::gpu::api::trace
