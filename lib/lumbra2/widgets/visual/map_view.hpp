#pragma once
// MapView: a pannable, zoomable map of 256-pixel raster tiles in Web
// Mercator with markers above them. Tiles are drawn from the window's tile
// atlas (texture 0); a missing one is asked of the view's TileLoader, and
// while it loads a scaled ancestor from the atlas or a grey square stands
// in. Drag pans (any button), the wheel and a pinch zoom one level about
// the pointer, and a page may make the view fly to a place.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lumbra2/gpu/tile_atlas.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/visual/map_view/marker.hpp"
#include "lumbra2/widgets/visual/map_view/provider.hpp"
#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"
#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"
#include "lumbra2/widgets/visual/map_view/tile_math.hpp"
#include "lumbra2/zss/animation/animation.hpp"
#include "lumbra2/zss/animation/easing.hpp"

namespace lumbra2::render::display_list {
class DisplayList;
}

namespace lumbra2::widgets::visual {

using map_view::Instant;
using map_view::MapMarker;
using map_view::SharedTileProvider;
using map_view::TileCache;
using map_view::TileLoader;
using map_view::TileProvider;

inline constexpr double kMaxMapLatitude = 85.05;
// 0 becomes 1, anything above 19 becomes 19.
[[nodiscard]] std::uint8_t clamp_map_zoom(std::uint32_t zoom);

class MapView final : public widget::Widget {
 public:
  struct FlyTarget {
    double lat = 0;
    double lon = 0;
    std::uint8_t zoom = 1;
    friend bool operator==(const FlyTarget&, const FlyTarget&) = default;
  };
  struct Props {
    double lat = 0;
    double lon = 0;
    std::uint8_t zoom = 1;
    std::optional<FlyTarget> fly_to;
    std::vector<MapMarker> markers;
    std::optional<float> width;
    std::optional<float> height;
    TileProvider provider = TileProvider::openstreetmap();
    std::shared_ptr<SharedTileProvider> shared_provider;
    std::shared_ptr<TileCache> tile_cache;
    zss::animation::Easing easing = zss::animation::Easing::of(zss::animation::EasingKind::EaseInOutCubic);
    std::uint32_t duration_ms = 1000;
    // The markers' clock; steady_clock::now when empty.
    std::function<Instant()> clock;
  };

  MapView(double lat, double lon) {
    props.lat = lat;
    props.lon = lon;
  }

