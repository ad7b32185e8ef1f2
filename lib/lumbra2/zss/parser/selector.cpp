#include "lumbra2/zss/parser/selector.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lumbra2/core/text.hpp"
#include "support/inline_vector.hpp"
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

// ASCII byte classes: identifier bytes, the bytes the list split looks at,
// white space, and the bytes a part starts with.
constexpr std::uint8_t kIdentByte = 1;
constexpr std::uint8_t kSplitByte = 2;
constexpr std::uint8_t kSpaceByte = 4;
constexpr std::uint8_t kPartByte = 8;
constexpr auto kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kIdentByte | kPartByte;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kIdentByte | kPartByte;
  for (int c = '0'; c <= '9'; ++c) t[c] = kIdentByte;
  t['_'] = t['-'] = kIdentByte;
  for (unsigned char c : {',', '(', ')', '[', ']'}) t[c] = kSplitByte;
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = kSpaceByte;
  for (unsigned char c : {'#', '*', '.'}) t[c] = kPartByte;
  return t;
}();

std::uint8_t byte_class(const char* data, std::size_t pos) { return kByteClass[static_cast<unsigned char>(data[pos])]; }

// read_ident past the first byte above ASCII.
[[gnu::noinline]] void read_ident_rest(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    if (byte_class(text.data(), pos) & kIdentByte) {
      ++pos;
      continue;
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) break;
    Char ch = char_at(text, pos);
    if (!is_ident_char(ch.c)) break;
    pos += ch.length;
  }
}

// The identifier characters from `pos`; moves `pos` past them.
std::string_view read_ident(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t size = text.size();
  const char* data = text.data();
  while (pos < size && (byte_class(data, pos) & kIdentByte)) ++pos;
  if (pos < size && static_cast<unsigned char>(data[pos]) >= 0x80) read_ident_rest(text, pos);
  return {data + start, pos - start};
}

// descendant_follows from the first byte above ASCII among the white space.
[[gnu::noinline]] bool descendant_follows_rest(std::string_view piece, std::size_t pos) {
  while (pos < piece.size()) {
    Char ch = char_at(piece, pos);
    if (!is_space(ch.c)) break;
    pos += ch.length;
  }
  if (pos >= piece.size()) return false;
  char32_t c = char_at(piece, pos).c;
  return c == '#' || c == '*' || c == '.' || starts_type(c);
}

