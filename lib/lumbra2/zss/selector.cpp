/*
 * Turns a selector into readable text and into its specificity, each by a switch on its kind. The
 * simple kinds are answered from the kind and its names alone, while Complex and List walk their
 * chains and leave the work to each chain.
 */
#include "lumbra2/zss/selector.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace lumbra2::zss {

std::string Selector::to_string() const {
  switch (kind) {
    case Kind::Class:
      return "Class(" + name + ")";
    case Kind::ClassPseudo:
      return "ClassPseudo(" + name + ", " + pseudo + ")";
    case Kind::Type:
      return "Type(" + name + ")";
    case Kind::TypePseudo:
      return "TypePseudo(" + name + ", " + pseudo + ")";
    case Kind::Universal:
      return "Universal";
    case Kind::Id:
      return "Id(" + name + ")";
    case Kind::Complex:
    case Kind::List: {
      std::string out = kind == Kind::Complex ? "Complex(" : "List(";
      for (std::size_t i = 0; i < chains.size(); ++i) {
        if (i > 0) out += " | ";
        out += chains[i].to_string();
      }
      return out + ")";
    }
  }
  return {};
}

Selector Selector::complex(SelectorChain chain) {
  // The non-const span picks the constructor that moves the chain in; a const one would copy it.
  return Selector{Kind::Complex, {}, {}, SelectorChains(std::span<SelectorChain>(&chain, 1))};
}

Specificity Selector::specificity() const {
  switch (kind) {
    case Kind::Class:
      return {0, 1, 0};
    case Kind::ClassPseudo:
      return {0, 2, 0};
    case Kind::Type:
      return {0, 0, 1};
    case Kind::TypePseudo:
      return {0, 1, 1};
    case Kind::Universal:
      return {};
    case Kind::Id:
      return {1, 0, 0};
    case Kind::Complex:
    case Kind::List: {
      Specificity best;
      // The strongest chain decides: for "A, .b" the larger of 0,0,1 and 0,1,0 is 0,1,0.
      for (const SelectorChain& chain : chains) best = std::max(best, chain.specificity());
      return best;
    }
  }
  return {};
}

}  // namespace lumbra2::zss
