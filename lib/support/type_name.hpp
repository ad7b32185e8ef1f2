#pragma once
#include <string>
#include <typeinfo>

namespace support {

// The full name of a type, with its namespaces ("app::context::AppCtx").
[[nodiscard]] std::string type_name(const std::type_info& type);

}  // namespace support
