/*
 * Drives the map element without a window: tests build a MapView, lay out its element, send it
 * input, updates and time steps, then check its position, its tile stores or the display list it
 * produces. Most downloads go to a closed local port, and one test uses a local tile server
 * instead. The loader works while the test runs, so tests wait for it to settle before they rely
 * on what it holds. The atlas is shared with the element and is accessed under its mutex. The last
 * test runs a whole headless app to check that it stops asking for frames.
 */
#include "lumbra2/widgets/visual/map_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tile_fixtures.hpp"
#include "lumbra2/testing/tile_server.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
using gpu::TileKey;
using map_view::TileFetchOptions;
using namespace std::chrono_literals;
using In = lumbra2::input::Event;
using lumbra2::input::MouseButton;
using lumbra2::input::Point;

// Nothing listens there: every download fails at once, locally.
TileProvider closed_provider(std::uint8_t id = 0, std::uint8_t max_zoom = 19) {
  // The template has no {s}, so the one subdomain never shows in a URL. The id is what separates
  // one provider's tiles from another's in TileKey, and max_zoom is the limit the wheel test runs
  // into.
  return {"Test", "http://127.0.0.1:1/{z}/{x}/{y}.png", {"a"}, "© test", id, max_zoom};
}

// Polls until the loader has nothing pending and gives up after ten seconds, so a stuck download
// fails the caller's assertion instead of hanging the run. An idle loader returns true at once.
bool settle(const TileLoader& loader) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (loader.has_pending()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A full tile of kTileBytes equal bytes; the value merely tells tiles apart, as the tests compare
// slots and keys, not pixels.
std::vector<std::uint8_t> tile_of(std::uint8_t v) { return std::vector<std::uint8_t>(gpu::kTileBytes, v); }

// Holds a traced headless GPU context and an atlas that a test can hand to its element with
// set_atlas, so both look at the same tiles.
class MapViewTest : public ::testing::Test {
 protected:
  MapViewTest()
      : log(std::make_shared<gpu::api::trace::TraceLog>()),
        context(*gpu::create_headless(gpu::api::trace::create_instance(log), 64, 64)),
        atlas(std::make_shared<gpu::SharedTileAtlas>()) {}

  std::unique_ptr<MapViewElement> element(MapView view, float w = 800, float h = 600) {
    // release() passes ownership to the new pointer; the downcast relies on MapView creating a
    // MapViewElement. The layout that follows gives the element its bounds, which hit testing and
    // geo_at need. At the default 800 x 600 the centre is {400, 300} and {900, 10} lies outside.
    auto e = std::unique_ptr<MapViewElement>(static_cast<MapViewElement*>(view.create_element().release()));
    (void)e->layout(layout::Constraints{.max_width = w, .max_height = h});
    return e;
  }
  bool send(MapViewElement& e, const In& event) {
    // Each event gets a fresh context, so nothing carries over between events except the element's
    // own state. The result tells whether the event was consumed.
    widget::EventContext ctx;
    return e.handle_event(event, ctx);
  }
  // The element's geographic point under a view position.
  static std::pair<double, double> geo_at(const MapViewElement& e, Point p) {
    // pixel_to_geo expects a point relative to the view's top-left, hence the subtraction of the
    // bounds' origin.
    return map_view::pixel_to_geo(p.x - e.bounds().x, p.y - e.bounds().y, e.lat(), e.lon(), e.zoom(),
                                  e.bounds().width, e.bounds().height);
  }

  // Must stay declared before context: members are initialised in declaration order, and the
  // context's initialiser uses the log.
  std::shared_ptr<gpu::api::trace::TraceLog> log;
  gpu::GpuContext context;
  std::shared_ptr<gpu::SharedTileAtlas> atlas;
};

// Both the starting zoom and the flight target are held to 1..19, so 0 becomes 1 and 25 becomes
// 19.
TEST_F(MapViewTest, ZoomIsClamped) {
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 1}, {1, 1}, {12, 12}, {19, 19}, {25, 19}};
  for (const auto& [given, kept] : cases) {
    EXPECT_EQ(MapView(0, 0).zoom(given).props.zoom, kept) << given;
    EXPECT_EQ(MapView(0, 0).animate_to(1, 2, given).props.fly_to->zoom, kept) << given;
  }
  const MapView plain(55.0, 37.0);
  EXPECT_EQ(plain.props.zoom, 1);
  EXPECT_EQ(plain.props.provider, TileProvider::openstreetmap());
  EXPECT_EQ(plain.props.duration_ms, 1000u);
}

