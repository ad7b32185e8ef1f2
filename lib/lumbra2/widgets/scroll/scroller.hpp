#pragma once
// The state and input handling the two-axis scrollers (the scroll view and
// the page) share: offsets and momentum velocity, the own thumbs that react
// to the pointer, hover zones, thumb drags, the wheel and touch moves, and
// the drawing of the bars. Each call is given the viewport through which
// the content is seen (the scroll view's bounds, the page's padded inner
// rectangle); the element keeps its own motion rules.
#include <cstdint>
#include <optional>

#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::scroll {

struct Scroller {
  widget::Size content_size;
  widget::Point offset;
  widget::Point velocity;  // pixels per second
  std::optional<std::uint64_t> active_touch;
  std::optional<widget::Point> last_touch;
  float scrollbar_width = 8;
  zss::BarFade fade;
  bool momentum = false;
  bool dragging_vertical = false;
  bool dragging_horizontal = false;
  bool hover_vertical_thumb = false;
  bool hover_horizontal_thumb = false;
  bool hover_scrollbar = false;
  zss::ScrollDirection direction = zss::ScrollDirection::Vertical;
  zss::ScrollbarPolicy policy = zss::ScrollbarPolicy::Auto;
  // The last answer of decay and what it was asked (pow(0, 0) is 1).
  float decay_friction = 0;
  float decay_dt = 0;
  float decay_factor = 1;

  // The share of its velocity a momentum keeps over `dt` seconds, keeping
  // `friction` of it each 60th of a second. Frames mostly repeat their
  // length, so the last answer is kept: the power costs more than the step.
  [[nodiscard]] float decay(float friction, float dt);
  [[nodiscard]] float max_x(const Rect& viewport) const;
  [[nodiscard]] float max_y(const Rect& viewport) const;
  // Whether the wheel and touch may move an axis at all.
  [[nodiscard]] bool any_axis(const Rect& viewport) const;
  // Stores the size and lowers an offset beyond its new maximum.
  void set_content_size(float width, float height, const Rect& viewport);
  // The thumbs that react to the pointer (minimum 20, the scroller's own
  // width); empty for a degenerate side.
  [[nodiscard]] Rect vertical_thumb(const Rect& viewport) const;
  [[nodiscard]] Rect horizontal_thumb(const Rect& viewport) const;
  // A thumb counts for the pointer: its axis scrolls, bars are allowed and
  // the content overflows.
  [[nodiscard]] bool vertical_counts(const Rect& viewport) const;
  [[nodiscard]] bool horizontal_counts(const Rect& viewport) const;
  [[nodiscard]] bool dragging() const { return dragging_vertical || dragging_horizontal; }
  // Hovered or dragged bars do not fade.
  [[nodiscard]] bool held() const { return hover_scrollbar || dragging(); }
  // Under Auto while a fade is shown or pending.
  [[nodiscard]] bool fading() const;

  // A move while a thumb is dragged: its centre follows the pointer.
  EventResult drag_to(widget::Point p, const Rect& viewport, EventContext& ctx);
  // A move otherwise: hover zones (the strip scrollbar_width + 20 wide along
  // each bar, within `bounds`) and thumbs.
  EventResult hover(widget::Point p, const Rect& bounds, const Rect& viewport, EventContext& ctx);
  // A left press on a thumb starts its drag (the vertical first).
  EventResult press(widget::Point p, const Rect& viewport, EventContext& ctx);
  EventResult release(EventContext& ctx);
  // Moves the content at once and feeds the momentum; `moved` tells
  // whether an offset changed.
  EventResult wheel(const ::lumbra2::input::MouseWheel& wheel, const Rect& bounds, const Rect& viewport,
                    EventContext& ctx, bool& moved);
  // Takes the touch over; false when it does not start here.
  bool touch_start(const ::lumbra2::input::TouchStart& touch, const Rect& bounds, const Rect& viewport);
  // Follows the active touch, up to `reach` beyond either end.
  EventResult touch_move(const ::lumbra2::input::TouchMove& touch, const Rect& viewport, float reach,
                         EventContext& ctx);

  // The opacity the bars are drawn at: 1 under Always, the fade's under
  // Auto, 0 under Never.
  [[nodiscard]] float bar_opacity() const;
  // Both bars drawn over `drawn` (the element's bounds) for the content
  // seen through `viewport`.
  void draw_bars(render::DisplayList& list, const Rect& drawn, const Rect& viewport,
                 const zss::ScrollbarStyle& style) const;
};

}  // namespace lumbra2::widgets::scroll
