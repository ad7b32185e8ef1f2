/*
 * Keeps a map centre (lat_, lon_) and zoom_, draws the tiles around them, and lets input, frame
 * ticks and new props change them. Building the display list lays out a tile grid from those three
 * values, fills each cell from the atlas, the loader or a scaled ancestor, then puts markers and
 * the attribution strip on top. A press, a touch or the wheel over the map cancels a running
 * flight, so the two do not fight over the centre. Each tick advances the flight, adopts a swapped
 * shared provider and reports whether more frames are wanted. The shared atlas and provider are
 * used under their own mutexes.
 */
#include "lumbra2/widgets/visual/map_view.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "lumbra2/effects/filter.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::visual {

namespace dl = render::display_list;
using gpu::TileKey;
using map_view::geo_to_pixel;
using map_view::lat_to_tile_y;
using map_view::pixel_to_geo;
using map_view::tile_y_to_lat;
using map_view::TileEntry;
using Point = lumbra2::input::Point;

namespace {

constexpr core::Color kWater{0.678f, 0.847f, 0.902f, 1.0f};
constexpr core::Color kPlaceholder{0.9f, 0.9f, 0.9f, 1.0f};
constexpr core::Color kWhite{1, 1, 1, 1};
constexpr dl::Radii kSquare{0, 0, 0, 0};
constexpr float kWheelStep = 12;

// Web Mercator's y runs to infinity at the poles, so the centre has to stay inside the limit.
double clamp_lat(double lat) { return std::clamp(lat, -kMaxMapLatitude, kMaxMapLatitude); }

// Rounds to the nearest level and clamps while still a double, because casting an out-of-range
// double to an integer is undefined. 5.6 gives 6, 0.2 gives 1.
std::uint8_t clamp_zoom_f64(double z) { return static_cast<std::uint8_t>(std::clamp(std::round(z), 1.0, 19.0)); }

// The slot holds x, y, width and height as fractions of the atlas, not two corners.
core::Rect uv_of(const gpu::TileSlot& slot) { return {slot.uv[0], slot.uv[1], slot.uv[2], slot.uv[3]}; }

// Strict comparisons: rectangles that only share an edge do not meet.
bool meets(const core::Rect& a, const core::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

}  // namespace

// Clamps before narrowing; cast first, 256 would wrap to 0 and end as 1 instead of 19.
std::uint8_t clamp_map_zoom(std::uint32_t zoom) { return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(zoom, 1, 19)); }

// --- Tiles -------------------------------------------------------------------

TileCellDraw resolve_tile_cell(dl::DisplayList& list, gpu::TileAtlas& atlas, TileLoader& loader,
                               const TileProvider& provider, const TileKey& key, const core::Rect& cell,
                               bool may_load) {
  // A hit returns before the loader is asked, so a tile already in the atlas makes no request.
  if (const auto slot = atlas.get_tile(key)) {
    list.push_image(cell, 0, uv_of(*slot), kWhite);
    return {TileCellDraw::Kind::Atlas, key, uv_of(*slot)};
  }
  if (may_load) {
    const TileEntry entry = loader.request_tile(key, [&] { return provider.tile_url(key.x, key.y, key.z); });
    if (entry.state == TileEntry::State::Ready && entry.pixels) {
      if (const auto slot = atlas.insert_tile(key, *entry.pixels)) {
        list.push_image(cell, 0, uv_of(*slot), kWhite);
        return {TileCellDraw::Kind::Loaded, key, uv_of(*slot)};
      }
    }
  }
  // Tries the nearest ancestor first, as it is the least magnified. The test against key.z keeps
  // the level from going below 0: a tile at zoom 2 tries levels 1 and 0 only.
  for (std::uint8_t d = 1; d <= 3 && d <= key.z; ++d) {
    const TileKey up{key.x >> d, key.y >> d, static_cast<std::uint8_t>(key.z - d), key.provider_id};
    const auto slot = atlas.get_tile(up);
    if (!slot) continue;
    // Picks the part of the ancestor this cell covers. With d = 2 and key (13, 6) the ancestor is
    // (3, 1), s is 0.25 and mask is 3; 13 & 3 = 1 and 6 & 3 = 2, so the part starts one quarter
    // across and two quarters down the slot.
    const float s = 1.0f / static_cast<float>(1u << d);
    const std::uint32_t mask = (1u << d) - 1;
    const core::Rect uv{slot->uv[0] + slot->uv[2] * s * static_cast<float>(key.x & mask),
                        slot->uv[1] + slot->uv[3] * s * static_cast<float>(key.y & mask), slot->uv[2] * s,
                        slot->uv[3] * s};
    list.push_image(cell, 0, uv, kWhite);
    return {TileCellDraw::Kind::Ancestor, up, uv};
  }
  list.push_rect(cell, kPlaceholder, kSquare);
  return {TileCellDraw::Kind::Placeholder, key, {}};
}

