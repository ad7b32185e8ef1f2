/*
 * Checks the Router's history by itself, then the view that follows it through a widget tree. The
 * view tests repeat one cycle: change the router under its lock, call animate so the view takes
 * the flag, then run a frame that rebuilds the page. Builders record each call in a shared list,
 * which shows both which page appeared and that no other page was built.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/navigation/router.hpp"

namespace lumbra2::widgets::navigation {
namespace {

using Paths = std::vector<std::string>;
using testing::WidgetRig;
constexpr float kInf = std::numeric_limits<float>::infinity();
// The view ignores the time step, so the exact length does not matter to these tests.
constexpr widget::TickDuration kFrame = std::chrono::milliseconds(16);

std::shared_ptr<SharedRouter> client_router() {
  return make_router({"dashboard", "facilities", "devices", "readings", "schedules", "admin", "settings"},
                     "dashboard");
}

TEST(Router, NavigateAndStepBack) {
  Router r({"dashboard", "devices"}, "dashboard");
  EXPECT_EQ(r.history(), Paths{"dashboard"});
  EXPECT_EQ(r.history_index(), 0u);
  EXPECT_FALSE(r.changed()->load());

  // Two steps from "dashboard" append two entries and leave the index on the last, 2.
  r.navigate("devices");
  r.navigate("readings");
  EXPECT_EQ(r.history(), (Paths{"dashboard", "devices", "readings"}));
  EXPECT_EQ(r.history_index(), 2u);
  EXPECT_EQ(r.current_path(), "readings");
  EXPECT_TRUE(r.changed()->load());

  // The current path again: no entry, the flag left as it is.
  r.changed()->store(false);
  r.navigate("readings");
  EXPECT_EQ(r.history().size(), 3u);
  EXPECT_FALSE(r.changed()->load());

  EXPECT_TRUE(r.back());
  EXPECT_EQ(r.current_path(), "devices");
  EXPECT_TRUE(r.changed()->load());
  EXPECT_TRUE(r.back());
  EXPECT_EQ(r.current_path(), "dashboard");
  EXPECT_EQ(r.history().size(), 3u) << "a back step keeps the entries ahead";
  EXPECT_FALSE(r.back());
  EXPECT_EQ(r.history_index(), 0u);

  // The index is 0 with three entries, so navigating cuts the history to "dashboard" before
  // appending "facilities".
  r.navigate("facilities");
  EXPECT_EQ(r.history(), (Paths{"dashboard", "facilities"}));
  EXPECT_EQ(r.history_index(), 1u);
}

// A view over the client's routes whose pages are texts naming the route;
// `built` counts the builder calls by path.
struct Pages {
  // Held by pointer, so copies of Pages and the closures made by view all append to one list.
  std::shared_ptr<std::vector<std::string>> built = std::make_shared<std::vector<std::string>>();

  RouterView view(const std::shared_ptr<SharedRouter>& router, const Paths& paths) const {
    RouterView v(router);
    for (const std::string& path : paths) {
      // The path is captured by value because the closure outlives the loop's reference. route
      // consumes the view and returns it, hence the assignment back to v.
      v = std::move(v).route(path, [built = built, path] {
        built->push_back(path);
        return widget::Text(path);
      });
    }
    return v;
  }
};

// The rig's root is the view itself, so its first child is the page. The placeholder text stands
// for a view without a page.
std::string shown_text(WidgetRig& rig) {
  const widget::ElementNode* node = rig.tree.storage.get(rig.root);
  if (node->children().empty()) return "(none)";
  return rig.element<widget::TextElement>(node->children()[0]).text;
}

class RouterViewTest : public testing::ReactiveTest {};

TEST_F(RouterViewTest, ShowsTheCurrentRouteAndReplacesItAFrameAfterAChange) {
  auto router = client_router();
  Pages pages;
  WidgetRig rig(pages.view(router, {"dashboard", "devices", "readings"}));
  rig.frame();
  EXPECT_EQ(shown_text(rig), "dashboard");

  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("devices");
    // Two changes before one tick: the view should go straight to the last path.
    router->router.navigate("readings");
  }
  EXPECT_EQ(shown_text(rig), "dashboard") << "nothing changes before the next animate";
  // animate only marks the view for a rebuild; the frame after it makes the page.
  EXPECT_TRUE(rig.tree.animate(kFrame));
  rig.frame();
  EXPECT_EQ(shown_text(rig), "readings");
  // "devices" is missing because its builder was never called.
  EXPECT_EQ(*pages.built, (Paths{"dashboard", "readings"}));
  EXPECT_EQ(rig.element<RouterViewElement>(rig.root).shown_path(), "readings");

  // Idle: nothing taken, nothing built.
  EXPECT_FALSE(rig.tree.animate(kFrame));
  rig.frame();
  EXPECT_EQ(pages.built->size(), 2u);
}

TEST_F(RouterViewTest, BackKeyStepsBackUntilTheFirstEntry) {
  auto router = client_router();
  Pages pages;
  WidgetRig rig(pages.view(router, {"dashboard", "devices", "readings"}));
  rig.frame();
  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("devices");
    router->router.navigate("readings");
  }
  // From index 2 two steps reach the first entry, and the third key press is left unconsumed. No
  // animate is needed, since the event changes the router directly.
  EXPECT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::BackPressed{}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::BackPressed{}));
  EXPECT_FALSE(rig.tree.handle_event(rig.root, lumbra2::input::BackPressed{}));
  std::lock_guard lock(router->mutex);
  EXPECT_EQ(router->router.history_index(), 0u);
  // Stepping back moves the index only, so all three entries remain.
  EXPECT_EQ(router->router.history().size(), 3u);
}

TEST_F(RouterViewTest, AChangeUndoneWithinOneFrameRebuildsNothing) {
  auto router = client_router();
  Pages pages;
  WidgetRig rig(pages.view(router, {"dashboard", "devices"}));
  rig.frame();
  // Kept to show later that the page is the same element and not an equal new one.
  const core::ElementId page = rig.at({0});
  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("devices");
  }
  EXPECT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::BackPressed{}));
  // The flag was raised by both changes, yet the path equals the shown one again, so animate
  // reports no change.
  EXPECT_FALSE(rig.tree.animate(kFrame));
  EXPECT_FALSE(router->router.changed()->load()) << "the flag was taken";
  rig.frame();
  EXPECT_EQ(rig.at({0}), page);
  EXPECT_EQ(*pages.built, Paths{"dashboard"});
}

TEST_F(RouterViewTest, UnknownPathsShowNothingAndTheFirstOfTwoRoutesWins) {
  // The list of route names is empty and the routes below still work, because matching uses the
  // view's own routes.
  auto router = make_router({}, "nowhere");
  auto built = std::make_shared<Paths>();
  RouterView view = RouterView(router)
                        .route("a", [built] {
                          built->push_back("first");
                          return widget::Text("first");
                        })
                        .route("a", [built] {
                          built->push_back("second");
                          return widget::Text("second");
                        });
  WidgetRig rig(view);
  rig.frame();
  // The initial path has no route, so nothing is mounted and no builder runs.
  EXPECT_EQ(shown_text(rig), "(none)");
  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("a");
  }
  (void)rig.tree.animate(kFrame);
  rig.frame();
  EXPECT_EQ(shown_text(rig), "first");
  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("b");
  }
  (void)rig.tree.animate(kFrame);
  rig.frame();
  // Moving to a path without a route also removes the page that was there.
  EXPECT_EQ(shown_text(rig), "(none)");
  // One entry in all: the second route for "a" was never used, and "b" built nothing.
  EXPECT_EQ(*built, Paths{"first"});
}

TEST_F(RouterViewTest, TakesOnlyTheBackKeyAndFillsBoundedSpace) {
  auto router = client_router();
  {
    std::lock_guard lock(router->mutex);
    // Gives the history a second entry, so a back key would be consumed here and the refusals
    // below depend on the kind of event.
    router->router.navigate("devices");
  }
  // Built without a tree, so the shown path and the flag are passed in directly, as create_element
  // does.
  RouterViewElement element(RouterView(router), "devices", router->router.changed());
  widget::EventContext ctx;
  for (const lumbra2::input::Event& e :
       {lumbra2::input::Event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {1, 1}}),
        lumbra2::input::Event(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}),
        lumbra2::input::Event(lumbra2::input::FocusGained{})}) {
    EXPECT_FALSE(element.handle_event(e, ctx)) << lumbra2::input::to_string(e);
  }
  // An unbounded axis gives 0 and not infinity.
  EXPECT_EQ(element.layout({kInf, kInf, 0, kInf, 0, kInf}), (widget::Size{0, 0}));
  // The maximum of 900 by 600 is taken, not the minimum of 300 by 200.
  EXPECT_EQ(element.layout({900, 600, 300, 900, 200, 600}), (widget::Size{900, 600}));
}

// The page lives in the view's own children: a rebuild of the parent keeps
// it, and only a route change replaces it.
TEST_F(RouterViewTest, AParentRebuildKeepsThePage) {
  auto router = client_router();
  {
    std::lock_guard lock(router->mutex);
    // The flag is already raised before the view exists. The first tick takes it, finds "devices"
    // shown and builds nothing, which is why one call is counted below.
    router->router.navigate("devices");
  }
  Pages pages;
  const signal::RwSignal<std::size_t> session = signal::use_signal<std::size_t>(0);
  // The value of session is not used; reading it makes the closure run again when it changes, and
  // that run returns a new RouterView with new builders.
  containers::Column root = containers::Column().child([pages, router, session] {
    (void)session.get();
    return pages.view(router, {"dashboard", "devices", "readings"});
  });
  WidgetRig rig(root);
  rig.frame();
  (void)rig.tree.animate(kFrame);
  rig.frame();
  const core::ElementId view = rig.at({0, 0});
  const core::ElementId page = rig.at({0, 0, 0});
  EXPECT_EQ(rig.element<widget::TextElement>(page).text, "devices");
  EXPECT_EQ(pages.built->size(), 1u);

  // Rebuilds the parent while the path stays as it is.
  session.set(1);
  rig.frame();
  // The same view element took over the new widget, and its page element was not replaced.
  EXPECT_EQ(rig.at({0, 0}), view);
  ASSERT_EQ(rig.tree.storage.get(view)->children().size(), 1u);
  EXPECT_EQ(rig.at({0, 0, 0}), page);
  EXPECT_EQ(pages.built->size(), 1u) << "no builder call";

  {
    std::lock_guard lock(router->mutex);
    router->router.navigate("readings");
  }
  (void)rig.tree.animate(kFrame);
  rig.frame();
  // After the parent rebuild the view still follows its router, and it uses the routes it was
  // given last.
  EXPECT_EQ(rig.element<widget::TextElement>(rig.at({0, 0, 0})).text, "readings");
  EXPECT_EQ(*pages.built, (Paths{"devices", "readings"}));
}

}  // namespace
}  // namespace lumbra2::widgets::navigation
