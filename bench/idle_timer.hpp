#pragma once
// Idle figures of a real window: the process's CPU time (getrusage, so the
// GL driver's threads count too) and the frames drawn over a span, taken on
// a thread of their own while the loop under test sleeps.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace idle_timer {

inline double process_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

struct IdleFigures {
  double cpu_ms = 0;
  long frames = 0;
};

// Measures the process's CPU and the frames for `idle` after `settle`, then
// calls `quit` (from its own thread).
class IdleTimer {
 public:
  IdleTimer(const std::atomic<long>& frames, std::function<void()> quit, std::chrono::milliseconds settle,
            std::chrono::milliseconds idle)
      : thread_([this, &frames, quit = std::move(quit), settle, idle] {
          std::this_thread::sleep_for(settle);
          const long f0 = frames.load();
          const double c0 = process_cpu_ms();
          std::this_thread::sleep_for(idle);
          figures.cpu_ms = process_cpu_ms() - c0;
          figures.frames = frames.load() - f0;
          done = true;
          quit();
        }) {}
  ~IdleTimer() { thread_.join(); }
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // Final once `done`.
  IdleFigures figures;
  std::atomic<bool> done{false};

 private:
  std::thread thread_;
};

}  // namespace idle_timer
