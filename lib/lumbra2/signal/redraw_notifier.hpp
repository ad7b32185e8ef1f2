#pragma once

namespace lumbra2::signal {

// Something that can be asked for a new frame. Signal changes and the
// main-thread bridge call it; implementations must accept the call from any
// thread and must not use the signal runtime (it may be held at that moment).
class RedrawNotifier {
 public:
  virtual ~RedrawNotifier() = default;
  virtual void request_redraw() = 0;
};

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

}  // namespace lumbra2::signal
