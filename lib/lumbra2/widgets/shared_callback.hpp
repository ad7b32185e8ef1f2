#pragma once
// A callback shared by a builder and the elements made or updated from it:
// one closure behind one lock, reference counted across threads. A closure
// that throws is not called again through any copy of the handle.
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lumbra2::widgets {

namespace callback_detail {
// Logs the failure once for the handle that it poisons.
void report_failure(std::string_view what);
}  // namespace callback_detail

template <class... Args>
class SharedCallback {
 public:
  template <class F>
  requires std::invocable<F&, Args...> && (!std::same_as<std::remove_cvref_t<F>, SharedCallback>)
  explicit SharedCallback(F f) : state_(std::make_shared<State>(std::move(f))) {}

  // Calls the closure with its lock held and releases the lock before
  // returning. A call that throws poisons the handle: the exception stops
  // here, one error is logged, and later calls are skipped.
  void call(Args... args) const {
    std::unique_lock lock(state_->mutex);
    if (state_->poisoned) return;
    try {
      state_->closure(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
      state_->poisoned = true;
      lock.unlock();
      callback_detail::report_failure(e.what());
    } catch (...) {
      state_->poisoned = true;
      lock.unlock();
      callback_detail::report_failure("unknown exception");
    }
  }

  [[nodiscard]] bool poisoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->poisoned;
  }

  // Copies of one handle are equal; two handles made apart never are.
  friend bool operator==(const SharedCallback& a, const SharedCallback& b) { return a.state_ == b.state_; }

 private:
  struct State {
    template <class F>
    explicit State(F&& f) : closure(std::forward<F>(f)) {}
    std::mutex mutex;
    std::move_only_function<void(Args...)> closure;
    bool poisoned = false;
  };

  std::shared_ptr<State> state_;
};

// Calls the handle when present.
template <class... Args, class... Given>
void call_if_set(const std::optional<SharedCallback<Args...>>& callback, Given&&... args) {
  if (callback) callback->call(std::forward<Given>(args)...);
}

}  // namespace lumbra2::widgets