TEST_F(MapViewTest, Layout) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::optional<float> w, h;
    float max_w, max_h;
    widget::Size size;
  };
  // In order: no size under an unbounded height, no size under a height below 400, a size that
  // fits, a size cut to the constraints, and a NaN width, which counts as unset and takes the full
  // 800.
  const Case cases[] = {
      {{}, {}, 800, inf, {800, 400}},
      {{}, {}, 800, 300, {800, 300}},
      {300, 500, 800, 600, {300, 500}},
      {900, 700, 800, 600, {800, 600}},
      {std::nanf(""), 420, 800, inf, {800, 420}},
  };
  for (const Case& c : cases) {
    MapView v(0, 0);
    v.props.width = c.w;
    v.props.height = c.h;
    auto e = v.create_element();
    EXPECT_EQ(e->layout(layout::Constraints{.max_width = c.max_w, .max_height = c.max_h}), c.size) << c.max_w << " " << c.max_h;
  }
}

// A level costs 12 units of wheel here: the first 6 are only accumulated, the second 6 complete
// the step and empty the accumulator. The place under the pointer has to stay put while the zoom
// changes, which is what before and after compare.
TEST_F(MapViewTest, WheelStepsOneLevelAboutThePointer) {
  auto e = element(MapView(55.75, 37.62).zoom(10).provider(closed_provider(0, 12)));
  const Point at{600, 150};
  const auto before = geo_at(*e, at);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseWheel{6, 0, at}));
  EXPECT_EQ(e->zoom(), 10);
  EXPECT_EQ(e->wheel(), 6);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseWheel{6, 0, at}));
  EXPECT_EQ(e->zoom(), 11);
  EXPECT_EQ(e->wheel(), 0);
  const auto after = geo_at(*e, at);
  EXPECT_NEAR(after.first, before.first, 1e-3);
  EXPECT_NEAR(after.second, before.second, 1e-6);
  ASSERT_TRUE(send(*e, lumbra2::input::MouseWheel{12, 0, at}));
  EXPECT_EQ(e->zoom(), 12);
  // Refused at the provider's maximum: the accumulator restarts, nothing moves.
  const double lat = e->lat(), lon = e->lon();
  EXPECT_TRUE(send(*e, lumbra2::input::MouseWheel{20, 0, at}));
  EXPECT_EQ(e->zoom(), 12);
  EXPECT_EQ(e->wheel(), 0);
  EXPECT_EQ(e->lat(), lat);
  EXPECT_EQ(e->lon(), lon);
  // One full step down from the refused position. Had the refused 20 stayed in the accumulator,
  // the sum would be +8 and the zoom would not drop.
  EXPECT_TRUE(send(*e, lumbra2::input::MouseWheel{-12, 0, at}));
  EXPECT_EQ(e->zoom(), 11);
  // Outside the view: not consumed.
  EXPECT_FALSE(send(*e, lumbra2::input::MouseWheel{12, 0, {900, 10}}));
}

TEST_F(MapViewTest, DraggingPansWithinThePoles) {
  auto e = element(MapView(10, 20).zoom(3).provider(closed_provider()));
  EXPECT_FALSE(send(*e, lumbra2::input::MouseDown{MouseButton::Left, {900, 10}}));
  // Any button drags.
  EXPECT_TRUE(send(*e, lumbra2::input::MouseDown{MouseButton::Right, {400, 300}}));
  EXPECT_TRUE(e->dragging());
  // At zoom 3 the world is 8 tiles wide, so 256 pixels are 45 degrees. Dragging the map left moves
  // the centre east, from 20 to 65.
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{400 - 256, 300}}));
  EXPECT_NEAR(e->lon(), 20 + 360.0 / 8, 1e-9);
  EXPECT_NEAR(e->lat(), 10, 1e-9);
  // Far more than the 2048 pixels of world height at zoom 3, so the centre is stopped at the
  // latitude limit.
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{400, 300 + 100000}}));
  EXPECT_EQ(e->lat(), kMaxMapLatitude);
  // 10000 pixels are almost five worlds. Longitude is left unwrapped, past 180, and the wrapping
  // is left to tile_grid.
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{400 - 10000, 300}}));
  EXPECT_GT(e->lon(), 180);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseUp{MouseButton::Right, {0, 0}}));
  EXPECT_FALSE(e->dragging());
  // The drag has already ended, so a second release is not consumed.
  EXPECT_FALSE(send(*e, lumbra2::input::MouseUp{MouseButton::Right, {0, 0}}));
  // The map repeats: the columns wrap into 0..n-1.
  for (const auto& c : map_view::tile_grid(e->lat(), e->lon(), 3, 0, 0, 800, 600)) EXPECT_LT(c.x, 8u);
}

