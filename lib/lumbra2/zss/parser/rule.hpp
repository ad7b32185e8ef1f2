#pragma once
// Rule selectors: joining a nested rule's chain onto its context, the
// plainest Selector for a chain, and the selector text shown for a rule;
// and the rule blocks of the sheet parser.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::zss::parser {

// The context's parts, then the child's joined by its leading combinator
// (Descendant when it has none); the pseudo-class is always the child's.
SelectorChain combine_chains(const SelectorChain& context, const SelectorChain& child);
// One simple part becomes the simple kind; anything else Complex.
Selector chain_to_selector(SelectorChain chain);
[[nodiscard]] std::expected<Selector, ParseError> build_final_selector(const ParserCursor& cursor,
                                                                      std::string_view text,
                                                                      const std::optional<SelectorChain>& context);
// For display: the context written out in front ("&" texts joined without a
// space), its pseudo-class kept.
std::string build_selector_str(std::string_view text, const std::optional<SelectorChain>& context);

// Rule blocks deeper than this fail instead of recursing further.
inline constexpr std::size_t kMaxRuleNesting = 32;

// What the rule blocks of one text carry from one to the next: the open
// rule's declarations, read here and moved into the rule at their exact
// size when it closes, so a sheet holds no spare room per rule; the room
// stays for the next rule.
struct RuleScratch {
  Declarations open;
};

// One rule block at the cursor, with its nested rules; adds its rules to
// the sheet. `depth` is 0 for a top-level rule.
[[nodiscard]] std::expected<void, ParseError> parse_rule(ParserCursor& cursor, StyleSheet& sheet,
                                                         const std::optional<SelectorChain>& context,
                                                         std::size_t depth = 0);
[[nodiscard]] std::expected<void, ParseError> parse_rule(ParserCursor& cursor, StyleSheet& sheet,
                                                         const std::optional<SelectorChain>& context,
                                                         std::size_t depth, RuleScratch& scratch);

// Recovery after an error: past the "}" that closes the block the error
// stood in (or the block that follows it).
void skip_to_next_rule(ParserCursor& cursor);

}  // namespace lumbra2::zss::parser
