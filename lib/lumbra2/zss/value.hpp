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

// Property name to value: a rule's declarations, an inline style, a
// keyframe step. A vector of entries with unique names: a rule holds a
// handful, so a search beats hashing; from kIndexedFrom names on a hash
// index of positions keeps lookups constant. Iteration order is not part
// of the contract (today: first insertion); equality ignores it.
class Declarations {
 public:
  using key_type = PropertyName;
  using mapped_type = StyleValue;
  using value_type = std::pair<PropertyName, StyleValue>;
  using size_type = std::size_t;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Measured: at 16 names the index gains nothing, from 24 on it is up to
  // twice as fast to fill and search.
  static constexpr size_type kIndexedFrom = 24;

  Declarations() noexcept = default;
  Declarations(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert(e);
  }
  template <typename It>
  Declarations(It first, It last) {
    for (; first != last; ++first) insert(value_type(*first));
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cbegin() const noexcept { return entries_.cbegin(); }
  const_iterator cend() const noexcept { return entries_.cend(); }

  bool empty() const noexcept { return entries_.empty(); }
  size_type size() const noexcept { return entries_.size(); }
  void reserve(size_type n) { entries_.reserve(n); }
  void clear() noexcept {
    entries_.clear();
    index_.clear();
  }
  // The entries moved into a map of exactly their size; this one is left
  // empty with its storage kept for reuse.
  Declarations take();

  iterator find(std::string_view name) { return begin() + static_cast<std::ptrdiff_t>(position(name)); }
  const_iterator find(std::string_view name) const { return begin() + static_cast<std::ptrdiff_t>(position(name)); }
  bool contains(std::string_view name) const { return position(name) != size(); }
  size_type count(std::string_view name) const { return contains(name) ? 1 : 0; }
  StyleValue& at(std::string_view name);
  const StyleValue& at(std::string_view name) const;
  // A missing name is added with a default StyleValue.
  StyleValue& operator[](std::string_view name);

  // Replaces the value of a name already there, keeping its place.
  std::pair<iterator, bool> insert_or_assign(std::string name, StyleValue value);
  // Builds the name only when it is new.
  std::pair<iterator, bool> insert_or_assign(std::string_view name, const StyleValue& value);
  std::pair<iterator, bool> insert_or_assign(const char* name, StyleValue value) {
    return insert_or_assign(PropertyName(name), std::move(value));
  }
  std::pair<iterator, bool> insert_or_assign(PropertyName name, StyleValue value);
  // insert_or_assign without its answer.
  void set(const PropertyName& name, const StyleValue& value);
  void set(const PropertyName& name, StyleValue&& value);
  void set(PropertyName&& name, StyleValue&& value);
  // set(name, make()). `make` must not touch this map.
  template <typename Make>
  void set_made(std::string_view name, Make&& make) {
    const size_type i = position(name);
    if (i != size()) {
      entries_[i].second = std::forward<Make>(make)();
    } else {
      append(value_type(PropertyName(name), std::forward<Make>(make)()));
    }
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
  // The entry's position, or size() when the name is not here.
  size_type position(std::string_view name) const;
  // Replaces the value of a name already there or adds the entry.
  template <typename Name, typename Value>
  std::pair<iterator, bool> put(Name&& name, Value&& value);
  // Adds an entry whose name is not here yet.
  iterator append(value_type entry);
  void index_entry(size_type i);
  void rebuild_index();

  std::vector<value_type> entries_;
  // Empty below kIndexedFrom entries; otherwise open addressing over the
  // entries, each slot an entry's position plus one (0 is free), at most
  // half of them used.
  std::vector<std::uint32_t> index_;
};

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
