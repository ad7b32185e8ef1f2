/*
 * Shows a scrolling, selectable list whose rows are either drawn directly or built as widgets.
 * Without an item widget, row positions follow from item_height and the scroll offset, and
 * draw_rows() takes its texts from the held items or from a cache filled by the provider. With
 * one, build_children() makes a column of row widgets, and the height measured for it replaces the
 * computed one. handle() changes the shared scroll, hover and selection state, then asks for a
 * repaint and, for row widgets, a rebuild when hover or selection changes. Layout has to come
 * first, since scrolling, hit tests and drawing read bounds_.
 */
#include "lumbra2/widgets/data/list_view.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/style_reads.hpp"
#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::data {
namespace {

namespace dl = render::display_list;

// Used when the style sets no scrollbar width.
constexpr float kBarWidth = 8;

void repaint(EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

// Alpha is left alone, so a k below 1 darkens without making the color more transparent.
core::Color scaled(const core::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A size setting against a maximum: pixels held to it (the maximum when
// not a number), a percentage of a bounded one (0 of an unbounded one),
// automatic takes it all.
float resolve_size(const std::optional<zss::Dimension>& d, float maximum) {
  if (!d) return maximum;
  if (d->unit == zss::Dimension::Unit::Px) return std::isnan(d->value) ? maximum : std::min(maximum, d->value);
  // A share of an infinite size has no value, so the caller gets a finite 0.
  if (!std::isfinite(maximum)) return 0;
  // 50% of 400 gives 200, and anything above 100% is held to the maximum.
  return std::min(d->value * maximum / 100, maximum);
}

// floor(v) as an index, 0 below 0, `cap` beyond it.
std::size_t floor_index(double v, std::size_t cap) {
  // Written as a negation so that a value that is not a number also gives 0.
  if (!(v > 0)) return 0;
  // The check comes before the cast, because casting a double too large for the index type is
  // undefined. Infinity ends here as well.
  if (v >= static_cast<double>(cap)) return cap;
  return static_cast<std::size_t>(std::floor(v));
}

}  // namespace

std::size_t ListItemSource::count() const {
  if (const auto* held = std::get_if<Static>(&source)) return held->items.size();
  return std::get<Virtual>(source).count;
}

ListView ListView::virtual_new(std::size_t count, std::shared_ptr<const ListItemProvider> provider) {
  ListView view;
  view.props.items.source = ListItemSource::Virtual{count, std::move(provider)};
  return view;
}

// Each call wraps the function in a new shared pointer, which update() takes for a new provider,
// so it empties the cache. A caller that rebuilds often keeps the cached rows by passing the same
// shared pointer to the other overload.
ListView ListView::virtual_new(std::size_t count, ListItemProvider provider) {
  return virtual_new(count, std::make_shared<const ListItemProvider>(std::move(provider)));
}

std::unique_ptr<widget::Element> ListView::create_element() const { return std::make_unique<ListViewElement>(*this); }

// The element type alone decides, so a list with other items or another size takes over the
// element together with its scroll offset.
bool ListView::can_update(const widget::Element& element) const {
  return dynamic_cast<const ListViewElement*>(&element) != nullptr;
}

ListViewElement::ListViewElement(const ListView& view) {
  const ListView::Props& p = view.props;
  items = p.items;
  selected_signal = p.selected_signal;
  selected = p.selected;
  classes = p.classes;
  width = p.width;
  height = p.height;
  overscan = p.overscan;
  on_select = p.on_select;
  item_widget = p.item_widget;
  index_offset = p.index_offset;
  on_reach_top = p.on_reach_top;
  item_height = p.item_height;
  reach_top_threshold = p.reach_top_threshold;
  selection_mode = p.selection_mode;
  has_item_widget = item_widget != nullptr;
  // Only row widgets are children that have to be built; drawn rows need no rebuild.
  rebuild_pending = has_item_widget;
}

void ListViewElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* view = widget::downcast_widget<ListView>(widget);
  if (!view) return;
  const ListView::Props& p = view->props;
  // The cache holds the old provider's answers: it stays only for the same
  // provider over the same count.
  const ListItemSource::Virtual* before = items.virtual_source();
  const ListItemSource::Virtual* after = p.items.virtual_source();
  // Has to be worked out before items is replaced, since `before` points into it. Providers are
  // compared by pointer, not by what they return.
  const bool keep_cache = before && after && before->count == after->count && before->provider == after->provider;
  items = p.items;
  if (!keep_cache) {
    item_cache.clear();
    // An empty range covers no rows, so the next call that needs some fills the cache again.
    cached_range = {};
  }
  item_height = p.item_height;
  overscan = p.overscan;
  selection_mode = p.selection_mode;
  selected = p.selected;
  on_select = p.on_select;
  width = p.width;
  height = p.height;
  selected_signal = p.selected_signal;
  index_offset = p.index_offset;
  item_widget = p.item_widget;
  if (item_widget) {
    has_item_widget = true;
    rebuild_pending = true;
  } else {
    has_item_widget = false;
  }
  ensure_cached_for_viewport();
  mark_dirty(widget::kDirtyAll);
}

// Sizes set by the style replace those from the props, and what the style leaves out stays as it
// was.
void ListViewElement::style_applied(const zss::ComputedStyle& style) {
  if (fields.width) width = fields.width;
  if (fields.height) height = fields.height;
  if (const std::optional<float> h = pixels_of(style.get("item-height"))) item_height = *h;
}

// Row widgets may differ in height, so their measured column counts once it is known. Until then,
// and for drawn rows, the height is the row count times item_height.
float ListViewElement::total_height() const {
  if (has_item_widget && content_height > 0) return content_height;
  if (!rows_valid()) return 0;
  return static_cast<float>(count()) * item_height;
}

// Rows shorter than the box give 0, not a negative offset. 20 rows of 40 in a box of 300 give 500.
float ListViewElement::max_scroll() const { return std::max(0.0f, total_height() - bounds_.height); }

// Finds the rows in view, first up to but not including last, and widens them by overscan into the
// band. With rows of 40, a box of 300, offset 200 and overscan 2, the view is 5 to 13 and the band
// is 3 to 15.
RowBand ListViewElement::row_band() const {
  RowBand r;
  if (!rows_valid()) return r;
  const std::size_t n = count();
  const double h = bounds_.height;
  r.first = floor_index(static_cast<double>(scroll_y) / item_height, n);
  const std::size_t below = floor_index((static_cast<double>(scroll_y) + h) / item_height, n);
  // The row that holds the lower edge counts as visible too, hence the 1.
  r.last = std::min(n, below + 1);
  // The indexes are unsigned, so the comparison keeps the subtraction from wrapping near the top.
  r.band.start = r.first > overscan ? r.first - overscan : 0;
  // Overscan is held to n before it is added, so a huge setting can't overflow the sum.
  r.band.end = std::min(n, r.last + std::min(overscan, n));
  return r;
}

// A signal, when set, takes the place of the list's own selection. Its value counts from
// index_offset: with an offset of 10 and 5 rows, 12 means row 2, while 9 and 15 select nothing.
std::vector<std::size_t> ListViewElement::effective_selected() const {
  if (!selected_signal) return selected;
  const std::size_t value = selected_signal->get_untracked();
  if (value < index_offset || value - index_offset >= count()) return {};
  return {value - index_offset};
}

// Does not ask the provider; a virtual row that is not cached gives null. The pointer leads into
// items or the cache, so it must not be kept past an update or a cache refill.
const ListItem* ListViewElement::lookup(std::size_t index) const {
  if (const auto* held = std::get_if<ListItemSource::Static>(&items.source)) {
    return index < held->items.size() ? &held->items[index] : nullptr;
  }
  const auto it = item_cache.find(index);
  return it == item_cache.end() ? nullptr : &it->second;
}

// A row without a known item counts as disabled, so a click doesn't select it and the cursor
// doesn't turn into a pointer over it.
bool ListViewElement::is_item_disabled(std::size_t index) const {
  const ListItem* item = lookup(index);
  return !item || item->disabled;
}

void ListViewElement::ensure_cached_for_viewport() {
  const ListItemSource::Virtual* source = items.virtual_source();
  if (!source || !source->provider) return;
  const RowBand r = row_band();
  if (r.band.start >= cached_range.start && cached_range.end >= r.band.end) return;
  const std::size_t n = count();
  // Entries up to twice the overscan from the view are kept. With rows 50 to 60 in view and an
  // overscan of 5, that is 40 to 70 in a long enough list.
  const IndexRange keep{r.first > 2 * overscan ? r.first - 2 * overscan : 0,
                        std::min(n, r.last + std::min(2 * overscan, n))};
  // Dropping the entries outside that span keeps the cache from growing with the distance
  // scrolled.
  std::erase_if(item_cache, [&](const auto& entry) { return entry.first < keep.start || entry.first >= keep.end; });
  for (std::size_t i = r.band.start; i < r.band.end; ++i) {
    // Rows kept from an earlier fill are not asked for again.
    if (!item_cache.contains(i)) item_cache.emplace(i, (*source->provider)(i));
  }
  cached_range = keep;
}

Size ListViewElement::layout(const layout::Constraints& c) {
  const float w = resolve_size(width, c.max_width);
  const float available = resolve_size(height, c.max_height);
  // In an unbounded parent an automatic height becomes the height of all rows, so there is nothing
  // to scroll.
  const float h = std::isfinite(available) ? available : total_height();
  // Set before the next steps, because max_scroll() and the row band read the height from here.
  bounds_ = {0, 0, w, h};
  // A taller box or a shorter list can leave the old offset past the end.
  scroll_y = std::min(scroll_y, max_scroll());
  if (!has_item_widget) ensure_cached_for_viewport();
  return {w, h};
}

widget::LayoutHint ListViewElement::layout_hint() const {
  if (!has_item_widget) return widget::LayoutHint::Center{};
  widget::LayoutHint::Scroll hint;
  // The column of row widgets may take its full height, which then comes back through
  // set_content_size().
  hint.unbounded_height = true;
  return hint;
}

void ListViewElement::set_content_size(float /*width*/, float h) {
  if (has_item_widget) content_height = h;
}

// Gives no bar when everything fits. With a height of 300, a total of 1200 and offset 450, the
// thumb is a quarter of the track, 75, and half of the 225 left over puts it 112.5 below the top.
std::optional<ListViewElement::ScrollbarRects> ListViewElement::scrollbar_rects() const {
  const float h = bounds_.height;
  const float total = total_height();
  if (!(total > h)) return std::nullopt;
  const float w = fields.scrollbar_width.value_or(kBarWidth);
  const Rect track{bounds_.x + bounds_.width - w, bounds_.y, w, h};
  // At least 1, so the ratio below doesn't divide by zero when both the box and the content have
  // no height.
  const float seen = std::max(h, 1.0f);
  const float room = std::max(h, 0.0f);
  const float ratio = std::clamp(seen / std::max(total, seen), 0.0f, 1.0f);
  // A long list still gets a thumb of 30 to grab, but in a box lower than that the thumb is only
  // as long as the track.
  const float length = std::min(std::max(ratio * room, 30.0f), room);
  const float span = total - seen;
  const float progress = span > 0 ? std::clamp(scroll_y / span, 0.0f, 1.0f) : 0.0f;
  return ScrollbarRects{track, {track.x, bounds_.y + (room - length) * progress, w, length}};
}

// Calls back once on entering the zone at the top and arms again only after leaving it. With a
// threshold of 50, going from 80 to 40 calls, 40 to 10 doesn't, and a move to 60 arms it for the
// next time.
void ListViewElement::check_reach_top() {
  if (!on_reach_top) return;
  if (scroll_y <= reach_top_threshold && reach_top_armed) on_reach_top->call();
  reach_top_armed = scroll_y > reach_top_threshold;
}

// Takes the offset as it is, so callers clamp it first, and they also ask for the repaint. The
// result tells whether the offset changed.
bool ListViewElement::scroll_to(float offset) {
  if (offset == scroll_y || std::isnan(offset)) return false;
  scroll_y = offset;
  if (!has_item_widget) ensure_cached_for_viewport();
  check_reach_top();
  return true;
}

// With the list at y 50, offset 100 and rows of 40, a pointer at 130 is 180 into the content,
// which is row 4. Space below the last row gives no row.
std::optional<std::size_t> ListViewElement::row_at(float y) const {
  if (!rows_valid()) return std::nullopt;
  const double row = std::floor((static_cast<double>(y) - bounds_.y + scroll_y) / item_height);
  if (!(row >= 0) || row >= static_cast<double>(count())) return std::nullopt;
  return static_cast<std::size_t>(row);
}

EventResult ListViewElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  // Row widgets receive hover and selection as arguments when they are built, so a change needs
  // new ones. Drawn rows read both at each draw.
  const auto rebuild = [this] {
    if (has_item_widget) rebuild_pending = true;
  };
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const lumbra2::input::Point p = move->position;
    const std::optional<ScrollbarRects> bar = scrollbar_rects();
    // Comes before the hit test, so a drag goes on when the pointer leaves the list.
    if (scrollbar_dragging) {
      if (!bar) return EventResult::Handled;
      const float h = bounds_.height;
      const float total = total_height();
      const float thumb = std::max(h * h / total, 20.0f);
      // A list no taller than the drag thumb has no room to drag in.
      if (h - thumb > 0) {
        const float m = max_scroll();
        // Turns the thumb's place back into an offset. With a thumb of 75 in a track of 300 and
        // 900 to scroll, a thumb top at 112.5 gives 112.5 / 225 * 900 = 450.
        scroll_to(std::clamp((p.y - bounds_.y - drag_grab_offset) / (h - thumb) * m, 0.0f, m));
      }
      ctx.cursor = core::CursorKind::Default;
      repaint(ctx);
      return EventResult::Handled;
    }
    // Leaving the list clears the hover state, but the move is answered as ignored since it
    // belongs to whatever is under the pointer now.
    if (!hit_test(p.x, p.y)) {
      if (hovered) {
        hovered.reset();
        scrollbar_hovered = false;
        rebuild();
        repaint(ctx);
      } else if (scrollbar_hovered) {
        scrollbar_hovered = false;
        repaint(ctx);
      }
      return EventResult::Ignored;
    }
    if (bar) {
      const bool on_track = bar->track.contains(p.x, p.y);
      if (on_track != scrollbar_hovered) {
        scrollbar_hovered = on_track;
        repaint(ctx);
      }
      // The track lies over the rows, so a pointer on it hovers no row.
      if (on_track) {
        ctx.cursor = core::CursorKind::Default;
        if (hovered) {
          hovered.reset();
          rebuild();
          repaint(ctx);
        }
        return EventResult::Handled;
      }
    } else if (scrollbar_hovered) {
      scrollbar_hovered = false;
      repaint(ctx);
    }
    const std::optional<std::size_t> row = row_at(p.y);
    // Moves within one row stop here and cause no rebuild or repaint.
    if (row != hovered) {
      hovered = row;
      rebuild();
      repaint(ctx);
    }
    if (row && !is_item_disabled(*row)) ctx.cursor = core::CursorKind::Pointer;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    const lumbra2::input::Point p = down->position;
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(p.x, p.y)) return EventResult::Ignored;
    if (const std::optional<ScrollbarRects> bar = scrollbar_rects(); bar && bar->track.contains(p.x, p.y)) {
      if (bar->thumb.contains(p.x, p.y)) {
        scrollbar_dragging = true;
        // Remembers where the thumb was grabbed, so that it doesn't jump to the pointer on the
        // first move.
        drag_grab_offset = p.y - bar->thumb.y;
        repaint(ctx);
        return EventResult::Handled;
      }
      const float h = bounds_.height;
      const float t = bar->thumb.height;
      // A thumb as long as the track leaves no room to jump in.
      if (h - t > 0) {
        const float m = max_scroll();
        // Centers the thumb on the click: at 150 in a track of 300 with a thumb of 75, (150 -
        // 37.5) / 225 is half of the way.
        scroll_to(std::clamp((p.y - bounds_.y - t / 2) / (h - t) * m, 0.0f, m));
      }
      scrollbar_dragging = true;
      // The press goes on as a drag that holds the thumb by its middle, which matches the jump
      // above.
      drag_grab_offset = t / 2;
      repaint(ctx);
      return EventResult::Handled;
    }
    const std::optional<std::size_t> row = row_at(p.y);
    // The click still counts as handled, but it changes no selection and on_select is not called.
    if (!row || is_item_disabled(*row)) return EventResult::Handled;
    const std::size_t index = *row;
    switch (selection_mode) {
      case ListSelectionMode::None: break;
      case ListSelectionMode::Single:
        selected = {index};
        // The signal counts from index_offset, while selected holds plain row indexes.
        if (selected_signal) selected_signal->set(index + index_offset);
        break;
      case ListSelectionMode::Multiple:
        // A second click takes the row out again. The list keeps the order of the clicks, not of
        // the rows.
        if (const auto it = std::find(selected.begin(), selected.end(), index); it != selected.end()) {
          selected.erase(it);
        } else {
          selected.push_back(index);
        }
        break;
    }
    // Runs after the selection has changed, with the row index without index_offset. It is also
    // called when a row is taken out and when the mode is None.
    call_if_set(on_select, index);
    rebuild();
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    // There is no hit test, so letting go outside the list ends the drag too.
    if (up->button != lumbra2::input::MouseButton::Left || !scrollbar_dragging) return EventResult::Ignored;
    scrollbar_dragging = false;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* wheel = std::get_if<lumbra2::input::MouseWheel>(&event)) {
    if (!hit_test(wheel->position.x, wheel->position.y)) return EventResult::Ignored;
    // A positive delta scrolls up. max_scroll() is at least 0, so the result stays between 0 and
    // the end.
    const float next = std::min(std::max(0.0f, scroll_y - wheel->delta), max_scroll());
    // A wheel step at either end changes nothing and is ignored, which leaves the event to others.
    if (!(std::abs(next - scroll_y) > 0.01f)) return EventResult::Ignored;
    scroll_to(next);
    // Brings the bar back at full strength and starts the wait before the fade again.
    scrollbar.opacity = 1;
    scrollbar.idle_time = 0;
    repaint(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

// The result tells whether another frame is needed. Always and Never jump to their opacity and
// report only the frame that changed it, while Auto keeps asking through the wait and the fade.
bool ListViewElement::animate(widget::TickDuration tick) {
  const float dt = std::chrono::duration<float>(tick).count();
  const zss::ScrollbarPolicy policy = fields.scrollbar_policy.value_or(zss::ScrollbarPolicy::Auto);
  const float delay = fields.scrollbar_fade_delay.value_or(1.5f);
  scrollbar.dragging = scrollbar_dragging;
  scrollbar.hovered = scrollbar_hovered;
  bool changed = false;
  switch (policy) {
    case zss::ScrollbarPolicy::Always:
      if (std::abs(scrollbar.opacity - 1) > 0.001f) {
        scrollbar.opacity = 1;
        changed = true;
      }
      break;
    case zss::ScrollbarPolicy::Never:
      if (scrollbar.opacity > 0.001f) {
        scrollbar.opacity = 0;
        changed = true;
      }
      break;
    case zss::ScrollbarPolicy::Auto:
      if (scrollbar.opacity <= 0) return false;
      if (scrollbar.hovered || scrollbar.dragging) {
        // The wait starts over for as long as the pointer is on the bar or drags it.
        scrollbar.idle_time = 0;
        return false;
      }
      // The idle wait before the fade needs frames too.
      scrollbar.idle_time += dt;
      if (scrollbar.idle_time > delay) {
        // A fade from full strength takes a third of a second, so with the default delay of 1.5
        // the bar is gone about 1.83 seconds after the last wheel step.
        scrollbar.opacity = std::max(0.0f, scrollbar.opacity - 3 * dt);
        mark_dirty(widget::kDirtyRender);
      }
      return true;
  }
  if (changed) mark_dirty(widget::kDirtyRender);
  return changed;
}

void ListViewElement::draw_scrollbar(render::DisplayList& list) const {
  const float total = total_height();
  if (!(total > bounds_.height)) return;
  const core::Color base = fields.color.value_or(fields.border_color.value_or(core::Color::from_hex("#9CA3AF")));
  const zss::ScrollbarStyle style = fields.scrollbar_style(base);
  float opacity = scrollbar.opacity;
  // Doesn't rely on animate() having raised the opacity already.
  if (style.policy == zss::ScrollbarPolicy::Always) opacity = 1;
  if (style.policy == zss::ScrollbarPolicy::Never || opacity <= 0) return;
  // The flags in the stored state are only refreshed by animate(), so the copy takes the current
  // ones.
  zss::ScrollbarState state = scrollbar;
  state.hovered = scrollbar_hovered;
  state.dragging = scrollbar_dragging;
  zss::render_vertical(list, bounds_, total, scroll_y, style, state, opacity);
}

namespace {

struct Frame {
  core::Color background;
  core::Color border;
  float border_width = 1;
  dl::Radii radii{8, 8, 8, 8};
};

// Fills in what the style leaves open, for the frame, the border and the row tints alike.
Frame frame_of(const zss::ZssFields& fields, const Rect& b) {
  Frame f;
  f.background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  f.border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  f.border_width = fields.border_width.value_or(1.0f);
  if (fields.border_radius) {
    const float side = std::min(b.width, b.height);
    for (std::size_t k = 0; k < 4; ++k) {
      const zss::Dimension& d = (*fields.border_radius)[k];
      // A percentage is taken of the shorter side: 50% of a 40 by 100 box gives 20. An unbounded
      // side gives square corners.
      f.radii[k] = d.unit == zss::Dimension::Unit::Px ? d.value : (std::isfinite(side) ? d.value * side / 100 : 0);
    }
  }
  return f;
}

}  // namespace

void ListViewElement::draw_frame(render::DisplayList& list) const {
  const Frame f = frame_of(fields, bounds_);
  if (f.background.a <= 0.001f && f.border.a <= 0.001f) return;
  if (f.border_width > 0 && f.border.a > 0.001f) {
    list.push_rect_bordered(bounds_, f.background, f.radii, dl::Border{f.border, f.border_width});
  } else {
    list.push_rect(bounds_, f.background, f.radii);
  }
}

// The rows reach the edges and cover the border drawn with the frame, so it is drawn again on top.
// The clear fill leaves the rows visible.
void ListViewElement::draw_border(render::DisplayList& list) const {
  const Frame f = frame_of(fields, bounds_);
  if (f.border_width > 0 && f.border.a > 0.001f) {
    list.push_rect_bordered(bounds_, core::Color{0, 0, 0, 0}, f.radii, dl::Border{f.border, f.border_width});
  }
}

void ListViewElement::draw_rows(render::DisplayList& list) const {
  const Frame f = frame_of(fields, bounds_);
  const Rect& b = bounds_;
  const float ih = item_height;
  const RowBand r = row_band();
  const std::vector<std::size_t> chosen = effective_selected();
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
  for (std::size_t i = r.band.start; i < r.band.end; ++i) {
    const ListItem* item = lookup(i);
    if (!item) continue;
    // The offset is taken off here because no transform is pushed for drawn rows.
    const float y = b.y + static_cast<float>(i) * ih - scroll_y;
    const Rect row{b.x, y, b.width, ih};
    const bool is_selected = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    const bool is_hovered = hovered == i;
    // A row gets one tint at most: selection goes before hover, and hover before the darker odd
    // rows.
    if (is_selected) {
      list.push_rect(row, with_alpha(accent, 0.15f), {0, 0, 0, 0});
    } else if (is_hovered && !item->disabled) {
      list.push_rect(row, scaled(f.background, 0.97f), {0, 0, 0, 0});
    } else if (i % 2 == 1) {
      list.push_rect(row, scaled(f.background, 0.985f), {0, 0, 0, 0});
    }
    // Rounded to a whole pixel so that the thin line isn't blurred at fractional offsets. The
    // first row of the band has no line above it.
    if (i > r.band.start) list.push_rect({b.x + 12, std::round(y), b.width - 24, 1}, with_alpha(f.border, 0.15f), {0, 0, 0, 0});

    core::Color secondary;
    if (item->disabled) {
      if (fields.icon_color_disabled) {
        secondary = *fields.icon_color_disabled;
      } else {
        secondary = fields.icon_color.value_or(text);
        // Only a borrowed color is dimmed; a disabled color set by the style is used as it is.
        secondary.a *= 0.38f;
      }
    } else if (is_selected) {
      secondary = fields.icon_color_selected.value_or(fields.accent_color.value_or(fields.icon_color.value_or(text)));
    } else if (is_hovered) {
      secondary = fields.icon_color_hover.value_or(fields.icon_color.value_or(text));
    } else {
      secondary = fields.icon_color.value_or(text);
    }
    // Applies on top of the choice above, so a disabled icon at an opacity of 0.5 ends at 0.19 of
    // the borrowed color's alpha.
    if (fields.icon_opacity) secondary.a *= std::clamp(*fields.icon_opacity, 0.0f, 1.0f);
    const core::Color title_color = item->disabled ? with_alpha(text, 0.3f) : text;

    float tx = b.x + 16;
    if (item->icon) {
      list.push_text(*item->icon, {b.x + 16, y + (ih - 18) / 2, 24, 18}, secondary, 18);
      // The left margin of 16, the icon's 24 and a space of 8.
      tx = b.x + 48;
    }
    const float tw = b.width - (tx - b.x) - 16;
    // In a row of 56 a lone title starts at 21. With a second line it starts at 12, and the second
    // line at 30.
    const float top = item->secondary ? ih / 2 - 16 : (ih - 14) / 2;
    list.push_text(item->title, {tx, y + top, tw, 16}, title_color, 14);
    if (item->secondary) {
      list.push_text(*item->secondary, {tx, y + ih / 2 + 2, tw, 14}, with_alpha(secondary, secondary.a * 0.75f), 12);
    }
    if (item->trailing) {
      list.push_text(*item->trailing, {b.x + b.width - 60, y + (ih - 12) / 2, 44, 14},
                     with_alpha(secondary, secondary.a * 0.6f), 12);
    }
  }
}

void ListViewElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  draw_frame(list);
  list.push_clip(bounds_);
  if (has_item_widget) {
    // Clip and transform stay open on return, so that the row widgets drawn next are cut to the
    // box and moved by the offset. post_build_display_list() closes them.
    list.push_transform(core::Transform::translate(0, -scroll_y));
    return;
  }
  draw_rows(list);
  draw_scrollbar(list);
  list.pop_clip();
  draw_border(list);
}

void ListViewElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!has_item_widget) return;
  // Closed in the reverse of the order in which they were opened. The bar then gets a clip of its
  // own, as it must not move with the content.
  list.pop_transform();
  list.pop_clip();
  list.push_clip(bounds_);
  draw_scrollbar(list);
  list.pop_clip();
  draw_border(list);
}

