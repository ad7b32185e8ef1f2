/*
 * Reads JSON text in one forward pass over the input, with one cursor shared by every method. A
 * read skips whitespace, looks at the first byte without consuming it and picks the parser for
 * that form. There are three ways in: through visitors, whose access objects call back into this
 * reader for nested values; through typed reads that skip the visitor calls; and into whole trees,
 * either Value or Content. Strings without escapes are views of the input, others sit in a scratch
 * buffer that a later string may overwrite. Nesting is counted against a limit, and an error keeps
 * the first position it is given.
 */
#include "quorin_common/wire/reader.hpp"

#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <tuple>
#include <type_traits>

#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace quorin_common::wire {

namespace {

// Takes an int so that the negative value standing for the end of input can be passed in and is
// simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The digit's value, or -1 for anything else; 'c' gives 'c' - 'a' + 10 = 12.
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts null alone: the other forms fall to the base class defaults and fail with "expected
// unit".
class UnitVisitor final : public Visitor {
 public:
  std::string expecting() const override { return "unit"; }
  Status visit_unit() override { return {}; }
};

}  // namespace

// ---- the accessors handed to visitors ------------------------------------

class JsonSeqAccess final : public SeqAccess {
 public:
  explicit JsonSeqAccess(JsonReader& r) : r_(r) {}
  Result<bool> next_element(Seed seed) override {
    auto more = r_.next_in_list<']'>(first_);
    // An error and the end of the list are passed on as they are. At the end the closing bracket
    // is still unread; end_seq consumes it once the visitor has returned.
    if (!more || !*more) return more;
    WIRE_TRY(seed(r_));
    return true;
  }

 private:
  JsonReader& r_;
  bool first_ = true;
};

