// The main window's frames and the work before each wait, on the headless
// platform: what is drawn, and when the loop is asked for another frame.
#include <gtest/gtest.h>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/render.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tiny_png.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/zss/parser.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::root_factory;

// An empty tag that makes `Item` a widget type of its own.
struct ItemTag {};
using Item = testing::TestWidget<ItemTag>;

// Each item draws exactly one rectangle, so `rects` on the display list gives the number of items
// drawn.
std::unique_ptr<widget::Widget> drawn_item() {
  auto item = std::make_unique<Item>("item");
  item->setup = [](testing::ScriptedElement& e) {
    e.draws = true;
    e.rect = {0, 0, 10, 10};
  };
  return item;
}

// A root that draws one item per unit of the signal's value.
RootFactory items_root(signal::RwSignal<int> count) {
  // The signal is captured by value, but its copies share one state, so a `set` through another
  // copy is seen here. Because `get` runs inside the rebuild, the rebuilding element depends on
  // the signal and is rebuilt when it changes.
  return root_factory([count] {
    return std::make_unique<testing::RebuildingWidget>([count] {
      std::vector<std::unique_ptr<widget::Widget>> items;
      for (int i = 0; i < count.get(); ++i) items.push_back(drawn_item());
      return items;
    });
  });
}

std::size_t rects(const render::DisplayList& list) {
  std::size_t n = 0;
  // Adds one for each described command that is a rectangle; the comparison converts to 0 or 1.
  for (const std::string& line : testing::describe_commands(list)) n += line.starts_with("rect ");
  return n;
}

// Records each animation step; asks for more while `running`.
class Ticking : public testing::ScriptedElement {
 public:
  bool animate(widget::TickDuration dt) override {
    steps.push_back(dt);
    return running;
  }
  std::vector<widget::TickDuration> steps;
  bool running = true;
};

class TickingWidget : public widget::Widget {
 public:
  std::unique_ptr<widget::Element> create_element() const override { return std::make_unique<Ticking>(); }
  // The cast gives null for another element type, so only a `Ticking` element is reused.
  bool can_update(const widget::Element& e) const override { return dynamic_cast<const Ticking*>(&e); }
};

class AppFrame : public ::testing::Test {
 protected:
  // Signals, dirty marks and posted callbacks live outside the fixture. They are reset on both
  // sides of a test so that none leaks into the next.
  void SetUp() override { testing::reset_ui_thread(); }
  void TearDown() override {
    // Also covers a test body that leaves early: the capture points at a vector local to that
    // body.
    support::log::set_capture(nullptr);
    testing::reset_ui_thread();
  }
};

TEST_F(AppFrame, ASignalSetInACallbackIsDrawnByTheNextFrameWithoutAnotherWakeUp) {
  auto count = signal::use_signal(1);
  HeadlessApp app(App::new_(), items_root(count));
  // Posted before the loop runs, so it waits in the queue while the first frame is drawn with one
  // item.
  async_runtime::run_on_main_thread([count] { count.set(3); });
  app.run();
  // The first frame, the callback drained in before_wait, the frame it
  // asked for, and then one sleep with nothing to wake it.
  EXPECT_EQ(rects(app.handler->display_list), 3u);
  ASSERT_EQ(app.platform->sleeps().size(), 1u);
  EXPECT_FALSE(app.platform->sleeps()[0].until);
}

TEST_F(AppFrame, TheDeveloperPanelKeepsFramesComingAndClosedTheLoopSleeps) {
  HeadlessApp app(App::new_().with_devtools_open(true), items_root(signal::use_signal(1)));
  app.resume();
  for (int i = 0; i < 3; ++i) {
    // `frame_if_asked` draws when a redraw was requested and tells whether it did; `take_redraw`
    // only consumes the request. Here every `before_wait` has to renew it.
    EXPECT_TRUE(app.frame_if_asked()) << i;
    app.before_wait();
  }
  EXPECT_EQ(app.handler->devtools.frame_timings.size(), 3u);
  app.handler->devtools.visible = false;
  // The last `before_wait` in the loop ran while the panel was still open, so one request is left
  // over. Only after that frame can the loop come to rest.
  EXPECT_TRUE(app.frame_if_asked());
  app.before_wait();
  EXPECT_FALSE(app.take_redraw());
}