// One finger drags, and a second turns the drag into a pinch. A large enough change of the finger
// distance steps the zoom by one level and becomes the new reference; a smaller change pans by the
// movement of the midpoint.
TEST_F(MapViewTest, TwoFingersPinchAndPan) {
  auto e = element(MapView(0, 0).zoom(5).provider(closed_provider()));
  EXPECT_TRUE(send(*e, lumbra2::input::TouchStart{1, {300, 300}}));
  EXPECT_TRUE(e->dragging());
  EXPECT_TRUE(send(*e, lumbra2::input::TouchStart{2, {400, 300}}));
  EXPECT_FALSE(e->dragging());
  EXPECT_TRUE(e->pinching());
  EXPECT_TRUE(send(*e, lumbra2::input::TouchMove{2, {460, 300}}));  // 160 / 100
  EXPECT_EQ(e->zoom(), 6);
  // 150 / 160: no zoom; the midpoint moved 35 px right of 350: a pan.
  const double lon = e->lon();
  EXPECT_TRUE(send(*e, lumbra2::input::TouchMove{1, {310, 300}}));
  EXPECT_EQ(e->zoom(), 6);
  // The midpoint went from 350 to 380 with the zooming move and to 385 with this one. All 35
  // pixels are expected here, so the zooming move must not use up its own 30. At zoom 6 the world
  // is 256 * 64 pixels wide, and moving right lowers the longitude.
  EXPECT_NEAR(e->lon(), lon - 35 * 360.0 / (256 * 64), 1e-9);
  EXPECT_TRUE(send(*e, lumbra2::input::TouchMove{1, {410, 300}}));  // 50 / 150: out
  EXPECT_EQ(e->zoom(), 5);
  // No finger with id 7 is down, so the move is not consumed.
  EXPECT_FALSE(send(*e, lumbra2::input::TouchMove{7, {0, 0}}));
  EXPECT_TRUE(send(*e, lumbra2::input::TouchEnd{2, {460, 300}}));
  EXPECT_FALSE(e->pinching());
  // The finger still down takes over as a plain drag, so the map can be panned on without a new
  // touch.
  EXPECT_TRUE(e->dragging());
  EXPECT_TRUE(send(*e, lumbra2::input::TouchEnd{1, {410, 300}}));
  EXPECT_FALSE(e->dragging());
  EXPECT_FALSE(send(*e, lumbra2::input::TouchEnd{1, {410, 300}}));
}

TEST_F(MapViewTest, FlyToLandsAndComesBackAfterAPan) {
  const MapView view = MapView(0, 0).zoom(3).provider(closed_provider()).animate_to(50, 30, 9).duration_ms(100);
  // The builder's target is not read at creation.
  auto e = element(MapView(view));
  EXPECT_FALSE(e->flying());
  widget::UpdateContext ctx;
  // The flight starts with an update that carries a target, not with the creation of the element.
  e->update(view, ctx);
  EXPECT_TRUE(e->flying());
  // Half of the 100 ms: the zoom must be strictly between both ends. The next 60 ms overshoot the
  // duration, and the view has to land exactly on the target, hence the exact comparisons.
  EXPECT_TRUE(e->animate(50ms));
  EXPECT_GT(e->zoom(), 3);
  EXPECT_LT(e->zoom(), 9);
  (void)e->animate(60ms);
  EXPECT_FALSE(e->flying());
  EXPECT_EQ(e->lat(), 50);
  EXPECT_EQ(e->lon(), 30);
  EXPECT_EQ(e->zoom(), 9);
  // The same target again while idle: a new flight; a press stops it.
  e->update(view, ctx);
  // Flying even though the view already stands on the target: an idle element does not compare its
  // position with the target first.
  EXPECT_TRUE(e->flying());
  EXPECT_TRUE(send(*e, lumbra2::input::MouseDown{MouseButton::Left, {400, 300}}));
  EXPECT_FALSE(e->flying());
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{100, 300}}));
  EXPECT_TRUE(send(*e, lumbra2::input::MouseUp{MouseButton::Left, {100, 300}}));
  EXPECT_NE(e->lon(), 30);
  // The pan has moved the view away, and an update with an unchanged target brings it back. The
  // 200 ms step is longer than the whole flight and lands at once.
  e->update(view, ctx);
  EXPECT_TRUE(e->flying());
  (void)e->animate(200ms);
  EXPECT_EQ(e->lon(), 30);
}

