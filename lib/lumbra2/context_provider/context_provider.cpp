#include "lumbra2/context_provider/context_provider.hpp"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>

#include "support/fatal.hpp"

namespace lumbra2::context_provider::detail {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status != 0 || demangled == nullptr) return type.name();
  std::string name(demangled);
  std::free(demangled);
  return name;
}

void context_missing(const std::type_info& type) {
  const std::string name = type_name(type);
  support::fatal(fmt::format("Context not provided for type: {}. Call provide_context::<{}>() first.", name, name));
}

}  // namespace lumbra2::context_provider::detail
