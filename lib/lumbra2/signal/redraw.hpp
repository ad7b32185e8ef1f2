#pragma once
// The windows asked for a frame when a signal changes, and the UI thread's
// main window.
#include <memory>
#include <optional>

#include "lumbra2/async_runtime/redraw_notifier.hpp"

namespace lumbra2::signal {

using async_runtime::RedrawNotifier;

// The main window as the reactive layer sees it: a notifier that can also
// switch between windowed and borderless full screen.
class MainWindow : public RedrawNotifier {
 public:
  // True in any full-screen mode, exclusive or borderless.
  virtual bool is_fullscreen() const = 0;
  // true: borderless full screen on the window's current monitor;
  // false: windowed.
  virtual void set_fullscreen(bool on) = 0;
};

// Stores the main window and makes it the only notifier.
void set_window(std::shared_ptr<MainWindow> window);
// Registers a further window as a notifier.
void add_window(std::shared_ptr<MainWindow> window);
// Replaces every notifier with `notifier`.
void set_notifier(std::shared_ptr<RedrawNotifier> notifier);
// Appends `notifier` (a duplicate is kept and asked twice).
void add_notifier(std::shared_ptr<RedrawNotifier> notifier);
// Takes every registration of `notifier` out; the list then no longer keeps
// it alive.
void remove_notifier(const RedrawNotifier* notifier);
// Forgets the main window and every notifier.
void clear_window();
// Switches the main window between windowed and borderless full screen.
void toggle_fullscreen();
// Whether the main window is in full screen now; nothing without one.
[[nodiscard]] std::optional<bool> main_window_is_fullscreen();

}  // namespace lumbra2::signal
