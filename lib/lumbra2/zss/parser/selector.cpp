#include "lumbra2/zss/parser/selector.hpp"

#include <algorithm>

#include "lumbra2/core/text.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::zss::parser {

namespace {

struct Char {
  char32_t c = 0;
  std::size_t length = 0;
};

// The character at `pos` (pos < text.size()); bytes that are not UTF-8 read
// as U+FFFD up to the next boundary.
Char char_at(std::string_view text, std::size_t pos) {
  auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return {b, 1};
  if (auto d = support::utf8::decode(text, pos)) return {d->code_point, d->length};
  return {U'\uFFFD', support::utf8::next_boundary(text, pos) - pos};
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ident_char(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
  return support::unicode::is_alphabetic(c) || support::unicode::is_numeric(c);
}

bool starts_type(char32_t c) { return c < 0x80 ? is_ascii_letter(c) : support::unicode::is_alphabetic(c); }

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return support::unicode::is_whitespace(c);
}

// The identifier characters from `pos`; moves `pos` past them.
std::string_view read_ident(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size()) {
    Char ch = char_at(text, pos);
    if (!is_ident_char(ch.c)) break;
    pos += ch.length;
  }
  return text.substr(start, pos - start);
}

// At ":" directly after a name: the pseudo-class that follows.
bool read_pseudo_after(std::string_view text, std::size_t& pos, std::string& pseudo) {
  if (pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  pseudo = std::string(read_ident(text, pos));
  return true;
}

// After the part that ends at `pos`: only white space, then another part.
bool descendant_follows(std::string_view piece, std::size_t pos) {
  if (pos >= piece.size() || piece[pos] == '#' || piece[pos] == '.') return false;
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    if (!is_space(ch.c)) break;
    pos += ch.length;
  }
  if (pos >= piece.size()) return false;
  char32_t c = char_at(piece, pos).c;
  return c == '#' || c == '*' || c == '.' || starts_type(c);
}

// Adds `added` to the part of the same element, which becomes a Compound.
void merge_into(SelectorPart& existing, SelectorPart&& added) {
  using K = SelectorPart::Kind;
  switch (existing.kind) {
    case K::Class:
      existing.classes.push_back(std::move(existing.name));
      break;
    case K::Type:
      existing.element_type = std::move(existing.name);
      break;
    case K::Id:
      existing.id = std::move(existing.name);
      break;
    case K::Universal:
    case K::Compound:
      break;
  }
  existing.kind = K::Compound;
  existing.name.clear();
  switch (added.kind) {
    case K::Class:
      existing.classes.push_back(std::move(added.name));
      break;
    case K::Type:
      existing.element_type = std::move(added.name);
      break;
    case K::Id:
      existing.id = std::move(added.name);
      break;
    case K::Universal:
      break;
    case K::Compound:
      if (added.element_type) existing.element_type = std::move(added.element_type);
      if (added.id) existing.id = std::move(added.id);
      existing.classes.insert(existing.classes.end(), std::make_move_iterator(added.classes.begin()),
                              std::make_move_iterator(added.classes.end()));
      break;
  }
}

