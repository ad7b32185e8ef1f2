#pragma once
// A per-thread value created on the thread's first use and destroyed when the
// thread ends, with a borrow discipline: any number of shared users or one
// exclusive user at a time. A conflicting access is a programming error (code
// re-entering the value while it is being changed) and stops the program, as
// does any use while the thread's storage is being torn down.
#include <string_view>
#include <utility>

namespace lumbra2::signal::detail {

[[noreturn]] void cell_conflict(std::string_view cell_name);
[[noreturn]] void cell_destroyed(std::string_view cell_name);

// Traits: `static constexpr std::string_view name`, `static T* create()`.
template <class T, class Traits>
class ThreadCell {
 public:
  class Exclusive {
   public:
    Exclusive() : value_(acquire()) {
      if (borrow_ != 0) cell_conflict(Traits::name);
      borrow_ = -1;
    }
    ~Exclusive() { borrow_ = 0; }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    T& operator*() const { return value_; }
    T* operator->() const { return &value_; }

   private:
    T& value_;
  };

  class Shared {
   public:
    Shared() : value_(acquire()) {
      if (borrow_ < 0) cell_conflict(Traits::name);
      ++borrow_;
    }
    ~Shared() { --borrow_; }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

   private:
    const T& value_;
  };

 private:
  enum State : unsigned char { kAbsent, kPresent, kDestroyed };

  // Destroys the value at thread end; the state stays readable afterwards
  // because it is trivially destructible.
  struct Owner {
    ~Owner() {
      state_ = kDestroyed;
      T* value = std::exchange(value_, nullptr);
      delete value;
    }
  };

  static T& acquire() {
    if (state_ == kPresent) [[likely]]
      return *value_;
    if (state_ == kDestroyed) cell_destroyed(Traits::name);
    static thread_local Owner owner;
    (void)owner;
    value_ = Traits::create();
    state_ = kPresent;
    return *value_;
  }

  static inline thread_local T* value_ = nullptr;
  static inline thread_local State state_ = kAbsent;
  static inline thread_local int borrow_ = 0;
};

}  // namespace lumbra2::signal::detail