// After the part that ends at `pos`: only white space, then another part.
bool descendant_follows(std::string_view piece, std::size_t pos) {
  const std::size_t size = piece.size();
  const char* data = piece.data();
  if (pos >= size || data[pos] == '#' || data[pos] == '.') return false;
  while (byte_class(data, pos) & kSpaceByte) {
    if (++pos == size) return false;
  }
  if (static_cast<unsigned char>(data[pos]) >= 0x80) return descendant_follows_rest(piece, pos);
  return byte_class(data, pos) & kPartByte;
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

[[gnu::cold, gnu::noinline]] ParseError invalid_selector(const ParserCursor& cursor, std::string_view piece) {
  return ParseError::invalid_selector(std::string(piece), cursor.line);
}

// A simple part as the scan finds it; the chain's parts are built from
// these once the number of its parts is known.
struct PartToken {
  PartKind kind;
  bool new_element;  // else it joins the element before it
  std::string_view name;
};
using PartTokens = support::InlineVector<PartToken, 8>;

// One piece of the list as read, before its chain is built.
struct PendingChain {
  SelectorChain::Combinators combinators;
  std::optional<std::string_view> pseudo;  // the last one written counts
  std::optional<Combinator> leading;
  // The context whose parts come first; with no parts of its own the
  // chain is the context's, with this piece's pseudo-class.
  const SelectorChain* context = nullptr;
  PartTokens parts;

  // User-provided so that a new one is not zeroed first.
  PendingChain() noexcept {}

  bool context_only() const { return context && parts.empty(); }
  std::size_t part_count() const {
    std::size_t n = context ? context->parts.size() : 0;
    for (const PartToken& t : parts) n += t.new_element;
    return n;
  }
};
using PendingChains = support::InlineVector<PendingChain, 4>;

// Scans a piece's tokens: combinators, the pseudo-class and the simple
// parts. A part starts a new element after a combinator (or at the start)
// and otherwise joins the element before it.
std::optional<ParseError> read_chain(const ParserCursor& cursor, std::string_view piece, PendingChain& chain) {
  bool new_element = true;
  auto add_part = [&](PartKind kind, std::string_view name) {
    chain.parts.push_back({kind, new_element, name});
    new_element = false;
  };
  auto add_combinator = [&](Combinator c) {
    chain.combinators.push_back(c);
    new_element = true;
  };
  // A named part (class or type) from `pos`, its pseudo-class, and the
  // Descendant after it.
  auto add_named = [&](PartKind kind, std::size_t& pos) -> bool {
    std::string_view name = read_ident(piece, pos);
    if (name.empty()) return false;
    add_part(kind, name);
    if (pos < piece.size() && piece[pos] == ':') {
      ++pos;
      chain.pseudo = read_ident(piece, pos);
    }
    if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
    return true;
  };
  const char* data = piece.data();
  std::size_t pos = 0;
  while (pos < piece.size()) {
    const auto b = static_cast<unsigned char>(data[pos]);
    switch (b) {
      case '#':
      case '*':
        ++pos;
        if (b == '#') {
          add_part(PartKind::Id, read_ident(piece, pos));
        } else {
          add_part(PartKind::Universal, {});
        }
        if (descendant_follows(piece, pos)) add_combinator(Combinator::Descendant);
        break;
      case '.':
        ++pos;
        if (!add_named(PartKind::Class, pos)) return invalid_selector(cursor, piece);
        break;
      case ':':
        ++pos;
        chain.pseudo = read_ident(piece, pos);
        break;
      case '>':
        ++pos;
        add_combinator(Combinator::Child);
        break;
      case '+':
        ++pos;
        add_combinator(Combinator::Adjacent);
        break;
      case '~':
        ++pos;
        add_combinator(Combinator::GeneralSibling);
        break;
      default:
        if (b < 0x80) {
          if (byte_class(data, pos) & kPartByte) {
            add_named(PartKind::Type, pos);  // a letter: never empty
          } else {
            // White space, and characters that start nothing, are dropped.
            ++pos;
          }
        } else if (Char ch = char_at(piece, pos); starts_type(ch.c)) {
          add_named(PartKind::Type, pos);
        } else {
          pos += ch.length;
        }
        break;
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

// Reads one piece of the list. With a context the chain is read already
// joined onto it: the context's parts and combinators first, then the
// joining combinator and the piece's own.
std::optional<ParseError> read_piece(const ParserCursor& cursor, std::string_view piece, PendingChain& chain,
                                     const SelectorChain* context) {
  std::optional<Combinator> lead;
  if ((lead = leading_of(piece.front()))) {
    piece = core::trim_start(piece.substr(1));
  } else if (piece.front() == '&') {
    piece = core::trim_start(piece.substr(1));
    if (!piece.empty()) {
      if ((lead = leading_of(piece.front()))) {
        piece = core::trim_start(piece.substr(1));
      } else if (piece.front() != ':') {
        lead = Combinator::Descendant;
      }
    }
  }
  chain.context = context;
  if (!context) {
    chain.leading = lead;
    if (piece.empty()) return std::nullopt;
    return read_chain(cursor, piece, chain);
  }
  if (piece.empty()) return std::nullopt;
  chain.combinators.insert(chain.combinators.end(), context->combinators.begin(), context->combinators.end());
  chain.combinators.push_back(lead.value_or(Combinator::Descendant));
  return read_chain(cursor, piece, chain);
}

// Builds a read piece as the last chain of `chains`.
void keep_chain(SelectorChains& chains, const PendingChain& read) {
  SelectorChain& chain = chains.emplace_back();
  chain.parts.reserve(read.part_count());
  if (read.pseudo) chain.pseudo_class.emplace(*read.pseudo);
  if (read.context_only()) {
    // No parts of its own ("&", "&:hover"): the context's parts and
    // combinators with the piece's pseudo-class.
    chain.combinators = read.context->combinators;
    chain.leading_combinator = read.context->leading_combinator;
    for (const SelectorPart& part : read.context->parts) chains.emplace_part(part);
    return;
  }
  chain.combinators = read.combinators;
  chain.leading_combinator = read.leading;
  if (read.context) {
    for (const SelectorPart& part : read.context->parts) chains.emplace_part(part);
  }
  for (const PartToken& t : read.parts) {
    if (t.new_element) {
      SelectorPart& part = chains.emplace_part();
      part.kind = t.kind;
      if (t.kind != PartKind::Universal) part.name.assign(t.name);
    } else {
      make_compound(chain.parts.back());
      add_simple(chain.parts.back(), t.kind, t.name);
    }
  }
}

// The end of the list piece that starts at `start`: the next comma at
// depth 0, where "(" and "[" raise the depth and ")" and "]" lower it.
std::size_t piece_end(std::string_view text, std::size_t start) {
  int depth = 0;
  const char* data = text.data();
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = data[i];
    if (!(kByteClass[static_cast<unsigned char>(c)] & kSplitByte)) continue;
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (depth == 0) {
      return i;
    }
  }
  return text.size();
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

std::optional<ParseError> read_selector_chains(const ParserCursor& cursor, std::string_view text,
                                               SelectorChains& chains, const SelectorChain* context, bool one_piece) {
  text = core::trim(text);
  if (text.empty()) return ParseError::empty_selector(cursor.line);
  if (one_piece) {
    // Most rules: one chain, read without the lists of pieces.
    PendingChain read;
    if (auto e = read_piece(cursor, text, read, context)) return e;
    chains.clear();
    keep_chain(chains, read);
    return std::nullopt;
  }
  // The list split first, so that the pieces are read into a list sized
  // once.
  support::InlineVector<std::size_t, 8> ends;
  for (std::size_t start = 0;;) {
    const std::size_t end = piece_end(text, start);
    ends.push_back(end);
    if (end == text.size()) break;
    start = end + 1;
  }
  PendingChains read;
  read.reserve(ends.size());
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    if (std::string_view piece = core::trim(text.substr(start, end - start)); !piece.empty()) {
      if (auto e = read_piece(cursor, piece, read.emplace_back(), context)) return e;
    }
    start = end + 1;
  }
  if (read.empty()) return ParseError::empty_selector(cursor.line);
  chains.clear();
  chains.reserve(read.size());
  for (const PendingChain& chain : read) keep_chain(chains, chain);
  return std::nullopt;
}

std::expected<std::vector<SelectorChain>, ParseError> parse_selector_chains(const ParserCursor& cursor,
                                                                           std::string_view text) {
  SelectorChains chains;
  if (auto e = read_selector_chains(cursor, text, chains, nullptr)) return std::unexpected(std::move(*e));
  return std::vector<SelectorChain>(chains.begin(), chains.end());
}

}  // namespace lumbra2::zss::parser
