#pragma once
// Idle figures of a real window: the process's CPU time (all its threads,
// so the GL driver's count too), their wake-ups and the frames drawn over a
// span, taken on a thread of their own while the loop under test sleeps.
//
// That thread's own share is left out: on a virtual machine that shadows
// page tables, the switch back into a process after a long sleep is charged
// to the thread that wakes, in proportion to the process's memory (some
// 10 ms for 500 MB after 5 s), so the timer's one wake-up at the end of the
// span would weigh a large process against a small one by its size alone,
// with neither loop doing anything.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace idle_timer {

inline double cpu_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's CPU less the calling thread's, read just before it (the
// process's sum reads the caller's time as it enters, then walks the other
// threads, a walk as long as there are threads). A reading during which
// the caller itself was charged more than a few microseconds (put aside and
// switched back in) is taken again.
inline double others_cpu_ms() {
  double others = 0;
  for (int tries = 0; tries < 10; ++tries) {
    const double self = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    others = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - self;
    if (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - self < 0.02) break;
  }
  return others;
}

// Context switches of the process less the calling thread's: each is a
// thread that went to sleep or was put aside.
inline long others_switches() {
  rusage process{}, self{};
  getrusage(RUSAGE_SELF, &process);
  getrusage(RUSAGE_THREAD, &self);
  return process.ru_nvcsw + process.ru_nivcsw - self.ru_nvcsw - self.ru_nivcsw;
}

// Below this over an idle span of seconds, what is left is interrupts
// charged to whichever thread was on the CPU, a few microseconds either
// way: no thread woke. Ratios take both sides as at least this much.
constexpr double kCpuResolutionMs = 0.1;

inline double cpu_ratio(double ours, double peer) {
  return std::max(ours, kCpuResolutionMs) / std::max(peer, kCpuResolutionMs);
}

struct IdleFigures {
  double cpu_ms = 0;
  long wakes = 0;
  long frames = 0;
};

// Measures the other threads' CPU and wake-ups and the frames for `idle`
// after `settle`, then calls `quit` (from its own thread).
class IdleTimer {
 public:
  IdleTimer(const std::atomic<long>& frames, std::function<void()> quit, std::chrono::milliseconds settle,
            std::chrono::milliseconds idle)
      : thread_([this, &frames, quit = std::move(quit), settle, idle] {
          std::this_thread::sleep_for(settle);
          const long f0 = frames.load();
          const long w0 = others_switches();
          const double c0 = others_cpu_ms();
          std::this_thread::sleep_for(idle);
          figures.cpu_ms = std::max(0.0, others_cpu_ms() - c0);  // a few microseconds either way
          figures.wakes = others_switches() - w0;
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
