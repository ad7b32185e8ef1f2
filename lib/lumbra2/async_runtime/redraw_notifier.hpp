#pragma once

namespace lumbra2::async_runtime {

// Something that can be asked for a new frame. Signal changes and the
// main-thread bridge call it; implementations must accept the call from any
// thread and must not use the signal runtime (it may be held at that moment).
class RedrawNotifier {
 public:
  virtual ~RedrawNotifier() = default;
  virtual void request_redraw() = 0;
};

}  // namespace lumbra2::async_runtime
