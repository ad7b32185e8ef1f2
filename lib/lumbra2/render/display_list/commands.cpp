/*
 * Finds a command's clip by testing at compile time whether its kind has a `clip` member; the
 * pointer refers into the command itself.
 */
#include "lumbra2/render/display_list/commands.hpp"

namespace lumbra2::render::display_list {

const ClipRect* command_clip(const DrawCommand& command) {
  return std::visit(
      [](const auto& c) -> const ClipRect* {
        if constexpr (requires { c.clip; }) {
          return &c.clip;
        } else {
          return nullptr;
        }
      },
      command);
}

}  // namespace lumbra2::render::display_list