TEST_F(AppFrame, AMinimisedWindowDrawsNothingWhileCallbacksAndAnimationsGoOn) {
  HeadlessApp app(App::new_(), root_factory([] { return std::make_unique<TickingWidget>(); }));
  app.resume();
  EXPECT_TRUE(app.frame_if_asked());
  // Emptied so that commands found later can only come from a frame drawn after this point.
  app.handler->display_list.clear();
  auto* ticking = testing::element_of<Ticking>(app.handler->tree, *app.handler->root);
  ASSERT_TRUE(ticking);
  // The element starts to draw only now, so a rectangle would appear if the minimised window were
  // painted.
  ticking->draws = true;
  ticking->rect = {0, 0, 10, 10};
  // A first pass finds the element animating; the time after it counts.
  app.before_wait();

  app.main_window()->state().minimized = true;
  bool ran = false;
  async_runtime::run_on_main_thread([&] { ran = true; });
  // The clock moves by exactly the step that the animation must receive.
  app.advance(16ms);
  app.before_wait();
  EXPECT_TRUE(ran);
  ASSERT_FALSE(ticking->steps.empty());
  EXPECT_EQ(ticking->steps.back(), 16ms);
  EXPECT_TRUE(app.frame_if_asked()) << "the animation asks for frames";
  // The request was honoured, yet the list is still empty: the frame ended without painting.
  EXPECT_TRUE(app.handler->display_list.commands().empty());

  app.main_window()->state().minimized = false;
  app.before_wait();
  EXPECT_TRUE(app.frame_if_asked());
  // The same element is painted as soon as the window is restored.
  EXPECT_EQ(rects(app.handler->display_list), 1u);
}

TEST_F(AppFrame, OnlyDirtyElementsOfTheMainTreeAskTheMainWindowForFrames) {
  HeadlessApp app(App::new_(), items_root(signal::use_signal(1)));
  app.resume();
  EXPECT_TRUE(app.frame_if_asked());
  app.before_wait();
  // No request may be pending here, or the one found after the signal change could not be put down
  // to the signal.
  ASSERT_FALSE(app.take_redraw());

  // Elements that no tree holds, and one held by another window's tree.
  widget::ElementTree other;
  // Inserted without a parent into a tree that this application does not own.
  const core::ElementId elsewhere =
      other.insert_with_type_id(std::make_unique<testing::ScriptedElement>(), std::nullopt, typeid(void));
  // An id that was handed out but never inserted into a tree.
  const core::ElementId dead = testing::new_element();
  auto s = signal::use_signal(0);
  s.subscribe_element(elsewhere);
  s.subscribe_element(dead);
  s.set(1);
  ASSERT_TRUE(signal::is_element_dirty(elsewhere));
  EXPECT_TRUE(app.frame_if_asked()) << "a signal change asks every window once";
  app.before_wait();
  EXPECT_FALSE(app.take_redraw()) << "then the main window sleeps";
  EXPECT_TRUE(signal::is_element_dirty(elsewhere)) << "left for the window that holds it";
  // The two foreign ids end differently: the one held by `other` keeps its mark, while the one in
  // no tree has nobody to rebuild it and loses the mark.
  EXPECT_FALSE(signal::is_element_dirty(dead));

  // A dirty element of the main tree keeps asking until a frame rebuilt it.
  const core::ElementId root = *app.handler->root;
  s.subscribe_element(root);
  s.set(2);
  (void)app.take_redraw();
  // The request raised by `set` itself was just discarded, so the next one comes from
  // `before_wait` finding the root dirty.
  app.before_wait();
  EXPECT_TRUE(app.frame_if_asked());
  app.before_wait();
  EXPECT_FALSE(app.take_redraw());
  // Nothing in this test rebuilds `other`, so its mark is cleared by hand.
  signal::clear_element_dirty(elsewhere);
}

