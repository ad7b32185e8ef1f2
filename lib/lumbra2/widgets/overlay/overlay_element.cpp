/*
 * Keeps the state common to overlays: the open flag, the known window size and whether the overlay
 * has been announced. Handlers act by setting fields of the event context, which carries the show
 * or hide command and the repaint flags back to the caller. The registered flag pairs each show
 * with one hide, so repeated events send neither twice.
 */
#include "lumbra2/widgets/overlay/overlay_element.hpp"

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::overlay {

Size OverlayElement::layout(const layout::Constraints& c) {
  bounds_ = {0, 0, finite_or_zero(c.max_width), finite_or_zero(c.max_height)};
  return {0, 0};
}

bool OverlayElement::animate(widget::TickDuration dt) {
  // The open overlay asks for layout while its placement differs from the one last noted in
  // `hinted`.
  if (is_open() && placement() != hinted) mark_dirty(widget::kDirtyLayout);
  return animate_style(dt);
}

void OverlayElement::take_viewport(const render::DisplayList& list) {
  if (list.viewport_width() > 0 && list.viewport_height() > 0) viewport = {list.viewport_width(), list.viewport_height()};
}

void OverlayElement::show(EventContext& ctx, const Rect& rect, bool modal) {
  ctx.overlay_position = {rect.x, rect.y};
  ctx.overlay_size = {rect.width, rect.height};
  ctx.open_overlay = modal;
}

void OverlayElement::adopt_viewport(const EventContext& ctx) {
  // A size already known from layout or drawing takes precedence over the event's.
  if ((viewport.width <= 0 || viewport.height <= 0) && ctx.viewport.width > 0 && ctx.viewport.height > 0) {
    viewport = ctx.viewport;
  }
}

bool OverlayElement::sync_registration(EventContext& ctx, const Rect& announce, bool modal,
                                       widget::DirtyFlags dirty) {
  if (!is_open()) {
    if (registered_) {
      ctx.close_overlay = true;
      registered_ = false;
    }
    return false;
  }
  if (!registered_) {
    show(ctx, announce, modal);
    registered_ = true;
    ctx.dirty |= dirty;
  }
  return true;
}

void OverlayElement::close_overlay(EventContext& ctx) {
  open.set(false);
  if (registered_) {
    ctx.close_overlay = true;
    registered_ = false;
  }
  call_if_set(on_close);
  ctx.dirty |= widget::kDirtyRender;
}

}  // namespace lumbra2::widgets::overlay
