#include "lumbra2/async_runtime/runtime.hpp"

#include <pthread.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "support/fatal.hpp"
#include "support/log.hpp"

namespace lumbra2::async_runtime {

namespace {

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// Set on the runtime's own threads: an exit started from one of them cannot
// wait for the runtime to end.
thread_local bool on_runtime_thread = false;

struct Runtime {
  explicit Runtime(unsigned workers)
      : io(static_cast<int>(workers)), blocking(), work(boost::asio::make_work_guard(io)) {}
  boost::asio::io_context io;
  boost::asio::thread_pool blocking;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
};

void run_worker(boost::asio::io_context& io) {
  on_runtime_thread = true;
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      // A plain handler that throws must not take the worker down with it.
      support::log::error(detail::kLogTarget, "handler failed on the async runtime: {}",
                          detail::failure_text(std::current_exception()));
    }
  }
}

// Body of "lumbra2-async": builds the runtime, hands it back, and ends when
// the exit handler has stopped it and every worker is joined.
void runtime_thread(std::promise<Runtime*>& ready) {
  std::unique_ptr<Runtime> runtime;
  std::vector<std::thread> workers;
  try {
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    // New threads take their creator's name: name this thread before each
    // group is started so that the pool and the workers carry their own.
    name_this_thread("lumbra2-block");
    runtime = std::make_unique<Runtime>(count);
    name_this_thread("lumbra2-worker");
    workers = detail::start_threads(
        count, [&] { return std::thread(run_worker, std::ref(runtime->io)); }, [&] { runtime->io.stop(); });
    name_this_thread("lumbra2-async");
  } catch (...) {
    if (runtime) {
      runtime->blocking.stop();
      runtime->blocking.join();
    }
    ready.set_exception(std::current_exception());
    return;
  }
  ready.set_value(runtime.get());
  for (auto& worker : workers) worker.join();
  runtime->blocking.join();
  // Handlers still queued hold tasks that can no longer run; destroying them
  // now would run their destructors against a process already half torn
  // down, so they are abandoned with the process.
  (void)runtime.release();
}

struct Started {
  Runtime* runtime;
  std::unique_ptr<std::promise<Runtime*>> ready;
  std::thread thread;  // "lumbra2-async"
  pid_t pid;           // a forked child has none of the runtime's threads
};

Started* started = nullptr;

// No worker may log into a torn-down logger: see runtime_handle.
void stop_at_exit() {
  if (started->pid != getpid()) return;
  started->runtime->io.stop();
  started->runtime->blocking.stop();
  if (on_runtime_thread) return;
  started->thread.join();
}

}  // namespace

namespace detail {

std::vector<std::thread> start_threads(unsigned count, support::FunctionRef<std::thread()> start,
                                       support::FunctionRef<void()> stop) {
  std::vector<std::thread> threads;
  threads.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) threads.push_back(start());
  } catch (...) {
    stop();
    for (auto& thread : threads) thread.join();
    throw;
  }
  return threads;
}

void mark_runtime_thread() noexcept { on_runtime_thread = true; }

std::string failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void TaskCompletion::operator()(std::exception_ptr failure) const {
  if (failure) support::log::error(detail::kLogTarget, "task failed: {}", failure_text(failure));
}

}  // namespace detail

const RuntimeHandle& runtime_handle() {
  static const RuntimeHandle* handle = [] {
    // The promise outlives the thread's use of it: setting it may still be
    // under way when the future is ready, so it is kept with the thread.
    auto ready = std::make_unique<std::promise<Runtime*>>();
    std::future<Runtime*> result = ready->get_future();
    std::thread thread;
    try {
      thread = std::thread(runtime_thread, std::ref(*ready));
    } catch (const std::system_error& e) {
      support::fatal(fmt::format("starting the async runtime thread failed: {}", e.what()));
    }
    Runtime* runtime = nullptr;
    try {
      runtime = result.get();
    } catch (...) {
      thread.join();
      support::fatal(fmt::format("creating the async runtime failed: {}", detail::failure_text(std::current_exception())));
    }
    // The logger is set up first, so that the exit handler registered after
    // it runs before the logger's statics are destroyed.
    (void)support::log::enabled(detail::kLogTarget, support::log::Level::Error);
    started = new Started{runtime, std::move(ready), std::move(thread), getpid()};
    std::atexit(stop_at_exit);
    return new RuntimeHandle(runtime->io, runtime->blocking);
  }();
  return *handle;
}

}  // namespace lumbra2::async_runtime
