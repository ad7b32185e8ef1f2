#pragma once
// Address lookup on the public address-search service, for placing devices
// and facilities on maps.
#include <string>
#include <string_view>

namespace dravik_quorin::geo {

// Form encoding of the UTF-8 bytes: letters, digits and "-._~" stay, the
// blank becomes "+", every other byte "%XX" (upper-case hex).
[[nodiscard]] std::string urlencoded(std::string_view text);

}  // namespace dravik_quorin::geo
