/*
 * Adds up a chain's specificity part by part and prints the chain with its combinators, coping
 * with a combinator count that does not match the parts.
 */
#include "lumbra2/zss/selector_chain.hpp"

#include <cstddef>
#include <string>

namespace lumbra2::zss {

Specificity SelectorChain::specificity() const {
  Specificity s;
  for (const SelectorPart& part : parts) s += part.specificity();
  // A pseudo-class weighs as much as one class.
  if (pseudo_class) s.classes += 1;
  return s;
}

std::string SelectorChain::to_string() const {
  std::string out;
  if (leading_combinator) {
    out += "^";
    out += zss::to_string(*leading_combinator);
    out += " ";
  }
  if (parts.empty()) out += "-";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      out += " ";
      // Joining n parts takes n - 1 combinators; a missing one prints as "?".
      out += i - 1 < combinators.size() ? zss::to_string(combinators[i - 1]) : "?";
      out += " ";
    }
    out += parts[i].to_string();
  }
  // Surplus combinators stay visible.
  for (std::size_t i = parts.empty() ? 0 : parts.size() - 1; i < combinators.size(); ++i) {
    out += " ";
    out += zss::to_string(combinators[i]);
  }
  if (pseudo_class) out += " :" + *pseudo_class;
  return out;
}

}  // namespace lumbra2::zss
