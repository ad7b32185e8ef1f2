/*
 * Reads colours, numbers and length units from style text, and implements the compact property
 * names and the declaration map that hold them. The colour and number readers try a quick path for
 * the common spelling and hand anything else to a general reader. PropertyName picks one of three
 * storage forms by length and by a table built at compile time. Declarations funnels its lookups
 * through position() and its additions through append(), which keep the entry vector and the hash
 * index in step.
 */
#include "lumbra2/zss/value.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "lumbra2/core/text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

struct UnitInfo {
  LengthUnit unit;
  std::string_view text;
};
// The rows must follow the order of LengthUnit, because to_string uses the enum value as the
// index; the assert below checks only their number.
constexpr UnitInfo kUnits[] = {
    {LengthUnit::Px, "px"}, {LengthUnit::Percent, "%"}, {LengthUnit::Em, "em"},
    {LengthUnit::Rem, "rem"}, {LengthUnit::Vw, "vw"},     {LengthUnit::Vh, "vh"},
};
static_assert(std::size(kUnits) == kLengthUnitCount);

struct NamedColor {
  std::string_view name;
  Color color;
};
// Names are kept in lower case, since both name lookups fold only the text they are given.
constexpr NamedColor kNames[] = {
    {"red", {255, 0, 0, 255}},       {"green", {0, 128, 0, 255}},       {"blue", {0, 0, 255, 255}},
    {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},   {"transparent", {0, 0, 0, 0}},
};

// The fraction is dropped rather than rounded, so 127.5 becomes 127.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::optional<Color> parse_hex(std::string_view digits) {
  // Every digit's value ORed together is negative when one is no digit.
  const auto v = [&](std::size_t i) { return core::hex_value(digits[i]); };
  // The three-digit form passes the same digit twice: "f80" gives 255, 136, 0, as "ff8800" would.
  const auto byte = [](int hi, int lo) { return static_cast<std::uint8_t>(hi * 16 + lo); };
  switch (digits.size()) {
    case 3: {
      const int r = v(0), g = v(1), b = v(2);
      if ((r | g | b) < 0) return std::nullopt;
      return Color{byte(r, r), byte(g, g), byte(b, b), 255};
    }
    case 6: {
      const int r0 = v(0), r1 = v(1), g0 = v(2), g1 = v(3), b0 = v(4), b1 = v(5);
      if ((r0 | r1 | g0 | g1 | b0 | b1) < 0) return std::nullopt;
      return Color{byte(r0, r1), byte(g0, g1), byte(b0, b1), 255};
    }
    case 8: {
      const int r0 = v(0), r1 = v(1), g0 = v(2), g1 = v(3), b0 = v(4), b1 = v(5), a0 = v(6), a1 = v(7);
      if ((r0 | r1 | g0 | g1 | b0 | b1 | a0 | a1) < 0) return std::nullopt;
      return Color{byte(r0, r1), byte(g0, g1), byte(b0, b1), byte(a0, a1)};
    }
    default:
      return std::nullopt;
  }
}

// Any rgb() or rgba() form: repeated prefixes and closing parentheses,
// "+" signs, White_Space of every kind.
[[gnu::noinline, gnu::cold]] std::optional<Color> parse_rgb_general(std::string_view text) {
  while (text.starts_with("rgb(")) text.remove_prefix(4);
  while (text.starts_with("rgba(")) text.remove_prefix(5);
  while (text.ends_with(')')) text.remove_suffix(1);
  // The pieces between commas outside parentheses; past the fourth none
  // is read.
  std::array<std::string_view, 4> parts;
  // The index of the next piece, and so also the number of pieces found.
  std::size_t count = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && count < parts.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray closing parenthesis leaves the depth at zero, so the commas after it still
      // separate pieces.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      parts[count++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  // The last piece has no comma after it. When four pieces are already filled, the remaining text
  // is dropped here.
  if (count < parts.size()) parts[count++] = text.substr(start);
  if (count < 3) return std::nullopt;
  auto r = core::parse_channel_byte(core::trim(parts[0]));
  auto g = core::parse_channel_byte(core::trim(parts[1]));
  auto b = core::parse_channel_byte(core::trim(parts[2]));
  if (!r || !g || !b) return std::nullopt;
  Color c{*r, *g, *b, 255};
  if (count == 4) {
    auto alpha = parse_number(core::trim(parts[3]));
    if (!alpha) return std::nullopt;
    // NaN is caught first because clamp would pass it on, and converting it to a byte is
    // undefined. An alpha of 0.5 gives 127.5, stored as 127; values outside 0 to 1 are clamped.
    c.a = std::isnan(*alpha) ? 0 : to_byte(*alpha * 255.0f);
  }
  return c;
}