// Object keys: always strings; every form is read from the string text.
class JsonMapKey final : public Deserializer {
 public:
  explicit JsonMapKey(JsonReader& r) : r_(r) {}
  Status deserialize_any(Visitor& v) override {
    // The reader stands on the key's opening quote, and parse_str starts after it. The view may
    // lie in the scratch buffer, so a visitor that keeps the key has to copy it before another
    // string is read.
    r_.eat();
    std::string_view s;
    WIRE_TRY(r_.parse_str(s));
    return v.visit_str(s);
  }
  Status deserialize_bool(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_integer(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_float(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_str(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_identifier(Visitor& v) override { return deserialize_any(v); }
  // A key cannot be null, so an optional key is always present and is read through this same
  // deserializer.
  Status deserialize_option(Visitor& v) override { return v.visit_some(*this); }
  Status deserialize_unit(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_seq(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_map(Visitor& v) override { return deserialize_any(v); }
  Status deserialize_struct(Visitor& v) override { return deserialize_any(v); }
  // The opening quote is still unread here, so the reader takes its bare-string path and the key
  // names a unit variant.
  Status deserialize_enum(Visitor& v) override { return r_.deserialize_enum(v); }
  Status deserialize_ignored_any(Visitor& v) override { return deserialize_any(v); }

 private:
  JsonReader& r_;
};

class JsonMapAccess final : public MapAccess {
 public:
  explicit JsonMapAccess(JsonReader& r) : r_(r) {}
  Result<bool> next_key(Seed seed) override {
    auto more = r_.next_in_list<'}'>(first_);
    if (!more || !*more) return more;
    JsonMapKey key(r_);
    WIRE_TRY(seed(key));
    return true;
  }
  // Must follow a next_key that returned true, once per key: it starts at the colon, and the next
  // call of next_key expects the value to be consumed.
  Status next_value(Seed seed) override {
    WIRE_TRY(r_.parse_object_colon());
    return seed(r_);
  }

 private:
  JsonReader& r_;
  bool first_ = true;
};

// Serves the object form of a variant, {"name": content}. One object plays both roles: variant
// reads the name and the colon, then returns itself as the access to the content, so the pointer
// is good only while this object lives.
class JsonVariantAccess final : public VariantAccess, public EnumAccess {
 public:
  explicit JsonVariantAccess(JsonReader& r) : r_(r) {}
  Result<VariantAccess*> variant(Seed seed) override {
    WIRE_TRY(seed(r_));
    WIRE_TRY(r_.parse_object_colon());
    return static_cast<VariantAccess*>(this);
  }
  // In the object form a unit variant still has content, which must be null, as in {"name": null}.
  Status unit_variant() override {
    UnitVisitor unit;
    return r_.deserialize_unit(unit);
  }
  Status newtype_variant(Seed seed) override { return seed(r_); }
  Status struct_variant(Visitor& v) override { return r_.deserialize_struct(v); }

 private:
  JsonReader& r_;
};

// Serves the bare-string form of a variant. The string is the whole value, so a unit variant has
// nothing left to read and the variants that carry content fail.
class JsonUnitVariantAccess final : public VariantAccess, public EnumAccess {
 public:
  explicit JsonUnitVariantAccess(JsonReader& r) : r_(r) {}
  Result<VariantAccess*> variant(Seed seed) override {
    WIRE_TRY(seed(r_));
    return static_cast<VariantAccess*>(this);
  }
  Status unit_variant() override { return {}; }
  Status newtype_variant(Seed) override {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant"));
  }
  Status struct_variant(Visitor&) override {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "struct variant"));
  }

 private:
  JsonReader& r_;
};

// ---- low-level scanning ---------------------------------------------------

Error JsonReader::error_at(std::size_t index, SyntaxCode code) const {
  Error e{std::string(message_of(code))};
  std::string_view before = input_.substr(0, index);
  auto nl = before.rfind('\n');
  std::size_t start_of_line = nl == std::string_view::npos ? 0 : nl + 1;
  std::size_t lines = 1;
  for (std::size_t i = 0; i < start_of_line; ++i) lines += input_[i] == '\n';
  e.line = lines;
  e.column = index - start_of_line;
  return e;
}

// Blames the byte not yet consumed, hence one past the cursor; at the end of input there is no
// such byte and the position is capped at the size.
Error JsonReader::peek_error(SyntaxCode code) const {
  return error_at(std::min(input_.size(), index_ + 1), code);
}

Error JsonReader::fix_position(Error e) const {
  // A nested read has already placed its error at the exact spot, and an outer level must not move
  // it.
  if (e.positioned()) return e;
  // Only the line and column of this error are used; its code is discarded.
  Error at = error_at(index_, SyntaxCode::EofWhileParsingValue);
  e.line = at.line;
  e.column = at.column;
  return e;
}

// Matches the rest of a literal whose first letter the caller has consumed. "nul" ends too early
// and "nulx" differs at the x, while "nullx" passes here and leaves the x for whoever reads what
// follows.
Status JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    int c = next();
    if (c < 0) return fail(SyntaxCode::EofWhileParsingValue);
    // The cast makes both sides non-negative; a plain char may be signed.
    if (c != static_cast<unsigned char>(expected)) return fail(SyntaxCode::ExpectedSomeIdent);
  }
  return {};
}

// Walks one list or object from its unread opening bracket past its closing one. `each` must
// consume exactly one element or member, since the next step looks for a comma or the closing
// bracket.
template <char Close, class Each>
Status JsonReader::read_list(Each each) {
  WIRE_TRY(enter());
  // The bracket is consumed only after enter has accepted the depth, so a limit error is placed on
  // the bracket itself.
  eat();
  bool first = true;
  while (true) {
    auto more = next_in_list<Close>(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    WIRE_TRY(each());
  }
  leave();
  eat();
  return {};
}

Result<std::uint16_t> JsonReader::decode_hex_escape() {
  // The cursor never passes the end, so the subtraction does not wrap. With fewer than four bytes
  // left the cursor jumps to the end, and the error is reported there whatever those bytes are.
  if (input_.size() - index_ < 4) {
    index_ = input_.size();
    return fail(SyntaxCode::EofWhileParsingString);
  }
  std::uint16_t n = 0;
  for (int i = 0; i < 4; ++i) {
    int h = hex_value(static_cast<unsigned char>(input_[index_]));
    // Moves on before the check so that the error position includes the bad digit.
    ++index_;
    if (h < 0) return fail(SyntaxCode::InvalidEscape);
    n = static_cast<std::uint16_t>((n << 4) | h);
  }
  return n;
}

Status JsonReader::parse_escape(std::string& out) {
  int c = next();
  switch (c) {
    case -1: return fail(SyntaxCode::EofWhileParsingString);
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: return fail(SyntaxCode::InvalidEscape);
  }
  auto n1 = decode_hex_escape();
  if (!n1) return std::unexpected(std::move(n1.error()));
  // A trailing surrogate cannot come first.
  if (*n1 >= 0xDC00 && *n1 <= 0xDFFF) return fail(SyntaxCode::LoneLeadingSurrogateInHexEscape);
  if (*n1 < 0xD800 || *n1 > 0xDBFF) {
    support::utf8::append(out, *n1);
    return {};
  }
  if (peek() < 0) return fail(SyntaxCode::EofWhileParsingString);
  if (peek() != '\\') {
    // Consumes the wrong byte so that the reported position counts it.
    eat();
    return fail(SyntaxCode::UnexpectedEndOfHexEscape);
  }
  eat();
  if (peek() < 0) return fail(SyntaxCode::EofWhileParsingString);
  if (peek() != 'u') {
    eat();
    return fail(SyntaxCode::UnexpectedEndOfHexEscape);
  }
  eat();
  auto n2 = decode_hex_escape();
  if (!n2) return std::unexpected(std::move(n2.error()));
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return fail(SyntaxCode::LoneLeadingSurrogateInHexEscape);
  // Each surrogate carries ten bits. For D83D DE00 the parts are 0x3D and 0x200, so 0x3D << 10 |
  // 0x200 is 0xF600, and adding 0x10000 gives 0x1F600.
  std::uint32_t cp = ((static_cast<std::uint32_t>(*n1) - 0xD800) << 10 | (*n2 - 0xDC00u)) + 0x10000;
  support::utf8::append(out, cp);
  return {};
}

namespace {

// The index of the first byte at or after `i` that is '"', '\\' or a control
// character, `size` when there is none; `high` gets a bit set when a byte
// passed over is not ASCII. UTF-8 is checked apart from this scan, once per
// run: its multi-byte characters hold no byte below 0x80, so the scan finds
// the same bytes whether it walks characters or bytes.
std::size_t find_special(const unsigned char* data, std::size_t i, std::size_t size, unsigned& high) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  // The OR of the blocks passed over without a hit; the top bits tell at the end whether any byte
  // in them was not ASCII.
  __m128i passed = _mm_setzero_si128();
  while (i + 16 <= size) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // SSE2 has no unsigned byte comparison, so "at most 0x1F" is tested as min(v, 0x1F) == v.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, control_max), v);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    if (const int mask = _mm_movemask_epi8(hit)) {
      // Bit k of the mask belongs to byte k, so the lowest set bit is the first special byte of
      // the block.
      const int at = __builtin_ctz(static_cast<unsigned>(mask));
      // Bytes from the hit onwards are not part of this run and must not count. With the hit at
      // byte 3, the mask (1 << 3) - 1 = 7 keeps bytes 0 to 2.
      high |= static_cast<unsigned>(_mm_movemask_epi8(passed)) |
              (static_cast<unsigned>(_mm_movemask_epi8(v)) & ((1u << at) - 1));
      return i + static_cast<std::size_t>(at);
    }
    passed = _mm_or_si128(passed, v);
    i += 16;
  }
  high |= static_cast<unsigned>(_mm_movemask_epi8(passed));
#endif
  // Finishes the last bytes that do not fill a block, or does the whole scan where SSE2 is not
  // available.
  for (; i < size; ++i) {
    const unsigned char c = data[i];
    if (c == '"' || c == '\\' || c < 0x20) return i;
    high |= c & 0x80u;
  }
  return size;
}

// The length of the character at `p` (p < end) when it is well formed,
// else 0; two-byte characters (Cyrillic) are checked inline.
std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  // Leads C0 and C1 could only start overlong forms, so the range begins at C2. The length is
  // tested before the second byte is touched.
  if (p[0] >= 0xC2 && p[0] <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) return 2;
  return support::utf8::decode_at(p, end).length;
}

