/*
 * Reads a whole style text into a sheet and renders the errors met on the way. One cursor runs
 * through the text: the top-level loop looks at what comes next and hands over to the reader for
 * variables, keyframes or ordinary rules, which moves the same cursor on. A reader that fails
 * returns a ParseError; the loop turns it into a warning, skips ahead and continues, so an error
 * costs its own block and not the sheet. The debug text of errors is driven by a table indexed by
 * kind.
 */
#include "lumbra2/zss/parser.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "lumbra2/zss/parser/rule.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "support/debug_text.hpp"
#include "support/fatal.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

using K = ParseError::Kind;

struct KindInfo {
  K kind;
  std::string_view name;
  std::uint8_t texts;  // text fields before the line
};
// Rows stand in the order of the enum, because info uses the kind's number as the index. A new
// kind needs its row at the same place and a new count in the assertion below.
constexpr KindInfo kKinds[] = {
    {K::UnexpectedToken, "UnexpectedToken", 1}, {K::UnclosedBlock, "UnclosedBlock", 1},
    {K::InvalidProperty, "InvalidProperty", 1}, {K::InvalidValue, "InvalidValue", 2},
    {K::MissingSemicolon, "MissingSemicolon", 0}, {K::EmptySelector, "EmptySelector", 0},
    {K::InvalidSelector, "InvalidSelector", 1},
};
static_assert(std::size(kKinds) == 7);

const KindInfo& info(K kind) {
  auto i = static_cast<std::size_t>(kind);
  // The range is tested before the row is read, and the comparison of kinds catches rows that are
  // out of order.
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

// The message already carries the error's own line; the line passed in is where the caller's
// cursor stood.
ParseWarning ParseWarning::from_error(const ParseError& error, std::uint32_t line) {
  return ParseWarning{error.to_string(), line};
}

std::string debug_optional_char(std::optional<char32_t> c) {
  if (!c) return "None";
  return "Some(" + support::debug_char(*c) + ")";
}

}  // namespace lumbra2::zss

namespace lumbra2::zss {

std::expected<StyleSheet, ParseError> parse_stylesheet_str(std::string_view text) {
  parser::ZssParser p(text);
  auto parsed = p.parse();
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return std::move(parsed->first);
}

}  // namespace lumbra2::zss

namespace lumbra2::zss::parser {

namespace {

// A rule is rarely shorter than this; it bounds the room taken for a text
// that is mostly braces.
constexpr std::size_t kMinBytesPerRule = 32;

// The number of "{" in `text`, up to `most`; memchr steps from one to the
// next, which is far quicker than testing every byte.
std::size_t count_blocks(std::string_view text, std::size_t most) {
  // The limit is tested before each search, so a text of 320 bytes with 40 braces stops at 10, and
  // an empty text is never searched. A search that finds nothing leaves the loop before the count
  // goes up.
  std::size_t n = 0;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); n < most; ++p, ++n) {
    p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
    if (!p) break;
  }
  return n;
}

// Shows the character the cursor stopped at, as in "Expected '{', got Some('x')", or None at the
// end of the text.
std::string got(const ParserCursor& cursor, std::string_view expected) {
  return std::string(expected) + ", got " + debug_optional_char(cursor.peek());
}

// The offset of a step: "from", "to", or digits and one "." with an
// optional "%", divided by 100 either way.
std::expected<float, ParseError> parse_step_offset(ParserCursor& cursor) {
  if (cursor.starts_with("from")) {
    cursor.consume("from");
    return 0.0f;
  }
  if (cursor.starts_with("to")) {
    cursor.consume("to");
    return 1.0f;
  }
  // The run is consumed before it is judged, so after an error the cursor stands behind it. No run
  // at all, a lone "." and "1.2.3" are each refused as an invalid value.
  std::string_view rest = cursor.rest();
  std::size_t n = 0;
  while (n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || rest[n] == '.')) ++n;
  std::string_view run = rest.substr(0, n);
  cursor.pos += n;
  bool has_digit = std::any_of(run.begin(), run.end(), [](char c) { return c != '.'; });
  auto value = has_digit && std::count(run.begin(), run.end(), '.') <= 1 ? support::parse_f32_text(run)
                                                                          : std::nullopt;
  if (!value) return std::unexpected(ParseError::invalid_value(std::string(run), "keyframe percentage", cursor.line));
  if (cursor.peek() == U'%') cursor.advance();
  // "12.5%" and "12.5" both give 0.125. Nothing is clamped: "150%" gives 1.5.
  return *value / 100.0f;
}

}  // namespace

std::expected<std::pair<StyleSheet, std::vector<ParseWarning>>, ParseError> ZssParser::parse() {
  StyleSheet sheet;
  // Each block gives about one rule: counting "{" sizes the list once,
  // where a guess from the length alone either doubles it past the guess
  // (a nested sheet is shorter per rule) or leaves room unused.
  sheet.rules.reserve(count_blocks(cursor.text, cursor.text.size() / kMinBytesPerRule));
  std::vector<ParseWarning> warnings;
  RuleScratch scratch;
  cursor.skip_whitespace();
  while (!cursor.at_end()) {
    cursor.skip_whitespace();
    if (cursor.at_end()) break;
    if (cursor.starts_with("/*")) {
      cursor.skip_comment();
      continue;
    }
    std::expected<void, ParseError> done;
    // Both tests look at a prefix and have to come before parse_rule, which takes whatever is
    // left. Text such as ":root.x {" therefore goes to parse_root and fails there for want of a
    // "{".
    if (cursor.starts_with(":root")) {
      done = parse_root(sheet);
    } else if (cursor.starts_with("@keyframes")) {
      done = parse_keyframes(sheet);
    } else {
      done = parse_rule(cursor, sheet, std::nullopt, 0, scratch);
    }
    if (!done) {
      // The warning takes the cursor's line before the skip moves it. The loop relies on the skip
      // to get past the broken text, as a reader may stop in the middle of a block.
      warnings.push_back(ParseWarning::from_error(done.error(), cursor.line));
      skip_to_next_rule(cursor);
    }
  }
  return std::pair{std::move(sheet), std::move(warnings)};
}

