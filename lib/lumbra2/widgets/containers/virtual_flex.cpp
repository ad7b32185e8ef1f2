/*
 * Scrolls a long list of items while building widgets only for the rows near the viewport.
 * Columns, total height and the span of rows to build are worked out on demand from the item
 * count, the estimated row height and the offset. needs_rebuild compares that span with the one
 * clear_rebuild last recorded, and build_children puts spacers around the built rows to stand for
 * the rest. set_content_size feeds the measured height back into the row height estimate. Input,
 * animation and ensure_visible only move the offset, which drawing applies as a translation.
 */
#include "lumbra2/widgets/containers/virtual_flex.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/grid.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"

namespace lumbra2::widgets::containers {
namespace {

constexpr float kFadeDelay = 1.0f;
constexpr float kKeyStep = 40;

// A row number from a float, within 0..limit; the comparison comes before
// the cast so that a huge or NaN quotient never overflows it.
std::uint64_t to_row(float value, std::uint64_t limit) {
  // Written as a negation so that NaN, which fails every comparison, gives 0 here and does not
  // reach the cast.
  if (!(value > 0)) return 0;
  if (value >= static_cast<float>(limit)) return limit;
  return static_cast<std::uint64_t>(value);
}

void request_repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

core::Color rgb_scaled(const core::Color& c, float scale, float alpha) {
  return {c.r * scale, c.g * scale, c.b * scale, alpha};
}

}  // namespace

VirtualFlex VirtualFlex::flex(float min_item_width, std::uint64_t item_count, ItemBuilder builder) {
  VirtualFlex flex;
  // The floor of 50 limits how many columns can fit: a minimum width of 10 behaves as 50.
  flex.props.mode = {VirtualMode::Kind::Fit, std::max(50.0f, min_item_width)};
  flex.props.columns = 1;
  flex.props.item_count = item_count;
  flex.props.builder = std::make_shared<const ItemBuilder>(std::move(builder));
  return flex;
}

VirtualFlex VirtualFlex::grid_with_builder_arc(std::uint64_t columns, std::uint64_t item_count,
                                               std::shared_ptr<const ItemBuilder> builder) {
  VirtualFlex flex;
  flex.props.mode = {VirtualMode::Kind::Fixed, 0};
  // At least one column, because total_for and rows divide by this count.
  flex.props.columns = std::max<std::uint64_t>(1, columns);
  flex.props.item_count = item_count;
  flex.props.builder = std::move(builder);
  return flex;
}

VirtualFlex VirtualFlex::gap(float gap) && {
  props.gap = gap;
  return std::move(*this);
}
VirtualFlex VirtualFlex::row_height(float height) && {
  props.row_height = height;
  return std::move(*this);
}
VirtualFlex VirtualFlex::policy(zss::ScrollbarPolicy policy) && {
  props.policy = policy;
  return std::move(*this);
}

std::unique_ptr<widget::Element> VirtualFlex::create_element() const {
  return std::make_unique<VirtualFlexElement>(*this);
}

bool VirtualFlex::can_update(const widget::Element& element) const {
  return dynamic_cast<const VirtualFlexElement*>(&element) != nullptr;
}

// The given row height is only a first estimate; set_content_size refines the element's own copy
// and leaves the one in props alone.
VirtualFlexElement::VirtualFlexElement(const VirtualFlex& flex) : props(flex.props), row_height(flex.props.row_height) {}

float VirtualFlexElement::visible_height() const {
  const float ph = std::max(0.0f, bounds_.height - padding.top - padding.bottom);
  // A viewport height of 0 is ignored. Otherwise the smaller extent wins: 580 between the paddings
  // with a viewport of 300 gives 300.
  if (viewport_height > 0 && (viewport_height < ph || std::isnan(ph))) return viewport_height;
  return ph;
}

std::uint64_t VirtualFlexElement::columns_for(float room) const {
  if (props.mode.kind == VirtualMode::Kind::Fixed) return props.columns;
  const float w = props.mode.min_item_width;
  const float a = std::max(0.0f, bounds_.width - padding.left - padding.right - room);
  if (w <= 0 || a <= 0) return 1;
  // n columns have n - 1 gaps, so one gap is added to the room before dividing: 620 wide with
  // items of 200 and a gap of 10 gives 630 / 210 = 3.
  const float fit = std::floor((a + props.gap) / (w + props.gap));
  // Never below 1, since callers divide by the result, and capped just above the item count
  // however wide the element is.
  return std::max<std::uint64_t>(1, to_row(fit, props.item_count + 1));
}

float VirtualFlexElement::total_for(std::uint64_t columns) const {
  if (props.item_count == 0) return 0;
  // Rounds up so that a partly filled last row counts: 10 items in 3 columns make 4 rows. With
  // rows of 50 and a gap of 10 that is 60 * 4 - 10 = 230, as no gap follows the last row.
  const std::uint64_t r = (props.item_count + columns - 1) / columns;
  return (row_height + props.gap) * static_cast<float>(r) - props.gap;
}

bool VirtualFlexElement::bar_takes_room() const {
  if (props.item_count > 0 && offset > 0) return true;
  // Judged with the columns that fit when no room is kept for the bar. Asking effective_columns
  // here would recurse without end, since it calls this method. Scrolled content keeps the room
  // whatever its height.
  return total_for(columns_for(0)) > visible_height();
}

std::uint64_t VirtualFlexElement::effective_columns() const {
  return columns_for(bar_takes_room() ? scrollbar_width : 0);
}

std::uint64_t VirtualFlexElement::rows() const {
  if (props.item_count == 0) return 0;
  const std::uint64_t c = effective_columns();
  return (props.item_count + c - 1) / c;
}

float VirtualFlexElement::total_height() const { return total_for(effective_columns()); }

float VirtualFlexElement::max_offset() const { return std::max(0.0f, total_height() - visible_height()); }

VirtualFlexElement::RowSpan VirtualFlexElement::rows_to_build() const {
  const std::uint64_t r = rows();
  if (r == 0) return {};
  const float pitch = row_height + props.gap;
  // Without a positive pitch the offset can't be turned into a row, so every row is built.
  if (!(pitch > 0)) return {0, r};
  const std::uint64_t v = to_row(std::floor(offset / pitch), r);
  const std::uint64_t n = to_row(std::ceil(visible_height() / pitch), r);
  // Builds up to three rows above the first visible one and four past the visible count, so small
  // scrolls stay within built rows. With a pitch of 50, offset 700 and 300 visible, v is 14 and n
  // is 6, giving rows 11 up to but not including 24.
  return {v > 3 ? v - 3 : 0, std::min(r, v + n + 4)};
}

Rect VirtualFlexElement::thumb() const {
  const float vh = visible_height();
  const float t = total_height();
  if (props.item_count == 0 || !(vh > 0) || !(t > 0)) return {};
  // The thumb takes the visible share of the track but at least 20, or the whole track if that is
  // shorter: 300 visible of 1300 gives about 69, 300 of 9000 gives 20 instead of 10.
  const float length = std::min(vh, std::max(std::min(20.0f, vh), vh * vh / t));
  const float f = zss::thumb_fraction(offset, max_offset());
  return {bounds_.x + bounds_.width - scrollbar_width, bounds_.y + padding.top + (vh - length) * f, scrollbar_width,
          length};
}

void VirtualFlexElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const VirtualFlex* flex = widget::downcast_widget<VirtualFlex>(widget);
  if (!flex) return;
  const VirtualFlex::Props& next = flex->props;
  // Builders are compared by pointer. A caller that passes the same shared builder again avoids a
  // rebuild; a new one counts as a change even if it makes the same items.
  const bool same = next.item_count == props.item_count && next.gap == props.gap && next.columns == props.columns &&
                    next.mode == props.mode && next.builder == props.builder;
  const bool count_changed = next.item_count != props.item_count;
  props = next;  // the learned row height stays in `row_height`
  // Must follow the assignment, as max_offset reads the new count: a list cut from 1000 items to
  // 10 is pulled back to its new end.
  if (count_changed) offset = std::min(offset, max_offset());
  if (same) return;
  rebuild = true;
  mark_dirty(widget::kDirtyAll);
}

