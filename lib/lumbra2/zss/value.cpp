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
constexpr UnitInfo kUnits[] = {
    {LengthUnit::Px, "px"}, {LengthUnit::Percent, "%"}, {LengthUnit::Em, "em"},
    {LengthUnit::Rem, "rem"}, {LengthUnit::Vw, "vw"},     {LengthUnit::Vh, "vh"},
};
static_assert(std::size(kUnits) == kLengthUnitCount);

struct NamedColor {
  std::string_view name;
  Color color;
};
constexpr NamedColor kNames[] = {
    {"red", {255, 0, 0, 255}},       {"green", {0, 128, 0, 255}},       {"blue", {0, 0, 255, 255}},
    {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},   {"transparent", {0, 0, 0, 0}},
};

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::optional<Color> parse_hex(std::string_view digits) {
  // Every digit's value ORed together is negative when one is no digit.
  const auto v = [&](std::size_t i) { return core::hex_value(digits[i]); };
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
  std::size_t count = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && count < parts.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      parts[count++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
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
    c.a = std::isnan(*alpha) ? 0 : to_byte(*alpha * 255.0f);
  }
  return c;
}

// The usual form, "rgb(r, g, b)" or "rgba(r, g, b, alpha)": one prefix,
// channels of one to three digits, plain spaces, one ")" at the very end.
// Any other text goes to the general reader, which reads this form the
// same way.
std::optional<Color> parse_rgb(std::string_view text) {
  const char* p = text.data() + (text[3] == 'a' ? 5 : 4);
  const char* const end = text.data() + text.size();
  const auto skip_spaces = [&] {
    while (p != end && *p == ' ') ++p;
  };
  std::uint8_t channels[3];
  for (std::size_t k = 0; k < 3; ++k) {
    skip_spaces();
    unsigned v = 0;
    const char* const first = p;
    while (p != end && p - first < 3 && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == first || v > 255) return parse_rgb_general(text);
    channels[k] = static_cast<std::uint8_t>(v);
    skip_spaces();
    if (p == end || !(*p == ',' || (k == 2 && *p == ')'))) return parse_rgb_general(text);
    ++p;
  }
  Color c{channels[0], channels[1], channels[2], 255};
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
  if (p != end) return parse_rgb_general(text);
  return c;
}

// `name` is lower-case ASCII.
bool equal_ascii_nocase(std::string_view text, std::string_view name) {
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
      if (m >= (1u << 24)) return support::parse_f32_text(text);
      ++digits;
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return support::parse_f32_text(text);
    }
  }
  if (digits == 0 || fraction >= std::size(kTens)) return support::parse_f32_text(text);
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

std::optional<Color> Color::parse(std::string_view text) {
  text = core::trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parse_hex(text.substr(1));
  if (text.starts_with("rgb(") || text.starts_with("rgba(")) return parse_rgb(text);
  bool letters = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return parse_unicode_name(text);
    letters &= static_cast<unsigned>((c | 0x20) - 'a') < 26;
  }
  // Names are 3 to 11 letters.
  if (!letters || text.size() < 3 || text.size() > 11) return std::nullopt;
  for (const auto& n : kNames)
    if (equal_ascii_nocase(text, n.name)) return n.color;
  return std::nullopt;
}

std::optional<Color> Color::parse_color_function(std::string_view text) {
  text = core::trim(text);
  bool darken = text.starts_with("darken(");
  if ((!darken && !text.starts_with("lighten(")) || !text.ends_with(')')) return std::nullopt;
  std::size_t open = text.find('(');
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
  auto shift = [&](std::uint8_t c) {
    float f = c;
    return to_byte(darken ? f * (1.0f - amount) : f + (255.0f - f) * amount);
  };
  return Color{shift(base->r), shift(base->g), shift(base->b), base->a};
}

core::Color Color::to_linear() const { return core::Color::from_srgb(r, g, b, static_cast<float>(a) / 255.0f); }

namespace {

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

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
  const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
  return (name.size() * 131 + at(0) * 7 + at(name.size() / 2) * 31 + at(name.size() - 3) * 17) & mask;
}

