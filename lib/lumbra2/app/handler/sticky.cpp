/*
 * Turns one reported window move into group drags, edge snapping and group changes.
 * handle_window_move derives the step from the last recorded position, shifts the other members of
 * the group by it, then tests the window's edges against the listed windows and finally joins or
 * leaves a group. Groups and last positions belong to the caller and carry over between calls;
 * each position set here is recorded as well, so that its echo reads as no movement. Coordinates
 * are computed in 64 bits and clamped on the way out.
 */
#include "lumbra2/app/handler/sticky.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace lumbra2::app::handler {

namespace {

using Wide = std::int64_t;

Wide distance(Wide a, Wide b) { return a > b ? a - b : b - a; }

std::int32_t to_i32(Wide v) {
  return static_cast<std::int32_t>(
      std::clamp<Wide>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Puts `moved` and `target` into one group.
void join(StickyGroups& groups, WindowId moved, WindowId target) {
  const std::size_t gm = group_of(groups, moved);
  const std::size_t gt = group_of(groups, target);
  const std::size_t none = groups.size();
  if (gm == none && gt == none) {
    groups.push_back(StickyGroup{moved, target});
  } else if (gm == none) {
    groups[gt].insert(moved);
  } else if (gt == none) {
    groups[gm].insert(target);
  } else if (gm != gt) {
    // Merged into a copy first, since both source groups are erased before the union is appended.
    StickyGroup merged = groups[gm];
    merged.insert(groups[gt].begin(), groups[gt].end());
    // The higher index goes first: erasing the lower one would shift the other group down by one.
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(std::max(gm, gt)));
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(std::min(gm, gt)));
    groups.push_back(std::move(merged));
  }
}

}  // namespace

std::int32_t snap_pixels(float snap_distance) {
  if (std::isnan(snap_distance)) return 0;
  // The bound is 2^31, which a float holds exactly, unlike the largest int32. Casting a float
  // outside the int32 range is undefined, so both ends return early; values in between truncate
  // toward zero, 7.9 to 7.
  if (snap_distance >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (snap_distance <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(snap_distance);
}

std::size_t group_of(const StickyGroups& groups, WindowId id) {
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].contains(id)) return i;
  return groups.size();
}

void remove_from_sticky_group(StickyGroups& groups, WindowId id) {
  for (StickyGroup& group : groups) group.erase(id);
  // Taking one window out of a pair therefore dissolves the group for both.
  std::erase_if(groups, [](const StickyGroup& group) { return group.size() < 2; });
}

void handle_window_move(StickyState state, WindowId moved, PhysicalPosition to, float snap_distance,
                        std::span<const ListedWindow> windows,
                        support::FunctionRef<void(WindowId, PhysicalPosition)> set_position) {
  const Wide d = snap_pixels(snap_distance);
  const Wide reach = 9 * d;
  StickyGroups& groups = state.groups;
  LastPositions& last = state.last_positions;

  std::optional<PhysicalPosition> previous;
  // Read before the writes below replace the entry; a window without one has no step to pass on.
  if (auto it = last.find(moved); it != last.end()) previous = it->second;
  last[moved] = to;

  // A copy, because members that follow the drag get new positions in it before the snap tests
  // read them.
  std::vector<ListedWindow> listed(windows.begin(), windows.end());
  for (const ListedWindow& w : listed) last[w.id] = w.position;
  auto self = std::find_if(listed.begin(), listed.end(), [&](const ListedWindow& w) { return w.id == moved; });
  if (self == listed.end()) return;
  const ListedWindow me = *self;

  // W leaves its group unless a member's corner is within 9 × d.
  auto leave_unless_near = [&] {
    const std::size_t g = group_of(groups, moved);
    if (g == groups.size()) return;
    for (WindowId member : groups[g]) {
      if (member == moved) continue;
      auto at = last.find(member);
      if (at != last.end() && distance(me.position.x, at->second.x) <= reach &&
          distance(me.position.y, at->second.y) <= reach)
        return;
    }
    remove_from_sticky_group(groups, moved);
  };

  // The group follows a step of a drag; a jump beyond 9 × d is the window
  // being taken out of its group.
  if (previous && to != *previous) {
    const Wide dx = Wide{to.x} - previous->x;
    const Wide dy = Wide{to.y} - previous->y;
    const std::size_t g = group_of(groups, moved);
    // With d = 10 the reach is 90: a step of 90 still drags the group, one of 91 does not.
    if (g < groups.size() && (distance(dx, 0) > reach || distance(dy, 0) > reach)) {
      leave_unless_near();
    } else if (g < groups.size()) {
      const StickyGroup members = groups[g];
      for (WindowId member : members) {
        if (member == moved) continue;
        auto at = last.find(member);
        if (at == last.end()) continue;
        const PhysicalPosition next{to_i32(at->second.x + dx), to_i32(at->second.y + dy)};
        set_position(member, next);
        // Recorded at once, so the member's echo at this position gives a zero step and does not
        // drag the group again.
        at->second = next;
        // Snapping below measures against where the members are now.
        for (ListedWindow& w : listed)
          if (w.id == member) w.position = next;
      }
    }
  }

  const Wide mx = me.position.x, my = me.position.y;
  const Wide mw = me.size.width, mh = me.size.height;
  Wide cx = mx, cy = my;
  std::optional<WindowId> target;
  for (const ListedWindow& other : listed) {
    if (other.id == moved) continue;
    const Wide ox = other.position.x, oy = other.position.y;
    const Wide ow = other.size.width, oh = other.size.height;
    bool side = false, edge = false;
    // Left and right edges count only while the vertical spans overlap. With d = 10, a 100 wide
    // window at x = 195 ends at 295, 5 short of a neighbour at 300, and moves to x = 200.
    if (my < oy + oh && my + mh > oy) {
      if (distance(mx + mw, ox) < d) {
        cx = ox - mw;
        side = true;
      }
      if (distance(mx, ox + ow) < d) {
        cx = ox + ow;
        side = true;
      }
    }
    if (mx < ox + ow && mx + mw > ox) {
      if (distance(my + mh, oy) < d) {
        cy = oy - mh;
        edge = true;
      }
      if (distance(my, oy + oh) < d) {
        cy = oy + oh;
        edge = true;
      }
    }
    // After a side snap the tops line up too if they are closer than d; the next line does the
    // same for left edges after a vertical snap.
    if (side && distance(my, oy) < d) cy = oy;
    if (edge && distance(mx, ox) < d) cx = ox;
    if (side || edge) target = other.id;
  }

  if (!target) {
    leave_unless_near();
    return;
  }

  // A window that snapped where it already is keeps its place and its group.
  const PhysicalPosition snapped{to_i32(cx), to_i32(cy)};
  if (snapped != me.position) set_position(moved, snapped);
  last[moved] = snapped;
  join(groups, moved, *target);
}

}  // namespace lumbra2::app::handler