TEST_F(AppFrame, AnImageStillDecodingKeepsFramesComing) {
  HeadlessApp app(App::new_(), items_root(signal::use_signal(1)));
  app.resume();
  EXPECT_TRUE(app.frame_if_asked());
  ASSERT_TRUE(app.handler->tree.image_store);
  // The tree and the renderer must share one store, so that an image requested by an element is
  // the one the renderer draws.
  EXPECT_EQ(app.handler->tree.image_store, app.handler->renderer->image_store());
  EXPECT_TRUE(app.handler->renderer->tile_atlas());
  gpu::SharedImageStore& shared = *app.handler->tree.image_store;
  {
    // The store is shared, so it is used under its mutex. The braces release the lock before
    // `before_wait` runs.
    std::lock_guard lock(shared.mutex);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(lumbra2_testing::kTinyPng.begin(),
                                                                   lumbra2_testing::kTinyPng.end());
    (void)shared.store.request(gpu::image_source::Bytes{"tiny", bytes});
  }
  // The request has not been taken in as finished, which alone is enough to ask for a frame.
  app.before_wait();
  EXPECT_TRUE(app.take_redraw());
  {
    std::lock_guard lock(shared.mutex);
    // The time limit turns a decode that never finishes into a failure and not a hang.
    ASSERT_TRUE(shared.store.wait_for_results(std::chrono::seconds(10)));
    // Takes in the finished result; from then on no decode is pending and the loop may sleep.
    shared.store.poll_bg();
  }
  app.before_wait();
  EXPECT_FALSE(app.take_redraw());
}

TEST_F(AppFrame, TheLoopIntervalsFillTheDebugOverlaysRingOf120) {
  HeadlessApp app(App::new_().with_debug_overlay(true), items_root(signal::use_signal(1)));
  app.resume();
  // More iterations than the ring holds, so the oldest intervals have to drop out for the size to
  // stay at 120.
  for (int i = 0; i < 125; ++i) {
    app.advance(10ms);
    app.before_wait();
  }
  ASSERT_TRUE(app.handler->debug_overlay);
  EXPECT_EQ(app.handler->debug_overlay->frame_times.size(), 120u);
  // Intervals are kept in seconds, so 10 ms is 0.01.
  EXPECT_FLOAT_EQ(app.handler->debug_overlay->frame_times.back(), 0.01f);
  EXPECT_TRUE(app.frame_if_asked()) << "the overlay redraws on every iteration";
  // The item, then the overlay's box and nine lines.
  EXPECT_EQ(app.handler->debug_overlay->dl_commands, 11u);
  // The rebuilding root and its single item.
  EXPECT_EQ(app.handler->debug_overlay->elements, 2u);
}

// --- re-theming ----------------------------------------------------------

std::vector<std::string> selectors(const zss::StyleEngine& engine) {
  // Keeps the order of the rules, so the tests also check which sheet comes after which.
  std::vector<std::string> out;
  for (const auto& rule : engine.stylesheet.rules) out.push_back(rule.selector_text);
  return out;
}

struct ThemeCase {
  const char* text;
  bool dark;
};

TEST_F(AppFrame, ThemeTextGoesOverTheBaseAndItsBackgroundDecidesDark) {
  // The rows vary how the background is written: with and without a space after the colon, in
  // upper case, and in the three-digit form. Only #101010 counts as dark; a theme that sets no
  // `--bg` counts as light.
  const std::vector<ThemeCase> cases = {
      {":root { --bg: #101010; } .theme { color: #ffffff }", true},
      {":root { --bg:#F5F6FA; } .theme { color: #000000 }", false},
      {":root { --bg: #fff; } .theme { color: #000000 }", false},
      {".theme { color: #000000 }", false},
  };
  for (const ThemeCase& c : cases) {
    auto theme = signal::use_signal(std::string());
    HeadlessApp app(App::new_().with_styles_str(".base { color: #111111 }").with_theme_styles(theme),
                    items_root(signal::use_signal(1)));
    // Starts from the opposite of the expected value, so each row has to change it.
    app.handler->dark = !c.dark;
    app.resume();
    theme.set(c.text);
    (void)app.take_redraw();
    app.before_wait();
    EXPECT_EQ(app.handler->dark, c.dark) << c.text;
    // The theme's rules come after the base, and its `:root` block is not listed among them.
    EXPECT_EQ(selectors(app.handler->style_engine), (std::vector<std::string>{".base", ".theme"})) << c.text;
    EXPECT_TRUE(app.take_redraw());
  }
}