// The last field of a TileKey is the provider id. Both stores, atlas and loader, are filled for
// ids 0 and 1, so that the switch from 0 to 1 can be seen to drop the former and keep the latter.
TEST_F(MapViewTest, ProviderChangeClearsOnlyTheOldProvider) {
  auto shared = std::make_shared<SharedTileProvider>();
  shared->provider = closed_provider(0);
  auto e = element(MapView(0, 0).zoom(2).provider(closed_provider(0)));
  e->set_atlas(atlas);
  {
    // The lock ends with this block, before update changes the same atlas.
    std::lock_guard lock(atlas->mutex);
    ASSERT_TRUE(atlas->atlas.insert_tile({0, 0, 2, 0}, tile_of(1)));
    ASSERT_TRUE(atlas->atlas.insert_tile({0, 0, 2, 1}, tile_of(2)));
  }
  (void)e->loader()->request_tile({1, 1, 2, 0}, "http://127.0.0.1:1/a");
  (void)e->loader()->request_tile({1, 1, 2, 1}, "http://127.0.0.1:1/b");
  // The downloads fail on the closed port, but their entries stay in the loader, and those are
  // what the checks below look at.
  ASSERT_TRUE(settle(*e->loader()));
  widget::UpdateContext ctx;
  e->update(MapView(0, 0).provider(closed_provider(1)), ctx);
  EXPECT_EQ(e->provider().id, 1);
  EXPECT_FALSE(e->loader()->has_entry({1, 1, 2, 0}));
  EXPECT_TRUE(e->loader()->has_entry({1, 1, 2, 1}));
  std::lock_guard lock(atlas->mutex);
  EXPECT_FALSE(atlas->atlas.get_tile({0, 0, 2, 0}));
  EXPECT_TRUE(atlas->atlas.get_tile({0, 0, 2, 1}));
}

TEST_F(MapViewTest, SharedProviderIsReadEveryFrame) {
  auto shared = std::make_shared<SharedTileProvider>();
  shared->provider = closed_provider(0);
  auto e = element(MapView(0, 0).provider(closed_provider(0)).shared_provider(shared));
  // True with no flight, marker or tile request under way: a shared provider may change without an
  // update, so the element keeps asking for frames to notice it.
  EXPECT_TRUE(e->animate(16ms));
  {
    // Released before animate, which reads the provider through the same shared object.
    std::lock_guard lock(shared->mutex);
    shared->provider = closed_provider(4);
  }
  EXPECT_TRUE(e->animate(16ms));
  // The new id arrived through animate alone; no update was sent.
  EXPECT_EQ(e->provider().id, 4);
}

// The command kinds in order.
std::vector<std::string> kinds(const dl::DisplayList& list) {
  // One name per command, so an index into the result is also an index into list.commands().
  std::vector<std::string> out;
  for (const auto& c : list.commands()) out.emplace_back(dl::command_name(c));
  return out;
}

