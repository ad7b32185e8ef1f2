#include "lumbra2/async_runtime/runtime.hpp"

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <fmt/format.h>

#include <algorithm>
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

constexpr std::string_view kTarget = "lumbra2::async_runtime";

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

struct Runtime {
  explicit Runtime(unsigned workers)
      : io(static_cast<int>(workers)), blocking(), work(boost::asio::make_work_guard(io)) {}
  boost::asio::io_context io;
  boost::asio::thread_pool blocking;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
};

void run_worker(boost::asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      // A plain handler that throws must not take the worker down with it.
      support::log::error(kTarget, "handler failed on the async runtime: {}",
                          detail::failure_text(std::current_exception()));
    }
  }
}

// Body of "lumbra2-async": builds the runtime, hands its handle back, then
// keeps it alive for the rest of the process.
void runtime_thread(std::promise<RuntimeHandle>& ready) {
  std::unique_ptr<Runtime> runtime;
  std::vector<std::thread> workers;
  try {
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    // New threads take their creator's name: name this thread before each
    // group is started so that the pool and the workers carry their own.
    name_this_thread("lumbra2-block");
    runtime = std::make_unique<Runtime>(count);
    name_this_thread("lumbra2-worker");
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(run_worker, std::ref(runtime->io));
    name_this_thread("lumbra2-async");
  } catch (...) {
    ready.set_exception(std::current_exception());
    return;
  }
  ready.set_value(RuntimeHandle(runtime->io, runtime->blocking));
  // The work guard keeps every worker running: this never returns, so the
  // runtime is never shut down.
  for (auto& worker : workers) worker.join();
  std::promise<void>().get_future().wait();
}

}  // namespace

namespace detail {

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
  if (failure) support::log::error(kTarget, "task failed: {}", failure_text(failure));
}

}  // namespace detail

const RuntimeHandle& runtime_handle() {
  static const RuntimeHandle* handle = [] {
    // The promise outlives the thread's use of it: the thread sets it before
    // this function reads the future, and never touches it afterwards.
    auto* ready = new std::promise<RuntimeHandle>();
    std::future<RuntimeHandle> result = ready->get_future();
    try {
      std::thread(runtime_thread, std::ref(*ready)).detach();
    } catch (const std::system_error& e) {
      support::fatal(fmt::format("starting the async runtime thread failed: {}", e.what()));
    }
    try {
      return new RuntimeHandle(result.get());
    } catch (...) {
      support::fatal(fmt::format("creating the async runtime failed: {}", detail::failure_text(std::current_exception())));
    }
  }();
  return *handle;
}

}  // namespace lumbra2::async_runtime