// Goes through all items, not just those in view, because the scroll height is measured from the
// whole column. A virtual source is asked for each item again on each rebuild, without the cache.
std::vector<std::unique_ptr<Widget>> ListViewElement::build_children() {
  std::vector<std::unique_ptr<Widget>> out;
  if (!item_widget) return out;
  const std::vector<std::size_t> chosen = effective_selected();
  containers::Column column;
  const std::size_t n = count();
  const auto* held = std::get_if<ListItemSource::Static>(&items.source);
  const ListItemSource::Virtual* source = items.virtual_source();
  for (std::size_t i = 0; i < n; ++i) {
    const bool is_selected = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    const bool is_hovered = hovered == i;
    std::unique_ptr<Widget> row;
    if (held) {
      row = (*item_widget)(i, held->items[i], is_selected, is_hovered);
    } else if (source->provider) {
      row = (*item_widget)(i, (*source->provider)(i), is_selected, is_hovered);
    }
    // An item whose builder returns null gets no row, so a child's place in the column can differ
    // from its item index.
    if (row) column = std::move(column).child(std::move(row));
  }
  out.push_back(std::make_unique<containers::Column>(std::move(column)));
  return out;
}

std::optional<widget::AccessibilityInfo> ListViewElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  // Gives the full number of items, not just the rows in view.
  info.label = "List with " + std::to_string(count()) + " items";
  info.role = widget::A11yRole::List;
  return info;
}

}  // namespace lumbra2::widgets::data
