#pragma once
// The shared navigation state and the view that shows its page. A Router
// holds the current path, the history of visited paths with a position in
// it, and a flag that tells the view the path changed; the RouterView shows
// the page registered for the current path as its one child, replaces it
// one frame after a change, and steps back through the history on the back
// key. Paths are plain texts compared exactly.
#include <atomic>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::navigation {

class Router {
 public:
  // At `initial`, the history holding it alone; the flag a new one, false.
  Router(std::vector<std::string> route_names, std::string initial);

  // To another path: the entries ahead of the current one are dropped, the
  // path appended and made current, the flag set. The current path itself
  // changes nothing.
  void navigate(std::string path);
  // One entry back, keeping the entries ahead; false at the first entry.
  bool back();

  [[nodiscard]] const std::string& current_path() const { return current_; }
  [[nodiscard]] const std::vector<std::string>& history() const { return history_; }
  [[nodiscard]] std::size_t history_index() const { return index_; }
  // Kept as given; nothing here consults them.
  [[nodiscard]] const std::vector<std::string>& route_names() const { return route_names_; }
  // Set on every change of the current path, outside the lock; a view
  // takes it by one exchange.
  [[nodiscard]] const std::shared_ptr<std::atomic<bool>>& changed() const { return changed_; }

 private:
  std::string current_;
  std::vector<std::string> history_;
  std::vector<std::string> route_names_;
  std::shared_ptr<std::atomic<bool>> changed_;
  std::size_t index_ = 0;
};

// The router and the mutex that guards it, shared by the shell and the
// views: every read and change of the router holds the lock.
struct SharedRouter {
  SharedRouter(std::vector<std::string> route_names, std::string initial)
      : router(std::move(route_names), std::move(initial)) {}

  std::mutex mutex;
  Router router;
};

[[nodiscard]] inline std::shared_ptr<SharedRouter> make_router(std::vector<std::string> route_names,
                                                               std::string initial) {
  return std::make_shared<SharedRouter>(std::move(route_names), std::move(initial));
}

// Makes a new page widget each time it is called.
using PageBuilder = std::shared_ptr<const std::function<std::unique_ptr<Widget>()>>;

struct Route {
  std::string path;
  PageBuilder builder;
};

class RouterView final : public Widget {
 public:
  explicit RouterView(std::shared_ptr<SharedRouter> router) : router(std::move(router)) {}

  // Appends a route; of two with one path the first is used.
  RouterView route(std::string path, PageBuilder builder) && {
    routes.push_back({std::move(path), std::move(builder)});
    return std::move(*this);
  }
  // A closure returning a widget value or a boxed widget.
  template <class F>
  requires containers::WidgetClosure<F> && std::copy_constructible<std::remove_cvref_t<F>> &&
           std::invocable<const std::remove_cvref_t<F>&>
  RouterView route(std::string path, F f) && {
    auto make = [f = std::move(f)]() -> std::unique_ptr<Widget> {
      return containers::into_widget(std::invoke(f));
    };
    return std::move(*this).route(std::move(path),
                                  std::make_shared<const std::function<std::unique_ptr<Widget>()>>(std::move(make)));
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  // Mounts the page of the current path, when a route names it.
  void mount(widget::ElementTree& tree, ElementId id) const override;

  std::shared_ptr<SharedRouter> router;
  std::vector<Route> routes;
};

// The first route of `routes` for `path`; null when none names it.
[[nodiscard]] const Route* find_route(const std::vector<Route>& routes, std::string_view path);

// Holds the page as its one child. It manages that child itself, so a
// rebuild of its parent keeps the page: only a route change replaces it,
// through build_children.
class RouterViewElement final : public WidgetElement {
 public:
  RouterViewElement(const RouterView& view, std::string shown, std::shared_ptr<std::atomic<bool>> changed);

  // Takes the router and routes, and the router's flag again.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The finite maximum on each axis, else 0.
  Size layout(const layout::Constraints& constraints) override;
  // Takes a change of the router's path; true when the shown path changed.
  bool animate(widget::TickDuration dt) override;
  bool wants_animate_tick() const override { return true; }
  // The page area is the whole space offered, whatever its page measures.
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Stack{.fill = true}; }
  std::string_view element_type_name() const override { return "RouterView"; }
  bool manages_own_children() const override { return true; }
  bool needs_rebuild() const override { return needs_rebuild_; }
  std::vector<std::unique_ptr<Widget>> build_children() override;
  void clear_rebuild() override { needs_rebuild_ = false; }

  // The back step: consumed while the history can go back.
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  [[nodiscard]] const std::string& shown_path() const { return shown_; }
  [[nodiscard]] const std::shared_ptr<SharedRouter>& router() const { return router_; }

 private:
  std::shared_ptr<SharedRouter> router_;
  std::vector<Route> routes_;
  std::string shown_;
  std::shared_ptr<std::atomic<bool>> changed_;
  bool needs_rebuild_ = false;
};

}  // namespace lumbra2::widgets::navigation
