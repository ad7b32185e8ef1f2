#include "lumbra2/zss/parser.hpp"

#include <iterator>
#include <string_view>

#include "support/debug_text.hpp"
#include "support/fatal.hpp"

namespace lumbra2::zss {

namespace {

using K = ParseError::Kind;

struct KindInfo {
  K kind;
  std::string_view name;
  std::uint8_t texts;  // text fields before the line
};
constexpr KindInfo kKinds[] = {
    {K::UnexpectedToken, "UnexpectedToken", 1}, {K::UnclosedBlock, "UnclosedBlock", 1},
    {K::InvalidProperty, "InvalidProperty", 1}, {K::InvalidValue, "InvalidValue", 2},
    {K::MissingSemicolon, "MissingSemicolon", 0}, {K::EmptySelector, "EmptySelector", 0},
    {K::InvalidSelector, "InvalidSelector", 1},
};
static_assert(std::size(kKinds) == 7);

const KindInfo& info(K kind) {
  auto i = static_cast<std::size_t>(kind);
  QUORIN_CHECK(i < std::size(kKinds) && kKinds[i].kind == kind, "parse error kind inside its table");
  return kKinds[i];
}

ParseError make(K kind, std::string text, std::string expected, std::uint32_t line) {
  ParseError e;
  e.kind = kind;
  e.text = std::move(text);
  e.expected = std::move(expected);
  e.line = line;
  return e;
}

}  // namespace

ParseError ParseError::unexpected_token(std::string message, std::uint32_t line) {
  return make(K::UnexpectedToken, std::move(message), {}, line);
}
ParseError ParseError::unclosed_block(std::string block, std::uint32_t line) {
  return make(K::UnclosedBlock, std::move(block), {}, line);
}
ParseError ParseError::invalid_property(std::string message, std::uint32_t line) {
  return make(K::InvalidProperty, std::move(message), {}, line);
}
ParseError ParseError::invalid_value(std::string value, std::string expected, std::uint32_t line) {
  return make(K::InvalidValue, std::move(value), std::move(expected), line);
}
ParseError ParseError::missing_semicolon(std::uint32_t line) { return make(K::MissingSemicolon, {}, {}, line); }
ParseError ParseError::empty_selector(std::uint32_t line) { return make(K::EmptySelector, {}, {}, line); }
ParseError ParseError::invalid_selector(std::string selector, std::uint32_t line) {
  return make(K::InvalidSelector, std::move(selector), {}, line);
}

std::string_view to_string(ParseError::Kind kind) { return info(kind).name; }

std::string ParseError::to_string() const {
  const auto& k = info(kind);
  std::string out(k.name);
  out += '(';
  if (k.texts >= 1) {
    out += support::debug_quote(text);
    out += ", ";
  }
  if (k.texts >= 2) {
    out += support::debug_quote(expected);
    out += ", ";
  }
  out += std::to_string(line);
  out += ')';
  return out;
}

ParseWarning ParseWarning::from_error(const ParseError& error, std::uint32_t line) {
  return ParseWarning{error.to_string(), line};
}

std::string debug_optional_char(std::optional<char32_t> c) {
  if (!c) return "None";
  return "Some(" + support::debug_char(*c) + ")";
}

}  // namespace lumbra2::zss
