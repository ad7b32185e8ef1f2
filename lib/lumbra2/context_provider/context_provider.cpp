/*
 * Ends the program when a lookup finds no context, with a message that names the missing type
 * twice.
 */
#include "lumbra2/context_provider/context_provider.hpp"

#include <fmt/format.h>

#include "support/fatal.hpp"

namespace lumbra2::context_provider::detail {

void context_missing(const std::type_info& type) {
  const std::string name = type_name(type);
  support::fatal(fmt::format("Context not provided for type: {}. Call provide_context::<{}>() first.", name, name));
}

}  // namespace lumbra2::context_provider::detail
