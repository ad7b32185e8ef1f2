#pragma once
// Errors and warnings of the style-text readers, with their debug
// rendering (the text of a warning).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::zss {

struct ParseError {
  enum class Kind : std::uint8_t {
    UnexpectedToken,   // message, line
    UnclosedBlock,     // the text naming the block, line
    InvalidProperty,   // message, line
    InvalidValue,      // value text, what was expected, line
    MissingSemicolon,  // line (no reader reports it: ";" may be missing)
    EmptySelector,     // line
    InvalidSelector,   // selector text, line
  };

  Kind kind = Kind::UnexpectedToken;
  std::string text;
  std::string expected;  // InvalidValue only
  std::uint32_t line = 0;

  static ParseError unexpected_token(std::string message, std::uint32_t line);
  static ParseError unclosed_block(std::string block, std::uint32_t line);
  static ParseError invalid_property(std::string message, std::uint32_t line);
  static ParseError invalid_value(std::string value, std::string expected, std::uint32_t line);
  static ParseError missing_semicolon(std::uint32_t line);
  static ParseError empty_selector(std::uint32_t line);
  static ParseError invalid_selector(std::string selector, std::uint32_t line);

  // `UnexpectedToken("Expected identifier", 1)`, `MissingSemicolon(7)`:
  // the kind, then its fields, texts debug-quoted.
  std::string to_string() const;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

std::string_view to_string(ParseError::Kind kind);

// An error the sheet parser skipped past.
struct ParseWarning {
  std::string message;  // the error's debug rendering
  std::uint32_t line = 0;

  static ParseWarning from_error(const ParseError& error, std::uint32_t line);
  friend bool operator==(const ParseWarning&, const ParseWarning&) = default;
};

// `Some('x')` (quote and backslash escaped) or `None` at the end of the text.
std::string debug_optional_char(std::optional<char32_t> c);

// The whole text as a sheet; warnings dropped. Never fails in practice:
// every error skips its block and the rest is read.
[[nodiscard]] std::expected<StyleSheet, ParseError> parse_stylesheet_str(std::string_view text);

}  // namespace lumbra2::zss

namespace lumbra2::zss::parser {

// Reads one text once. Each error becomes a warning and the parser skips
// past the broken block; what was read before stays.
class ZssParser {
 public:
  explicit ZssParser(std::string_view text) : cursor(text) {}

  // The error arm is never produced.
  [[nodiscard]] std::expected<std::pair<StyleSheet, std::vector<ParseWarning>>, ParseError> parse();

  ParserCursor cursor;

 private:
  [[nodiscard]] std::expected<void, ParseError> parse_root(StyleSheet& sheet);
  [[nodiscard]] std::expected<void, ParseError> parse_keyframes(StyleSheet& sheet);
};

}  // namespace lumbra2::zss::parser
