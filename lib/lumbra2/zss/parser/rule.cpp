#include "lumbra2/zss/parser/rule.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>


#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/parser/selector.hpp"
#include "lumbra2/zss/parser/value.hpp"

namespace lumbra2::zss::parser {

namespace {

void write_combinator(std::string& out, Combinator c) {
  switch (c) {
    case Combinator::Descendant:
      out += ' ';
      break;
    case Combinator::Child:
      out += " > ";
      break;
    case Combinator::Adjacent:
      out += " + ";
      break;
    case Combinator::GeneralSibling:
      out += " ~ ";
      break;
  }
}

void write_part(std::string& out, const SelectorPart& part) {
  switch (part.kind) {
    case SelectorPart::Kind::Class:
      out += '.';
      out += part.name;
      break;
    case SelectorPart::Kind::Type:
      out += part.name;
      break;
    case SelectorPart::Kind::Universal:
      out += '*';
      break;
    case SelectorPart::Kind::Id:
      out += '#';
      out += part.name;
      break;
    case SelectorPart::Kind::Compound:
      if (part.element_type) out += *part.element_type;
      if (part.id) {
        out += '#';
        out += *part.id;
      }
      for (const std::string& c : part.classes) {
        out += '.';
        out += c;
      }
      break;
  }
}

}  // namespace

SelectorChain combine_chains(const SelectorChain& context, const SelectorChain& child) {
  SelectorChain out;
  out.pseudo_class = child.pseudo_class;
  if (child.parts.empty()) {
    out.parts = context.parts;
    out.combinators = context.combinators;
    out.leading_combinator = context.leading_combinator;
    return out;
  }
  out.parts.reserve(context.parts.size() + child.parts.size());
  out.parts.insert(out.parts.end(), context.parts.begin(), context.parts.end());
  out.parts.insert(out.parts.end(), child.parts.begin(), child.parts.end());
  out.combinators.reserve(context.combinators.size() + 1 + child.combinators.size());
  out.combinators.insert(out.combinators.end(), context.combinators.begin(), context.combinators.end());
  out.combinators.push_back(child.leading_combinator.value_or(Combinator::Descendant));
  out.combinators.insert(out.combinators.end(), child.combinators.begin(), child.combinators.end());
  return out;
}

namespace {

// The simple kind of a one-part chain, its names moved out; nullopt for a
// Compound.
std::optional<Selector> simple_of(SelectorChain& chain) {
  SelectorPart& part = chain.parts.front();
  switch (part.kind) {
    case SelectorPart::Kind::Class:
      return chain.pseudo_class ? Selector::class_pseudo(std::move(part.name), std::move(*chain.pseudo_class))
                                : Selector::class_(std::move(part.name));
    case SelectorPart::Kind::Type:
      return chain.pseudo_class ? Selector::type_pseudo(std::move(part.name), std::move(*chain.pseudo_class))
                                : Selector::type(std::move(part.name));
    case SelectorPart::Kind::Universal:
      return Selector::universal();
    case SelectorPart::Kind::Id:
      return Selector::id_(std::move(part.name));
    case SelectorPart::Kind::Compound:
      break;
  }
  return std::nullopt;
}

// A Compound alone keeps only its part and pseudo-class.
void keep_compound_only(SelectorChain& chain) {
  chain.combinators.clear();
  chain.leading_combinator.reset();
}

}  // namespace

Selector chain_to_selector(SelectorChain chain) {
  if (chain.parts.size() != 1) return Selector::complex(std::move(chain));
  if (auto simple = simple_of(chain)) return std::move(*simple);
  keep_compound_only(chain);
  return Selector::complex(std::move(chain));
}

namespace {

// Chains already joined onto their context, into `out`, a fresh selector
// (a rule's, written where it stays); a chain that stays whole keeps the
// block it was read into.
void write_selector_of_chains(SelectorChains&& chains, Selector& out) {
  if (chains.size() == 1 && chains.front().parts.size() == 1) {
    if (auto simple = simple_of(chains.front())) {
      out = std::move(*simple);
      return;
    }
    keep_compound_only(chains.front());
  }
  out.kind = chains.size() == 1 ? Selector::Kind::Complex : Selector::Kind::List;
  out.chains = std::move(chains);
}

Selector selector_of_chains(SelectorChains chains) {
  Selector out;
  write_selector_of_chains(std::move(chains), out);
  return out;
}

// The context chain as build_selector_str writes it in front of a nested
// rule's own text.
std::string write_context(const SelectorChain& context) {
  std::string out;  // most contexts fit in place
  for (std::size_t i = 0; i < context.parts.size(); ++i) {
    if (i > 0 && i - 1 < context.combinators.size()) write_combinator(out, context.combinators[i - 1]);
    write_part(out, context.parts[i]);
  }
  if (context.pseudo_class) {
    out += ':';
    out += *context.pseudo_class;
  }
  return out;
}

// A nested rule's text: its context's, then its own after a space, or
// straight after it when the own text starts with '&'. Sized before it is
// written, so it goes straight where it stays.
struct JoinedSelectorText {
  std::string_view context;
  std::string_view own;
  bool spaced = false;

