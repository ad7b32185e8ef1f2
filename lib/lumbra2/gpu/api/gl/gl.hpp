#pragma once
// The OpenGL 3.3 core backend of the GPU layer. Headless instances draw
// through EGL on Mesa's surfaceless platform (no display server); window
// instances share one SDL2 GL context among their windows.
#include <expected>
#include <memory>
#include <string>

#include "lumbra2/gpu/api/device.hpp"

namespace lumbra2::gpu::api::gl {

// A new headless instance with its own EGL context, current on the calling
// thread; the error says why none could be made.
[[nodiscard]] std::expected<std::shared_ptr<Instance>, std::string> create_headless_instance();

// One headless instance for the whole process, made on first use (tests and
// benchmarks share its context).
[[nodiscard]] std::expected<std::shared_ptr<Instance>, std::string> shared_headless_instance();

// An instance drawing on SDL2 windows created with SDL_WINDOW_OPENGL; the
// GL context is made with the first surface.
[[nodiscard]] std::shared_ptr<Instance> create_window_instance();

}  // namespace lumbra2::gpu::api::gl
