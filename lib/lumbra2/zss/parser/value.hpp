#pragma once
// Reading one declaration value into a StyleValue, the small readers the
// sheet parser shares (identifiers, custom property names, selector text,
// shorthand tokens) and the shorthand expansions applied when a
// declaration is stored.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/declarations.hpp"
#include "lumbra2/zss/property_name.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::zss::parser {

// Longhand name and value pairs, in order.
using Expansion = std::vector<std::pair<std::string, StyleValue>>;

// The value after a declaration's ":". Leaves the cursor on the character
// that ended it (";", a "}" at depth 0, or the end), or just past the ")"
// of a "var(" reference.
[[nodiscard]] std::expected<StyleValue, ParseError> parse_value(ParserCursor& cursor);

// Classifies a value text that is already cut out and trimmed (rules after
// "var(": keywords, gradient, colour function, colour, length, number,
// text).
StyleValue classify_value(std::string_view text);

// Letters and digits of any script, "_" and "-"; at least one.
[[nodiscard]] std::expected<std::string, ParseError> parse_identifier(ParserCursor& cursor);
// The same as a slice of the cursor's text.
[[nodiscard]] std::expected<std::string_view, ParseError> parse_identifier_view(ParserCursor& cursor);
// "--" and an identifier; the name keeps its "--".
[[nodiscard]] std::expected<std::string, ParseError> parse_variable_name(ParserCursor& cursor);

// Tokens split at white space outside parentheses, trimmed, empty ones
// dropped.
std::vector<std::string_view> tokenize_shorthand(std::string_view text);

// One value on all four sides, or 2-4 tokens in top, right, bottom, left
// order.
std::optional<Expansion> expand_edge_shorthand(const std::array<std::string_view, 4>& names,
                                               const StyleValue& value);
// "width [style] colour" into border-width and border-color.
std::optional<Expansion> expand_border_shorthand(const StyleValue& value);
// Corners in the order top-left, top-right, bottom-right, bottom-left.
std::optional<Expansion> expand_border_radius_shorthand(const StyleValue& value);

// Stores a declaration, expanding margin, padding, border-width,
// border-radius, border and transform into their longhands (and the
// longhands again); anything else, or a shorthand that does not expand, is
// stored under its own name.
void insert_with_shorthand_expansion(Declarations& declarations, PropertyName name, StyleValue value);

// parse_value, then insert_with_shorthand_expansion under `name`, each
// value built once: the longhands of an edge or border shorthand written
// as text are read from the text itself.
[[nodiscard]] std::expected<void, ParseError> parse_declaration_into(ParserCursor& cursor, Declarations& declarations,
                                                                     std::string_view name);

// The text of a rule's selector: up to the next "{" (not consumed),
// comments removed, trimmed.
std::string parse_selector_string(ParserCursor& cursor);

}  // namespace lumbra2::zss::parser
