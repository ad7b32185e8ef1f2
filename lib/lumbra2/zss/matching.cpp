/*
 * Tests an element against selectors, reading the tree solely through SelectorMatchContext.
 * selector_matches answers the simple kinds itself and passes the chains of a complex selector or
 * list to chain_matches. That function checks the last part on the element, then works outward
 * through parents and earlier siblings, with part_matches judging the candidates. Pseudo classes
 * play no part in the result; selector_pseudo reports them separately. No state is kept between
 * calls.
 */
#include "lumbra2/zss/matching.hpp"

#include <algorithm>

namespace lumbra2::zss {

namespace {

bool has_class(const std::vector<std::string>& classes, std::string_view name) {
  return std::find(classes.begin(), classes.end(), name) != classes.end();
}

}  // namespace

bool part_matches(const SelectorPart& part, ElementId element, const SelectorMatchContext& tree) {
  switch (part.kind) {
    case SelectorPart::Kind::Class:
      return has_class(tree.element_classes(element), part.name);
    case SelectorPart::Kind::Type:
      return tree.element_type_name(element) == part.name;
    case SelectorPart::Kind::Universal:
      return true;
    case SelectorPart::Kind::Id:
      return false;  // elements carry no string id
    case SelectorPart::Kind::Compound: {
      // The type goes first because a mismatch then avoids building the class vector. Every listed
      // class must be present, in any order, and a compound with neither type nor classes matches
      // any element.
      if (part.element_type && tree.element_type_name(element) != *part.element_type) return false;
      if (part.classes.empty()) return true;
      std::vector<std::string> classes = tree.element_classes(element);
      return std::all_of(part.classes.begin(), part.classes.end(),
                         [&](const std::string& c) { return has_class(classes, c); });
    }
  }
  return false;
}

bool chain_matches(const SelectorChain& chain, ElementId element, const SelectorMatchContext& tree) {
  const auto& parts = chain.parts;
  // Combinator k joins parts[k] and parts[k + 1], so 3 parts need exactly 2 combinators. This
  // check keeps back() and parts[k] below in range.
  if (parts.empty() || chain.combinators.size() + 1 != parts.size()) return false;
  if (!part_matches(parts.back(), element, tree)) return false;
  ElementId current = element;
  // Runs right to left. For "a > b c" the element has matched c; k = 1 looks for an ancestor b,
  // then k = 0 requires that b's parent matches a. The test happens before the decrement, so the
  // unsigned index stops after 0 and a single part skips the loop.
  for (std::size_t k = chain.combinators.size(); k-- > 0;) {
    const SelectorPart& part = parts[k];
    switch (chain.combinators[k]) {
      case Combinator::Child: {
        auto parent = tree.parent_id(current);
        if (!parent || !part_matches(part, *parent, tree)) return false;
        current = *parent;
        break;
      }
      case Combinator::Adjacent: {
        auto previous = tree.previous_sibling(current);
        if (!previous || !part_matches(part, *previous, tree)) return false;
        current = *previous;
        break;
      }
      case Combinator::GeneralSibling: {
        std::vector<ElementId> siblings = tree.previous_siblings(current);
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](ElementId s) { return part_matches(part, s, tree); });
        if (it == siblings.end()) return false;
        current = *it;
        break;
      }
      case Combinator::Descendant: {
        // Starting at the parent keeps an element from counting as its own ancestor; the climb
        // ends without a match once parent_id returns nothing.
        std::optional<ElementId> ancestor = tree.parent_id(current);
        while (ancestor && !part_matches(part, *ancestor, tree)) ancestor = tree.parent_id(*ancestor);
        if (!ancestor) return false;
        current = *ancestor;
        break;
      }
    }
  }
  return true;
}

bool selector_matches(const Selector& selector, ElementId element, const SelectorMatchContext& tree) {
  switch (selector.kind) {
    case Selector::Kind::Class:
    case Selector::Kind::ClassPseudo:
      return has_class(tree.element_classes(element), selector.name);
    case Selector::Kind::Type:
    case Selector::Kind::TypePseudo:
      return tree.element_type_name(element) == selector.name;
    case Selector::Kind::Universal:
      return true;
    case Selector::Kind::Id:
      return false;
    case Selector::Kind::Complex:
    case Selector::Kind::List:
      // One matching chain is enough, and an empty chain list matches nothing.
      return std::any_of(selector.chains.begin(), selector.chains.end(),
                         [&](const SelectorChain& c) { return chain_matches(c, element, tree); });
  }
  return false;
}

std::optional<std::string_view> selector_pseudo(const Selector& selector) {
  switch (selector.kind) {
    case Selector::Kind::ClassPseudo:
    case Selector::Kind::TypePseudo:
      return selector.pseudo;
    case Selector::Kind::Complex:
      // front() needs a non-empty vector, so emptiness is tested first.
      if (!selector.chains.empty() && selector.chains.front().pseudo_class) {
        return *selector.chains.front().pseudo_class;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace lumbra2::zss
