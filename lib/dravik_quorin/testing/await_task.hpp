#pragma once
// Runs a task of the client on the shared async runtime and waits for it, at
// most for a bound, from a test's thread.
#include <chrono>
#include <future>
#include <optional>
#include <utility>  // Boost's awaitable.hpp uses std::exchange without including it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lumbra2/async_runtime/runtime.hpp"

namespace dravik_quorin::testing {

// The task's result; a task that does not finish within `bound` fails the
// test and gives none (it is left running: the runtime outlives the test).
template <class T>
std::optional<T> await_task(boost::asio::awaitable<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  std::future<T> done = boost::asio::co_spawn(lumbra2::async_runtime::runtime_handle().executor(), std::move(task),
                                              boost::asio::use_future);
  if (done.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "task still running after " << bound.count() << " ms";
    return std::nullopt;
  }
  return done.get();
}

}  // namespace dravik_quorin::testing