Size VirtualFlexElement::layout(const layout::Constraints& c) {
  // The size comes from the constraints alone, never from the content. The column count and the
  // visible height are derived from the bounds set here.
  bounds_.width = std::isfinite(c.max_width) ? c.max_width : std::max(0.0f, c.min_width);
  bounds_.height = std::isfinite(c.max_height) ? c.max_height : std::max(0.0f, c.min_height);
  return {bounds_.width, bounds_.height};
}

widget::LayoutHint VirtualFlexElement::layout_hint() const {
  widget::LayoutHint::Scroll hint;
  hint.left = padding.left;
  hint.top = padding.top;
  // Reserves the same strip that effective_columns subtracts, so the grid is offered the width its
  // column count was worked out for.
  hint.right = padding.right + (bar_takes_room() ? scrollbar_width : 0);
  hint.bottom = padding.bottom;
  hint.unbounded_height = true;
  return hint;
}

void VirtualFlexElement::set_viewport_size(float /*width*/, float height) { viewport_height = height; }

void VirtualFlexElement::set_content_size(float /*width*/, float height) {
  if (height > 0 && first_row < end_row) {
    // Uses the spacers recorded at the last rebuild, because the measured content still holds
    // those. Recomputing them from a row_height that has since moved would misjudge the built
    // part.
    const float built = height - top_spacer - bottom_spacer;
    if (built > 0) {
      // Averages the built rows with their gaps taken out: 13 rows with gaps of 10 that measure
      // 900 give 910 / 13 - 10 = 60.
      const float m = (built + props.gap) / static_cast<float>(end_row - first_row) - props.gap;
      // Averages outside 10..5000 are discarded. The rest are blended in, so the estimate
      // approaches the measurement over several passes: 50 with a measured 60 becomes 57.
      if (m > 10 && m < 5000) row_height = 0.7f * m + 0.3f * row_height;
    }
  }
  // A smaller estimate shortens the content, which can leave the offset past its end.
  offset = std::min(offset, max_offset());
}

