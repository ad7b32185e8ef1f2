#pragma once
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace support {

// A 32-byte text that keeps up to 31 bytes inside itself and a longer one
// on the heap: most short display texts then cost no allocation, where a
// string keeps only 15 bytes in place. Always NUL-terminated.
// In place the last byte holds 31 - size, so a 31-byte text ends on the
// NUL it needs; on the heap it holds a marker no in-place size can give.
class InlineText {
 public:
  static constexpr std::size_t kInPlace = 31;

  InlineText() noexcept { set_empty(); }
  explicit InlineText(std::string_view text) {
    set_empty();
    assign(text);
  }
  explicit InlineText(const char* text) : InlineText(std::string_view(text)) {}
  // Implicit so aggregates holding one still take a string.
  InlineText(const std::string& text) : InlineText(std::string_view(text)) {}
  InlineText(const InlineText& other) {
    if (!other.on_heap()) {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    } else {
      set_empty();
      assign(other.view());
    }
  }
  InlineText(InlineText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.set_empty();
  }
  ~InlineText() { release(); }

  InlineText& operator=(const InlineText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  InlineText& operator=(InlineText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.set_empty();
    }
    return *this;
  }
  InlineText& operator=(std::string_view text) { return assign(text); }
  InlineText& operator=(const std::string& text) { return assign(text); }
  InlineText& operator=(const char* text) { return assign(std::string_view(text)); }

  // `text` may point into this one.
  InlineText& assign(std::string_view text);
  // Makes the text n bytes long and returns them for the caller to write
  // all of: a text put together from pieces needs no string first.
  char* assign_for_overwrite(std::size_t n);

  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] std::size_t size() const noexcept {
    return on_heap() ? heap().size : kInPlace - static_cast<unsigned char>(bytes_[kInPlace]);
  }
  [[nodiscard]] const char* data() const noexcept { return on_heap() ? heap().data : bytes_; }
  [[nodiscard]] const char* c_str() const noexcept { return data(); }
  [[nodiscard]] std::string_view view() const noexcept {
    if (on_heap()) {
      const Heap h = heap();
      return {h.data, h.size};
    }
    return {bytes_, size()};
  }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(view()); }

  friend bool operator==(const InlineText& a, const InlineText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const InlineText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const InlineText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const InlineText& a, const char* b) noexcept { return a.view() == b; }

  friend std::string operator+(const InlineText& a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out += a.view();
    out += b;
    return out;
  }
  friend std::string operator+(std::string_view a, const InlineText& b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out += a;
    out += b.view();
    return out;
  }

  // GoogleTest prints the text, quoted.
  friend void PrintTo(const InlineText& text, std::ostream* os);

 private:
  static constexpr char kHeapTag = static_cast<char>(0x80);
  struct Heap {
    char* data;
    std::size_t size;
    std::size_t capacity;  // bytes before the NUL
  };
  static_assert(sizeof(Heap) < kInPlace);

  [[nodiscard]] bool on_heap() const noexcept { return bytes_[kInPlace] == kHeapTag; }
  [[nodiscard]] Heap heap() const noexcept {
    Heap h;
    std::memcpy(&h, bytes_, sizeof h);
    return h;
  }
  void set_heap(const Heap& h) noexcept {
    std::memcpy(bytes_, &h, sizeof h);
    bytes_[kInPlace] = kHeapTag;
  }
  void set_empty() noexcept {
    bytes_[0] = '\0';
    bytes_[kInPlace] = static_cast<char>(kInPlace);
  }
  void release() noexcept {
    if (on_heap()) delete[] heap().data;
  }

  alignas(std::size_t) char bytes_[kInPlace + 1];
};

}  // namespace support
