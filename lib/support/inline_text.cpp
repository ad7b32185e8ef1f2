/*
 * Sets the content of an InlineText, choosing between its own bytes and a heap block.
 */
#include "support/inline_text.hpp"

#include <cstdint>
#include <ostream>

namespace support {

InlineText& InlineText::assign(std::string_view text) {
  const auto own = reinterpret_cast<std::uintptr_t>(data());
  const auto from = reinterpret_cast<std::uintptr_t>(text.data());
  // Unsigned subtraction makes this one comparison enough: an address before the own text wraps
  // round to a huge number.
  if (from - own < size()) {
    // A piece of its own text: moved down where it is, the storage kept.
    char* d = const_cast<char*>(data());
    // Source and target may overlap, which memcpy does not allow.
    std::memmove(d, text.data(), text.size());
    d[text.size()] = '\0';
    if (on_heap()) {
      Heap h = heap();
      h.size = text.size();
      set_heap(h);
    } else {
      bytes_[kInPlace] = static_cast<char>(kInPlace - text.size());
    }
    return *this;
  }
  char* d = assign_for_overwrite(text.size());
  if (!text.empty()) std::memcpy(d, text.data(), text.size());
  return *this;
}

char* InlineText::assign_for_overwrite(std::size_t n) {
  if (n <= kInPlace) {
    release();
    bytes_[n] = '\0';
    // For n = 31 this writes 0 over the NUL just stored in the same byte.
    bytes_[kInPlace] = static_cast<char>(kInPlace - n);
    return bytes_;
  }
  if (on_heap()) {
    Heap h = heap();
    if (h.capacity >= n) {
      h.data[n] = '\0';
      h.size = n;
      set_heap(h);
      return h.data;
    }
  }
  char* block = new char[n + 1];
  block[n] = '\0';
  // Freed only after the new block exists, so a throwing allocation leaves the old text whole.
  release();
  set_heap({block, n, n});
  return block;
}

void PrintTo(const InlineText& text, std::ostream* os) { *os << '"' << text.view() << '"'; }

}  // namespace support
