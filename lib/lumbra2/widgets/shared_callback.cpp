/*
 * Writes one error entry for a callback that threw, after its lock is released.
 */
#include "lumbra2/widgets/shared_callback.hpp"

#include "support/log.hpp"

namespace lumbra2::widgets::callback_detail {

void report_failure(std::string_view what) {
  support::log::error("lumbra2::widgets", "callback failed: {}; it is not called again", what);
}

}  // namespace lumbra2::widgets::callback_detail
