#pragma once
// One visitor from several lambdas: std::visit(Overloaded{[](A) {…}, [](B) {…}}, v).

namespace support {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Clang 16 does not deduce an aggregate's template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace support