bool VirtualFlexElement::needs_rebuild() const {
  if (rebuild) return true;
  const RowSpan span = rows_to_build();
  // Scrolling inside one row asks for nothing: with a pitch of 50 and 300 visible, offsets 700 and
  // 710 give the same span, while 750 moves it by one row.
  return effective_columns() != built_columns || span.first != first_row || span.end != end_row;
}

std::vector<std::unique_ptr<Widget>> VirtualFlexElement::build_children() {
  std::vector<std::unique_ptr<Widget>> out;
  if (props.item_count == 0 || !props.builder) return out;
  const std::uint64_t c = effective_columns();
  const RowSpan span = rows_to_build();
  const float pitch = row_height + props.gap;
  std::vector<BoxedWidget> items;
  items.reserve((span.end - span.first) * c);
  for (std::uint64_t row = span.first; row < span.end; ++row) {
    for (std::uint64_t col = 0; col < c; ++col) {
      const std::uint64_t index = row * c + col;
      // The last row may be partly filled: with 10 items in 3 columns, row 3 covers indices 9 to
      // 11 and only item 9 is made.
      if (index < props.item_count) items.push_back((*props.builder)(index));
    }
  }
  // The gap is 0 because each spacer's pitch already includes the row gaps; a gap here would push
  // the grid off its place.
  Column column = Column().gap(0).cross_align(CrossAxisAlignment::Stretch);
  // Stands for the rows above the span, so the grid starts where its first row would lie in the
  // full list: row 11 at a pitch of 50 starts at 550.
  if (const float top = static_cast<float>(span.first) * pitch; top > 0) {
    column = std::move(column).child(VirtualSpacer(top));
  }
  column = std::move(column).child(Grid(c).row_gap(props.gap).col_gap(props.gap).children(std::move(items)));
  // The unsigned subtraction can't wrap, since rows_to_build never ends its span past rows().
  if (const float bottom = static_cast<float>(rows() - span.end) * pitch; bottom > 0) {
    column = std::move(column).child(VirtualSpacer(bottom));
  }
  out.push_back(std::make_unique<Column>(std::move(column)));
  return out;
}