TEST_F(AppFrame, TheSameThemeTextIsAppliedOnce) {
  auto theme = signal::use_signal(std::string(":root { --bg: #101010; }"));
  HeadlessApp app(App::new_().with_theme_styles(theme), items_root(signal::use_signal(1)));
  app.resume();
  app.before_wait();
  EXPECT_TRUE(app.handler->dark);
  // Compared after the second pass: an unchanged generation shows that the engine's sheet was not
  // touched again.
  const std::uint64_t generation = app.handler->style_engine.generation();
  (void)app.take_redraw();
  app.before_wait();
  EXPECT_EQ(app.handler->style_engine.generation(), generation);
  EXPECT_FALSE(app.take_redraw());
}

TEST_F(AppFrame, WithoutABaseSheetANewThemeReplacesTheOldOne) {
  auto theme = signal::use_signal(std::string(".first { color: #111111 }"));
  HeadlessApp app(App::new_().with_extra_stylesheets({".extra { color: #222222 }"}).with_theme_styles(theme),
                  items_root(signal::use_signal(1)));
  app.resume();
  app.before_wait();
  // The first theme is already merged at this point, so simply adding the new text would leave
  // `.first` in the sheet.
  theme.set(".second { color: #333333 }");
  app.before_wait();
  // The extra sheet stays and comes before the theme.
  EXPECT_EQ(selectors(app.handler->style_engine), (std::vector<std::string>{".extra", ".second"}));
}

TEST_F(AppFrame, AThemeThatDoesNotParseLeavesTheBaseAndExtraSheetsWithOneWarning) {
  zss::StyleEngine engine(*zss::parse_stylesheet_str(".base { color: #111111 }"));
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  // Given an error, the merge returns false and leaves the engine as it was.
  EXPECT_FALSE(merge_theme_sheet(engine, std::unexpected(zss::ParseError::unclosed_block(".x", 3))));
  support::log::set_capture(nullptr);
  EXPECT_EQ(selectors(engine), (std::vector<std::string>{".base"}));
  // Must hold before the first line is read below.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("lumbra2::app::handler::render: Failed to parse dynamic theme: UnclosedBlock(\".x\", 3)"),
            std::string::npos)
      << lines[0];
}

TEST_F(AppFrame, TheDarkModeSignalSwitchesToItsSheetWithTheExtras) {
  auto dark_mode = signal::use_signal(false);
  HeadlessApp app(App::new_()
                      .with_styles_str(".base { color: #111111 }")
                      .with_light_stylesheet(".light { color: #eeeeee }")
                      .with_dark_stylesheet(".dark { color: #000000 }")
                      .with_extra_stylesheets({".extra { color: #222222 }"})
                      .with_dark_mode(dark_mode),
                  items_root(signal::use_signal(1)));
  app.resume();
  // With the signal false the light sheet is in use. It stands in place of the base, so `.base`
  // appears in neither list, while the extras follow whichever sheet is chosen.
  EXPECT_EQ(selectors(app.handler->style_engine), (std::vector<std::string>{".light", ".extra"}));
  (void)app.take_redraw();
  dark_mode.set(true);
  (void)app.take_redraw();
  // The request raised by `set` was dropped just before, so the redraw checked below comes from
  // the switch itself.
  app.before_wait();
  EXPECT_TRUE(app.handler->dark);
  EXPECT_EQ(selectors(app.handler->style_engine), (std::vector<std::string>{".dark", ".extra"}));
  EXPECT_TRUE(app.take_redraw());
  EXPECT_TRUE(signal::is_element_dirty(*app.handler->root)) << "reactive elements rebuild on a switch";
}

}  // namespace
}  // namespace lumbra2::app::handler
