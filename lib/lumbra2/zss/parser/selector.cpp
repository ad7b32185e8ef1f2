#include "lumbra2/zss/parser/selector.hpp"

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

void push_part(std::vector<SelectorToken>& tokens, SelectorPart part) {
  SelectorToken t;
  t.part = std::move(part);
  tokens.push_back(std::move(t));
}

std::expected<std::vector<SelectorToken>, ParseError> tokenize(const ParserCursor& cursor, std::string_view piece) {
  std::vector<SelectorToken> tokens;
  tokens.reserve(8);
  std::size_t pos = 0;
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    char32_t c = ch.c;
    if (c == '#' || c == '*') {
      ++pos;
      push_part(tokens, c == '#' ? SelectorPart::id_(std::string(read_ident(piece, pos))) : SelectorPart::universal());
      maybe_insert_descendant(piece, pos, tokens);
    } else if (c == '.' || starts_type(c)) {
      if (c == '.') ++pos;
      std::string_view name = read_ident(piece, pos);
      if (name.empty()) return std::unexpected(ParseError::invalid_selector(std::string(piece), cursor.line));
      SelectorToken t;
      t.part = c == '.' ? SelectorPart::class_(std::string(name)) : SelectorPart::type(std::string(name));
      if (read_pseudo_after(piece, pos, t.pseudo)) t.kind = SelectorToken::Kind::PartPseudo;
      tokens.push_back(std::move(t));
      maybe_insert_descendant(piece, pos, tokens);
    } else if (c == ':') {
      ++pos;
      SelectorToken t;
      t.kind = SelectorToken::Kind::Pseudo;
      t.pseudo = std::string(read_ident(piece, pos));
      tokens.push_back(std::move(t));
    } else if (c == '>' || c == '+' || c == '~') {
      ++pos;
      SelectorToken t;
      t.kind = SelectorToken::Kind::Combinator;
      t.combinator = c == '>' ? Combinator::Child : c == '+' ? Combinator::Adjacent : Combinator::GeneralSibling;
      tokens.push_back(std::move(t));
    } else {
      // White space, and characters that start nothing, are dropped.
      pos += ch.length;
    }
  }
  return tokens;
}

void assemble(std::vector<SelectorToken>& tokens, SelectorChain& chain) {
  bool new_element = true;
  for (SelectorToken& t : tokens) {
    switch (t.kind) {
      case SelectorToken::Kind::Part:
      case SelectorToken::Kind::PartPseudo:
        if (new_element || chain.parts.empty()) {
          chain.parts.push_back(std::move(t.part));
        } else {
          chain.parts.back() = merge_into_compound(chain.parts.back(), t.part);
        }
        new_element = false;
        if (t.kind == SelectorToken::Kind::PartPseudo) chain.pseudo_class = std::move(t.pseudo);
        break;
      case SelectorToken::Kind::Combinator:
        chain.combinators.push_back(t.combinator);
        new_element = true;
        break;
      case SelectorToken::Kind::Pseudo:
        chain.pseudo_class = std::move(t.pseudo);
        break;
    }
  }
}

std::optional<Combinator> leading_of(char c) {
  if (c == '>') return Combinator::Child;
  if (c == '~') return Combinator::GeneralSibling;
  if (c == '+') return Combinator::Adjacent;
  return std::nullopt;
}

std::expected<SelectorChain, ParseError> parse_piece(const ParserCursor& cursor, std::string_view piece) {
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
  auto tokens = tokenize(cursor, piece);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  assemble(*tokens, chain);
  return chain;
}

}  // namespace

void maybe_insert_descendant(std::string_view piece, std::size_t pos, std::vector<SelectorToken>& tokens) {
  if (pos >= piece.size() || piece[pos] == '#' || piece[pos] == '.') return;
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    if (!is_space(ch.c)) break;
    pos += ch.length;
  }
  if (pos >= piece.size()) return;
  char32_t c = char_at(piece, pos).c;
  if (c != '#' && c != '*' && c != '.' && !starts_type(c)) return;
  if (!tokens.empty() && tokens.back().kind == SelectorToken::Kind::Combinator) return;
  SelectorToken t;
  t.kind = SelectorToken::Kind::Combinator;
  t.combinator = Combinator::Descendant;
  tokens.push_back(std::move(t));
}

SelectorPart merge_into_compound(const SelectorPart& existing, const SelectorPart& added) {
  using K = SelectorPart::Kind;
  SelectorPart out = SelectorPart::compound({}, std::nullopt, std::nullopt);
  switch (existing.kind) {
    case K::Class:
      out.classes.push_back(existing.name);
      break;
    case K::Type:
      out.element_type = existing.name;
      break;
    case K::Id:
      out.id = existing.name;
      break;
    case K::Universal:
      break;
    case K::Compound:
      out.classes = existing.classes;
      out.element_type = existing.element_type;
      out.id = existing.id;
      break;
  }
  switch (added.kind) {
    case K::Class:
      out.classes.push_back(added.name);
      break;
    case K::Type:
      out.element_type = added.name;
      break;
    case K::Id:
      out.id = added.name;
      break;
    case K::Universal:
      break;
    case K::Compound:
      if (added.element_type) out.element_type = added.element_type;
      if (added.id) out.id = added.id;
      out.classes.insert(out.classes.end(), added.classes.begin(), added.classes.end());
      break;
  }
  return out;
}

std::expected<std::vector<SelectorChain>, ParseError> parse_selector_chains(const ParserCursor& cursor,
                                                                           std::string_view text) {
  text = core::trim(text);
  if (text.empty()) return std::unexpected(ParseError::empty_selector(cursor.line));
  std::vector<SelectorChain> chains;
  auto take = [&](std::string_view piece) -> std::optional<ParseError> {
    piece = core::trim(piece);
    if (piece.empty()) return std::nullopt;
    auto chain = parse_piece(cursor, piece);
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