  JoinedSelectorText(std::string_view context_text, std::string_view text)
      : context(context_text), own(core::trim(text)) {
    spaced = !own.starts_with('&');
    if (!spaced) own.remove_prefix(1);
  }
  std::size_t size() const { return context.size() + (spaced ? 1 : 0) + own.size(); }
  void write(char* out) const {
    out = std::copy(context.begin(), context.end(), out);
    if (spaced) *out++ = ' ';
    std::copy(own.begin(), own.end(), out);
  }
};

}  // namespace

std::expected<Selector, ParseError> build_final_selector(const ParserCursor& cursor, std::string_view text,
                                                         const std::optional<SelectorChain>& context) {
  SelectorChains chains;
  if (auto e = read_selector_chains(cursor, text, chains, context ? &*context : nullptr)) {
    return std::unexpected(std::move(*e));
  }
  return selector_of_chains(std::move(chains));
}

std::string build_selector_str(std::string_view text, const std::optional<SelectorChain>& context) {
  if (!context) return std::string(text);
  const std::string context_text = write_context(*context);
  const JoinedSelectorText joined(context_text, text);
  std::string out(joined.size(), '\0');
  joined.write(out.data());
  return out;
}

namespace {

// The byte at the cursor, 0 at the end: enough to test for ASCII signs,
// which never stand inside a multi-byte character.
char byte_at(const ParserCursor& cursor) {
  return cursor.pos < cursor.text.size() ? cursor.text[cursor.pos] : '\0';
}

// Bytes the selector slice stops at or notes, and those simple_selector
// reads.
constexpr std::uint8_t kSliceEnd = 1;    // "{"
constexpr std::uint8_t kSliceLine = 2;   // a line break
constexpr std::uint8_t kSliceSlash = 4;  // perhaps a comment
constexpr std::uint8_t kSliceSplit = 8;  // what the list split looks at
constexpr std::uint8_t kSliceStops = kSliceEnd | kSliceLine | kSliceSlash | kSliceSplit;
constexpr std::uint8_t kIdentByte = 16;  // ASCII identifier bytes
constexpr std::uint8_t kLetterByte = 32;  // ASCII letters
constexpr auto kSelectorBytes = [] {
  std::array<std::uint8_t, 256> t{};
  t['{'] = kSliceEnd;
  t['\n'] = kSliceLine;
  t['/'] = kSliceSlash;
  for (unsigned char c : {',', '(', ')', '[', ']'}) t[c] = kSliceSplit;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kIdentByte | kLetterByte;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kIdentByte | kLetterByte;
  for (int c = '0'; c <= '9'; ++c) t[c] = kIdentByte;
  t['_'] = t['-'] = kIdentByte;
  return t;
}();

std::uint8_t selector_byte(char c) { return kSelectorBytes[static_cast<unsigned char>(c)]; }

// A rule's selector text as a slice of the sheet; `one_piece` when it
// holds none of the bytes that split a list, so the split can be skipped.
struct SelectorSlice {
  std::string_view text;
  bool one_piece = false;
};


// The selector text before the next "{", trimmed, read in one pass;
// nullopt (the cursor left alone) when a comment stands in it.
std::optional<SelectorSlice> selector_slice(ParserCursor& cursor) {
  const std::string_view text = cursor.text;
  const char* data = text.data();
  std::size_t end = cursor.pos;
  std::uint32_t lines = 0;
  bool split = false;
  for (; end < text.size(); ++end) {
    const std::uint8_t c = selector_byte(data[end]);
    if (!(c & kSliceStops)) continue;
    if (c == kSliceEnd) break;
    if (c == kSliceLine) {
      ++lines;
    } else if (c == kSliceSplit) {
      split = true;
    } else if (end + 1 < text.size() && data[end + 1] == '*') {
      return std::nullopt;
    }
  }
  std::string_view head = text.substr(cursor.pos, end - cursor.pos);
  cursor.pos = end;
  cursor.line += lines;
  // The space before "{" goes here, so the trim below returns at once.
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return SelectorSlice{core::trim(head), !split};
}

bool starts_nested_rule(char c) {
  switch (c) {
    case '&':
    case '*':
    case '+':
    case '.':
    case '>':
    case '~':
      return true;
    default:
      return c >= 'A' && c <= 'Z';
  }
}

bool is_ascii_ident_char(char c) { return selector_byte(c) & kIdentByte; }

// ".name", "Type", either with ":pseudo", in ASCII: the simple selector
// reading the text gives, written into `out` (a rule's fresh selector)
// without building its chain; false, `out` untouched, for other texts.
bool write_simple_selector(std::string_view text, Selector& out) {
  using Kind = Selector::Kind;
  if (text.empty()) return false;
  const bool is_class = text.front() == '.';
  const char first = is_class ? (text.size() > 1 ? text[1] : '\0') : text.front();
  if (!(selector_byte(first) & (is_class ? kIdentByte : kLetterByte))) return false;
  std::size_t end = is_class ? 1 : 0;
  while (end < text.size() && is_ascii_ident_char(text[end])) ++end;
  std::string_view name = text.substr(is_class ? 1 : 0, end - (is_class ? 1 : 0));
  if (end == text.size()) {
    out.kind = is_class ? Kind::Class : Kind::Type;
    out.name.assign(name);
    return true;
  }
  if (text[end] != ':') return false;
  std::size_t pseudo_end = end + 1;
  while (pseudo_end < text.size() && is_ascii_ident_char(text[pseudo_end])) ++pseudo_end;
  if (pseudo_end != text.size() || pseudo_end == end + 1) return false;
  out.kind = is_class ? Kind::ClassPseudo : Kind::TypePseudo;
  out.name.assign(name);
  out.pseudo.assign(text.substr(end + 1));
  return true;
}

// The context of a nested rule: its chain, and that chain written out as
// it stands in front of the rule's display text.
struct RuleContext {
  const SelectorChain& chain;
  std::string_view text;
};

// A nested rule's context is a pointer into the list of chains its rule's
// selector holds: moving the rules while the sheet grows moves that list,
// never its elements.
static_assert(std::is_nothrow_move_constructible_v<StyleRule>);

// The selector of one rule block, read when it is first needed and then
// reused for every flush and as the nested rules' context.
class RuleSelector {
 public:
  // `text` and `context` outlive the selector; `one_piece` as the slice
  // found it.
  RuleSelector(std::string_view text, bool one_piece, const RuleContext* context)
      : text_(text), context_(context), one_piece_(one_piece) {}

