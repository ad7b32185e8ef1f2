#pragma once
// Where a positional event happens: the point of pointer, wheel, touch and
// drag events; absent for the others.
#include <optional>
#include <variant>

#include "lumbra2/input/events.hpp"

namespace lumbra2::widget::tree {

[[nodiscard]] inline std::optional<input::Point> event_position(const input::Event& event) {
  return std::visit(
      [](const auto& e) -> std::optional<input::Point> {
        if constexpr (requires { e.position; }) {
          return e.position;
        } else {
          return std::nullopt;
        }
      },
      event.variant());
}

}  // namespace lumbra2::widget::tree
