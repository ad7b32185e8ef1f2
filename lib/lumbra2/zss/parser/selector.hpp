#pragma once
// Reading selector text into chains: the list split, leading combinators
// and "&", the tokenizer and the assembly of tokens into parts.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::zss::parser {

struct SelectorToken {
  enum class Kind : std::uint8_t { Part, PartPseudo, Combinator, Pseudo };
  Kind kind = Kind::Part;
  SelectorPart part;            // Part, PartPseudo
  std::string pseudo;           // PartPseudo, Pseudo
  Combinator combinator{};      // Combinator
};

// The chains of a selector list in written order. The cursor gives only
// the line of an error (EmptySelector, InvalidSelector).
[[nodiscard]] std::expected<std::vector<SelectorChain>, ParseError> parse_selector_chains(const ParserCursor& cursor,
                                                                                        std::string_view text);

// The same into `chains`, which it replaces, each chain joined onto
// `context` when there is one, as combine_chains joins it; nullopt when
// every chain was read. `one_piece`: the caller has seen that the text
// holds none of ",()[]", so it is one piece of the list.
[[nodiscard]] std::optional<ParseError> read_selector_chains(const ParserCursor& cursor, std::string_view text,
                                                             SelectorChains& chains, const SelectorChain* context,
                                                             bool one_piece = false);

// One Compound holding both parts of one element.
SelectorPart merge_into_compound(const SelectorPart& existing, const SelectorPart& added);

// Appends a Descendant token when, after the part that ends at `pos`, only
// white space stands before the next part ("#" and "." directly after a
// part belong to the same element).
void maybe_insert_descendant(std::string_view piece, std::size_t pos, std::vector<SelectorToken>& tokens);

}  // namespace lumbra2::zss::parser