  std::string_view text() const { return text_; }

  // The context of the rules nested in this one: its first chain, read
  // once and left where it was read (here, or in the rule this selector's
  // chains moved into).
  std::expected<RuleContext, ParseError> nested_context(const ParserCursor& cursor) {
    if (auto e = read(cursor)) return std::unexpected(std::move(*e));
    if (!nested_) {
      nested_ = &chains_.front();
      nested_text_ = write_context(*nested_);
    }
    return RuleContext{*nested_, nested_text_};
  }

  // Gives `rule`, which holds its declarations already, its selector and
  // text: the first time built, later copied from that rule.
  std::expected<void, ParseError> finish(const ParserCursor& cursor, StyleSheet& sheet, std::size_t rule) {
    if (first_rule_) {
      const StyleRule& first = sheet.rules[*first_rule_];
      sheet.rules[rule].selector_text = first.selector_text;
      sheet.rules[rule].selector = first.selector;
      return {};
    }
    if (!context_ && write_simple_selector(text_, sheet.rules[rule].selector)) {
      first_rule_ = rule;
      sheet.rules[rule].selector_text.assign(text_);
      return {};
    }
    if (auto e = read(cursor)) return std::unexpected(std::move(*e));
    first_rule_ = rule;
    StyleRule& out = sheet.rules[rule];
    if (context_) {
      const JoinedSelectorText joined(context_->text, text_);
      joined.write(out.selector_text.assign_for_overwrite(joined.size()));
    } else {
      out.selector_text.assign(text_);
    }
    if (nested_ && chains_.size() == 1 && chains_.front().parts.size() == 1) {
      // The simple kinds keep no chain: built from a copy, the nested
      // rules still read this one.
      out.selector = chain_to_selector(chains_.front());
    } else {
      write_selector_of_chains(std::move(chains_), out.selector);
    }
    return {};
  }