// Open addressing over kLongNames, each slot a name's position plus one.
constexpr std::size_t kLongNameSlots = 256;
static_assert(std::size(kLongNames) * 2 < kLongNameSlots);
constexpr auto kLongNameTable = [] {
  std::array<std::uint8_t, kLongNameSlots> table{};
  for (std::size_t i = 0; i < std::size(kLongNames); ++i) {
    std::size_t slot = long_name_slot(kLongNames[i], kLongNameSlots - 1);
    while (table[slot] != 0) slot = (slot + 1) & (kLongNameSlots - 1);
    table[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return table;
}();

const std::string_view* find_long_name(std::string_view name) {
  for (std::size_t slot = long_name_slot(name, kLongNameSlots - 1);; slot = (slot + 1) & (kLongNameSlots - 1)) {
    const std::uint8_t at = kLongNameTable[slot];
    if (at == 0) return nullptr;
    if (kLongNames[at - 1] == name) return &kLongNames[at - 1];
  }
}

}  // namespace

void PropertyName::assign(std::string_view text) {
  if (text.size() <= kInline) {
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[kInline] = static_cast<char>(text.size());
    return;
  }
  if (const std::string_view* known = find_long_name(text)) {
    set_external(known->data(), text.size(), kStatic);
    return;
  }
  char* owned = new char[text.size()];
  std::memcpy(owned, text.data(), text.size());
  set_external(owned, text.size(), kHeap);
}

namespace {

using Entry = Declarations::value_type;
// A new entry's name and value are copied as bytes into their places.
static_assert(sizeof(Entry) == sizeof(PropertyName) + sizeof(StyleValue));
// A rule holds several entries: a gradient's stops stay behind one pointer
// so that no alternative is larger than a string.
static_assert(sizeof(void*) != 8 || sizeof(Entry) == 56);

static_assert(Declarations::kIndexedFrom <= 31, "every entry of a map without an index has its owning bit");

Entry* allocate(std::size_t n) { return static_cast<Entry*>(::operator new(n * sizeof(Entry))); }
void deallocate(Entry* p) noexcept { ::operator delete(p); }

}  // namespace

// An entry whose name is no owned copy and whose value holds no memory
// is its bytes alone: it is moved by copying them and needs no destructor.
struct Declarations::EntryBytes {
  static_assert(kBitwiseKinds == 0b111'1000'1011, "colour, length, number and the four keywords");
  static bool bitwise(const StyleValue& v) noexcept { return Declarations::bitwise(v); }
  static bool bitwise(const Entry& e) noexcept { return !e.first.owns_copy() && bitwise(e.second); }
  // put_bytes, for the other helpers here.
  static void put(Entry* slot, const PropertyName& name, const StyleValue& value) noexcept {
    put_bytes(slot, name, value);
  }
  static void destroy(Entry* p, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i)
      if (!bitwise(p[i])) p[i].~Entry();
  }
  // Moves n entries from `from` into the raw storage `to`, leaving `from`
  // raw storage.
  static void relocate(Entry* from, std::size_t n, Entry* to) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (bitwise(from[i])) {
        std::memcpy(static_cast<void*>(to + i), static_cast<const void*>(from + i), sizeof(Entry));
      } else {
        ::new (static_cast<void*>(to + i)) Entry(std::move(from[i]));
        from[i].~Entry();
      }
    }
  }
  // relocate, when `owning` marks exactly the entries that own memory:
  // one copy of the whole block, then those entries moved over their bytes.
  static void relocate_marked(Entry* from, std::size_t n, std::uint32_t owning, Entry* to) noexcept {
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(Entry));
    for (; owning != 0; owning &= owning - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(owning));
      ::new (static_cast<void*>(to + i)) Entry(std::move(from[i]));
      from[i].~Entry();
    }
  }
};

void Declarations::steal(Declarations& other) noexcept {
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  seen_ = std::exchange(other.seen_, 0);
  index_ = std::move(other.index_);
  index_slots_ = std::exchange(other.index_slots_, 0);
  owning_ = std::exchange(other.owning_, 0);
}