TEST_F(MapViewTest, CellsDrawFromTheAtlasAnAncestorOrAPlaceholder) {
  TileLoader loader;
  const TileProvider p = closed_provider();
  dl::DisplayList list;
  // Held for the whole test, since resolve_tile_cell is given the bare atlas and not its mutex.
  std::lock_guard lock(atlas->mutex);
  const auto top = *atlas->atlas.insert_tile({0, 0, 1, 0}, tile_of(1));
  const core::Rect cell{10, 20, 256, 256};
  // Held: its slot.
  auto d = resolve_tile_cell(list, atlas->atlas, loader, p, {0, 0, 1, 0}, cell);
  EXPECT_EQ(d.kind, TileCellDraw::Kind::Atlas);
  // Two levels down, the lower-right quarter of the quarter.
  d = resolve_tile_cell(list, atlas->atlas, loader, p, {3, 3, 3, 0}, cell);
  EXPECT_EQ(d.kind, TileCellDraw::Kind::Ancestor);
  EXPECT_EQ(d.key, (TileKey{0, 0, 1, 0}));
  // Tile (3,3) two levels below (0,0) is the last of 4 x 4 parts: it starts at 3/4 of the slot and
  // is 1/4 as wide. With slots 0.125 wide that is an offset of 0.09375 and a size of 0.03125.
  EXPECT_EQ(d.uv, (core::Rect{top.uv[0] + 0.125f * 0.75f, top.uv[1] + 0.125f * 0.75f, 0.03125f, 0.03125f}));
  // Four levels down is too far; another provider has no ancestor.
  EXPECT_EQ(resolve_tile_cell(list, atlas->atlas, loader, p, {0, 0, 5, 0}, cell).kind, TileCellDraw::Kind::Placeholder);
  // Provider 0 holds the parent (0,0) at zoom 1, but the lookup keeps provider 3 in the key and so
  // misses it.
  EXPECT_EQ(resolve_tile_cell(list, atlas->atlas, loader, p, {0, 0, 2, 3}, cell).kind, TileCellDraw::Kind::Placeholder);
  // At zoom 1 the lookup stops at zoom 0.
  (void)atlas->atlas.insert_tile({0, 0, 0, 0}, tile_of(3));
  EXPECT_EQ(resolve_tile_cell(list, atlas->atlas, loader, p, {1, 1, 1, 0}, cell).kind, TileCellDraw::Kind::Ancestor);
  // One command for each call above, in call order: a placeholder is a rectangle, a tile or a
  // piece of an ancestor an image.
  EXPECT_THAT(kinds(list), ::testing::ElementsAre("Image", "Image", "RoundedRect", "RoundedRect", "Image"));
  EXPECT_TRUE(settle(loader));
}

TEST_F(MapViewTest, DrawingOrderAndMarkers) {
  const Instant t0 = std::chrono::steady_clock::now();
  MapMarker near = MapMarker(0, 0).with_label("Узел 1");
  MapMarker gone(0, 0);
  gone.expires_at = t0 - 5s;
  // Centre just left of the view, but within its drawn size: drawn, clipped.
  const auto [lat_edge, lon_edge] = map_view::pixel_to_geo(-5, 300, 0, 0, 4, 800, 600);
  MapMarker edge(lat_edge, lon_edge);
  // The centre is 5 pixels outside and the radius is 6, so one pixel reaches into the view. A test
  // on the centre alone would drop this marker.
  edge.size = 12;
  auto e = element(MapView(0, 0).zoom(4).provider(closed_provider()).markers({near, gone, edge}));
  // A fixed clock makes the expiry of the second marker independent of how long the test takes.
  e->clock = [t0] { return t0; };
  // An origin other than zero shows up in the expected rectangles as 5 and 7, so a missing offset
  // would be caught.
  e->set_position(5, 7);
  e->set_atlas(atlas);
  {
    std::lock_guard lock(atlas->mutex);
    // At zoom 4 the point (0, 0) is the corner where tiles 7 and 8 meet, so this is the tile to
    // the lower right of the centre and the one cell that draws an image.
    ASSERT_TRUE(atlas->atlas.insert_tile({8, 8, 4, 0}, tile_of(1)));
  }
  dl::DisplayList list;
  e->build_display_list(list, e->bounds());
  ASSERT_TRUE(settle(*e->loader()));
  const auto k = kinds(list);
  ASSERT_GE(k.size(), 10u);
  EXPECT_EQ(k[0], "PushClip");
  EXPECT_EQ(k[1], "RoundedRect");  // the water
  const auto barrier = std::find(k.begin(), k.end(), "ZBarrier");
  ASSERT_NE(barrier, k.end());
  EXPECT_EQ(std::count(k.begin(), barrier, "Image"), 1);
  // disc, dot, label box, label; the edge marker's disc and dot; the strip
  // and the attribution.
  EXPECT_THAT(std::vector<std::string>(barrier + 1, k.end()),
              ::testing::ElementsAre("RoundedRect", "RoundedRect", "RoundedRect", "Text", "RoundedRect", "RoundedRect", "RoundedRect", "Text", "PopClip"));
  const auto& box = std::get<dl::RoundedRect>(list.commands()[barrier - k.begin() + 3]);
  // Counts characters, not bytes: the label is 10 bytes of UTF-8 but 6 characters, which gives
  // 43.2.
  const float tw = 6 * 12 * 0.6f;  // six characters, no measurer
  EXPECT_EQ(box.rect, (core::Rect{5 + 400 - (tw + 8) / 2, 7 + 300 - 6 - 22, tw + 8, 18}));
  // The last command is PopClip, so the attribution is the one before it.
  const auto& attribution = std::get<dl::Text>(list.commands()[list.commands().size() - 2]);
  EXPECT_EQ(attribution.text, "© test");
  EXPECT_EQ(attribution.bounds, (core::Rect{5 + 4, 7 + 600 - 16, 792, 14}));
}