void VirtualFlexElement::clear_rebuild() {
  // The span is worked out again, not handed over by build_children, so the offset, row height,
  // bounds and props must not change between the two calls. Otherwise the record would describe
  // rows that were not built.
  const RowSpan span = rows_to_build();
  first_row = span.first;
  end_row = span.end;
  built_columns = effective_columns();
  const float pitch = row_height + props.gap;
  top_spacer = static_cast<float>(first_row) * pitch;
  bottom_spacer = std::max(0.0f, static_cast<float>(rows() - end_row) * pitch);
  rebuild = false;
}

bool VirtualFlexElement::needs_repaint() const {
  // An automatic bar that is still visible keeps asking for frames until it has faded out, unless
  // the pointer holds it.
  return momentum || (props.policy == zss::ScrollbarPolicy::Auto && !hover_scrollbar && fade.opacity > 0);
}

void VirtualFlexElement::moved(EventContext& ctx) {
  fade.show();
  // The whole element is marked, not just its drawing, because a new offset may call for other
  // rows.
  ctx.dirty |= widget::kDirtyAll;
  mark_dirty(widget::kDirtyAll);
}

EventResult VirtualFlexElement::key(lumbra2::input::Key key, EventContext& ctx) {
  const float m = max_offset();
  const float vh = visible_height();
  switch (key.name) {
    case lumbra2::input::Key::Home: offset = 0; break;
    case lumbra2::input::Key::End: offset = m; break;
    case lumbra2::input::Key::PageUp: offset = std::max(0.0f, offset - vh); break;
    case lumbra2::input::Key::PageDown: offset = std::min(offset + vh, m); break;
    case lumbra2::input::Key::Up: offset = std::max(0.0f, offset - kKeyStep); break;
    case lumbra2::input::Key::Down: offset = std::min(offset + kKeyStep, m); break;
    default: return EventResult::Ignored;
  }
  // Ends any glide, which would otherwise carry on from the new offset at the next tick.
  momentum = false;
  velocity = 0;
  moved(ctx);
  return EventResult::Handled;
}