void draw_tiles(dl::DisplayList& list, gpu::TileAtlas& atlas, TileLoader& loader, const TileProvider& provider,
                const std::vector<map_view::TileCell>& cells, const core::Rect& bounds) {
  // Runs once per call and before any cell asks, since the requests that follow belong to this
  // frame.
  loader.begin_frame();
  const auto draw = [&](const map_view::TileCell& c, bool may_load) {
    return resolve_tile_cell(list, atlas, loader, provider, {c.x, c.y, c.z, provider.id},
                             {c.left, c.top, 256, 256}, may_load);
  };
  if (cells.size() <= gpu::kTileSlots) {
    for (const map_view::TileCell& c : cells) (void)draw(c, true);
    return;
  }
  // More cells than slots: a tile put in now could take the slot of one
  // already drawn. The visible cells go first; once the frame has drawn as
  // many distinct atlas tiles as there are slots, nothing more is put in.
  std::unordered_set<TileKey, gpu::TileKeyHash> drawn;
  // Each cell matches exactly one of the two passes, so none is drawn twice or left out.
  const auto pass = [&](bool inside) {
    for (const map_view::TileCell& c : cells) {
      if (meets({c.left, c.top, 256, 256}, bounds) != inside) continue;
      const TileCellDraw d = draw(c, drawn.size() < gpu::kTileSlots);
      // The key of an ancestor is the ancestor's own, so four cells drawn from one parent count as
      // one slot. A placeholder uses no slot and is not counted.
      if (d.kind != TileCellDraw::Kind::Placeholder) drawn.insert(d.key);
    }
  };
  pass(true);
  pass(false);
}

// --- Builder -----------------------------------------------------------------

std::unique_ptr<widget::Element> MapView::create_element() const { return std::make_unique<MapViewElement>(*this); }

// Accepts just this element type; the reused element keeps its centre, zoom and gestures, which
// update() does not take from the props.
bool MapView::can_update(const widget::Element& element) const {
  return dynamic_cast<const MapViewElement*>(&element) != nullptr;
}

// The props' lat, lon and zoom are read only here. Later props move the map through fly_to alone,
// so a rebuild does not undo the user's panning.
MapViewElement::MapViewElement(const MapView& view)
    : clock(view.props.clock),
      markers_(view.props.markers),
      width_(view.props.width),
      height_(view.props.height),
      provider_(view.props.provider),
      loader_(std::make_shared<TileLoader>(view.props.tile_cache)),
      lat_(view.props.lat),
      lon_(view.props.lon),
      zoom_(view.props.zoom),
      shared_provider_(view.props.shared_provider) {}

void MapViewElement::mount(widget::ElementTree& tree) {
  WidgetElement::mount(tree);
  // An atlas given earlier through set_atlas() wins over the tree's.
  if (!atlas_) atlas_ = tree.tile_atlas;
}

void MapViewElement::take_provider(TileProvider next) {
  // The old id must be read before provider_ is overwritten below. With an unchanged id the
  // loader's and the atlas's tiles stay, and only the provider's other data is replaced.
  if (next.id != provider_.id) {
    loader_->clear_provider(provider_.id);
    if (atlas_) {
      std::lock_guard lock(atlas_->mutex);
      atlas_->atlas.clear_provider(provider_.id);
    }
  }
  provider_ = std::move(next);
}

void MapViewElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const MapView* view = widget::downcast_widget<MapView>(widget);
  if (!view) return;
  const MapView::Props& p = view->props;
  take_provider(p.provider);
  markers_ = p.markers;
  width_ = p.width;
  height_ = p.height;
  // An empty clock leaves the current one in place.
  if (p.clock) clock = p.clock;
  if (p.fly_to) {
    const MapView::FlyTarget& t = *p.fly_to;
    // Repeating the target of a running flight does not restart it, so rebuilds in mid-flight are
    // harmless to its timing. Zooms are whole levels, so a difference above 0.5 means any other
    // level.
    const bool moved = !fly_.target || std::fabs(t.lat - fly_.target->lat) > 1e-8 ||
                       std::fabs(t.lon - fly_.target->lon) > 1e-8 ||
                       std::fabs(static_cast<double>(t.zoom) - static_cast<double>(fly_.target->zoom)) > 0.5;
    if (moved || !fly_.animation) {
      fly_.animation = zss::animation::Animation::tween(0, 1, std::chrono::milliseconds(p.duration_ms), p.easing);
      // Starts from where the view is now, so a new target in mid-flight turns the path without a
      // jump.
      fly_.from_lat = lat_;
      fly_.from_lon = lon_;
      fly_.from_zoom = zoom_;
      fly_.target = t;
    }
  }
  mark_dirty(widget::kDirtyRender);
}

widget::Size MapViewElement::layout(const layout::Constraints& c) {
  // Unset, NaN or too large all give the maximum: 500 under a maximum of 300 becomes 300.
  const auto capped = [](std::optional<float> v, float max) {
    return !v ? max : (std::isnan(*v) || *v > max ? max : *v);
  };
  const float w = capped(width_, c.max_width);
  // With no height set and an unbounded parent the maximum is infinite, so 400 is used instead.
  const float h = height_ ? capped(height_, c.max_height) : (std::isfinite(c.max_height) ? c.max_height : 400.0f);
  return store_size({w, h});
}

// --- Drawing -----------------------------------------------------------------

std::optional<std::vector<effects::FilterEffect>> MapViewElement::active_filter() const {
  // A running keyframe animation's filter comes first, then a non-empty transition chain, then the
  // plain style value.
  if (fields.keyframe_animation.has_value() && fields.keyframe_animation->is_running()) {
    if (auto list = fields.keyframe_animation->current_values().filter()) return list;
  }
  if (auto running = fields.transitions.filter_chain(); running && !running->empty()) return running;
  return fields.filter;
}