// Walks the characters from `p` to `stop` or just past it (a character that
// crosses it); null at a malformed one.
const unsigned char* walk_utf8(const unsigned char* p, const unsigned char* stop, const unsigned char* end) {
  // Because a character is taken whole, the result can lie up to three bytes past `stop`. Callers
  // continue from the returned pointer and so stay on a character boundary.
  while (p < stop) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::size_t n = utf8_length(p, end);
    if (n == 0) return nullptr;
    p += n;
  }
  return p;
}

bool is_utf8(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time while they hold only ASCII and two-byte
  // characters (Latin, Cyrillic): each lead byte C2..DF followed by one
  // continuation byte, and no continuation byte without its lead. Anything
  // else is walked a character at a time below.
  const __m128i lead_min = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i lead_max = _mm_set1_epi8(static_cast<char>(0xDF));
  const __m128i top_bits = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // One bit per byte of 0x80 or more; each of these bits must be explained as a lead or a
    // continuation for the fast path to hold.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0) {
      p += 16;
      continue;
    }
    const __m128i lead = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lead_min), v),
                                       _mm_cmpeq_epi8(_mm_min_epu8(v, lead_max), v));
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
    // Continuation bytes are those whose top two bits are 10.
    const auto conts =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top_bits), continuation)));
    // A lead in the last byte has its continuation in the next block.
    const unsigned last_lead = leads & 0x8000u;
    // Shifting the leads by one gives the places where continuations must stand. For the bytes 61
    // D0 96 the leads are 010, the continuations 100 and the high bits 110 in binary, so both
    // tests pass. A continuation in byte 0 never passes, since a block starts on a character
    // boundary.
    if ((leads | conts) != high || ((leads << 1) & 0xFFFFu) != conts) {
      // This covers at least the whole block, so the loop advances even when it keeps taking this
      // path.
      p = walk_utf8(p, p + 16, end);
      if (p == nullptr) return false;
      continue;
    }
    // With a lead in the last byte only 15 bytes are done, and the next round starts at that lead,
    // where its continuation can be checked.
    p += last_lead ? 15 : 16;
  }
#endif
  return walk_utf8(p, end, end) != nullptr;
}

}  // namespace

// Scans on to the closing quote from a position inside the string. The text is cut into runs at
// each escape: without escapes `out` is a view of the input, otherwise the runs and decoded
// characters are gathered in scratch_ and `out` views that.
Status JsonReader::parse_str_rest(std::string_view& out) {
  bool copied = false;
  bool utf8_ok = true;
  const auto* data = reinterpret_cast<const unsigned char*>(input_.data());
  const std::size_t size = input_.size();
  while (true) {
    const std::size_t start = index_;
    unsigned high = 0;
    const std::size_t i = find_special(data, start, size, high);
    if (i >= size) {
      index_ = size;
      return fail(SyntaxCode::EofWhileParsingString);
    }
    // A run is checked only when it holds a non-ASCII byte. Cutting at quotes and backslashes
    // splits no valid character, since both are ASCII bytes. A failure is only remembered here, so
    // a bad escape, a control character or a missing quote later in the string is reported first.
    if (high != 0 && utf8_ok) utf8_ok = is_utf8(data + start, data + i);
    std::string_view run(input_.data() + start, i - start);
    const unsigned char c = data[i];
    if (c == '"') {
      index_ = i + 1;
      if (!utf8_ok) return fail(SyntaxCode::InvalidUnicodeCodePoint);
      if (copied) {
        // The last run, after the final escape, still has to be added. For a\nb written with an
        // escape, scratch_ holds "a" and a newline, and "b" arrives here.
        scratch_.append(run);
        out = scratch_;
      } else {
        out = run;
      }
      return {};
    }
    if (c == '\\') {
      if (!copied) {
        // Cleared only at the first escape, so a string without escapes leaves the buffer alone.
        // From here on, a view of an earlier escaped string is no longer valid.
        scratch_.clear();
        copied = true;
      }
      scratch_.append(run);
      index_ = i + 1;
      WIRE_TRY(parse_escape(scratch_));
      continue;
    }
    // A control character.
    index_ = i + 1;
    return fail(SyntaxCode::ControlCharacterWhileParsingString);
  }
}

// The text is dropped but still goes through the string parser, so bad escapes and bad UTF-8 fail
// in skipped values too.
Status JsonReader::ignore_str() {
  std::string_view ignored;
  return parse_str(ignored);
}