  MapView zoom(std::uint32_t z) && {
    props.zoom = clamp_map_zoom(z);
    return std::move(*this);
  }
  MapView animate_to(double lat, double lon, std::uint32_t z) && {
    props.fly_to = FlyTarget{lat, lon, clamp_map_zoom(z)};
    return std::move(*this);
  }
  MapView marker(MapMarker m) && {
    props.markers.push_back(std::move(m));
    return std::move(*this);
  }
  MapView markers(std::vector<MapMarker> list) && {
    props.markers = std::move(list);
    return std::move(*this);
  }
  MapView width(float w) && {
    props.width = w;
    return std::move(*this);
  }
  MapView height(float h) && {
    props.height = h;
    return std::move(*this);
  }
  MapView provider(TileProvider p) && {
    props.provider = std::move(p);
    return std::move(*this);
  }
  MapView shared_provider(std::shared_ptr<SharedTileProvider> cell) && {
    props.shared_provider = std::move(cell);
    return std::move(*this);
  }
  MapView tile_cache_arc(std::shared_ptr<TileCache> cache) && {
    props.tile_cache = std::move(cache);
    return std::move(*this);
  }
  MapView easing(zss::animation::Easing e) && {
    props.easing = e;
    return std::move(*this);
  }
  MapView duration_ms(std::uint32_t ms) && {
    props.duration_ms = ms;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

// How one tile cell was drawn.
struct TileCellDraw {
  enum class Kind : std::uint8_t { Atlas, Loaded, Ancestor, Placeholder };
  Kind kind = Kind::Placeholder;
  gpu::TileKey key;  // the ancestor's for Ancestor
  core::Rect uv;     // the atlas rectangle drawn
};

// Draws one cell: from the atlas, else the loader's Ready pixels put into
// the atlas (asked only when `may_load`; the URL is built only then), else
// an ancestor up to three levels up found in the atlas, else the grey
// placeholder.
TileCellDraw resolve_tile_cell(render::display_list::DisplayList& list, gpu::TileAtlas& atlas, TileLoader& loader,
                               const TileProvider& provider, const gpu::TileKey& key, const core::Rect& cell,
                               bool may_load = true);

// Every cell of the grid. Up to the atlas's 64 slots the cells go in grid
// order; beyond, the cells meeting `bounds` go first, and once 64 distinct
// atlas tiles are drawn the rest draw only what the atlas holds, so no
// tile drawn this frame loses its slot. One call is one frame's requests
// for the loader.
void draw_tiles(render::display_list::DisplayList& list, gpu::TileAtlas& atlas, TileLoader& loader,
                const TileProvider& provider, const std::vector<map_view::TileCell>& cells,
                const core::Rect& bounds);

class MapViewElement final : public WidgetElement {
 public:
  explicit MapViewElement(const MapView& view);

  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  EventResult handle(const lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  void mount(widget::ElementTree& tree) override;
  std::string_view element_type_name() const override { return "MapView"; }
  bool clip_content() const override { return true; }
  void set_inline_styles(widget::InlineStyles /*styles*/) override {}
  std::optional<widget::AccessibilityInfo> accessibility_info() const override { return std::nullopt; }

  // The view's state, for tests and the inspection tool.
  [[nodiscard]] double lat() const { return lat_; }
  [[nodiscard]] double lon() const { return lon_; }
  [[nodiscard]] std::uint8_t zoom() const { return zoom_; }
  [[nodiscard]] bool dragging() const { return drag_.has_value(); }
  [[nodiscard]] bool pinching() const { return pinch_.has_value(); }
  [[nodiscard]] bool flying() const { return fly_.animation.has_value(); }
  [[nodiscard]] float wheel() const { return wheel_; }
  [[nodiscard]] const TileProvider& provider() const { return provider_; }
  [[nodiscard]] const std::shared_ptr<TileLoader>& loader() const { return loader_; }
  [[nodiscard]] const std::shared_ptr<gpu::SharedTileAtlas>& atlas() const { return atlas_; }
  void set_atlas(std::shared_ptr<gpu::SharedTileAtlas> atlas) { atlas_ = std::move(atlas); }
  [[nodiscard]] Instant now() const { return clock ? clock() : std::chrono::steady_clock::now(); }

  std::function<Instant()> clock;

 private:
  struct Drag {
    lumbra2::input::Point start;
    double lat = 0;
    double lon = 0;
  };
  struct Pinch {
    float distance = 0;
    lumbra2::input::Point midpoint;
  };
  struct Fly {
    std::optional<zss::animation::Animation> animation;
    double from_lat = 0, from_lon = 0, from_zoom = 0;
    std::optional<MapView::FlyTarget> target;  // the last one, kept after landing
  };

  void pan_from(double lat0, double lon0, float dx, float dy);
  // One level in (+1) or out (-1) about the point, within 1..max zoom;
  // false when the zoom stays.
  bool zoom_about(int step, lumbra2::input::Point at);
  void take_provider(TileProvider next);
  [[nodiscard]] std::optional<std::vector<effects::FilterEffect>> active_filter() const;
  void redraw(EventContext& ctx);

  std::vector<MapMarker> markers_;
  std::optional<float> width_;
  std::optional<float> height_;
  std::optional<Pinch> pinch_;
  Fly fly_;
  TileProvider provider_;
  std::shared_ptr<TileLoader> loader_;
  std::unordered_map<std::uint64_t, lumbra2::input::Point> touches_;
  double lat_ = 0;
  double lon_ = 0;
  std::uint8_t zoom_ = 1;
  std::optional<Drag> drag_;
  std::shared_ptr<gpu::SharedTileAtlas> atlas_;
  std::shared_ptr<SharedTileProvider> shared_provider_;
  float wheel_ = 0;
  bool effect_open_ = false;
};

}  // namespace lumbra2::widgets::visual
