#pragma once
// Style values: what every property of a rule, an inline style and a
// computed style holds, with the style language's own 8-bit colour.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/core/gradient.hpp"

namespace lumbra2::zss {

// A style colour: sRGB bytes as written in the sheet (a = 255 is opaque).
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)", "rgba(r, g, b, alpha)"
  // or one of six names (case-insensitive).
  static std::optional<Color> parse(std::string_view text);
  // "darken(colour[, amount])" and "lighten(colour[, amount])", amount
  // 0..1 (default 0.1); they do not nest.
  static std::optional<Color> parse_color_function(std::string_view text);

  // The renderer's linear colour (sRGB-decoded channels, alpha / 255).
  core::Color to_linear() const;

  friend bool operator==(const Color&, const Color&) = default;
};

enum class LengthUnit : std::uint8_t { Px, Percent, Em, Rem, Vw, Vh };
inline constexpr std::size_t kLengthUnitCount = 6;
// "px", "%", "em", "rem", "vw", "vh".
std::string_view to_string(LengthUnit unit);
// The unit a text selects exactly (case-sensitive).
std::optional<LengthUnit> parse_length_unit(std::string_view text);

// support::parse_f32_text, with short plain decimals read without the
// general reader (the same float: both are correctly rounded).
std::optional<float> parse_number(std::string_view text);

// The value of one style property. Copies are deep; equality is by variant
// and payload (floats as floats, so NaN is never equal).
struct StyleValue {
  struct Length {
    float value = 0;
    LengthUnit unit = LengthUnit::Px;
    friend bool operator==(const Length&, const Length&) = default;
  };
  // A "var(" reference; the name keeps its leading "--".
  struct Var {
    std::string name;
    friend bool operator==(const Var&, const Var&) = default;
  };
  struct Inherit {
    friend bool operator==(const Inherit&, const Inherit&) = default;
  };
  struct Initial {
    friend bool operator==(const Initial&, const Initial&) = default;
  };
  struct Unset {
    friend bool operator==(const Unset&, const Unset&) = default;
  };
  // No value: the property takes its default.
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  using List = std::vector<StyleValue>;
  // Variants in declaration order: colour, length, text, number, var, list,
  // gradient, inherit, initial, unset, empty.
  using Kind = std::variant<Color, Length, std::string, float, Var, List, core::Gradient, Inherit,
                            Initial, Unset, Empty>;

  Kind value;

  friend bool operator==(const StyleValue& a, const StyleValue& b) { return a.value == b.value; }
};

