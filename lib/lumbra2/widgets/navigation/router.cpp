/*
 * Keeps a path history and shows the page that belongs to its current path. Router changes the
 * path and raises a shared flag; RouterViewElement takes that flag in animate, compares paths and
 * asks for a rebuild, and build_children then makes the new page. The first page is mounted by
 * RouterView::mount instead. Router does no locking itself, so the view code locks SharedRouter's
 * mutex around each use.
 */
#include "lumbra2/widgets/navigation/router.hpp"

#include <cmath>
#include <typeindex>
#include <typeinfo>

#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widgets::navigation {

// current_ is declared before history_, so the copy of initial is made before it is moved from.
Router::Router(std::vector<std::string> route_names, std::string initial)
    : current_(initial),
      history_{std::move(initial)},
      route_names_(std::move(route_names)),
      changed_(std::make_shared<std::atomic<bool>>(false)) {}

void Router::navigate(std::string path) {
  if (path == current_) return;
  // From index 0 of [a, b, c], going to d leaves [a, d] with index 1. index_ is below the size, so
  // this resize never adds entries.
  history_.resize(index_ + 1);
  history_.push_back(path);
  index_ = history_.size() - 1;
  current_ = std::move(path);
  changed_->store(true);
}

bool Router::back() {
  if (index_ == 0) return false;
  --index_;
  current_ = history_[index_];
  changed_->store(true);
  return true;
}

// The pointer refers into the given vector and holds only while that vector is unchanged.
const Route* find_route(const std::vector<Route>& routes, std::string_view path) {
  for (const Route& route : routes) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

std::unique_ptr<widget::Element> RouterView::create_element() const {
  std::string shown;
  std::shared_ptr<std::atomic<bool>> changed;
  {
    // Path and flag are read under one lock; a later change raises the flag, and animate compares
    // it with the path stored here.
    std::lock_guard lock(router->mutex);
    shown = router->router.current_path();
    changed = router->router.changed();
  }
  return std::make_unique<RouterViewElement>(*this, std::move(shown), std::move(changed));
}

bool RouterView::can_update(const widget::Element& element) const {
  return dynamic_cast<const RouterViewElement*>(&element) != nullptr;
}

void RouterView::mount(widget::ElementTree& tree, ElementId id) const {
  std::string path;
  {
    std::lock_guard lock(router->mutex);
    path = router->router.current_path();
  }
  const Route* route = find_route(routes, path);
  if (!route || !route->builder) return;
  // The builder runs after the lock is released. The mutex is not recursive, so a builder that
  // locks the router would otherwise deadlock.
  const std::unique_ptr<Widget> page = (*route->builder)();
  if (page) containers::mount_child(tree, id, *page);
}

RouterViewElement::RouterViewElement(const RouterView& view, std::string shown,
                                     std::shared_ptr<std::atomic<bool>> changed)
    : router_(view.router), routes_(view.routes), shown_(std::move(shown)), changed_(std::move(changed)) {}

// Leaves shown_ and needs_rebuild_ alone, so new routes by themselves do not replace the page.
void RouterViewElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const RouterView* view = widget::downcast_widget<RouterView>(widget);
  if (!view) return;
  router_ = view->router;
  routes_ = view->routes;
  {
    std::lock_guard lock(router_->mutex);
    changed_ = router_->router.changed();
  }
  mark_dirty(widget::kDirtyAll);
}

Size RouterViewElement::layout(const layout::Constraints& c) {
  return store_size({std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0});
}

bool RouterViewElement::animate(widget::TickDuration /*dt*/) {
  // An idle view costs this one exchange; the lock only follows a change.
  if (!changed_->exchange(false)) return false;
  std::string path;
  {
    std::lock_guard lock(router_->mutex);
    path = router_->router.current_path();
  }
  // Going to another path and back between two ticks ends here, and the page stays.
  if (path == shown_) return false;
  shown_ = std::move(path);
  needs_rebuild_ = true;
  return true;
}

std::vector<std::unique_ptr<Widget>> RouterViewElement::build_children() {
  std::vector<std::unique_ptr<Widget>> page;
  // Uses the path animate stored and not the router's current one, so no lock is needed. Without a
  // matching route the result is empty and the view shows nothing.
  const Route* route = find_route(routes_, shown_);
  if (!route || !route->builder) return page;
  if (std::unique_ptr<Widget> made = (*route->builder)()) page.push_back(std::move(made));
  return page;
}

EventResult RouterViewElement::handle(const lumbra2::input::Event& event, EventContext& /*ctx*/) {
  if (!std::holds_alternative<lumbra2::input::BackPressed>(event)) return EventResult::Ignored;
  std::lock_guard lock(router_->mutex);
  // Only the history moves here; back() raises the flag, and the page follows through animate.
  return router_->router.back() ? EventResult::Handled : EventResult::Ignored;
}

}  // namespace lumbra2::widgets::navigation