void Declarations::release() noexcept {
  // A map moved from, or never filled, holds no block (a rule's map is
  // released once before its entries are moved in).
  if (data_) {
    EntryBytes::destroy(data_, size_);
    deallocate(data_);
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  seen_ = 0;
  index_.reset();
  index_slots_ = 0;
  owning_ = 0;
}

Declarations::Declarations(const Declarations& other) {
  if (other.size_ == 0) return;
  data_ = allocate(other.size_);
  capacity_ = other.size_;
  for (; size_ < other.size_; ++size_) ::new (static_cast<void*>(data_ + size_)) Entry(other.data_[size_]);
  seen_ = other.seen_;
  owning_ = other.owning_;
  if (other.index_) {
    index_slots_ = other.index_slots_;
    index_ = std::make_unique<std::uint32_t[]>(index_slots_);
    std::copy_n(other.index_.get(), index_slots_, index_.get());
  }
}

Declarations& Declarations::operator=(const Declarations& other) {
  if (this != &other) {
    Declarations copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Declarations& Declarations::operator=(Declarations&& other) noexcept {
  if (this != &other) {
    release();
    steal(other);
  }
  return *this;
}

void Declarations::reserve(size_type n) {
  if (n <= capacity_) return;
  Entry* grown = allocate(n);
  EntryBytes::relocate(data_, size_, grown);
  deallocate(data_);
  data_ = grown;
  capacity_ = static_cast<std::uint32_t>(n);
}

void Declarations::clear() noexcept {
  EntryBytes::destroy(data_, size_);
  size_ = 0;
  seen_ = 0;
  owning_ = 0;
  index_.reset();
  index_slots_ = 0;
}

Declarations::size_type Declarations::position(std::string_view name) const {
  const size_type n = size_;
  if (!index_) {
    if ((seen_ & name_bit(name)) == 0) return n;
    for (size_type i = 0; i < n; ++i) {
      const PropertyName& key = data_[i].first;
      if (key.size() == name.size() && key.view() == name) return i;
    }
    return n;
  }
  const std::size_t mask = index_slots_ - 1;
  for (std::size_t slot = name_hash(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t at = index_[slot];
    if (at == 0) return n;
    if (data_[at - 1].first == name) return at - 1;
  }
}

Declarations::size_type Declarations::position_of(const PropertyName& name) const {
  const size_type n = size_;
  if (!index_) {
    if ((seen_ & name_bit(name.view())) == 0) return n;
    for (size_type i = 0; i < n; ++i)
      if (data_[i].first == name) return i;
    return n;
  }
  return position(name.view());
}

void Declarations::rebuild_index() {
  index_.reset();
  index_slots_ = 0;
  seen_ = 0;
  owning_ = 0;
  for (size_type i = 0; i < size_; ++i) {
    seen_ |= name_bit(data_[i].first.view());
    note_owning(i);
  }
  if (size_ < kIndexedFrom) return;
  std::size_t slots = 64;
  while (slots < size_type{size_} * 2) slots *= 2;
  index_ = std::make_unique<std::uint32_t[]>(slots);
  index_slots_ = static_cast<std::uint32_t>(slots);
  const std::size_t mask = slots - 1;
  for (size_type i = 0; i < size_; ++i) {
    std::size_t slot = name_hash(data_[i].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

void Declarations::index_last() {
  seen_ |= name_bit(data_[size_ - 1].first.view());
  if (size_ < kIndexedFrom) return;
  if (!index_ || size_type{size_} * 2 > index_slots_) return rebuild_index();
  const std::size_t mask = index_slots_ - 1;
  std::size_t slot = name_hash(data_[size_ - 1].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = size_;
}

template <typename... Args>
Declarations::iterator Declarations::append(Args&&... args) {
  if (size_ == capacity_) {
    // The new entry is made first: its name or value may be one of ours.
    const std::size_t grown_capacity = capacity_ == 0 ? 8 : std::size_t{capacity_} * 2;
    Entry* grown = allocate(grown_capacity);
    try {
      ::new (static_cast<void*>(grown + size_)) Entry(std::forward<Args>(args)...);
    } catch (...) {
      deallocate(grown);
      throw;
    }
    EntryBytes::relocate(data_, size_, grown);
    deallocate(data_);
    data_ = grown;
    capacity_ = static_cast<std::uint32_t>(grown_capacity);
  } else {
    ::new (static_cast<void*>(data_ + size_)) Entry(std::forward<Args>(args)...);
  }
  note_owning(size_);
  ++size_;
  index_last();
  return data_ + size_ - 1;
}

Declarations Declarations::take() {
  Declarations out;
  if (size_ == 0) {
    clear();
    return out;
  }
  out.data_ = allocate(size_);
  if ((owning_ & kOwningUnknown) == 0) {
    EntryBytes::relocate_marked(data_, size_, owning_, out.data_);
  } else {
    EntryBytes::relocate(data_, size_, out.data_);
  }
  out.owning_ = std::exchange(owning_, 0);
  out.size_ = out.capacity_ = size_;
  out.seen_ = seen_;
  out.index_ = std::move(index_);
  out.index_slots_ = std::exchange(index_slots_, 0);
  size_ = 0;
  seen_ = 0;
  return out;
}

StyleValue& Declarations::at(std::string_view name) {
  lose_owning();
  size_type i = position(name);
  if (i == size_) throw std::out_of_range("Declarations::at");
  return data_[i].second;
}

const StyleValue& Declarations::at(std::string_view name) const {
  size_type i = position(name);
  if (i == size_) throw std::out_of_range("Declarations::at");
  return data_[i].second;
}

StyleValue& Declarations::operator[](std::string_view name) {
  lose_owning();
  size_type i = position(name);
  if (i != size_) return data_[i].second;
  return append(PropertyName(name), StyleValue{})->second;
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string name, StyleValue value) {
  lose_owning();
  size_type i = position(name);
  if (i != size_) {
    data_[i].second = std::move(value);
    return {data_ + i, false};
  }
  return {append(PropertyName(name), std::move(value)), true};
}

// The common case kept small: a name not there yet, room for it, and an
// entry that is its bytes alone. False leaves everything as it was.
inline bool Declarations::add_as_bytes(const PropertyName& name, const StyleValue& value) noexcept {
  if (index_ || size_ == capacity_ || name.owns_copy() || !EntryBytes::bitwise(value)) return false;
  const std::uint64_t bit = name_bit(name.view());
  if ((seen_ & bit) != 0) return false;
  Entry* slot = data_ + size_;
  EntryBytes::put(slot, name, value);
  ++size_;
  seen_ |= bit;
  if (size_ >= kIndexedFrom) index_last();
  return true;
}

// Every other case, in one copy: the name may be there, the block full,
// the entry owning memory.
void Declarations::set_moved(PropertyName&& name, StyleValue&& value) {
  if (index_) {
    const size_type i = position(name.view());
    if (i != size_) {
      data_[i].second = std::move(value);
      note_owning(i);
    } else {
      append(std::move(name), std::move(value));
    }
    return;
  }
  const std::uint64_t bit = name_bit(name.view());
  if ((seen_ & bit) != 0) {
    for (size_type i = 0; i < size_; ++i) {
      if (data_[i].first == name) {
        data_[i].second = std::move(value);
        note_owning(i);
        return;
      }
    }
  }
  // Growing has to keep reading a name or value of ours until the new
  // entry is made: append does that.
  if (size_ == capacity_) {
    append(std::move(name), std::move(value));
    return;
  }
  Entry* slot = data_ + size_;
  if (!name.owns_copy() && EntryBytes::bitwise(value)) {
    EntryBytes::put(slot, name, value);
  } else {
    ::new (static_cast<void*>(slot)) Entry(std::move(name), std::move(value));
    note_owning(size_);
  }
  ++size_;
  seen_ |= bit;
  if (size_ >= kIndexedFrom) index_last();
}

namespace {

[[gnu::noinline]] StyleValue copy_of(const StyleValue& value) { return value; }

}  // namespace

// The copies are made before anything changes, so they may come from an
// entry of this map.
void Declarations::set(const PropertyName& name, const StyleValue& value) {
  if (!add_as_bytes(name, value)) set_moved(PropertyName(name), copy_of(value));
}
void Declarations::set(const PropertyName& name, StyleValue&& value) {
  if (!add_as_bytes(name, value)) set_moved(PropertyName(name), std::move(value));
}
void Declarations::set(PropertyName&& name, StyleValue&& value) {
  // A name kept as bytes leaves nothing behind to reset.
  if (!add_as_bytes(name, value)) set_moved(std::move(name), std::move(value));
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(PropertyName name, StyleValue value) {
  lose_owning();
  size_type i = position_of(name);
  if (i != size_) {
    data_[i].second = std::move(value);
    return {data_ + i, false};
  }
  return {append(std::move(name), std::move(value)), true};
}

std::pair<Declarations::iterator, bool> Declarations::insert_or_assign(std::string_view name, const StyleValue& value) {
  lose_owning();
  size_type i = position(name);
  if (i != size_) {
    data_[i].second = value;
    return {data_ + i, false};
  }
  return {append(PropertyName(name), value), true};
}

std::pair<Declarations::iterator, bool> Declarations::insert(value_type entry) {
  lose_owning();
  size_type i = position_of(entry.first);
  if (i != size_) return {data_ + i, false};
  return {append(std::move(entry.first), std::move(entry.second)), true};
}

Declarations::size_type Declarations::erase(std::string_view name) {
  size_type i = position(name);
  if (i == size_) return 0;
  erase(data_ + i);
  return 1;
}

Declarations::iterator Declarations::erase(const_iterator where) {
  const size_type at = static_cast<size_type>(where - data_);
  std::move(data_ + at + 1, data_ + size_, data_ + at);
  --size_;
  data_[size_].~Entry();
  rebuild_index();
  lose_owning();
  return data_ + at;
}

bool operator==(const Declarations& a, const Declarations& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    auto other = b.find(name);
    if (other == b.end() || !(other->second == value)) return false;
  }
  return true;
}

}  // namespace lumbra2::zss