// The usual form, "rgb(r, g, b)" or "rgba(r, g, b, alpha)": one prefix,
// channels of one to three digits, plain spaces, one ")" at the very end.
// Any other text goes to the general reader, which reads this form the
// same way.
std::optional<Color> parse_rgb(std::string_view text) {
  // Reading text[3] relies on the caller having matched "rgb(" or "rgba(" already. The prefix
  // alone does not decide whether an alpha follows.
  const char* p = text.data() + (text[3] == 'a' ? 5 : 4);
  const char* const end = text.data() + text.size();
  const auto skip_spaces = [&] {
    while (p != end && *p == ' ') ++p;
  };
  std::uint8_t channels[3];
  for (std::size_t k = 0; k < 3; ++k) {
    skip_spaces();
    // At most three digits are taken, so v cannot pass 999. A fourth digit is then found where a
    // separator should be and sends the text to the general reader.
    unsigned v = 0;
    const char* const first = p;
    while (p != end && p - first < 3 && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == first || v > 255) return parse_rgb_general(text);
    channels[k] = static_cast<std::uint8_t>(v);
    skip_spaces();
    // Only the third channel may be followed by ")"; the first two need a comma.
    if (p == end || !(*p == ',' || (k == 2 && *p == ')'))) return parse_rgb_general(text);
    ++p;
  }
  Color c{channels[0], channels[1], channels[2], 255};
  // The character just consumed tells the forms apart: a comma after the third channel means an
  // alpha follows, under either prefix.
  if (p[-1] == ',') {
    skip_spaces();
    const char* const first = p;
    while (p != end && (static_cast<unsigned>(*p - '0') < 10 || *p == '.' || *p == '-')) ++p;
    const std::string_view number(first, static_cast<std::size_t>(p - first));
    skip_spaces();
    if (p == end || *p != ')') return parse_rgb_general(text);
    ++p;
    auto alpha = parse_number(number);
    if (!alpha) return parse_rgb_general(text);
    c.a = std::isnan(*alpha) ? 0 : to_byte(*alpha * 255.0f);
  }
  // Text left after the closing parenthesis, such as a second one, is for the general reader to
  // judge.
  if (p != end) return parse_rgb_general(text);
  return c;
}