 private:
  std::optional<ParseError> read(const ParserCursor& cursor) {
    if (read_) return std::nullopt;
    if (auto e = read_selector_chains(cursor, text_, chains_, context_ ? &context_->chain : nullptr, one_piece_)) {
      return e;
    }
    read_ = true;
    return std::nullopt;
  }

  std::string_view text_;
  const RuleContext* context_;
  bool one_piece_;
  bool read_ = false;
  SelectorChains chains_;  // joined onto the context
  const SelectorChain* nested_ = nullptr;
  std::string nested_text_;
  std::optional<std::size_t> first_rule_;  // in the sheet's rules
};

// The rare ends of a rule block, kept out of its loop.
[[gnu::cold, gnu::noinline]] std::unexpected<ParseError> too_deep(const ParserCursor& cursor) {
  return std::unexpected(ParseError::unexpected_token(
      "Nesting deeper than " + std::to_string(kMaxRuleNesting) + " levels", cursor.line));
}

// "Expected ':', got ..." for the character at the cursor.
[[gnu::cold, gnu::noinline]] std::unexpected<ParseError> expected_sign(const ParserCursor& cursor, char sign) {
  std::string message = "Expected '";
  message += sign;
  message += "', got ";
  message += debug_optional_char(cursor.peek());
  return std::unexpected(ParseError::unexpected_token(std::move(message), cursor.line));
}

[[gnu::cold, gnu::noinline]] std::unexpected<ParseError> unclosed(std::string_view text, const ParserCursor& cursor) {
  return std::unexpected(ParseError::unclosed_block(std::string(text), cursor.line));
}

[[gnu::cold, gnu::noinline]] std::unexpected<ParseError> empty_selector(const ParserCursor& cursor) {
  return std::unexpected(ParseError::empty_selector(cursor.line));
}

// The selector text with its comments cut out, into `out`.
[[gnu::cold, gnu::noinline]] std::string_view selector_without_comments(ParserCursor& cursor, std::string& out) {
  out = parse_selector_string(cursor);
  return out;
}

// At "/*".
bool at_comment(const ParserCursor& cursor) { return byte_at(cursor) == '/' && cursor.starts_with("/*"); }

std::expected<void, ParseError> parse_block(ParserCursor& cursor, StyleSheet& sheet, const RuleContext* context,
                                            std::size_t depth, RuleScratch& scratch) {
  if (depth > kMaxRuleNesting) return too_deep(cursor);
  // The text is a slice of the sheet unless comments had to be cut out.
  std::string without_comments;
  SelectorSlice slice;
  if (auto read = selector_slice(cursor)) {
    slice = *read;
  } else {
    slice.text = selector_without_comments(cursor, without_comments);
  }
  const std::string_view text = slice.text;
  if (text.empty()) return empty_selector(cursor);
  cursor.skip_whitespace();
  if (byte_at(cursor) != '{') return expected_sign(cursor, '{');
  cursor.advance();
  cursor.skip_whitespace();
  RuleSelector selector(text, slice.one_piece, context);
  // A rule is added at its first declaration and given its declarations
  // (read into the scratch map) and its selector when a nested rule or the
  // end of the block closes it.
  std::optional<std::size_t> open;
  auto close = [&]() -> std::expected<void, ParseError> {
    const std::size_t rule = *open;
    open.reset();
    sheet.rules[rule].declarations = scratch.open.take();
    if (auto done = selector.finish(cursor, sheet, rule); !done) {
      sheet.rules.pop_back();
      return done;
    }
    return {};
  };
  auto body = [&]() -> std::expected<void, ParseError> {
    // Each turn starts at white space or the next item; the signs stepped
    // over by hand (":", ";", "}") are ASCII and never a line feed.
    while (true) {
      cursor.skip_whitespace();
      if (cursor.at_end()) return unclosed(selector.text(), cursor);
      const char c = cursor.text[cursor.pos];
      if (c == '}') break;
      if (c == '/' && at_comment(cursor)) {
        cursor.skip_comment();
        continue;
      }
      if (starts_nested_rule(c)) {
        auto nested = selector.nested_context(cursor);
        if (!nested) return std::unexpected(std::move(nested.error()));
        if (open) {
          if (auto closed = close(); !closed) return closed;
        }
        if (auto done = parse_block(cursor, sheet, &*nested, depth + 1, scratch); !done) return done;
        continue;
      }
      auto name = parse_identifier_view(cursor);
      if (!name) return std::unexpected(std::move(name.error()));
      cursor.skip_whitespace();
      if (byte_at(cursor) != ':') return expected_sign(cursor, ':');
      ++cursor.pos;
      if (!open) {
        open = sheet.rules.size();
        sheet.rules.emplace_back();
      }
      if (auto read = parse_declaration_into(cursor, scratch.open, *name); !read) {
        return std::unexpected(std::move(read.error()));
      }
      cursor.skip_whitespace();
      if (byte_at(cursor) == ';') ++cursor.pos;
    }
    ++cursor.pos;
    return {};
  };
  auto done = body();
  if (!open) return done;
  // A block that failed keeps only the rules it closed.
  if (!done) {
    scratch.open.clear();
    sheet.rules.pop_back();
    return done;
  }
  // An open rule always holds a declaration: a name and ":" start one.
  return close();
}

}  // namespace

std::expected<void, ParseError> parse_rule(ParserCursor& cursor, StyleSheet& sheet,
                                           const std::optional<SelectorChain>& context, std::size_t depth) {
  RuleScratch scratch;
  return parse_rule(cursor, sheet, context, depth, scratch);
}

std::expected<void, ParseError> parse_rule(ParserCursor& cursor, StyleSheet& sheet,
                                           const std::optional<SelectorChain>& context, std::size_t depth,
                                           RuleScratch& scratch) {
  if (!context) return parse_block(cursor, sheet, nullptr, depth, scratch);
  const std::string text = write_context(*context);
  const RuleContext outer{*context, text};
  return parse_block(cursor, sheet, &outer, depth, scratch);
}

void skip_to_next_rule(ParserCursor& cursor) {
  std::size_t open = 0;
  while (!cursor.at_end()) {
    char c = cursor.text[cursor.pos];
    if (c == '{') {
      ++open;
    } else if (c == '}') {
      cursor.advance();
      if (open < 2) return;
      --open;
      continue;
    }
    cursor.advance();
  }
}

}  // namespace lumbra2::zss::parser
