#pragma once
// What joins two parts of a selector chain.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumbra2::zss {

enum class Combinator : std::uint8_t { Descendant, Child, Adjacent, GeneralSibling };
inline constexpr std::size_t kCombinatorCount = 4;
// "Descendant", "Child", "Adjacent", "GeneralSibling".
std::string_view to_string(Combinator c);

}  // namespace lumbra2::zss
