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

bool is_ascii_ident_byte(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-';
}

// The identifier characters from `pos`; moves `pos` past them.
std::string_view read_ident(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size()) {
    auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (!is_ascii_ident_byte(b)) break;
      ++pos;
      continue;
    }
    Char ch = char_at(text, pos);
    if (!is_ident_char(ch.c)) break;
    pos += ch.length;
  }
  return text.substr(start, pos - start);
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

using PartKind = SelectorPart::Kind;

// The part of one element becomes a Compound: a simple part's name moves
// into its Compound field.
void make_compound(SelectorPart& part) {
  switch (part.kind) {
    case PartKind::Class:
      // Room for the class that joins it.
      part.classes.reserve(2);
      part.classes.push_back(std::move(part.name));
      break;
    case PartKind::Type:
      part.element_type = std::move(part.name);
      break;
    case PartKind::Id:
      part.id = std::move(part.name);
      break;
    case PartKind::Universal:
    case PartKind::Compound:
      break;
  }
  part.kind = PartKind::Compound;
  part.name.clear();
}

// Adds a simple part (Class, Type or Id; Universal adds nothing) to a
// Compound.
void add_simple(SelectorPart& compound, PartKind kind, std::string_view name) {
  switch (kind) {
    case PartKind::Class:
      compound.classes.emplace_back(name);
      break;
    case PartKind::Type:
      compound.element_type.emplace(name);
      break;
    case PartKind::Id:
      compound.id.emplace(name);
      break;
    case PartKind::Universal:
    case PartKind::Compound:
      break;
  }
}

// Adds `added` to the part of the same element, which becomes a Compound.
void merge_into(SelectorPart& existing, SelectorPart&& added) {
  make_compound(existing);
  if (added.kind != PartKind::Compound) return add_simple(existing, added.kind, added.name);
  if (added.element_type) existing.element_type = std::move(added.element_type);
  if (added.id) existing.id = std::move(added.id);
  existing.classes.insert(existing.classes.end(), std::make_move_iterator(added.classes.begin()),
                          std::make_move_iterator(added.classes.end()));
}

// Reads a piece's tokens and folds each into the chain as it comes: a
// part starts a new element after a combinator (or at the start) and
// otherwise joins the element before it.
std::optional<ParseError> read_chain(const ParserCursor& cursor, std::string_view piece, SelectorChain& chain) {
  bool new_element = true;
  // Built where it is kept: a part is too large to build and then move.
  auto add_part = [&](PartKind kind, std::string_view name) {
    if (new_element || chain.parts.empty()) {
      SelectorPart& part = chain.parts.emplace_back();
      part.kind = kind;
      if (kind != PartKind::Universal) part.name.assign(name);
    } else {
      make_compound(chain.parts.back());
      add_simple(chain.parts.back(), kind, name);
    }
    new_element = false;
  };
  auto add_combinator = [&](Combinator c) {
    chain.combinators.push_back(c);
    new_element = true;
  };
  std::size_t pos = 0;
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    char32_t c = ch.c;
    if (c == '#' || c == '*') {
      ++pos;
      if (c == '#') {
        add_part(PartKind::Id, read_ident(piece, pos));
      } else {
        add_part(PartKind::Universal, {});
      }
      if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
    } else if (c == '.' || starts_type(c)) {
      if (c == '.') ++pos;
      std::string_view name = read_ident(piece, pos);
      if (name.empty()) return ParseError::invalid_selector(std::string(piece), cursor.line);
      add_part(c == '.' ? PartKind::Class : PartKind::Type, name);
      if (pos < piece.size() && piece[pos] == ':') {
        ++pos;
        chain.pseudo_class.emplace(read_ident(piece, pos));
      }
      if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
    } else if (c == ':') {
      ++pos;
      chain.pseudo_class.emplace(read_ident(piece, pos));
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

// Reads one piece of the list into `chain`, which starts empty.
std::optional<ParseError> read_piece(const ParserCursor& cursor, std::string_view piece, SelectorChain& chain) {
  if (auto lead = leading_of(piece.front())) {
    chain.leading_combinator = lead;
    piece = core::trim_start(piece.substr(1));
  } else if (piece.front() == '&') {
    piece = core::trim_start(piece.substr(1));
    if (piece.empty()) return std::nullopt;
    if (auto next = leading_of(piece.front())) {
      chain.leading_combinator = next;
      piece = core::trim_start(piece.substr(1));
    } else if (piece.front() != ':') {
      chain.leading_combinator = Combinator::Descendant;
    }
  }
  if (piece.empty()) return std::nullopt;
  return read_chain(cursor, piece, chain);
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
                                                                           std::string_view text) {
  text = core::trim(text);
  if (text.empty()) return std::unexpected(ParseError::empty_selector(cursor.line));
  std::vector<SelectorChain> chains;
  // A comma inside parentheses makes this one too many, never too few.
  chains.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
  // Each chain is read where it is kept.
  auto take = [&](std::string_view piece) -> std::optional<ParseError> {
    piece = core::trim(piece);
    if (piece.empty()) return std::nullopt;
    return read_piece(cursor, piece, chains.emplace_back());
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
