#pragma once
// Snapping windows to each other's edges and moving the groups they form
// together. Pure bookkeeping over positions and sizes: the caller lists the
// windows and carries out the moves, whose platform echoes come back through
// handle_window_move like any other move.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "lumbra2/window/window.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::app::handler {

using window::PhysicalPosition;
using window::PhysicalSize;
using window::WindowId;

// Windows that move together; each group has at least two members once a
// window has left it.
using StickyGroup = std::set<WindowId>;
using StickyGroups = std::vector<StickyGroup>;
// Each window's last known outer position, physical pixels.
using LastPositions = std::map<WindowId, PhysicalPosition>;

// One window as the move handling sees it: outer position and client size,
// physical pixels.
struct ListedWindow {
  WindowId id = 0;
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const ListedWindow&, const ListedWindow&) = default;
};

// The snapping distance in whole pixels: saturating, not-a-number gives 0.
[[nodiscard]] std::int32_t snap_pixels(float snap_distance);

// Takes `id` out of every group and drops the groups left with fewer than
// two members.
void remove_from_sticky_group(StickyGroups& groups, WindowId id);

// The index of the first group holding `id`, or groups.size().
[[nodiscard]] std::size_t group_of(const StickyGroups& groups, WindowId id);

struct StickyState {
  StickyGroups& groups;
  LastPositions& last_positions;
};

// Window `moved` reported its outer position `to`. `windows` lists the
// windows that report a position, the main window first; `set_position`
// moves one of them (its echo must come back later, not from inside).
//
// A grouped window that moved by at most 9 × d on both axes takes its first
// group along; a larger jump leaves the group behind. The window then snaps
// to edges closer than d (later windows win) and joins the window it snapped
// to; a window that snapped nowhere leaves its group unless a member's
// corner is still within 9 × d.
void handle_window_move(StickyState state, WindowId moved, PhysicalPosition to, float snap_distance,
                        std::span<const ListedWindow> windows,
                        support::FunctionRef<void(WindowId, PhysicalPosition)> set_position);

}  // namespace lumbra2::app::handler