EventResult VirtualFlexElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const widget::Point p = move->position;
    const Rect t = thumb();
    const float vh = visible_height();
    if (dragging) {
      // A thumb as long as the track has nowhere to go, and the division below would be by zero.
      if (t.height < vh) {
        const float top = bounds_.y + padding.top;
        // Centres the thumb on the pointer: on a track of 300 with a thumb of 60, a pointer 150
        // below the top gives (150 - 30) / 240 = 0.5, half of the maximum offset.
        const float f = std::clamp(((p.y - top) - t.height / 2) / (vh - t.height), 0.0f, 1.0f);
        offset = std::clamp(f * max_offset(), 0.0f, max_offset());
      }
      moved(ctx);
      return EventResult::Captured;
    }
    EventResult result = EventResult::Ignored;
    // The sensitive strip reaches 20 further left than the bar itself, so the bar shows before the
    // pointer is on it.
    const bool in_strip = bounds_.contains(p.x, p.y) && p.x >= bounds_.x + bounds_.width - scrollbar_width - 20;
    const bool was = hover_scrollbar;
    hover_scrollbar = in_strip;
    if (in_strip && fade.opacity < 1) {
      fade.show();
      request_repaint(ctx);
      result = EventResult::Handled;
    } else if (!in_strip && was) {
      request_repaint(ctx);
      result = EventResult::Handled;
    }
    const bool on_thumb = t.contains(p.x, p.y);
    if (on_thumb != hover_thumb) {
      hover_thumb = on_thumb;
      request_repaint(ctx);
      result = EventResult::Handled;
    }
    return result;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    const Rect t = thumb();
    // Only a left press on the thumb starts a drag; one elsewhere on the track is ignored.
    if (down->button != lumbra2::input::MouseButton::Left || !(t.height > 0) ||
        !t.contains(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    dragging = true;
    request_repaint(ctx);
    return EventResult::Captured;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left || !dragging) return EventResult::Ignored;
    dragging = false;
    request_repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* w = std::get_if<lumbra2::input::MouseWheel>(&event)) {
    const float m = max_offset();
    if (!bounds_.contains(w->position.x, w->position.y) || m <= 0) return EventResult::Ignored;
    if (scroll::wheel_step(-w->delta, offset, m) == 0) return EventResult::Handled;
    const float before = offset;
    offset = std::clamp(offset - w->delta, 0.0f, m);
    // A wheel turn against either end is handled but starts no glide and asks for no repaint.
    if (std::abs(offset - before) < 0.001f) return EventResult::Handled;
    // Blends each turn into the running speed, positive towards the end of the list: from rest a
    // delta of -40 gives 40 * 25 * 0.3 = 300, and a second one 300 + 210 = 510.
    velocity = -w->delta * 25 * 0.3f + velocity * 0.7f;
    momentum = true;
    moved(ctx);
    return EventResult::Handled;
  }
  if (const auto* k = std::get_if<lumbra2::input::KeyDown>(&event)) return key(k->key, ctx);
  if (const auto* t = std::get_if<lumbra2::input::TouchStart>(&event)) {
    if (!bounds_.contains(t->position.x, t->position.y) || max_offset() <= 0) return EventResult::Ignored;
    last_touch = t->position;
    active_touch = t->id;
    // A finger put down stops a glide in progress, and its own moves build the speed anew.
    velocity = 0;
    momentum = false;
    return EventResult::Handled;
  }
  if (const auto* t = std::get_if<lumbra2::input::TouchMove>(&event)) {
    // Moves of any finger but the one that started the scroll are ignored.
    if (active_touch != t->id || !last_touch) return EventResult::Ignored;
    // The content follows the finger: moving it up by 10 raises the offset by 10.
    const float d = last_touch->y - t->position.y;
    offset = std::clamp(offset + d, 0.0f, max_offset());
    velocity = d * 25 * 0.3f + velocity * 0.7f;
    last_touch = t->position;
    moved(ctx);
    return EventResult::Handled;
  }
  if (const auto* t = std::get_if<lumbra2::input::TouchEnd>(&event)) {
    if (active_touch != t->id) return EventResult::Ignored;
    last_touch.reset();
    active_touch.reset();
    // A release at a speed of 1 or less starts no glide.
    if (std::abs(velocity) > 1) momentum = true;
    request_repaint(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

bool VirtualFlexElement::animate(widget::TickDuration tick) {
  // A frame is asked for while anything was under way as the pass began,
  // the idle wait before a fade included; the fade never overrides motion.
  const bool wanted = needs_repaint();
  const float dt = std::chrono::duration<float>(tick).count();
  if (dt <= 0) return wanted;
  bool moved_now = false;
  if (momentum) {
    // The decay is a power of the elapsed time, so it does not depend on the frame rate: two ticks
    // of 1/60 s multiply by 0.95 twice, 0.9025, just as one tick of 1/30 s does.
    velocity *= std::pow(0.95f, 60 * dt);
    offset = std::clamp(offset + velocity * dt, 0.0f, max_offset());
    // Decay alone never reaches zero, so a glide ends once it is slower than 0.5 per second.
    if (std::abs(velocity) < 0.5f) {
      momentum = false;
      velocity = 0;
    }
    mark_dirty(widget::kDirtyAll);
    moved_now = true;
  }
  bool faded = false;
  if (props.policy == zss::ScrollbarPolicy::Auto) faded = fade.step(dt, hover_scrollbar || dragging, kFadeDelay);
  return wanted || moved_now || faded;
}

bool VirtualFlexElement::ensure_visible(const Rect& area) {
  const float vh = visible_height();
  // The area is in content coordinates, and 20 is kept free around it. For an area at 750, 50
  // high, with 300 visible from offset 0, the bottom is 820 and the target 520.
  const float bottom = area.y + area.height + 20;
  float target = 0;
  if (bottom > offset + vh) {
    target = bottom - vh;
  } else if (offset > area.y - 20) {
    target = std::max(0.0f, area.y - 20);
  } else {
    return false;
  }
  offset = std::clamp(target, 0.0f, max_offset());
  velocity = 0;
  momentum = false;
  // True tells the caller that the offset was set; no dirty mark is made here.
  return true;
}

void VirtualFlexElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const float reference = std::min(bounds_.width, bounds_.height);
  const auto radii = fields.border_radius_resolved(std::isfinite(reference) ? reference : 0, 0);
  const bool bordered = fields.border_width && *fields.border_width > 0 && fields.border_color;
  if (bordered) {
    list.push_rect_bordered(bounds_, background.value_or(core::Color{0, 0, 0, 0}), radii,
                            {*fields.border_color, *fields.border_width});
  } else if (background) {
    list.push_rect(bounds_, *background, radii);
  }
  // The clip and the translation stay open for the children's drawing until
  // post_build_display_list pops them in reverse order. The background comes before both and so
  // does not scroll.
  list.push_clip(bounds_);
  list.push_transform(core::Transform::translate(0, -offset));
}

void VirtualFlexElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  // Popped before the bar is drawn, so the bar stays fixed to the bounds and lies over the
  // content.
  list.pop_transform();
  list.pop_clip();
  float opacity = 0;
  if (props.policy == zss::ScrollbarPolicy::Always) opacity = 1;
  else if (props.policy == zss::ScrollbarPolicy::Auto) opacity = fade.opacity;
  const float vh = visible_height();
  if (opacity <= 0 || total_height() <= vh) return;
  const core::Color fg = scroll::bar_foreground(fields);
  const float r = scrollbar_width / 2;
  const render::display_list::Radii radii{r, r, r, r};
  if (hover_scrollbar) {
    list.push_rect({bounds_.x + bounds_.width - scrollbar_width, bounds_.y + padding.top, scrollbar_width, vh},
                   rgb_scaled(fg, 1, 0.15f * opacity), radii);
  }
  core::Color color = rgb_scaled(fg, 1, 0.7f * opacity);
  // Dragging takes precedence over hovering, as the pointer can leave the thumb during a drag.
  if (dragging) color = rgb_scaled(fg, 0.5f, opacity);
  else if (hover_thumb) color = rgb_scaled(fg, 0.7f, opacity);
  list.push_rect(thumb(), color, radii);
}

void VirtualFlexElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // Whatever the style leaves unset keeps the value the element already had.
  if (fields.background_color) background = fields.background_color;
  if (fields.padding_left) padding.left = *fields.padding_left;
  if (fields.padding_top) padding.top = *fields.padding_top;
  if (fields.padding_right) padding.right = *fields.padding_right;
  if (fields.padding_bottom) padding.bottom = *fields.padding_bottom;
  if (fields.scrollbar_width) scrollbar_width = *fields.scrollbar_width;
}

std::unique_ptr<widget::Element> VirtualSpacer::create_element() const {
  return std::make_unique<VirtualSpacerElement>(height);
}

bool VirtualSpacer::can_update(const widget::Element& element) const {
  return dynamic_cast<const VirtualSpacerElement*>(&element) != nullptr;
}

void VirtualSpacerElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* spacer = widget::downcast_widget<VirtualSpacer>(widget);
  if (!spacer) return;
  height = spacer->height;
  mark_dirty(widget::kDirtyLayout);
}

Size VirtualSpacerElement::layout(const layout::Constraints& c) {
  // The height ignores the constraints: a squeezed spacer would shift the built rows away from
  // their place in the list.
  return store_size({std::isfinite(c.max_width) ? c.max_width : 0, height});
}

}  // namespace lumbra2::widgets::containers
