#include "lumbra2/input/mouse.hpp"

#include <fmt/format.h>

namespace lumbra2::input {

std::string to_string(MouseButton button) {
  switch (button.kind) {
    case MouseButton::Left:
      return "Left";
    case MouseButton::Right:
      return "Right";
    case MouseButton::Middle:
      return "Middle";
    case MouseButton::Back:
      return "Back";
    case MouseButton::Forward:
      return "Forward";
    case MouseButton::Other:
      break;
  }
  return fmt::format("Other({})", button.number);
}

}  // namespace lumbra2::input
