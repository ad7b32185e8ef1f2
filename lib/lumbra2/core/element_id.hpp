#pragma once
#include <cstdint>

namespace lumbra2::core {

// Ids of elements: 64-bit, from one process-wide counter starting at 1, never
// given out twice, so elements of two windows never share an id.
using ElementId = std::uint64_t;

ElementId next_element_id();

}  // namespace lumbra2::core
