#pragma once
// An @keyframes definition and its steps.
#include <string>
#include <vector>

#include "lumbra2/zss/declarations.hpp"

namespace lumbra2::zss {

struct KeyframeStep {
  float offset = 0;  // 0 from, 1 to; not clamped
  Declarations properties;
  friend bool operator==(const KeyframeStep&, const KeyframeStep&) = default;
};

struct KeyframesDefinition {
  std::string name;
  std::vector<KeyframeStep> steps;  // by offset, equal offsets in written order
  friend bool operator==(const KeyframesDefinition&, const KeyframesDefinition&) = default;
};

}  // namespace lumbra2::zss