// `name` is lower-case ASCII.
bool equal_ascii_nocase(std::string_view text, std::string_view name) {
  // Equal lengths also keep name[i] in range in the loop below.
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view to_string(LengthUnit unit) { return kUnits[static_cast<std::size_t>(unit)].text; }

std::optional<LengthUnit> parse_length_unit(std::string_view text) {
  switch (text.size()) {
    case 1:
      if (text[0] == '%') return LengthUnit::Percent;
      break;
    case 2:
      if (text == "px") return LengthUnit::Px;
      if (text == "em") return LengthUnit::Em;
      if (text == "vw") return LengthUnit::Vw;
      if (text == "vh") return LengthUnit::Vh;
      break;
    case 3:
      if (text == "rem") return LengthUnit::Rem;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<float> parse_number(std::string_view text) {
  // Up to 2^24 as the digits' integer and at most ten fraction digits,
  // both operands are exact floats, so the one division rounds the exact
  // decimal correctly, as the general reader does.
  static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const char* p = text.data();
  const char* const end = p + text.size();
  // The sign is set aside and applied to the finished result, so "-0" yields negative zero.
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint32_t m = 0;
  std::size_t digits = 0;
  std::size_t fraction = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      m = m * 10 + static_cast<std::uint32_t>(c - '0');
      // Tested after every digit, so m is below 2^24 before each step and the multiplication stays
      // below 2^28, well inside 32 bits.
      if (m >= (1u << 24)) return support::parse_f32_text(text);
      ++digits;
      // Adds one for each digit after the point and nothing before it.
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return support::parse_f32_text(text);
    }
  }
  // Text without a digit, such as "-" or ".", goes to the general reader, as do more than ten
  // fraction digits, for which kTens has no entry. Leading zeros can reach that count while m is
  // still small.
  if (digits == 0 || fraction >= std::size(kTens)) return support::parse_f32_text(text);
  // For "-1.25", m is 125 and fraction is 2, so v is 1.25 before the sign is put back.
  const float v = static_cast<float>(m) / kTens[fraction];
  return negative ? -v : v;
}

namespace {

// Other scripts can lower-case into a name (the Kelvin sign gives "k").
[[gnu::noinline, gnu::cold]] std::optional<Color> parse_unicode_name(std::string_view text) {
  std::string lowered = core::to_lower(text);
  for (const auto& n : kNames)
    if (n.name == lowered) return n.color;
  return std::nullopt;
}

}  // namespace

// The first characters choose the reader: "#" for hex, a lower-case "rgb(" or "rgba(" for
// channels, anything else for names. Once a reader is chosen its failure is final; no other form
// is tried.
std::optional<Color> Color::parse(std::string_view text) {
  text = core::trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parse_hex(text.substr(1));
  if (text.starts_with("rgb(") || text.starts_with("rgba(")) return parse_rgb(text);
  bool letters = true;
  for (char c : text) {
    // One non-ASCII byte anywhere is enough to need full Unicode lower-casing, so the rest of the
    // scan is skipped.
    if (static_cast<unsigned char>(c) >= 0x80) return parse_unicode_name(text);
    // Setting bit 0x20 folds upper case onto lower case. The unsigned subtraction turns characters
    // below "a" into large numbers, so one comparison checks both ends of the range.
    letters &= static_cast<unsigned>((c | 0x20) - 'a') < 26;
  }
  // Names are 3 to 11 letters.
  if (!letters || text.size() < 3 || text.size() > 11) return std::nullopt;
  for (const auto& n : kNames)
    if (equal_ascii_nocase(text, n.name)) return n.color;
  return std::nullopt;
}

// Scales the three colour channels towards 0 or 255 and keeps the base colour's alpha. The base is
// read by Color::parse, which knows neither function, so one cannot contain the other.
std::optional<Color> Color::parse_color_function(std::string_view text) {
  text = core::trim(text);
  bool darken = text.starts_with("darken(");
  if ((!darken && !text.starts_with("lighten(")) || !text.ends_with(')')) return std::nullopt;
  std::size_t open = text.find('(');
  // Leaves out the opening parenthesis and the final one: "darken(red, 0.2)" has 16 characters
  // with the parenthesis at 6, so the 8 characters "red, 0.2" remain.
  std::string_view inner = text.substr(open + 1, text.size() - open - 2);
  auto args = core::split_top_level(inner, ',');
  auto base = Color::parse(core::trim(args[0]));
  if (!base) return std::nullopt;
  float amount = 0.1f;
  if (args.size() >= 2) {
    auto v = support::parse_f32_text(core::trim(args[1]));
    if (!v) return std::nullopt;
    amount = std::clamp(*v, 0.0f, 1.0f);
  }
  // With an amount of 0.5, a channel of 200 darkens to 100 and lightens to 200 + 55 * 0.5 = 227.5,
  // stored as 227. An amount of 1 reaches 0 or 255.
  auto shift = [&](std::uint8_t c) {
    float f = c;
    return to_byte(darken ? f * (1.0f - amount) : f + (255.0f - f) * amount);
  };
  return Color{shift(base->r), shift(base->g), shift(base->b), base->a};
}

core::Color Color::to_linear() const { return core::Color::from_srgb(r, g, b, static_cast<float>(a) / 255.0f); }

namespace {

// The longer property names the style system reads, and the longhands
// shorthands expand into.
constexpr std::string_view kLongNames[] = {
    "animation-direction",
    "animation-duration",
    "animation-fill-mode",
    "animation-iteration-count",
    "animation-play-state",
    "animation-timing-function",
    "background-color",
    "background-gradient",
    "border-bottom-color",
    "border-bottom-left-radius",
    "border-bottom-right-radius",
    "border-bottom-width",
    "border-left-color",
    "border-left-width",
    "border-right-color",
    "border-right-width",
    "border-top-color",
    "border-top-left-radius",
    "border-top-right-radius",
    "border-top-width",
    "children-display",
    "chromatic-aberration",
    "directional-blur",
    "divider-thickness",
    "editor-bracket-match",
    "editor-current-line",
    "editor-find-current",
    "editor-find-match",
    "editor-gutter-bg",
    "editor-gutter-fg",
    "editor-selection",
    "editor-whitespace",
    "header-font-size",
    "icon-color-disabled",
    "icon-color-hover",
    "icon-color-selected",
    "legend-font-size",
    "row-padding-bottom",
    "row-padding-left",
    "row-padding-right",
    "scrollbar-fade-delay",
    "scrollbar-policy",
    "scrollbar-radius",
    "scrollbar-thumb-color",
    "scrollbar-thumb-hover-color",
    "scrollbar-track-color",
    "text-vertical-align",
    "token-constant-builtin",
    "token-function-macro",
    "token-keyword-control",
    "token-punctuation",
    "token-string-special",
    "token-type-builtin",
    "tooltip-background",
    "tooltip-border-color",
    "transform-origin",
    "transition-duration",
    "transition-property",
    "transition-timing-function",
};

// A cheap hash of a long name: its length and three of its bytes.
constexpr std::size_t long_name_slot(std::string_view name, std::size_t mask) {
  // The name needs at least three bytes. PropertyName::assign looks up only names longer than
  // kInline, which satisfies that.
  const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
  return (name.size() * 131 + at(0) * 7 + at(name.size() / 2) * 31 + at(name.size() - 3) * 17) & mask;
}

// Open addressing over kLongNames, each slot a name's position plus one.
constexpr std::size_t kLongNameSlots = 256;
// Staying under half full guarantees free slots, which end the search for an unknown name. It also
// limits the list to 127 names, so a position plus one fits the table's bytes.
static_assert(std::size(kLongNames) * 2 < kLongNameSlots);
constexpr auto kLongNameTable = [] {
  std::array<std::uint8_t, kLongNameSlots> table{};
  for (std::size_t i = 0; i < std::size(kLongNames); ++i) {
    // Collisions move on to the next slot, wrapping at the end. find_long_name must probe in the
    // same order, or it could meet a free slot before the name.
    std::size_t slot = long_name_slot(kLongNames[i], kLongNameSlots - 1);
    while (table[slot] != 0) slot = (slot + 1) & (kLongNameSlots - 1);
    table[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return table;
}();

// Returns the table's own entry, not the caller's text, so its characters live as long as the
// program. The full comparison is needed because different names can share a slot.
const std::string_view* find_long_name(std::string_view name) {
  for (std::size_t slot = long_name_slot(name, kLongNameSlots - 1);; slot = (slot + 1) & (kLongNameSlots - 1)) {
    const std::uint8_t at = kLongNameTable[slot];
    if (at == 0) return nullptr;
    if (kLongNames[at - 1] == name) return &kLongNames[at - 1];
  }
}

}  // namespace

// Writes over bytes_ without releasing what was there, so it is for constructors only; calling it
// on a name that owns a copy would leak that copy.
void PropertyName::assign(std::string_view text) {
  if (text.size() <= kInline) {
    // Clearing first zeroes the padding, which lets equality compare all sixteen bytes at once.
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, text.data(), text.size());
    // The size doubles as the tag: 0 to 15 lies below kStatic, which marks the name as inline.
    bytes_[kInline] = static_cast<char>(text.size());
    return;
  }
  // The table must be tried before allocating. Equality compares raw bytes unless both names own
  // copies, so a table name stored on the heap would differ from the same name stored as a pointer
  // to the table.
  if (const std::string_view* known = find_long_name(text)) {
    set_external(known->data(), text.size(), kStatic);
    return;
  }
  // Exactly the text's bytes are copied, with no terminator, so data() must be used together with
  // size(). release() frees the array.
  char* owned = new char[text.size()];
  std::memcpy(owned, text.data(), text.size());
  set_external(owned, text.size(), kHeap);
}

namespace {

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

// Finds a name by scanning the entries while there is no index, and by probing the index
// otherwise. Returning size() for a missing name lets find() turn the result straight into end().
Declarations::size_type Declarations::position(std::string_view name) const {
  const size_type n = size();
  if (index_.empty()) {
    for (size_type i = 0; i < n; ++i)
      if (entries_[i].first == name) return i;
    return n;
  }
  // The number of slots is a power of two, so the mask stands in for a remainder.
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = name_hash(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t at = index_[slot];
    // A free slot proves the name absent. One always turns up, because at most half of the slots
    // are used.
    if (at == 0) return n;
    if (entries_[at - 1].first == name) return at - 1;
  }
}

// Expects an index with a free slot and an entry not yet in it; it does not look for duplicates.
// The entry must already be in the vector, since its name is hashed from there.
void Declarations::index_entry(size_type i) {
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = name_hash(entries_[i].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<std::uint32_t>(i + 1);
}

void Declarations::rebuild_index() {
  index_.clear();
  // Leaves the index empty for a small map, which sends position() back to the plain scan.
  if (size() < kIndexedFrom) return;
  // Doubling from 64 keeps the count a power of two and the index at most half full: 24 entries
  // get 64 slots, 33 get 128.
  std::size_t slots = 64;
  while (slots < size() * 2) slots *= 2;
  index_.assign(slots, 0);
  for (size_type i = 0; i < size(); ++i) index_entry(i);
}

Declarations::iterator Declarations::append(value_type entry) {
  entries_.push_back(std::move(entry));
  // The size already includes the new entry. With 64 slots, entries up to the 32nd are simply
  // indexed; the 33rd needs a larger index, and the 24th builds the first one.
  if (!index_.empty() && size() * 2 <= index_.size()) {
    index_entry(size() - 1);
  } else if (size() >= kIndexedFrom) {
    rebuild_index();
  }
  return end() - 1;
}

template <typename Name, typename Value>
std::pair<Declarations::iterator, bool> Declarations::put(Name&& name, Value&& value) {
  const size_type i = position(std::string_view(name));
  if (i != size()) {
    // Name and position stay as they were, so the index needs no change.
    entries_[i].second = std::forward<Value>(value);
    return {begin() + static_cast<std::ptrdiff_t>(i), false};
  }
  // The entry is made before the vector grows: the value may be one of ours.
  return {append(value_type(PropertyName(std::forward<Name>(name)), std::forward<Value>(value))), true};
}

// Moves the entries one at a time, because moving the whole vector would give its storage away.
// Their positions do not change, so the index can be handed over as it is.
Declarations Declarations::take() {
  Declarations out;
  out.entries_.reserve(size());
  std::move(entries_.begin(), entries_.end(), std::back_inserter(out.entries_));
  out.index_ = std::move(index_);
  // Drops the moved-from entries, which still count towards size(), and makes sure the index is
  // empty along with them.
  clear();
  return out;
}

// Throws for a missing name, where operator[] would add it.
StyleValue& Declarations::at(std::string_view name) {
  const size_type i = position(name);
  if (i == size()) throw std::out_of_range("Declarations::at");
  return entries_[i].second;
}

const StyleValue& Declarations::at(std::string_view name) const {
  const size_type i = position(name);
  if (i == size()) throw std::out_of_range("Declarations::at");
  return entries_[i].second;
}

// The reference points into the entry vector, so a later addition or removal can invalidate it.
StyleValue& Declarations::operator[](std::string_view name) {
  const size_type i = position(name);
  if (i != size()) return entries_[i].second;
  return append(value_type(PropertyName(name), StyleValue{}))->second;
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string name, StyleValue value) {
  return put(std::move(name), std::move(value));
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string_view name, const StyleValue& value) {
  return put(name, value);
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(PropertyName name, StyleValue value) {
  return put(std::move(name), std::move(value));
}

void Declarations::set(const PropertyName& name, const StyleValue& value) { (void)put(name, value); }
void Declarations::set(const PropertyName& name, StyleValue&& value) { (void)put(name, std::move(value)); }
void Declarations::set(PropertyName&& name, StyleValue&& value) { (void)put(std::move(name), std::move(value)); }

// The first entry with a name wins, which also settles repeated names in the two constructors that
// fill the map through here.
std::pair<Declarations::iterator, bool> Declarations::insert(value_type entry) {
  const size_type i = position(entry.first);
  if (i != size()) return {begin() + static_cast<std::ptrdiff_t>(i), false};
  return {append(std::move(entry)), true};
}

Declarations::size_type Declarations::erase(std::string_view name) {
  const size_type i = position(name);
  if (i == size()) return 0;
  erase(begin() + static_cast<std::ptrdiff_t>(i));
  return 1;
}

// Removes one entry and returns an iterator to the one that followed it, or end(). The offset is
// taken first because erasing invalidates the iterator passed in.
Declarations::iterator Declarations::erase(const_iterator where) {
  const auto at = where - cbegin();
  entries_.erase(where);
  // Later entries have moved down by one, so their stored positions are stale and the index is
  // built anew. Falling below kIndexedFrom drops it instead.
  if (!index_.empty()) rebuild_index();
  return begin() + at;
}

// Names are unique within a map, so with equal sizes it is enough to find each entry of one in the
// other. A map holding a NaN number is not equal even to itself.
bool operator==(const Declarations& a, const Declarations& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    auto other = b.find(name);
    if (other == b.end() || !(other->second == value)) return false;
  }
  return true;
}

}  // namespace lumbra2::zss