void MapViewElement::build_display_list(dl::DisplayList& list, const widget::Rect& /*clip*/) {
  const widget::Rect b = bounds_;
  list.push_clip(b);
  effect_open_ = false;
  if (const auto filter = active_filter(); filter && !filter->empty()) {
    std::vector<dl::Effect> kept;
    for (const effects::FilterEffect& f : *filter) {
      dl::Effect e = f.to_effect();
      // Identity effects are dropped; one survivor is pushed as it is, several become a chain in
      // their original order. If none survives, a default effect is still pushed, so the pop at
      // the end always has its layer.
      if (!e.is_identity()) kept.push_back(std::move(e));
    }
    dl::Effect effect;
    if (kept.size() == 1) effect = std::move(kept.front());
    if (kept.size() > 1) effect = dl::Effect::make_chain(std::move(kept));
    list.push_effect_layer(std::move(effect), b);
    effect_open_ = true;
  }
  // Shows wherever no tile is drawn, and fills the whole view when there is no atlas.
  list.push_rect(b, kWater, kSquare);
  if (atlas_) {
    // Held for the whole tile pass, because resolving a cell both looks up slots and inserts into
    // them.
    std::lock_guard lock(atlas_->mutex);
    draw_tiles(list, atlas_->atlas, *loader_, provider_,
               map_view::tile_grid(lat_, lon_, zoom_, b.x, b.y, b.width, b.height), b);
  }
  list.push_z_barrier();

  // One instant serves every marker, so scale, opacity and expiry agree within the frame.
  const Instant t = now();
  for (const MapMarker& m : markers_) {
    if (m.is_expired(t)) continue;
    const float opacity = m.current_opacity(t);
    if (opacity <= 0.001f) continue;
    const float s = m.size * m.current_scale(t);
    const auto [px, py] = geo_to_pixel(m.lat, m.lon, lat_, lon_, zoom_, b.width, b.height);
    const float mx = b.x + px, my = b.y + py;
    // The disc reaches s / 2 from its centre, so a margin of s never drops a disc that is partly
    // in view.
    if (mx < b.x - s || mx > b.x + b.width + s || my < b.y - s || my > b.y + b.height + s) continue;
    core::Color disc = m.color;
    disc.a *= opacity;
    list.push_rect({mx - s / 2, my - s / 2, s, s}, disc, {s / 2, s / 2, s / 2, s / 2});
    const float dot = 0.4f * s, r = 0.2f * s;
    list.push_rect({mx - dot / 2, my - dot / 2, dot, dot}, {1, 1, 1, opacity}, {r, r, r, r});
    if (m.label) {
      const std::size_t chars = support::utf8::char_count(*m.label);
      // Without a measurer each character counts as 0.6 of the size 12: five characters give 36,
      // and the box with its padding is 44 wide.
      const float tw = text_measure ? text_measure->measure_text_width(*m.label, 12, chars)
                                    : static_cast<float>(chars) * 12 * 0.6f;
      // 18 high and starting 22 above the disc's top, so a gap of 4 remains.
      const widget::Rect box{mx - (tw + 8) / 2, my - s / 2 - 22, tw + 8, 18};
      list.push_rect(box, {0.15f, 0.15f, 0.15f, 0.85f * opacity}, {4, 4, 4, 4});
      list.push_text_centered(*m.label, {box.x + 4, box.y + 1, box.width - 8, 16}, {1, 1, 1, opacity}, 11);
    }
  }

  list.push_rect({b.x, b.y + b.height - 18, b.width, 18}, {1.0f, 1.0f, 1.0f, 0.7f}, kSquare);
  list.push_text(provider_.attribution, {b.x + 4, b.y + b.height - 16, b.width - 8, 14}, {0.2f, 0.2f, 0.2f, 1.0f},
                 10);
  // Popped in the reverse of the push order: the layer was opened inside the clip.
  if (effect_open_) list.pop_effect_layer();
  list.pop_clip();
}

// --- Input -------------------------------------------------------------------

void MapViewElement::pan_from(double lat0, double lon0, float dx, float dy) {
  // The world is 256 * 2^zoom pixels wide, so at zoom 2 (1024 pixels) dragging 128 to the right
  // moves the centre 45 degrees west. Latitude is not linear in pixels and goes through tile rows,
  // 256 pixels to a row.
  lon_ = lon0 - static_cast<double>(dx) * 360.0 / (256.0 * std::ldexp(1.0, zoom_));
  lat_ = clamp_lat(tile_y_to_lat(lat_to_tile_y(lat0, zoom_) - static_cast<double>(dy) / 256.0, zoom_));
}

bool MapViewElement::zoom_about(int step, Point at) {
  const int next = step > 0 ? std::min<int>(provider_.max_zoom, zoom_ + 1) : std::max(1, zoom_ - 1);
  if (next == zoom_) return false;
  const Point p{at.x - bounds_.x, at.y - bounds_.y};
  // Finds the place under the pointer at the old and the new zoom, then shifts the centre by the
  // difference to bring the old place back towards the pointer. At the view's middle the
  // difference is zero.
  const auto [old_lat, old_lon] = pixel_to_geo(p.x, p.y, lat_, lon_, zoom_, bounds_.width, bounds_.height);
  const auto [new_lat, new_lon] =
      pixel_to_geo(p.x, p.y, lat_, lon_, static_cast<std::uint8_t>(next), bounds_.width, bounds_.height);
  lat_ = clamp_lat(lat_ + (old_lat - new_lat));
  lon_ += old_lon - new_lon;
  zoom_ = static_cast<std::uint8_t>(next);
  return true;
}

