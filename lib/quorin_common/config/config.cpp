#include "quorin_common/config/config.hpp"

namespace quorin_common::config {

std::string default_dravik_connection() { return std::string(kDefaultDravikConnection); }

}  // namespace quorin_common::config
