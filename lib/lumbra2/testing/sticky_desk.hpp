#pragma once
// A desk of windows for the move handling: the windows' outer positions and
// sizes, the groups, and the echo of every move the handling makes, played
// back as that window's move until nothing moves any more.
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "lumbra2/app/handler/sticky.hpp"

namespace lumbra2_testing {

class StickyDesk {
 public:
  using WindowId = lumbra2::window::WindowId;
  using Position = lumbra2::window::PhysicalPosition;

  // Without a distance, as in the handler, a move only moves its window.
  explicit StickyDesk(std::optional<float> snap_distance) : snap_distance_(snap_distance) {}

  // Windows are listed in the order added: the main window first.
  void add(WindowId id, Position position, lumbra2::window::PhysicalSize size) {
    windows_.push_back({id, position, size});
  }

  // The window reports `to`; then the echoes of the moves the handling made,
  // in order. False when it was still moving after `max_events` events.
  bool move(WindowId id, Position to, std::size_t max_events = 1000) {
    std::deque<std::pair<WindowId, Position>> echoes;
    place(id, to);
    if (!snap_distance_) return true;
    echoes.emplace_back(id, to);
    for (std::size_t n = 0; !echoes.empty(); ++n) {
      if (n == max_events) return false;
      auto [moved, at] = echoes.front();
      echoes.pop_front();
      lumbra2::app::handler::handle_window_move({groups_, last_positions_}, moved, at, *snap_distance_, windows_,
                                                [&](WindowId w, Position p) {
                                                  if (!place(w, p)) return;
                                                  echoes.emplace_back(w, p);
                                                });
    }
    return true;
  }

  std::optional<Position> position(WindowId id) const {
    for (const auto& w : windows_)
      if (w.id == id) return w.position;
    return std::nullopt;
  }
  const std::vector<lumbra2::app::handler::ListedWindow>& windows() const { return windows_; }
  const lumbra2::app::handler::StickyGroups& groups() const { return groups_; }

 private:
  bool place(WindowId id, Position p) {
    for (auto& w : windows_)
      if (w.id == id) {
        w.position = p;
        return true;
      }
    return false;
  }

  std::optional<float> snap_distance_;
  std::vector<lumbra2::app::handler::ListedWindow> windows_;
  lumbra2::app::handler::StickyGroups groups_;
  lumbra2::app::handler::LastPositions last_positions_;
};

}  // namespace lumbra2_testing