// Parses one number with the cursor after any minus sign; `start` is where the text began, sign
// included, for the conversion to a double. Whole numbers that fit stay exact integers. A
// fraction, an exponent or too large a magnitude makes the result a double, so 1e2 is a float.
Result<JsonReader::Number> JsonReader::parse_number(bool positive, std::size_t start) {
  const char* const base = input_.data();
  const char* const end = base + input_.size();
  const char* p = base + index_;
  auto digit_at = [&](const char* q) { return q < end && is_digit(static_cast<unsigned char>(*q)); };
  // Errors at the byte before `q` (fail) or at `q` itself (peek_fail).
  auto fail_after = [&](const char* q, SyntaxCode code) {
    index_ = static_cast<std::size_t>(q - base);
    return fail(code);
  };
  auto fail_at = [&](const char* q, SyntaxCode code) {
    index_ = static_cast<std::size_t>(q - base);
    return peek_fail(code);
  };
  if (p == end) return fail(SyntaxCode::EofWhileParsingValue);
  const char c = *p++;
  std::uint64_t significand = 0;
  bool overflow = false;
  if (c == '0') {
    // A leading zero stands alone: "0" and "0.5" pass, "01" fails.
    if (digit_at(p)) return fail_at(p, SyntaxCode::InvalidNumber);
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    // Nineteen digits always fit; only longer runs need the overflow check.
    const char* const unchecked_end = p + std::min<std::ptrdiff_t>(18, end - p);
    while (p < unchecked_end && is_digit(static_cast<unsigned char>(*p))) {
      significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    while (digit_at(p)) {
      auto digit = static_cast<std::uint64_t>(*p - '0');
      // Tells before multiplying whether the next digit would pass the 64-bit maximum. After
      // 1844674407370955161, a 5 still fits because the limit is the same number; a 6 lowers the
      // limit to 1844674407370955160 and sets the flag.
      if (!overflow && significand > (UINT64_MAX - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      // Digits are consumed even after an overflow, since the double is later read from the whole
      // text.
      ++p;
    }
  } else {
    return fail_after(p, SyntaxCode::InvalidNumber);
  }
  // A whole number too large for 64 bits is not an error; it becomes a double.
  bool is_float = overflow;
  if (p < end && *p == '.') {
    is_float = true;
    ++p;
    const char* const digits = p;
    while (digit_at(p)) ++p;
    // At least one digit must follow the point; "1." at the end of input is reported as a
    // premature end, and "1.x" as an invalid number.
    if (p == digits) {
      if (p == end) return fail_at(p, SyntaxCode::EofWhileParsingValue);
      return fail_at(p, SyntaxCode::InvalidNumber);
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    is_float = true;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return fail_after(p, SyntaxCode::EofWhileParsingValue);
    if (!is_digit(static_cast<unsigned char>(*p++))) return fail_after(p, SyntaxCode::InvalidNumber);
    while (digit_at(p)) ++p;
  }
  index_ = static_cast<std::size_t>(p - base);
  Number n{};
  if (is_float) {
    // The text is a valid number by now; only a magnitude out of range needs
    // the slower reader, which tells overflow from underflow.
    const char* first = input_.data() + start;
    const char* last = input_.data() + index_;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && ptr == last) [[likely]] {
      n.kind = Number::Kind::F64;
      n.f = value;
      return n;
    }
    // An empty result means the magnitude is too large for a double, and the number is refused.
    auto f = support::parse_f64(input_.substr(start, index_ - start));
    if (!f) return fail(SyntaxCode::NumberOutOfRange);
    n.kind = Number::Kind::F64;
    n.f = *f;
    return n;
  }
  if (positive) {
    n.kind = Number::Kind::U64;
    n.u = significand;
  } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
    // "-0" and values below the signed range are floats.
    n.kind = Number::Kind::F64;
    // An i64 has no negative zero, so "-0" keeps its sign as a double.
    n.f = -static_cast<double>(significand);
  } else {
    n.kind = Number::Kind::I64;
    // Negating in unsigned arithmetic is defined for the whole range, so a magnitude of 2^63
    // becomes the smallest i64 without signed overflow.
    n.i = static_cast<std::int64_t>(0 - significand);
  }
  return n;
}

Status JsonReader::visit_number(const Number& n, Visitor& v) {
  switch (n.kind) {
    case Number::Kind::U64: return v.visit_u64(n.u);
    case Number::Kind::I64: return v.visit_i64(n.i);
    case Number::Kind::F64: return v.visit_f64(n.f);
  }
  return {};
}

Error JsonReader::peek_invalid_type(Visitor& v) { return peek_invalid_type(v.expecting()); }

// Says what stands at the cursor instead of the expected form. A scalar has to be parsed to be
// quoted in the message, so a syntax error inside it is returned in place of the type error, and
// the position ends up after the scalar. A list or object is named from its bracket, which stays
// unread.
Error JsonReader::peek_invalid_type(std::string_view expecting) {
  Error err;
  int c = peek();
  switch (c) {
    case 'n':
      eat();
      if (auto s = parse_ident("ull"); !s) return s.error();
      err = invalid_type(Unexpected::of(Unexpected::Kind::Unit), expecting);
      break;
    case 't':
      eat();
      if (auto s = parse_ident("rue"); !s) return s.error();
      err = invalid_type(Unexpected::of_bool(true), expecting);
      break;
    case 'f':
      eat();
      if (auto s = parse_ident("alse"); !s) return s.error();
      err = invalid_type(Unexpected::of_bool(false), expecting);
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      std::size_t start = index_;
      bool positive = c != '-';
      if (!positive) eat();
      auto n = parse_number(positive, start);
      if (!n) return n.error();
      switch (n->kind) {
        case Number::Kind::U64: err = invalid_type(Unexpected::of_unsigned(n->u), expecting); break;
        case Number::Kind::I64: err = invalid_type(Unexpected::of_signed(n->i), expecting); break;
        case Number::Kind::F64: err = invalid_type(Unexpected::of_float(n->f), expecting); break;
      }
      break;
    }
    case '"': {
      eat();
      std::string_view s;
      if (auto st = parse_str(s); !st) return st.error();
      err = invalid_type(Unexpected::of_str(s), expecting);
      break;
    }
    case '[': err = invalid_type(Unexpected::of(Unexpected::Kind::Seq), expecting); break;
    case '{': err = invalid_type(Unexpected::of(Unexpected::Kind::Map), expecting); break;
    default: return peek_error(SyntaxCode::ExpectedSomeValue);
  }
  return fix_position(std::move(err));
}

// Called with the opening bracket still unread, so the error falls on it. A successful call is
// paired with a leave once the nested part is done.
Status JsonReader::enter() {
  if (remaining_depth_ == 0) return peek_fail(SyntaxCode::RecursionLimitExceeded);
  --remaining_depth_;
  return {};
}

Status JsonReader::expect_byte(int want, SyntaxCode at_end, SyntaxCode otherwise) {
  int c = parse_whitespace();
  if (c == want) {
    eat();
    return {};
  }
  return peek_fail(c < 0 ? at_end : otherwise);
}

// Runs after a visitor has stopped reading, perhaps before the list ended. If it took one element
// of [1,2], the comma is followed by 2 and the result is "trailing characters"; a comma directly
// before the bracket is a trailing comma.
Status JsonReader::end_seq() {
  if (parse_whitespace() == ',') {
    eat();
    return peek_fail(parse_whitespace() == ']' ? SyntaxCode::TrailingComma : SyntaxCode::TrailingCharacters);
  }
  return expect_byte(']', SyntaxCode::EofWhileParsingList, SyntaxCode::TrailingCharacters);
}

Status JsonReader::end_map() {
  // Unlike in a list, the comma is not looked past: any further member the visitor left unread is
  // reported as a trailing comma.
  if (parse_whitespace() == ',') return peek_fail(SyntaxCode::TrailingComma);
  return expect_byte('}', SyntaxCode::EofWhileParsingObject, SyntaxCode::TrailingCharacters);
}

Status JsonReader::parse_object_colon_after_space() {
  return expect_byte(':', SyntaxCode::EofWhileParsingObject, SyntaxCode::ExpectedColon);
}

Status JsonReader::end() {
  if (parse_whitespace() >= 0) return peek_fail(SyntaxCode::TrailingCharacters);
  return {};
}

// Skips a value without building anything; iterative, so deep input costs no
// stack, but the nesting limit still holds.
Status JsonReader::ignore_value() {
  // One entry per open bracket. It grows with each enter and shrinks with each leave, so the count
  // of levels stays in step with it.
  std::string frames;  // the open brackets
  while (true) {
    int c = parse_whitespace();
    if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
    bool opened = false;
    switch (c) {
      case 'n': eat(); WIRE_TRY(parse_ident("ull")); break;
      case 't': eat(); WIRE_TRY(parse_ident("rue")); break;
      case 'f': eat(); WIRE_TRY(parse_ident("alse")); break;
      case '-': {
        std::size_t start = index_;
        eat();
        // A skipped number is still parsed in full, so a malformed or out-of-range one fails here
        // too.
        auto n = parse_number(false, start);
        if (!n) return std::unexpected(std::move(n.error()));
        break;
      }
      case '"': eat(); WIRE_TRY(ignore_str()); break;
      case '[':
      case '{':
        WIRE_TRY(enter());
        eat();
        frames.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (is_digit(c)) {
          auto n = parse_number(true, index_);
          if (!n) return std::unexpected(std::move(n.error()));
          break;
        }
        return peek_fail(SyntaxCode::ExpectedSomeValue);
    }
    // A scalar at the top level is the whole value.
    if (frames.empty()) return {};
    // Close finished containers, then position at the next value.
    bool accept_comma = !opened;
    // For [1,[]] the first bracket breaks out at once to read 1; the comma then leads to the inner
    // list, whose closing bracket pops one entry, and the last bracket pops the other and ends the
    // skip.
    while (true) {
      char frame = frames.back();
      int d = parse_whitespace();
      if (d == ',' && accept_comma) {
        eat();
        if (frame == '[' && parse_whitespace() == ']') return peek_fail(SyntaxCode::TrailingComma);
        if (frame == '{' && parse_whitespace() == '}') return peek_fail(SyntaxCode::TrailingComma);
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        leave();
        frames.pop_back();
        if (frames.empty()) return {};
        // The container just closed is itself a finished value of its parent, so a comma may
        // follow it.
        accept_comma = true;
        continue;
      }
      if (d < 0) {
        return peek_fail(frame == '[' ? SyntaxCode::EofWhileParsingList : SyntaxCode::EofWhileParsingObject);
      }
      if (accept_comma) {
        return peek_fail(frame == '[' ? SyntaxCode::ExpectedListCommaOrEnd : SyntaxCode::ExpectedObjectCommaOrEnd);
      }
      // Only right after an opening bracket: the byte there begins the first element or key. A
      // comma in that place is refused further on, since it starts neither.
      break;
    }
    // In an object the key and colon are consumed here, so the outer loop always starts at a
    // value.
    if (frames.back() == '{') {
      int k = parse_whitespace();
      if (k < 0) return peek_fail(SyntaxCode::EofWhileParsingObject);
      if (k != '"') return peek_fail(SyntaxCode::KeyMustBeAString);
      eat();
      WIRE_TRY(ignore_str());
      WIRE_TRY(parse_object_colon());
    }
  }
}

// ---- the deserializer -------------------------------------------------------

// The skeleton of every typed read: end of input, then either the value the
// visitor expects (when `accepts` the first byte) or the invalid-type error
// for what stands there; a visitor's own error gets the current position.
template <class Accepts, class Read>
Status JsonReader::read_expected(Visitor& v, Accepts accepts, Read read) {
  int c = parse_whitespace();
  if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
  // The first byte is still unread at this point, which both branches rely on.
  Status r = accepts(c) ? read(c) : Status(std::unexpected(peek_invalid_type(v)));
  if (!r) return std::unexpected(fix_position(std::move(r.error())));
  return r;
}

// Inside one more level of nesting: visits the elements or members, then
// checks the closing bracket (a visitor's error comes first).
template <class Visit>
Status JsonReader::visit_nested(Visit visit, Status (JsonReader::*close)()) {
  WIRE_TRY(enter());
  eat();
  // The result is held back until the closing bracket has been tried. An error without a position,
  // such as a missing field, is placed by read_expected after this returns, and so after the
  // bracket when it was consumed.
  Status r = visit();
  leave();
  auto e = (this->*close)();
  if (r && !e) r = e;
  return r;
}

Status JsonReader::visit_seq_here(Visitor& v) {
  JsonSeqAccess seq(*this);
  return visit_nested([&] { return v.visit_seq(seq); }, &JsonReader::end_seq);
}

Status JsonReader::visit_map_here(Visitor& v) {
  JsonMapAccess map(*this);
  return visit_nested([&] { return v.visit_map(map); }, &JsonReader::end_map);
}

Status JsonReader::visit_number_here(int c, Visitor& v) {
  // Taken before the minus is consumed, because the conversion to a double needs the sign in the
  // text.
  std::size_t start = index_;
  if (c == '-') eat();
  auto n = parse_number(c != '-', start);
  if (!n) return std::unexpected(std::move(n.error()));
  return visit_number(*n, v);
}

Status JsonReader::visit_str_here(Visitor& v) {
  eat();
  std::string_view s;
  WIRE_TRY(parse_str(s));
  return v.visit_str(s);
}

Status JsonReader::visit_bool_here(int c, Visitor& v) {
  eat();
  WIRE_TRY(parse_ident(c == 't' ? "rue" : "alse"));
  return v.visit_bool(c == 't');
}

Status JsonReader::visit_null_here(Visitor& v) {
  eat();
  WIRE_TRY(parse_ident("ull"));
  return v.visit_unit();
}

namespace {

bool is_number_start(int c) { return c == '-' || is_digit(c); }

}  // namespace

Status JsonReader::deserialize_any(Visitor& v) {
  return read_expected(
      v, [](int) { return true; },
      [&](int c) -> Status {
        switch (c) {
          case 'n': return visit_null_here(v);
          case 't':
          case 'f': return visit_bool_here(c, v);
          case '"': return visit_str_here(v);
          case '[': return visit_seq_here(v);
          case '{': return visit_map_here(v);
          default:
            if (is_number_start(c)) return visit_number_here(c, v);
            return peek_fail(SyntaxCode::ExpectedSomeValue);
        }
      });
}

Status JsonReader::deserialize_bool(Visitor& v) {
  return read_expected(
      v, [](int c) { return c == 't' || c == 'f'; }, [&](int c) { return visit_bool_here(c, v); });
}

// Any number is accepted, with a fraction or not; the visitor is called with the kind that was
// parsed and refuses what it cannot hold. That is why reading a float can share this method.
Status JsonReader::deserialize_integer(Visitor& v) {
  return read_expected(v, is_number_start, [&](int c) { return visit_number_here(c, v); });
}

Status JsonReader::deserialize_float(Visitor& v) { return deserialize_integer(v); }

Status JsonReader::deserialize_str(Visitor& v) {
  return read_expected(v, [](int c) { return c == '"'; }, [&](int) { return visit_str_here(v); });
}

Status JsonReader::deserialize_identifier(Visitor& v) { return deserialize_str(v); }

// Only an n means absent. Anything else, the end of input included, goes to the visitor's inner
// read, which reports its own error.
Status JsonReader::deserialize_option(Visitor& v) {
  if (parse_whitespace() == 'n') {
    eat();
    WIRE_TRY(parse_ident("ull"));
    return v.visit_none();
  }
  return v.visit_some(*this);
}

Status JsonReader::deserialize_unit(Visitor& v) {
  return read_expected(v, [](int c) { return c == 'n'; }, [&](int) { return visit_null_here(v); });
}

Status JsonReader::deserialize_seq(Visitor& v) {
  return read_expected(v, [](int c) { return c == '['; }, [&](int) { return visit_seq_here(v); });
}

Status JsonReader::deserialize_map(Visitor& v) {
  return read_expected(v, [](int c) { return c == '{'; }, [&](int) { return visit_map_here(v); });
}

// A record may come as an object or as a list, and the visitor decides through visit_map or
// visit_seq which of them it takes.
Status JsonReader::deserialize_struct(Visitor& v) {
  int c = parse_whitespace();
  if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (c == '[') return deserialize_seq(v);
  if (c == '{') return deserialize_map(v);
  return std::unexpected(peek_invalid_type(v));
}

// After the one member of an enumeration's object form.
Status JsonReader::close_variant_object() {
  int d = parse_whitespace();
  if (d == '}') {
    eat();
    return {};
  }
  if (d < 0) return fail(SyntaxCode::EofWhileParsingObject);
  // A second member is refused too: an enumeration's object has one member, so even a comma ends
  // here.
  return fail(SyntaxCode::ExpectedSomeValue);
}

Status JsonReader::deserialize_enum(Visitor& v) {
  int c = parse_whitespace();
  if (c == '{') {
    WIRE_TRY(enter());
    eat();
    JsonVariantAccess access(*this);
    auto r = v.visit_enum(access);
    // Before the error check, so the depth is given back when the visitor fails as well.
    leave();
    if (!r) return r;
    return close_variant_object();
  }
  if (c == '"') {
    // The opening quote is left in place, since the seed reads the name as an ordinary string.
    JsonUnitVariantAccess access(*this);
    return v.visit_enum(access);
  }
  if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
  return peek_fail(SyntaxCode::ExpectedSomeValue);
}

Status JsonReader::deserialize_ignored_any(Visitor& v) {
  // Skips without asking the visitor about nested values; whatever was skipped, the visitor sees
  // one unit.
  WIRE_TRY(ignore_value());
  return v.visit_unit();
}

// ---- typed reading without visitors ---------------------------------------

Result<JsonReader::Number> JsonReader::number_here(int c) {
  std::size_t start = index_;
  if (c == '-') eat();
  return parse_number(c != '-', start);
}

Status JsonReader::parse_null() { return parse_ident("ull"); }

Status JsonReader::read_string(std::string& out) {
  int c = parse_whitespace();
  if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (c != '"') [[unlikely]] return std::unexpected(peek_invalid_type("a string"));
  eat();
  std::string_view s;
  WIRE_TRY(parse_str(s));
  // Copies the text, because the view may lie in the scratch buffer.
  out.assign(s);
  return {};
}

Status JsonReader::read_bool(bool& out) {
  int c = parse_whitespace();
  if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (c != 't' && c != 'f') [[unlikely]] return std::unexpected(peek_invalid_type("a boolean"));
  eat();
  WIRE_TRY(parse_ident(c == 't' ? "rue" : "alse"));
  // Set only after the whole word has matched, so a failed read leaves `out` unchanged.
  out = c == 't';
  return {};
}

Status JsonReader::read_f64(double& out) {
  int c = parse_whitespace();
  if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (!is_number_start(c)) [[unlikely]] return std::unexpected(peek_invalid_type("f64"));
  auto n = number_here(c);
  if (!n) [[unlikely]] return std::unexpected(std::move(n.error()));
  switch (n->kind) {
    case Number::Kind::F64: out = n->f; break;
    // Whole numbers are accepted as doubles, and those beyond 2^53 in magnitude may be rounded.
    case Number::Kind::U64: out = static_cast<double>(n->u); break;
    case Number::Kind::I64: out = static_cast<double>(n->i); break;
  }
  return {};
}

// Hands over the number in the kind it was parsed as, without any range check against a narrower
// type; `expecting` is used only in the type error.
Status JsonReader::read_number(Number& out, std::string_view expecting) {
  int c = parse_whitespace();
  if (c < 0) [[unlikely]] return peek_fail(SyntaxCode::EofWhileParsingValue);
  if (!is_number_start(c)) [[unlikely]] return std::unexpected(peek_invalid_type(expecting));
  auto n = number_here(c);
  if (!n) [[unlikely]] return std::unexpected(std::move(n.error()));
  out = *n;
  return {};
}

// Turns the name into its index in `names`, so the order of that list is the meaning of the
// result. An unknown name fails with the full list in the message.
Status JsonReader::read_variant_id(std::span<const std::string_view> names, int& out) {
  return read_str_as("variant identifier", [&](std::string_view v) -> Status {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == v) {
        out = static_cast<int>(i);
        return {};
      }
    }
    return std::unexpected(unknown_variant(v, names));
  });
}

