#pragma once
// One rule of a style sheet.
#include "lumbra2/zss/declarations.hpp"
#include "lumbra2/zss/selector.hpp"
#include "support/inline_text.hpp"

namespace lumbra2::zss {

struct StyleRule {
  support::InlineText selector_text;  // for display; a nested rule's context written out in front
  Selector selector;
  Declarations declarations;  // shorthands expanded
  friend bool operator==(const StyleRule&, const StyleRule&) = default;
};

}  // namespace lumbra2::zss
