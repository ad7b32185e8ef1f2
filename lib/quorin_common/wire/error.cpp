/*
 * Builds the texts of reading errors and renders them with their position. A caller describes what
 * it found as an Unexpected, the builders join that description to the expected form, and the
 * result is an Error whose position is still unset. The JSON reader sets the position later, and
 * to_string shows it only then. Syntax errors take their text from a fixed table instead.
 */
#include "quorin_common/wire/error.hpp"

#include <fmt/format.h>

#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace quorin_common::wire {

std::string Error::to_string() const {
  // Lines count from 1, so 0 marks an error without a position and the message is shown bare.
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string_view message_of(SyntaxCode code) {
  switch (code) {
    case SyntaxCode::EofWhileParsingList: return "EOF while parsing a list";
    case SyntaxCode::EofWhileParsingObject: return "EOF while parsing an object";
    case SyntaxCode::EofWhileParsingString: return "EOF while parsing a string";
    case SyntaxCode::EofWhileParsingValue: return "EOF while parsing a value";
    case SyntaxCode::ExpectedColon: return "expected `:`";
    case SyntaxCode::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case SyntaxCode::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case SyntaxCode::ExpectedSomeIdent: return "expected ident";
    case SyntaxCode::ExpectedSomeValue: return "expected value";
    case SyntaxCode::ExpectedDoubleQuote: return "expected `\"`";
    case SyntaxCode::InvalidEscape: return "invalid escape";
    case SyntaxCode::InvalidNumber: return "invalid number";
    case SyntaxCode::NumberOutOfRange: return "number out of range";
    case SyntaxCode::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case SyntaxCode::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case SyntaxCode::KeyMustBeAString: return "key must be a string";
    case SyntaxCode::ExpectedNumericKey: return "invalid value: expected key to be a number in quotes";
    case SyntaxCode::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case SyntaxCode::TrailingComma: return "trailing comma";
    case SyntaxCode::TrailingCharacters: return "trailing characters";
    case SyntaxCode::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case SyntaxCode::RecursionLimitExceeded: return "recursion limit exceeded";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler that
  // checks enumerations can point out a new code without a text.
  return "";
}

// Reads only the field that belongs to the kind, so the kind and its field must be set together,
// as the of_ functions do. For example, of_signed(-3) gives "integer `-3`", while a list or map is
// named without its contents.
std::string Unexpected::describe() const {
  switch (kind) {
    case Kind::Bool: return fmt::format("boolean `{}`", boolean ? "true" : "false");
    case Kind::Unsigned: return fmt::format("integer `{}`", unsigned_value);
    case Kind::Signed: return fmt::format("integer `{}`", signed_value);
    case Kind::Float: return fmt::format("floating point `{}`", support::format_f64(float_value));
    case Kind::Str: return "string " + support::debug_quote(text);
    case Kind::Unit: return "null";
    case Kind::Option: return "Option value";
    case Kind::Seq: return "sequence";
    case Kind::Map: return "map";
    case Kind::Enum: return "enum";
    case Kind::UnitVariant: return "unit variant";
    case Kind::NewtypeVariant: return "newtype variant";
    case Kind::TupleVariant: return "tuple variant";
    case Kind::StructVariant: return "struct variant";
  }
  return "";
}

// Line and column keep their default 0, which is what lets the reader fill in the position later.
Error custom_error(std::string message) { return Error{std::move(message)}; }

// The text of `found` is copied into the message here, so a view it holds need not outlive the
// call. A null where a string was wanted gives "invalid type: null, expected a string".
Error invalid_type(const Unexpected& found, std::string_view expected) {
  return custom_error(fmt::format("invalid type: {}, expected {}", found.describe(), expected));
}

Error invalid_value(const Unexpected& found, std::string_view expected) {
  return custom_error(fmt::format("invalid value: {}, expected {}", found.describe(), expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return custom_error(fmt::format("invalid length {}, expected {}", length, expected));
}

// An empty list would yield just "one of " with nothing after it, so a caller has to handle that
// case first, as unknown_variant does.
std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, so none trails at the end.
    if (i) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  if (expected.empty()) return custom_error(fmt::format("unknown variant `{}`, there are no variants", name));
  return custom_error(fmt::format("unknown variant `{}`, expected {}", name, one_of(expected)));
}

Error missing_field(std::string_view name) { return custom_error(fmt::format("missing field `{}`", name)); }

Error duplicate_field(std::string_view name) { return custom_error(fmt::format("duplicate field `{}`", name)); }

}  // namespace quorin_common::wire
