/*
 * Turns the two alignment enums into text by using each enumerator's numeric value as an index
 * into a name table, with "?" for a value past the table's end.
 */
#include "lumbra2/layout/flex.hpp"

#include <array>
#include <utility>

namespace lumbra2::layout {
namespace {

constexpr std::array<std::string_view, 6> kMainNames{"Start",        "End",         "Center",
                                                     "SpaceBetween", "SpaceAround", "SpaceEvenly"};
// Only the length is checked here: names must be kept in the enum's declaration order by hand, and
// an enumerator appended after SpaceEvenly must replace it in this assertion.
static_assert(kMainNames.size() == std::to_underlying(MainAxisAlignment::SpaceEvenly) + 1);

constexpr std::array<std::string_view, 5> kCrossNames{"Start", "End", "Center", "Stretch",
                                                      "Baseline"};
static_assert(kCrossNames.size() == std::to_underlying(CrossAxisAlignment::Baseline) + 1);

}  // namespace

std::string_view to_string(MainAxisAlignment value) {
  const auto i = std::to_underlying(value);
  // A value cast from outside the enum, such as 6, takes the "?" branch instead of reading past
  // the array.
  return i < kMainNames.size() ? kMainNames[i] : std::string_view{"?"};
}

std::string_view to_string(CrossAxisAlignment value) {
  const auto i = std::to_underlying(value);
  return i < kCrossNames.size() ? kCrossNames[i] : std::string_view{"?"};
}

}  // namespace lumbra2::layout