// Reads an enumeration in which at most one variant, the one at index `text_variant`, carries a
// string and the others carry nothing. It takes "A", {"A": null} and, for the text variant, {"T":
// "some text"}. A negative index matches no variant; otherwise `text` must point to a string.
Status JsonReader::read_enum(std::span<const std::string_view> names, int text_variant, int& out, std::string* text) {
  int c = parse_whitespace();
  if (c == '"') [[likely]] {
    WIRE_TRY(read_variant_id(names, out));
    // A bare name is enough for a variant without content but not for the one that needs text.
    if (out != text_variant) return {};
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant"));
  }
  if (c == '{') {
    WIRE_TRY(enter());
    eat();
    // The body is a lambda so that its early returns still pass through the leave below.
    Status r = [&]() -> Status {
      WIRE_TRY(read_variant_id(names, out));
      WIRE_TRY(parse_object_colon());
      if (out == text_variant) return read_string(*text);
      int d = parse_whitespace();
      if (d < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
      if (d != 'n') return std::unexpected(peek_invalid_type("unit"));
      eat();
      return parse_ident("ull");
    }();
    leave();
    if (!r) return r;
    return close_variant_object();
  }
  if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
  return peek_fail(SyntaxCode::ExpectedSomeValue);
}

// ---- direct tree readers ------------------------------------------------

// Nodes are built null and set once; a tree's storage comes from its arena.
struct ValueSlot {
  static void set_bool(Value& out, bool v) {
    out.bool_ = v;
    out.kind_ = Value::Kind::Bool;
  }
  static void set_u64(Value& out, std::uint64_t v) {
    out.u64_ = v;
    out.kind_ = Value::Kind::U64;
  }
  static void set_i64(Value& out, std::int64_t v) {
    out.i64_ = v;
    out.kind_ = Value::Kind::I64;
  }
  static void set_f64(Value& out, double v) {
    out.f64_ = v;
    out.kind_ = Value::Kind::F64;
  }
  static void set_string(Value& out, Arena& arena, std::string_view s) {
    // The arena pointer stays null for a string inside a tree; only the root is given ownership,
    // in `own`.
    new (&out.text_) Value::Text{arena.copy(s), nullptr};
    out.kind_ = Value::Kind::String;
  }
  static void set_array(Value& out, Arena& arena, Value* first, Value* last) {
    // The children sit next to each other on the stack, so their number is known and the arena
    // block is allocated once. They are moved, not copied, and the caller then erases the emptied
    // slots.
    const auto n = static_cast<std::size_t>(last - first);
    Value* items = arena.allocate_array<Value>(n);
    for (std::size_t i = 0; i < n; ++i) new (items + i) Value(std::move(first[i]));
    new (&out.array_) Array();
    out.array_.items_ = items;
    out.array_.size_ = n;
    out.kind_ = Value::Kind::Array;
  }
  // Gives the root of a finished tree its arena; false when it has no
  // storage to keep (a number, say), and the arena stays with the caller.
  static bool own(Value& root, std::unique_ptr<Arena>& arena) {
    switch (root.kind_) {
      // release hands the arena over to the root, leaving the reader's pointer null, so the next
      // tree gets an arena of its own.
      case Value::Kind::String: root.text_.arena = arena.release(); return true;
      case Value::Kind::Array: root.array_.arena_ = arena.release(); return true;
      case Value::Kind::Object: root.object_.arena_ = arena.release(); return true;
      default: return false;
    }
  }
};

namespace {

// Setting a tree node in place, for both kinds of tree.
void set_null(Value&) {}
void set_null(Content& out) { out.kind = Content::Kind::Null; }
void set_bool(Value& out, bool v) { ValueSlot::set_bool(out, v); }
void set_bool(Content& out, bool v) {
  out.kind = Content::Kind::Bool;
  out.boolean = v;
}
void set_string(Value& out, std::string_view s, Arena* arena) { ValueSlot::set_string(out, *arena, s); }
// Buffered content owns its text, so the arena is ignored here and may be null.
void set_string(Content& out, std::string_view s, Arena*) {
  out.kind = Content::Kind::String;
  out.string.assign(s);
}
void set_number(Value& out, const JsonReader::Number& n) {
  switch (n.kind) {
    case JsonReader::Number::Kind::U64: ValueSlot::set_u64(out, n.u); break;
    case JsonReader::Number::Kind::I64: ValueSlot::set_i64(out, n.i); break;
    case JsonReader::Number::Kind::F64: ValueSlot::set_f64(out, n.f); break;
  }
}
void set_number(Content& out, const JsonReader::Number& n) {
  switch (n.kind) {
    case JsonReader::Number::Kind::U64: out.kind = Content::Kind::U64; out.u64 = n.u; break;
    case JsonReader::Number::Kind::I64: out.kind = Content::Kind::I64; out.i64 = n.i; break;
    case JsonReader::Number::Kind::F64: out.kind = Content::Kind::F64; out.f64 = n.f; break;
  }
}
void set_array(Value& out, Value* first, Value* last, Arena* arena) { ValueSlot::set_array(out, *arena, first, last); }
void set_array(Content& out, Content* first, Content* last, Arena*) {
  out.kind = Content::Kind::Seq;
  out.seq.assign(std::make_move_iterator(first), std::make_move_iterator(last));
}
void set_object(Value& out, Object::Member* first, Object::Member* last, ObjectBuilder& objects, Arena* arena,
                std::uint64_t generation) {
  objects.build(out, *arena, generation, first, last);
}
void set_object(Content& out, std::pair<std::string, Content>* first, std::pair<std::string, Content>* last,
                ObjectBuilder&, Arena*, std::uint64_t) {
  out.kind = Content::Kind::Map;
  out.map.assign(std::make_move_iterator(first), std::make_move_iterator(last));
}
// A member's key as the stack of members keeps it until its object is
// built: a tree's keys may point into the input, which stays, but not into
// the scratch text the next string overwrites.
std::string_view stacked_key(std::string_view key, Value*, Arena* arena, const std::string& scratch) {
  // Equal data pointers mean that the key had escapes and was decoded into the scratch buffer.
  return key.data() == scratch.data() ? arena->copy(key) : key;
}
// Returned as it is, because the member's std::string copies the text as soon as it is built.
std::string_view stacked_key(std::string_view key, Content*, Arena*, const std::string&) { return key; }

}  // namespace

template <class Tree>
Status JsonReader::read_tree(Tree& out) {
  const int c = parse_whitespace();
  if (c < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
  return read_tree_at(c, out);
}

// Reads the value whose first byte `c` has been seen but not consumed. Lists and objects recurse
// through read_list, whose depth count bounds the recursion.
template <class Tree>
Status JsonReader::read_tree_at(int c, Tree& out) {
  switch (c) {
    case 'n':
      eat();
      WIRE_TRY(parse_ident("ull"));
      set_null(out);
      return {};
    case 't':
    case 'f':
      eat();
      WIRE_TRY(parse_ident(c == 't' ? "rue" : "alse"));
      set_bool(out, c == 't');
      return {};
    case '"': {
      eat();
      std::string_view s;
      WIRE_TRY(parse_str(s));
      set_string(out, s, arena_.get());
      return {};
    }
    case '[': {
      // Children collect on a stack shared by every level, so each finished
      // array is allocated once at its exact size. A child that nests reads
      // into a node of its own (it grows the stack), anything else straight
      // into its slot.
      auto& stack = item_stack<Tree>();
      // Slots from here up belong to this array; those below are unfinished siblings of outer
      // levels. For [1,[2,3],4] the inner list starts at 1, takes slots 1 and 2, is built and
      // erased, and then goes into slot 1 as a single element.
      const std::size_t base = stack.size();
      WIRE_TRY(read_list<']'>([&]() -> Status {
        // Just past the comma or bracket, at the element's first byte.
        const int d = peek();
        if (d == '[' || d == '{') {
          // A reference to a stack slot would dangle if the nested read made the vector grow,
          // hence the separate node.
          Tree item;
          WIRE_TRY(read_tree_at(d, item));
          stack.push_back(std::move(item));
          return {};
        }
        return read_tree_at(d, stack.emplace_back());
      }));
      set_array(out, stack.data() + base, stack.data() + stack.size(), arena_.get());
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
      return {};
    }
    case '{': {
      auto& stack = member_stack<Tree>();
      const std::size_t base = stack.size();
      WIRE_TRY(read_list<'}'>([&]() -> Status {
        eat();
        std::string_view key;
        WIRE_TRY(parse_str(key));
        // Kept as an index because nested objects push members onto the same stack and may move
        // it; they erase them again, so the index still names this member.
        const std::size_t at = stack.size();
        // The key is stored before the value is read, since a string in the value may overwrite
        // the scratch buffer.
        stack.emplace_back(std::piecewise_construct,
                           std::forward_as_tuple(stacked_key(key, static_cast<Tree*>(nullptr), arena_.get(), scratch_)),
                           std::forward_as_tuple());
        WIRE_TRY(parse_object_colon());
        const int d = parse_whitespace();
        if (d < 0) return peek_fail(SyntaxCode::EofWhileParsingValue);
        if (d == '[' || d == '{') {
          Tree item;
          WIRE_TRY(read_tree_at(d, item));
          stack[at].second = std::move(item);
          return {};
        }
        return read_tree_at(d, stack[at].second);
      }));
      set_object(out, stack.data() + base, stack.data() + stack.size(), objects_, arena_.get(),
                 arena_generation_);
      // Drops the slots moved out above, so the enclosing object finds the stack as it was.
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
      return {};
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = number_here(c);
        if (!n) return std::unexpected(std::move(n.error()));
        set_number(out, *n);
        return {};
      }
      return peek_fail(SyntaxCode::ExpectedSomeValue);
  }
}

Status JsonReader::read_value(Value& out) {
  // An arena left over from a tree that needed no storage is used again; the generation rises only
  // when a new one is made, and is passed on when objects are built.
  if (!arena_) {
    arena_ = std::make_unique<Arena>();
    ++arena_generation_;
  }
  // The tree is built aside, so `out` is untouched when the read fails.
  Value root;
  if (Status s = read_tree(root); !s) {
    // Whatever the failed read put in the arena goes with it.
    arena_.reset();
    return s;
  }
  // The result is not needed: when the root has no storage to keep, the arena simply stays here
  // for the next call.
  ValueSlot::own(root, arena_);
  out = std::move(root);
  return {};
}
Status JsonReader::read_content(Content& out) { return read_tree(out); }

// The template body is defined only in this source file, so the two kinds of tree are instantiated
// here for callers elsewhere to link against.
template Status JsonReader::read_tree<Value>(Value&);
template Status JsonReader::read_tree<Content>(Content&);

}  // namespace quorin_common::wire