void MapViewElement::redraw(EventContext& ctx) {
  mark_dirty(widget::kDirtyRender);
  ctx.dirty |= widget::kDirtyRender;
}

EventResult MapViewElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  namespace in = lumbra2::input;
  if (const auto* e = std::get_if<in::MouseDown>(&event)) {
    if (!hit_test(e->position.x, e->position.y)) return EventResult::Ignored;
    // Otherwise the next tick would overwrite the dragged centre.
    fly_.animation.reset();
    // Remembers the centre at the press; moves apply the total offset to it, so rounding does not
    // build up from event to event.
    drag_ = Drag{e->position, lat_, lon_};
    ctx.cursor = core::CursorKind::Grabbing;
    return EventResult::Handled;
  }
  if (const auto* e = std::get_if<in::MouseMove>(&event)) {
    // No hit test here: a drag goes on when the pointer leaves the map.
    if (drag_) {
      pan_from(drag_->lat, drag_->lon, e->position.x - drag_->start.x, e->position.y - drag_->start.y);
      ctx.cursor = core::CursorKind::Grabbing;
      redraw(ctx);
      return EventResult::Handled;
    }
    if (hit_test(e->position.x, e->position.y)) ctx.cursor = core::CursorKind::Grab;
    return EventResult::Ignored;
  }
  if (std::holds_alternative<in::MouseUp>(event)) {
    if (!drag_) return EventResult::Ignored;
    drag_.reset();
    ctx.cursor = core::CursorKind::Default;
    return EventResult::Handled;
  }
  if (const auto* e = std::get_if<in::MouseWheel>(&event)) {
    if (!hit_test(e->position.x, e->position.y)) return EventResult::Ignored;
    fly_.animation.reset();
    wheel_ += e->delta;
    // Small deltas add up: 5, 5 and 5 zoom on the third event. The sum then restarts at 0, so the
    // surplus 3 is dropped, and one large delta is still a single level.
    if (std::fabs(wheel_) < kWheelStep) return EventResult::Handled;
    const int step = wheel_ > 0 ? 1 : -1;
    wheel_ = 0;
    if (zoom_about(step, e->position)) redraw(ctx);
    return EventResult::Handled;
  }
  if (const auto* e = std::get_if<in::TouchStart>(&event)) {
    if (!hit_test(e->position.x, e->position.y)) return EventResult::Ignored;
    fly_.animation.reset();
    touches_[e->id] = e->position;
    // One finger drags; a second ends the drag and starts a pinch. Further fingers change neither.
    if (touches_.size() == 1) {
      drag_ = Drag{e->position, lat_, lon_};
    } else if (touches_.size() == 2) {
      drag_.reset();
      const Point a = touches_.begin()->second, b = std::next(touches_.begin())->second;
      pinch_ = Pinch{distance(a, b), midpoint(a, b)};
    }
    return EventResult::Handled;
  }
  if (const auto* e = std::get_if<in::TouchMove>(&event)) {
    const auto it = touches_.find(e->id);
    // A finger that went down outside the map was not recorded, so its moves are left to others.
    if (it == touches_.end()) return EventResult::Ignored;
    it->second = e->position;
    if (touches_.size() == 1 && drag_) {
      pan_from(drag_->lat, drag_->lon, e->position.x - drag_->start.x, e->position.y - drag_->start.y);
      redraw(ctx);
      return EventResult::Handled;
    }
    if (touches_.size() != 2) return EventResult::Ignored;
    if (!pinch_) return EventResult::Handled;
    const Point a = touches_.begin()->second, b = std::next(touches_.begin())->second;
    const float d = distance(a, b);
    const Point m = midpoint(a, b);
    // Fingers starting at the same point give distance 0; a ratio of 1 avoids the division and
    // allows panning only.
    const float r = pinch_->distance > 0 ? d / pinch_->distance : 1.0f;
    if (r > 1.5f || r < 0.67f) {
      (void)zoom_about(r > 1.5f ? 1 : -1, m);
      // The next level is measured from here: from 100 apart, 151 zooms in once, and the next step
      // needs more than 226.5.
      pinch_->distance = d;
      redraw(ctx);
    } else if (std::fabs(m.x - pinch_->midpoint.x) > 2 || std::fabs(m.y - pinch_->midpoint.y) > 2) {
      // Works from the current centre with only the shift since the stored midpoint, which must
      // then be moved along or the same shift would be applied again.
      pan_from(lat_, lon_, m.x - pinch_->midpoint.x, m.y - pinch_->midpoint.y);
      pinch_->midpoint = m;
      redraw(ctx);
    }
    return EventResult::Handled;
  }
  if (const auto* e = std::get_if<in::TouchEnd>(&event)) {
    if (touches_.erase(e->id) == 0) return EventResult::Ignored;
    if (touches_.size() == 1) {
      pinch_.reset();
      // The remaining finger starts a new drag from its present position, so the map does not jump
      // when the other lifts.
      drag_ = Drag{touches_.begin()->second, lat_, lon_};
    } else if (touches_.empty()) {
      drag_.reset();
      pinch_.reset();
    }
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

// --- Frames ------------------------------------------------------------------

bool MapViewElement::animate(widget::TickDuration dt) {
  bool flying_on = false;
  if (fly_.animation && fly_.target) {
    const bool more = fly_.animation->tick(dt);
    const double p = fly_.animation->current_value();
    const MapView::FlyTarget& t = *fly_.target;
    if (more) {
      // Plain interpolation by the eased progress p; zoom moves in whole levels, so from 4 to 8 at
      // p = 0.4 gives 5.6, shown as 6.
      lon_ = fly_.from_lon + (t.lon - fly_.from_lon) * p;
      lat_ = clamp_lat(fly_.from_lat + (t.lat - fly_.from_lat) * p);
      zoom_ = clamp_zoom_f64(fly_.from_zoom + (static_cast<double>(t.zoom) - fly_.from_zoom) * p);
      flying_on = true;
    } else {
      lat_ = t.lat;
      lon_ = t.lon;
      zoom_ = clamp_zoom_f64(t.zoom);
      // Only the animation is dropped; the target stays for update() to compare with.
      fly_.animation.reset();
    }
    mark_dirty(widget::kDirtyRender);
  }
  if (shared_provider_) {
    std::optional<TileProvider> next;
    {
      // Copies under the lock and applies after releasing it, so this mutex is not held while
      // take_provider() locks the atlas.
      std::lock_guard lock(shared_provider_->mutex);
      if (shared_provider_->provider.id != provider_.id) next = shared_provider_->provider;
    }
    if (next) {
      take_provider(std::move(*next));
      mark_dirty(widget::kDirtyRender);
    }
  }
  // Styles and keyframes are ticked before the final expression, where short-circuiting could skip
  // them.
  const bool transitions = animate_style(dt);
  if (fields.keyframe_animation.has_value()) (void)fields.keyframe_animation->tick(std::chrono::duration<float>(dt).count());
  const bool keyframes = fields.keyframe_animation.has_value() && fields.keyframe_animation->is_running();
  const Instant t = now();
  const bool markers = std::any_of(markers_.begin(), markers_.end(), [&](const MapMarker& m) { return m.is_animating(t); });
  if (markers) mark_dirty(widget::kDirtyRender);
  // A shared provider keeps frames coming even when nothing moves, since its changes are noticed
  // only by polling here.
  return flying_on || loader_->has_pending() || transitions || keyframes || shared_provider_ != nullptr || markers;
}

}  // namespace lumbra2::widgets::visual