// A view with more cells than the atlas has slots. If drawing a later tile evicted one already
// drawn in this frame, the earlier image would point at a slot that now holds another tile.
TEST_F(MapViewTest, ABigViewKeepsEveryDrawnTileInItsSlot) {
  lumbra2_testing::TileServer server;
  server.otherwise({200, lumbra2_testing::tile_png(40, 50, 60)});
  TileProvider p{"Local", server.url("/{z}/{x}/{y}.png"), {"a"}, "", 0, 19};
  TileFetchOptions options;
  options.ready_budget = 1000;
  TileLoader loader(nullptr, options);
  const core::Rect bounds{0, 0, 2048, 1536};
  // This gives 12 columns by 10 rows, margin included: 120 cells against 64 slots.
  const auto cells = map_view::tile_grid(20, 30, 10, bounds.x, bounds.y, bounds.width, bounds.height);
  ASSERT_GT(cells.size(), 64u);
  // Every cell Ready in the loader before the frame.
  for (std::size_t round = 0; round < 40; ++round) {
    for (const auto& c : cells) (void)loader.request_tile({c.x, c.y, c.z, 0}, p.tile_url(c.x, c.y, c.z));
    ASSERT_TRUE(settle(loader));
  }
  ASSERT_EQ(loader.entry_count(), cells.size());
  dl::DisplayList list;
  std::lock_guard lock(atlas->mutex);
  draw_tiles(list, atlas->atlas, loader, p, cells, bounds);
  // An image is traced back to its tile by its top-left corner on screen, and at() throws if an
  // image is drawn where no cell lies.
  std::map<std::pair<float, float>, TileKey> by_place;
  for (const auto& c : cells) by_place[{c.left, c.top}] = {c.x, c.y, c.z, 0};
  std::size_t images = 0;
  for (const auto& command : list.commands()) {
    const auto* image = std::get_if<dl::Image>(&command);
    if (!image) continue;
    ++images;
    const TileKey key = by_place.at({image->rect.x, image->rect.y});
    // Looked up after the whole frame is drawn, so an eviction at any point during it would show
    // as a missing slot or different coordinates.
    const auto slot = atlas->atlas.get_tile(key);
    ASSERT_TRUE(slot) << gpu::to_string(key);
    EXPECT_EQ(image->uv_rect, (core::Rect{slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]}))
        << gpu::to_string(key);
  }
  // Slots are 0.125 wide, so 8 x 8 fit: the atlas is filled once and the remaining cells get no
  // image.
  EXPECT_EQ(images, 64u);
}

// The UI thread's state is reset on both sides of a test, so an app neither inherits it nor leaves
// it behind.
class MapViewApp : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_ui_thread(); }
  void TearDown() override { testing::reset_ui_thread(); }
};

TEST_F(MapViewApp, AnExpiredMarkerLetsTheLoopSleep) {
  MapMarker pulse(0, 0);
  pulse.pulse = true;
  // Past its expiry by a full pulse duration and a second more, so no part of the animation can
  // still be running.
  pulse.expires_at = std::chrono::steady_clock::now() - 1s - pulse.duration;
  {
    auto e = MapView(0, 0).markers({pulse}).create_element();
    EXPECT_FALSE(e->animate(16ms));
  }
  // The four tiles of zoom 1 fail at once on the closed port; frames come
  // while they download, then stop.
  testing::HeadlessApp app(app::App::new_(), testing::root_factory([pulse] {
                             return std::make_unique<MapView>(
                                 MapView(0, 0).zoom(1).provider(closed_provider()).markers({pulse}));
                           }));
  app.resume();
  const auto until = std::chrono::steady_clock::now() + 10s;
  bool asked = app.frame_if_asked();
  // Runs frames for as long as the app asks for them, with the loop's before_wait step in between.
  // The deadline turns endless frame requests into the failure below rather than a hang.
  while (asked && std::chrono::steady_clock::now() < until) {
    app.before_wait();
    asked = app.frame_if_asked();
  }
  ASSERT_FALSE(asked) << "the view keeps asking for frames";
  app.run();
  ASSERT_FALSE(app.platform->sleeps().empty());
  // The last sleep has no wake-up time: the loop waits for an event and no longer for a next
  // frame.
  EXPECT_FALSE(app.platform->sleeps().back().until);
}

}  // namespace
}  // namespace lumbra2::widgets::visual
