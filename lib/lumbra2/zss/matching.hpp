#pragma once
// Matching selectors against an element tree, from the subject outwards.
#include <optional>
#include <string_view>

#include "lumbra2/zss/match_context.hpp"
#include "lumbra2/zss/selector.hpp"
#include "lumbra2/zss/selector_chain.hpp"

namespace lumbra2::zss {

[[nodiscard]] bool part_matches(const SelectorPart& part, ElementId element, const SelectorMatchContext& tree);
// Greedy: a step that has chosen an element is never revisited. A chain
// whose combinators do not number one fewer than its parts matches nothing.
[[nodiscard]] bool chain_matches(const SelectorChain& chain, ElementId element, const SelectorMatchContext& tree);
// Pseudo-classes play no part here; the cascade reads them separately.
[[nodiscard]] bool selector_matches(const Selector& selector, ElementId element, const SelectorMatchContext& tree);
// The pseudo-class of ClassPseudo, TypePseudo and Complex; none otherwise.
[[nodiscard]] std::optional<std::string_view> selector_pseudo(const Selector& selector);

}  // namespace lumbra2::zss