std::expected<void, ParseError> ZssParser::parse_root(StyleSheet& sheet) {
  cursor.consume(":root");
  cursor.skip_whitespace();
  if (cursor.peek() != U'{') return std::unexpected(ParseError::unexpected_token(got(cursor, "Expected '{'"), cursor.line));
  cursor.advance();
  while (true) {
    cursor.skip_whitespace();
    if (cursor.at_end() || cursor.peek() == U'}') break;
    if (cursor.starts_with("/*")) {
      cursor.skip_comment();
      continue;
    }
    auto name = parse_variable_name(cursor);
    if (!name) return std::unexpected(std::move(name.error()));
    cursor.skip_whitespace();
    if (cursor.peek() != U':') {
      return std::unexpected(ParseError::unexpected_token(got(cursor, "Expected ':'"), cursor.line));
    }
    cursor.advance();
    cursor.skip_whitespace();
    auto value = parse_value(cursor);
    if (!value) return std::unexpected(std::move(value.error()));
    // Stored at once, so variables read before a later error in the block stay in the sheet.
    sheet.set_variable(std::move(*name), std::move(*value));
    cursor.skip_whitespace();
    // The ";" may be missing: the next round then starts directly at the next name or at "}".
    if (cursor.peek() == U';') cursor.advance();
  }
  // The loop ends at "}" or at the end of the text, and only the second case is an error.
  if (cursor.at_end()) return std::unexpected(ParseError::unclosed_block("root", cursor.line));
  cursor.advance();
  return {};
}

// Steps are collected locally and added to the sheet after the closing "}", so unlike in
// parse_root an error in one step drops the whole definition.
std::expected<void, ParseError> ZssParser::parse_keyframes(StyleSheet& sheet) {
  cursor.consume("@keyframes");
  cursor.skip_whitespace();
  auto name = parse_identifier(cursor);
  if (!name) return std::unexpected(std::move(name.error()));
  cursor.skip_whitespace();
  if (cursor.peek() != U'{') {
    return std::unexpected(ParseError::unexpected_token("Expected '{' after @keyframes " + *name, cursor.line));
  }
  cursor.advance();
  cursor.skip_whitespace();
  std::vector<KeyframeStep> steps;
  // At the end or at "}", after white space and comments.
  auto at_block_end = [&] {
    // Moves the cursor as well as testing it. It loops because several comments may follow one
    // another with white space between them.
    while (true) {
      if (cursor.at_end() || cursor.peek() == U'}') return true;
      cursor.skip_whitespace();
      if (cursor.at_end() || cursor.peek() == U'}') return true;
      if (!cursor.starts_with("/*")) return false;
      cursor.skip_comment();
    }
  };
  while (!at_block_end()) {
    auto offset = parse_step_offset(cursor);
    if (!offset) return std::unexpected(std::move(offset.error()));
    cursor.skip_whitespace();
    if (cursor.peek() != U'{') {
      return std::unexpected(ParseError::unexpected_token("Expected '{' in @keyframes step", cursor.line));
    }
    cursor.advance();
    cursor.skip_whitespace();
    KeyframeStep step{*offset, {}};
    while (!at_block_end()) {
      auto property = parse_identifier(cursor);
      if (!property) return std::unexpected(std::move(property.error()));
      cursor.skip_whitespace();
      if (cursor.peek() != U':') {
        return std::unexpected(ParseError::unexpected_token("Expected ':' in @keyframes declaration", cursor.line));
      }
      cursor.advance();
      cursor.skip_whitespace();
      auto value = parse_value(cursor);
      if (!value) return std::unexpected(std::move(value.error()));
      // A property repeated within a step keeps its last value.
      step.properties.insert_or_assign(std::move(*property), std::move(*value));
      cursor.skip_whitespace();
      if (cursor.peek() == U';') cursor.advance();
      cursor.skip_whitespace();
    }
    // At the end of the text there is no "}" to pass. The step is still stored, the outer loop
    // ends, and the check after it reports the block as unclosed.
    if (cursor.peek() == U'}') cursor.advance();
    steps.push_back(std::move(step));
    cursor.skip_whitespace();
  }
  if (cursor.at_end()) return std::unexpected(ParseError::unclosed_block("@keyframes " + *name, cursor.line));
  cursor.advance();
  // Steps may be written in any order: "to", "from", "50%" become 0, 0.5, 1. The sort is stable so
  // that steps with the same offset keep their written order; they are not merged.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const KeyframeStep& a, const KeyframeStep& b) { return a.offset < b.offset; });
  // The name is moved out last because the error message for an unclosed block still needs it.
  sheet.add_keyframes(KeyframesDefinition{std::move(*name), std::move(steps)});
  return {};
}

}  // namespace lumbra2::zss::parser
