#pragma once
// Alignments of the flex layouts (Column, Row, Flex, TabBar).
#include <cstdint>
#include <string_view>

namespace lumbra2::layout {

enum class MainAxisAlignment : std::uint8_t {
  Start,
  End,
  Center,
  SpaceBetween,
  SpaceAround,
  SpaceEvenly
};
// Baseline places like Start; Stretch places like Start and only widens
// children while measuring.
enum class CrossAxisAlignment : std::uint8_t { Start, End, Center, Stretch, Baseline };

// Enumerator names, as the layout trace prints them.
[[nodiscard]] std::string_view to_string(MainAxisAlignment value);
[[nodiscard]] std::string_view to_string(CrossAxisAlignment value);

}  // namespace lumbra2::layout
