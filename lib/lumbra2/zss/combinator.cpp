/*
 * Turns a combinator into its enumerator name by using its value as an index into a table kept in
 * declaration order.
 */
#include "lumbra2/zss/combinator.hpp"

#include <iterator>
#include <string_view>

namespace lumbra2::zss {

namespace {

constexpr std::string_view kCombinatorNames[] = {"Descendant", "Child", "Adjacent", "GeneralSibling"};
static_assert(std::size(kCombinatorNames) == kCombinatorCount);

}  // namespace

std::string_view to_string(Combinator c) { return kCombinatorNames[static_cast<std::size_t>(c)]; }

}  // namespace lumbra2::zss
