#pragma once
// What the overlay elements share: the open flag they read untracked, the
// overlay entry they announce through the event context on the first event
// handled while open and withdraw when they close, the viewport they are
// placed against, and the order in which they close themselves.
#include <cmath>
#include <optional>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::overlay {

using OnClose = std::optional<SharedCallback<>>;

// An infinite or undefined length counts as 0.
[[nodiscard]] inline float finite_or_zero(float v) { return std::isfinite(v) ? v : 0; }
// A dimension against a reference that may be unbounded (then 0).
[[nodiscard]] inline float resolve_against(const zss::Dimension& d, float reference) {
  return d.resolve(finite_or_zero(reference));
}

class OverlayElement : public WidgetElement {
 public:
  // The offered maxima become the bounds; the overlay takes no room.
  Size layout(const layout::Constraints& constraints) override;
  bool hit_test(float /*x*/, float /*y*/) const override { return is_open(); }
  bool hit_test_within_bounds() const override { return false; }
  // The visibility and the overlay request follow the open signal, which
  // the tree's layout bits do not see.
  bool reports_layout_bit() const override { return false; }
  void set_viewport_size(float width, float height) override { viewport = {width, height}; }

  // The page may move an open overlay through its signals, which the
  // element reads untracked: once a frame, a placement that differs from
  // the one the layout last took asks for a new layout.
  bool animate(widget::TickDuration dt) override;
  bool wants_animate_tick() const override { return true; }

  [[nodiscard]] bool is_open() const { return open.get_untracked(); }
  [[nodiscard]] bool registered() const { return registered_; }

  signal::RwSignal<bool> open = signal::use_signal(false);
  OnClose on_close;
  Size viewport;

 protected:
  // The first step of every handler: withdraws the entry of an overlay the
  // page closed (answering false), or announces an open one once with
  // `announce` (rectangle and capture) and asks for `dirty`. True while open.
  bool sync_registration(EventContext& ctx, const Rect& announce, bool modal, widget::DirtyFlags dirty);
  // The drawn window's size, when the display list knows it.
  void take_viewport(const render::DisplayList& list);
  // Before any layout or frame told it, the window's size from the event
  // context, so that an event before the first frame finds the overlay
  // where that frame will draw it.
  void adopt_viewport(const EventContext& ctx);
  // Sends the show command again (the overlay moved or grew).
  static void show(EventContext& ctx, const Rect& rect, bool modal);
  // The placement `animate` compares; the element notes what it gave the
  // layout in `layout_hint`.
  [[nodiscard]] virtual widget::LayoutHint placement() const { return widget::LayoutHint::Center{}; }
  mutable widget::LayoutHint hinted;
  // Open flag false, hide command, on_close, repaint: in that order.
  void close_overlay(EventContext& ctx);

 private:
  bool registered_ = false;
};

}  // namespace lumbra2::widgets::overlay
