/*
 * Demangles a type's name through the C++ ABI, falling back to the raw name, and frees the
 * returned buffer after copying.
 */
#include "support/type_name.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace support {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status != 0 || demangled == nullptr) return type.name();
  std::string name(demangled);
  std::free(demangled);
  return name;
}

}  // namespace support
