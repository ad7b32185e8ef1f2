#pragma once
// The process-wide async runtime: one io_context run by worker threads and a
// pool for blocking work, owned by the thread "lumbra2-async"; stopped and
// joined when the process exits. Tasks hand their results to the UI thread
// with run_on_main_thread.
#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/async_runtime/activity.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::async_runtime {

// A blocking job that ended with an exception instead of a result.
struct JoinError {
  std::string message;
  [[nodiscard]] std::string to_string() const { return message; }
  friend bool operator==(const JoinError&, const JoinError&) = default;
};

namespace detail {

// The log target of the runtime and of the bridge to the UI thread.
inline constexpr std::string_view kLogTarget = "lumbra2::async_runtime";

// Completion of a detached task: a task that ends with an exception is logged.
struct TaskCompletion {
  void operator()(std::exception_ptr failure) const;
};

std::string failure_text(std::exception_ptr failure);

// Starts `count` threads with `start`. When one cannot be started, `stop`
// makes those already running return; they are joined and the error is
// rethrown, so no running thread is left behind.
[[nodiscard]] std::vector<std::thread> start_threads(unsigned count, support::FunctionRef<std::thread()> start,
                                                     support::FunctionRef<void()> stop);

// Tells the exit handler that the calling thread belongs to the runtime.
void mark_runtime_thread() noexcept;

template <class R, class F>
[[nodiscard]] std::expected<R, JoinError> invoke_caught(F& f) {
  try {
    if constexpr (std::is_void_v<R>) {
      std::invoke(f);
      return {};
    } else {
      return std::invoke(f);
    }
  } catch (...) {
    return std::unexpected(JoinError{failure_text(std::current_exception())});
  }
}

}  // namespace detail

// A cheap reference to the runtime; copies refer to the same runtime.
class RuntimeHandle {
 public:
  using Executor = boost::asio::io_context::executor_type;

  RuntimeHandle(boost::asio::io_context& io, boost::asio::thread_pool& blocking) noexcept
      : io_(&io), blocking_(&blocking) {}

  Executor executor() const noexcept { return io_->get_executor(); }
  boost::asio::thread_pool::executor_type blocking_executor() const noexcept { return blocking_->get_executor(); }

  // Starts a task (an awaitable<void>, or a callable returning one) and
  // returns at once; nobody joins it and it runs to its end.
  template <class Task>
  void spawn(Task&& task) const {
    boost::asio::co_spawn(*io_, std::forward<Task>(task), detail::TaskCompletion{});
  }

  // Runs `f` on the blocking pool; the awaiting task resumes on the runtime
  // with the result, or with a JoinError when `f` threw.
  template <class F>
  [[nodiscard]] auto spawn_blocking(F f) const -> boost::asio::awaitable<std::expected<std::invoke_result_t<F&>, JoinError>> {
    using R = std::invoke_result_t<F&>;
    using Result = std::expected<R, JoinError>;
    auto pool = blocking_->get_executor();
    auto initiation = [pool, f = std::move(f)](auto handler) mutable {
      auto resume_on = boost::asio::get_associated_executor(handler);
      boost::asio::post(pool, [f = std::move(f), handler = std::move(handler), resume_on, busy = BusyMark()]() mutable {
        detail::mark_runtime_thread();
        Result result = detail::invoke_caught<R>(f);
        boost::asio::dispatch(resume_on, [handler = std::move(handler), result = std::move(result)]() mutable {
          std::move(handler)(std::move(result));
        });
      });
    };
    co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Result)>(
        std::move(initiation), boost::asio::use_awaitable);
  }

 private:
  boost::asio::io_context* io_;
  boost::asio::thread_pool* blocking_;
};

// The process-wide runtime, created with its thread on the first call (from
// any thread); later calls return the same handle.
[[nodiscard]] const RuntimeHandle& runtime_handle();

}  // namespace lumbra2::async_runtime
