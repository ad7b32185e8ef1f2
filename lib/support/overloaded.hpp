#pragma once
// One visitor from several lambdas: std::visit(Overloaded{[](A) {…}, [](B) {…}}, v).

namespace support {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace support
