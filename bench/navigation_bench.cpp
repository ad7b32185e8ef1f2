// Switching pages: a route change through the router view (navigate, the
// view's animate, the rebuild, layout) beside a hand-written floor doing
// the same replacement on the same tree, with 7 and 70 routes; and a click
// on another tab above a reactive page beside setting the page's signal
// directly, each through the next layout. Pages hold 2,000 texts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "frame_times.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/widgets/navigation/tab.hpp"
#include "lumbra2/widgets/navigation/tab_bar.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::containers;
using namespace lumbra2::widgets::navigation;
using core::ElementId;
using widget::ElementTree;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr int kTexts = 2000;
const layout::Constraints kWindow{kWidth, kHeight, 0, kWidth, 0, kHeight};
constexpr widget::TickDuration kFrame = std::chrono::milliseconds(16);

// A page root of its own type per K, so that a switch between pages of two
// routes replaces the page rather than updating it in place, as between
// the client's pages.
template <int K>
class Page final : public widget::Widget {
 public:
  explicit Page(int route) {
    // Route numbers of three digits: every route's texts are as long.
    const std::string head = "Page " + std::string(route < 10 ? "00" : route < 100 ? "0" : "") + std::to_string(route);
    std::vector<BoxedWidget> texts;
    texts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) texts.push_back(into_widget(widget::Text(head + " row " + std::to_string(i))));
    column_ = std::make_unique<Column>(Column().children(std::move(texts)));
  }
  std::unique_ptr<widget::Element> create_element() const override { return column_->create_element(); }
  bool can_update(const widget::Element& element) const override { return column_->can_update(element); }
  void mount(ElementTree& tree, ElementId id) const override { column_->mount(tree, id); }
  std::vector<const widget::Widget*> child_widgets() const override { return column_->child_widgets(); }

 private:
  std::unique_ptr<Column> column_;
};

std::unique_ptr<widget::Widget> page_for(int route) {
  switch (route % 7) {
    case 0: return std::make_unique<Page<0>>(route);
    case 1: return std::make_unique<Page<1>>(route);
    case 2: return std::make_unique<Page<2>>(route);
    case 3: return std::make_unique<Page<3>>(route);
    case 4: return std::make_unique<Page<4>>(route);
    case 5: return std::make_unique<Page<5>>(route);
    default: return std::make_unique<Page<6>>(route);
  }
}

std::string path_of(int route) { return "route" + std::to_string(route); }

ElementId insert_root(ElementTree& tree, const widget::Widget& root) {
  tree.window_size = {kWidth, kHeight};
  const ElementId id = tree.insert_with_type_id_and_inline(root.create_element(), std::nullopt, root.type_id(), {});
  root.mount(tree, id);
  return id;
}

void route_switch(benchmark::State& state, int routes) {
  std::vector<std::string> names;
  for (int r = 0; r < routes; ++r) names.push_back(path_of(r));
  auto router = make_router(names, path_of(0));
  RouterView view(router);
  for (int r = 0; r < routes; ++r) {
    view = std::move(view).route(path_of(r), std::make_shared<const std::function<std::unique_ptr<widget::Widget>()>>(
                                                  [r] { return page_for(r); }));
  }
  ElementTree tree;
  const ElementId root = insert_root(tree, view);
  (void)tree.layout(root, kWindow);
  auto& element = dynamic_cast<RouterViewElement&>(*tree.get(root));
  int at = 0;
  for (auto _ : state) {
    at = (at + 1) % routes;
    {
      std::lock_guard lock(router->mutex);
      router->router.navigate(path_of(at));
    }
    if (!element.animate(kFrame)) state.SkipWithError("the view took no change");
    tree.sync_registries_for(root);
    tree.rebuild_if_needed(root);
    benchmark::DoNotOptimize(tree.layout(root, kWindow));
  }
  if (element.shown_path() != path_of(at)) state.SkipWithError("the view shows another page");
}
void BM_RouteSwitch7(benchmark::State& state) { route_switch(state, 7); }
BENCHMARK(BM_RouteSwitch7);
void BM_RouteSwitch70(benchmark::State& state) { route_switch(state, 70); }
BENCHMARK(BM_RouteSwitch70);

// The same replacement by hand: the old page removed, the new one
// inserted and mounted under a stack, laid out.
void BM_ReplaceFloor(benchmark::State& state) {
  ElementTree tree;
  const ElementId root = insert_root(tree, Stack());
  mount_child(tree, root, *page_for(0));
  (void)tree.layout(root, kWindow);
  int at = 0;
  for (auto _ : state) {
    at = (at + 1) % 7;
    tree.remove_children(root);
    const std::unique_ptr<widget::Widget> page = page_for(at);
    const ElementId id = tree.insert_with_type_id_and_inline(page->create_element(), root, page->type_id(), {});
    page->mount(tree, id);
    benchmark::DoNotOptimize(tree.layout(root, kWindow));
  }
}
BENCHMARK(BM_ReplaceFloor);

// A reactive child showing the page of the selected index.
Reactive selected_page(signal::RwSignal<std::size_t> selected) {
  return Reactive([selected] { return page_for(static_cast<int>(selected.get())); });
}

void BM_TabClick(benchmark::State& state) {
  const auto selected = signal::use_signal<std::size_t>(0);
  TabBar bar = TabBar().tab(Tab("Recent", 0, selected)).tab(Tab("Unread", 1, selected)).tab(Tab("Faults", 2, selected));
  ElementTree tree;
  const ElementId root = insert_root(tree, Column().child(std::move(bar)).child(selected_page(selected)));
  tree.rebuild_if_needed(root);
  (void)tree.layout(root, kWindow);
  std::vector<float> centres;
  const ElementId bar_id = tree.storage.get(root)->children()[0];
  for (ElementId tab : tree.storage.get(bar_id)->children()) {
    const core::Rect r = tree.get(tab)->bounds();
    centres.push_back(r.x + r.width / 2);
  }
  std::size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % 3;
    (void)tree.handle_event(root, input::MouseDown{input::MouseButton::Left, {centres[at], 20}});
    tree.rebuild_if_needed(root);
    benchmark::DoNotOptimize(tree.layout(root, kWindow));
  }
  if (selected.get_untracked() != at) state.SkipWithError("the click selected no tab");
}
BENCHMARK(BM_TabClick);

void BM_SignalSet(benchmark::State& state) {
  const auto selected = signal::use_signal<std::size_t>(0);
  ElementTree tree;
  const ElementId root = insert_root(tree, Column().child(selected_page(selected)));
  tree.rebuild_if_needed(root);
  (void)tree.layout(root, kWindow);
  std::size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % 3;
    selected.set(at);
    tree.rebuild_if_needed(root);
    benchmark::DoNotOptimize(tree.layout(root, kWindow));
  }
}
BENCHMARK(BM_SignalSet);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal", {
      // Time of the first over the second: at most the limit.
      {"route switch, view / by hand (time)", "BM_RouteSwitch7", "BM_ReplaceFloor", "<= 1.2x", true},
      {"route switch, 70 / 7 routes (time)", "BM_RouteSwitch70", "BM_RouteSwitch7", "<= 1.05x", true},
      {"tab switch, click / signal set (time)", "BM_TabClick", "BM_SignalSet", "<= 1.2x", true},
  });
}