// The name of a declared property, in sixteen bytes. Up to 15 bytes it is
// kept inline; a longer name the style system reads (border-top-left-radius,
// background-color) points into one static table, so the longhands a sheet
// repeats thousands of times cost no allocation; any other name owns a
// copy. Reads as a string_view (or a std::string) and compares by text.
class PropertyName {
 public:
  PropertyName() noexcept = default;
  PropertyName(std::string_view text) { assign(text); }
  PropertyName(const char* text) : PropertyName(std::string_view(text)) {}
  PropertyName(const std::string& text) : PropertyName(std::string_view(text)) {}
  PropertyName(const PropertyName& other) {
    if (other.tag() == kHeap) {
      assign(other.view());
    } else {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
  }
  PropertyName(PropertyName&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.reset_empty();
  }
  PropertyName& operator=(const PropertyName& other) {
    if (this != &other) {
      PropertyName copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  PropertyName& operator=(PropertyName&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.reset_empty();
    }
    return *this;
  }
  ~PropertyName() { release(); }

  const char* data() const noexcept { return tag() < kStatic ? bytes_ : external(); }
  std::size_t size() const noexcept {
    if (tag() < kStatic) return tag();
    std::uint32_t n;
    std::memcpy(&n, bytes_ + 8, sizeof n);
    return n;
  }
  bool empty() const noexcept { return tag() == 0; }
  std::string_view view() const noexcept { return {data(), size()}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  // Whether the text is a copy of its own (a long name not in the table).
  bool owns_copy() const noexcept { return tag() == kHeap; }

  // Inline names are zero-padded and a table name is always kept as the
  // table's pointer (zero-padded too), so two names compare by their
  // sixteen bytes unless both own a copy.
  friend bool operator==(const PropertyName& a, const PropertyName& b) noexcept {
    if (a.tag() == kHeap && b.tag() == kHeap) return a.view() == b.view();
    return std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0;
  }
  friend bool operator==(const PropertyName& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const PropertyName& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const PropertyName& a, const char* b) noexcept { return a.view() == b; }
  friend auto operator<=>(const PropertyName& a, const PropertyName& b) noexcept { return a.view() <=> b.view(); }
  friend std::string operator+(std::string a, const PropertyName& b) { return a.append(b.view()); }
  friend std::string operator+(const PropertyName& a, std::string_view b) {
    std::string out(a.view());
    return out.append(b);
  }
  friend std::string operator+(const PropertyName& a, const char* b) { return a + std::string_view(b); }

 private:
  // The last byte: an inline name's size (0..15), or one of these.
  static constexpr unsigned char kStatic = 0x40;
  static constexpr unsigned char kHeap = 0x80;
  static constexpr std::size_t kInline = 15;

  void assign(std::string_view text);
  unsigned char tag() const noexcept { return static_cast<unsigned char>(bytes_[kInline]); }
  const char* external() const noexcept {
    const char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  // A pointer, the size, zeros, then the tag.
  void set_external(const char* p, std::size_t size, unsigned char tag) noexcept {
    const auto n = static_cast<std::uint32_t>(size);
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &n, sizeof n);
    bytes_[kInline] = static_cast<char>(tag);
  }
  void release() noexcept {
    if (tag() == kHeap) delete[] external();
  }
  void reset_empty() noexcept { std::memset(bytes_, 0, sizeof bytes_); }

  // The text itself (inline) or a pointer to it and its size; unused bytes
  // are zero.
  alignas(8) char bytes_[kInline + 1] = {};
};
static_assert(sizeof(PropertyName) == 16);

namespace detail {
// The alternatives of a style value that hold no memory of their own, one
// bit each.
template <std::size_t... I>
constexpr std::uint64_t bitwise_kinds(std::index_sequence<I...>) {
  return ((std::is_trivially_copyable_v<std::variant_alternative_t<I, StyleValue::Kind>> ? std::uint64_t{1} << I : 0) |
          ...);
}
}  // namespace detail

// Property name to value: a rule's declarations, an inline style, a
// keyframe step. A map with unique names kept in one flat block: a rule
// holds a handful, so a search of the block beats hashing, and the whole
// map is one allocation. Past kIndexedFrom names a hash index keeps
// lookups constant. Iteration order is not part of the contract (today:
// first insertion); equality ignores it.
class Declarations {
 public:
  using key_type = PropertyName;
  using mapped_type = StyleValue;
  using value_type = std::pair<PropertyName, StyleValue>;
  using size_type = std::size_t;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  static constexpr size_type kIndexedFrom = 24;

  Declarations() noexcept = default;
  Declarations(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert(e);
  }
  template <typename It>
  Declarations(It first, It last) {
    for (; first != last; ++first) insert(value_type(*first));
  }
  Declarations(const Declarations& other);
  Declarations(Declarations&& other) noexcept { steal(other); }
  Declarations& operator=(const Declarations& other);
  Declarations& operator=(Declarations&& other) noexcept;
  ~Declarations() { release(); }

  iterator begin() noexcept {
    lose_owning();
    return data_;
  }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  const_iterator cbegin() const noexcept { return data_; }
  const_iterator cend() const noexcept { return data_ + size_; }

  bool empty() const noexcept { return size_ == 0; }
  size_type size() const noexcept { return size_; }
  void reserve(size_type n);
  void clear() noexcept;
  // The entries moved into a map of exactly their size; this one is left
  // empty with its storage kept for reuse.
  Declarations take();

  iterator find(std::string_view name) {
    lose_owning();
    return data_ + position(name);
  }
  const_iterator find(std::string_view name) const { return data_ + position(name); }
  bool contains(std::string_view name) const { return position(name) != size_; }
  size_type count(std::string_view name) const { return contains(name) ? 1 : 0; }
  StyleValue& at(std::string_view name);
  const StyleValue& at(std::string_view name) const;
  // A missing name is added with a default StyleValue.
  StyleValue& operator[](std::string_view name);

  // Replaces the value of a name already there, keeping its place.
  std::pair<iterator, bool> insert_or_assign(std::string name, StyleValue value);
  // Builds the name's string only when it is new.
  std::pair<iterator, bool> insert_or_assign(std::string_view name, const StyleValue& value);
  std::pair<iterator, bool> insert_or_assign(const char* name, StyleValue value) {
    return insert_or_assign(PropertyName(name), std::move(value));
  }
  std::pair<iterator, bool> insert_or_assign(PropertyName name, StyleValue value);
  // insert_or_assign without its answer: a new name whose entry owns no
  // memory is copied into its place as bytes.
  void set(const PropertyName& name, const StyleValue& value);
  void set(const PropertyName& name, StyleValue&& value);
  void set(PropertyName&& name, StyleValue&& value);
  // set(name, make()), the value built straight into a new entry when the
  // name is not here yet and there is room. `make` must not touch this map.
  template <typename Make>
  void set_made(std::string_view name, Make&& make);
  // Names stored together (a shorthand's longhands), told apart and
  // hashed once when the group is made.
  template <std::size_t N>
  class NameGroup {
   public:
    explicit NameGroup(std::array<PropertyName, N> names) : names_(std::move(names)) {
      for (std::size_t k = 0; k < N; ++k) {
        name_bits_[k] = name_bit(names_[k].view());
        if (names_[k].owns_copy() || (bits_ & name_bits_[k]) != 0) {
          bits_ = 0;
          return;
        }
        bits_ |= name_bits_[k];
      }
    }
    const std::array<PropertyName, N>& names() const noexcept { return names_; }

   private:
    friend class Declarations;
    std::array<PropertyName, N> names_;
    std::array<std::uint64_t, N> name_bits_{};
    // One seen bit apiece, or 0 when two names share one or one owns a copy.
    std::uint64_t bits_ = 0;
  };
  // The group's names, none of them here yet, with values that own no
  // memory, added as bytes in one go; false, and nothing changed, when a
  // name is here already, there is no room or a value owns memory.
  template <std::size_t N>
  bool add_new_as_bytes(const NameGroup<N>& group, const std::array<const StyleValue*, N>& values) noexcept {
    // No index before or after, so the seen bits answer for every name.
    if (group.bits_ == 0 || index_ || capacity_ - size_ < N || size_ + N >= kIndexedFrom) return false;
    for (const StyleValue* v : values)
      if (!bitwise(*v)) return false;
    // A bit already seen may be another name's: the search tells.
    if ((seen_ & group.bits_) != 0) {
      for (std::size_t k = 0; k < N; ++k)
        if ((seen_ & group.name_bits_[k]) != 0 && position_of(group.names_[k]) != size_) return false;
    }
    for (std::size_t k = 0; k < N; ++k) put_bytes(data_ + size_ + k, group.names_[k], *values[k]);
    size_ += static_cast<std::uint32_t>(N);
    seen_ |= group.bits_;
    return true;
  }
  // Leaves a name already there alone.
  std::pair<iterator, bool> insert(value_type entry);
  template <typename... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return insert(value_type(std::forward<Args>(args)...));
  }
  size_type erase(std::string_view name);
  iterator erase(const_iterator where);

  friend bool operator==(const Declarations& a, const Declarations& b);

 private:
  static constexpr std::uint64_t kBitwiseKinds =
      detail::bitwise_kinds(std::make_index_sequence<std::variant_size_v<StyleValue::Kind>>{});
  static bool bitwise(const StyleValue& v) noexcept {
    const std::size_t kind = v.value.index();
    return kind < 64 && ((kBitwiseKinds >> kind) & 1) != 0;
  }
  static std::uint64_t name_bit(std::string_view name) noexcept {
    if (name.empty()) return 1;
    const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
    return std::uint64_t{1} << ((name.size() * 5 + at(name.size() - 1) * 3 + at(name.size() / 2)) & 63);
  }
  // Notes whether the entry at `i` owns memory, for take().
  void note_owning(size_type i) noexcept {
    if (i >= kOwningTracked) {
      owning_ |= kOwningUnknown;
      return;
    }
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (data_[i].first.owns_copy() || !bitwise(data_[i].second)) {
      owning_ |= bit;
    } else {
      owning_ &= ~bit;
    }
  }
  // A new entry made of a name and value that are their bytes alone.
  static void put_bytes(value_type* slot, const PropertyName& name, const StyleValue& value) noexcept {
    std::memcpy(static_cast<void*>(slot), static_cast<const void*>(&name), sizeof(PropertyName));
    std::memcpy(static_cast<void*>(reinterpret_cast<char*>(slot) + sizeof(PropertyName)),
                static_cast<const void*>(&value), sizeof(StyleValue));
  }
  // Handing out a mutable entry: what it will hold is unknown.
  void lose_owning() noexcept { owning_ |= kOwningUnknown; }
  size_type position(std::string_view name) const;
  size_type position_of(const PropertyName& name) const;
  struct EntryBytes;
  bool add_as_bytes(const PropertyName& name, const StyleValue& value) noexcept;
  void set_moved(PropertyName&& name, StyleValue&& value);
  template <typename... Args>
  iterator append(Args&&... args);
  void rebuild_index();
  void index_last();
  void steal(Declarations& other) noexcept;
  void release() noexcept;

  value_type* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  // One bit per name, by a cheap hash of its text: a name whose bit is
  // clear is not here, so a new name is added without a search.
  std::uint64_t seen_ = 0;
  // Null below kIndexedFrom; otherwise open addressing over the entries,
  // index_slots_ slots, each an entry's position plus one (0 is free).
  std::unique_ptr<std::uint32_t[]> index_;
  std::uint32_t index_slots_ = 0;
  // Bit i set: the entry at i owns memory (an owned name or a value that
  // holds memory); the top bit: unknown (an entry past the bits, or one
  // handed out for writing), so take() asks each entry.
  static constexpr size_type kOwningTracked = 31;
  static constexpr std::uint32_t kOwningUnknown = std::uint32_t{1} << 31;
  std::uint32_t owning_ = 0;
};

template <typename Make>
void Declarations::set_made(std::string_view name, Make&& make) {
  const std::uint64_t bit = name_bit(name);
  // A bit already seen may be another name's: the search tells.
  if (index_ || size_ == capacity_ || ((seen_ & bit) != 0 && position(name) != size_)) {
    set(PropertyName(name), std::forward<Make>(make)());
    return;
  }
  value_type* slot = data_ + size_;
  ::new (static_cast<void*>(&slot->first)) PropertyName(name);
  try {
    ::new (static_cast<void*>(&slot->second)) StyleValue(std::forward<Make>(make)());
  } catch (...) {
    slot->first.~PropertyName();
    throw;
  }
  note_owning(size_);
  ++size_;
  seen_ |= bit;
  if (size_ >= kIndexedFrom) index_last();
}

// A resolved length handed to widgets: pixels, or a percentage (50 is half)
// of a reference size.
struct Dimension {
  enum class Unit : std::uint8_t { Px, Percent };
  Unit unit = Unit::Px;
  float value = 0;

  static constexpr Dimension px(float v) { return {Unit::Px, v}; }
  static constexpr Dimension percent(float v) { return {Unit::Percent, v}; }
  constexpr float resolve(float reference) const { return unit == Unit::Px ? value : value * reference / 100.0f; }

  friend bool operator==(const Dimension&, const Dimension&) = default;
};

}  // namespace lumbra2::zss
