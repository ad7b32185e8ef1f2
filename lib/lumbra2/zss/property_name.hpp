#pragma once
// The name of a declared property.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lumbra2::zss {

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

}  // namespace lumbra2::zss
