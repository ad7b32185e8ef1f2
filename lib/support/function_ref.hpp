#pragma once
// A non-owning reference to a callable, for callbacks that do not outlive the
// call that receives them.
#include <type_traits>
#include <utility>

namespace support {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && !std::is_member_pointer_v<std::remove_cvref_t<F>> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f) noexcept {  // NOLINT(google-explicit-constructor)
    using Target = std::remove_reference_t<F>;
    if constexpr (std::is_function_v<Target>) {
      // A plain function: keep its pointer, which is no object pointer.
      target_.function = reinterpret_cast<void (*)()>(&f);
      call_ = [](Storage s, Args... args) -> R {
        return reinterpret_cast<Target*>(s.function)(std::forward<Args>(args)...);
      };
    } else {
      target_.object = const_cast<void*>(static_cast<const void*>(&f));
      call_ = [](Storage s, Args... args) -> R {
        return (*static_cast<Target*>(s.object))(std::forward<Args>(args)...);
      };
    }
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union Storage {
    void* object;
    void (*function)();
  };
  Storage target_{};
  R (*call_)(Storage, Args...);
};

}  // namespace support
