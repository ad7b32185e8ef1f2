/*
 * Keeps the calling thread's main window and maintains the list of notifiers that signal changes
 * ask for a frame. The window sits in two places: a per-thread cell, which the full-screen
 * functions read, and the runtime's notifier list. set_window and clear_window update both, one
 * after the other, so the cell and the runtime are not held together. Owners taken out of either
 * place are moved into locals and released after the access has ended.
 */
#include "lumbra2/signal/redraw.hpp"

#include <utility>

#include "lumbra2/signal/runtime.hpp"

namespace lumbra2::signal {

namespace {

struct PrimaryWindow {
  std::shared_ptr<MainWindow> window;
};

struct PrimaryWindowTraits {
  static constexpr std::string_view name = "primary window cell";
  static PrimaryWindow* create() { return new PrimaryWindow(); }
};

using PrimaryWindowCell = detail::ThreadCell<PrimaryWindow, PrimaryWindowTraits>;

}  // namespace

void set_window(std::shared_ptr<MainWindow> window) {
  std::shared_ptr<MainWindow> previous;
  {
    PrimaryWindowCell::Exclusive cell;
    previous = std::exchange(cell->window, window);
  }
  set_notifier(std::move(window));
}

void add_window(std::shared_ptr<MainWindow> window) { add_notifier(std::move(window)); }

void set_notifier(std::shared_ptr<RedrawNotifier> notifier) {
  // Declared ahead of the access so that it is destroyed after it: the destructor of a dropped
  // notifier may then use the runtime without counting as re-entrant.
  std::vector<std::shared_ptr<RedrawNotifier>> previous;
  {
    RuntimeAccess rt;
    previous = std::exchange(rt->notifiers, {});
    rt->notifiers.push_back(std::move(notifier));
  }
}

void add_notifier(std::shared_ptr<RedrawNotifier> notifier) {
  RuntimeAccess rt;
  rt->notifiers.push_back(std::move(notifier));
}

void remove_notifier(const RedrawNotifier* notifier) {
  // Dropped outside the runtime's lock: the last reference may be the window.
  std::vector<std::shared_ptr<RedrawNotifier>> removed;
  {
    RuntimeAccess rt;
    auto& list = rt->notifiers;
    for (auto it = list.begin(); it != list.end();) {
      if (it->get() == notifier) {
        removed.push_back(std::move(*it));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void clear_window() {
  std::shared_ptr<MainWindow> previous_window;
  {
    PrimaryWindowCell::Exclusive cell;
    previous_window = std::move(cell->window);
    cell->window.reset();
  }
  std::vector<std::shared_ptr<RedrawNotifier>> previous;
  {
    RuntimeAccess rt;
    previous = std::exchange(rt->notifiers, {});
  }
}

namespace {

std::shared_ptr<MainWindow> main_window() {
  PrimaryWindowCell::Shared cell;
  return cell->window;
}

}  // namespace

void toggle_fullscreen() {
  // The local copy keeps the window alive, and the cell is free again before the window is called,
  // so those calls may replace the main window.
  const std::shared_ptr<MainWindow> window = main_window();
  if (!window) return;
  window->set_fullscreen(!window->is_fullscreen());
  window->request_redraw();
}

std::optional<bool> main_window_is_fullscreen() {
  const std::shared_ptr<MainWindow> window = main_window();
  if (!window) return std::nullopt;
  return window->is_fullscreen();
}

}  // namespace lumbra2::signal