// Reads a piece's tokens and folds each into the chain as it comes: a
// part starts a new element after a combinator (or at the start) and
// otherwise joins the element before it.
std::optional<ParseError> read_chain(const ParserCursor& cursor, std::string_view piece, SelectorChain& chain,
                                     std::size_t context_parts) {
  bool new_element = true;
  // Elements are usually parted by runs of white space and combinator
  // signs: one allocation each for parts and combinators, sized to that
  // count and the context joined later (a guess only; the lists still grow
  // past it).
  std::size_t runs = 0;
  bool in_gap = false;
  for (char c : piece) {
    const bool gap = c == ' ' || c == '>' || c == '+' || c == '~' || c == '\t' || c == '\n' || c == '\r';
    runs += gap && !in_gap;
    in_gap = gap;
  }
  auto add_part = [&](SelectorPart part) {
    if (new_element || chain.parts.empty()) {
      if (chain.parts.capacity() == 0) chain.parts.reserve(runs + 1 + context_parts);
      chain.parts.push_back(std::move(part));
    } else {
      merge_into(chain.parts.back(), std::move(part));
    }
    new_element = false;
  };
  auto add_combinator = [&](Combinator c) {
    if (chain.combinators.capacity() == 0) chain.combinators.reserve(std::max<std::size_t>(runs, 1) + context_parts);
    chain.combinators.push_back(c);
    new_element = true;
  };
  std::size_t pos = 0;
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    char32_t c = ch.c;
    if (c == '#' || c == '*') {
      ++pos;
      add_part(c == '#' ? SelectorPart::id_(std::string(read_ident(piece, pos))) : SelectorPart::universal());
      if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
    } else if (c == '.' || starts_type(c)) {
      if (c == '.') ++pos;
      std::string_view name = read_ident(piece, pos);
      if (name.empty()) return ParseError::invalid_selector(std::string(piece), cursor.line);
      add_part(c == '.' ? SelectorPart::class_(std::string(name)) : SelectorPart::type(std::string(name)));
      std::string pseudo;
      if (read_pseudo_after(piece, pos, pseudo)) chain.pseudo_class = std::move(pseudo);
      if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
    } else if (c == ':') {
      ++pos;
      chain.pseudo_class = std::string(read_ident(piece, pos));
    } else if (c == '>' || c == '+' || c == '~') {
      ++pos;
      add_combinator(c == '>' ? Combinator::Child : c == '+' ? Combinator::Adjacent : Combinator::GeneralSibling);
    } else {
      // White space, and characters that start nothing, are dropped.
      pos += ch.length;
    }
  }
  return std::nullopt;
}

std::optional<Combinator> leading_of(char c) {
  if (c == '>') return Combinator::Child;
  if (c == '~') return Combinator::GeneralSibling;
  if (c == '+') return Combinator::Adjacent;
  return std::nullopt;
}

std::expected<SelectorChain, ParseError> parse_piece(const ParserCursor& cursor, std::string_view piece,
                                                     std::size_t context_parts) {
  SelectorChain chain;
  if (auto lead = leading_of(piece.front())) {
    chain.leading_combinator = lead;
    piece = core::trim_start(piece.substr(1));
  } else if (piece.front() == '&') {
    piece = core::trim_start(piece.substr(1));
    if (piece.empty()) return chain;
    if (auto next = leading_of(piece.front())) {
      chain.leading_combinator = next;
      piece = core::trim_start(piece.substr(1));
    } else if (piece.front() != ':') {
      chain.leading_combinator = Combinator::Descendant;
    }
  }
  if (piece.empty()) return chain;
  if (auto e = read_chain(cursor, piece, chain, context_parts)) return std::unexpected(std::move(*e));
  return chain;
}

}  // namespace

void maybe_insert_descendant(std::string_view piece, std::size_t pos, std::vector<SelectorToken>& tokens) {
  if (!descendant_follows(piece, pos)) return;
  if (!tokens.empty() && tokens.back().kind == SelectorToken::Kind::Combinator) return;
  SelectorToken t;
  t.kind = SelectorToken::Kind::Combinator;
  t.combinator = Combinator::Descendant;
  tokens.push_back(std::move(t));
}

SelectorPart merge_into_compound(const SelectorPart& existing, const SelectorPart& added) {
  SelectorPart out = existing;
  merge_into(out, SelectorPart(added));
  return out;
}

std::expected<std::vector<SelectorChain>, ParseError> parse_selector_chains(const ParserCursor& cursor,
                                                                           std::string_view text,
                                                                           std::size_t context_parts) {
  text = core::trim(text);
  if (text.empty()) return std::unexpected(ParseError::empty_selector(cursor.line));
  std::vector<SelectorChain> chains;
  auto take = [&](std::string_view piece) -> std::optional<ParseError> {
    piece = core::trim(piece);
    if (piece.empty()) return std::nullopt;
    auto chain = parse_piece(cursor, piece, context_parts);
    if (!chain) return std::move(chain.error());
    chains.push_back(std::move(*chain));
    return std::nullopt;
  };
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      if (auto e = take(text.substr(start, i - start))) return std::unexpected(std::move(*e));
      start = i + 1;
      depth = 0;
    }
  }
  if (auto e = take(text.substr(start))) return std::unexpected(std::move(*e));
  if (chains.empty()) return std::unexpected(ParseError::empty_selector(cursor.line));
  return chains;
}

}  // namespace lumbra2::zss::parser
