#pragma once
// Reads a fuzzer's input as a script: small numbers pick operations and
// their arguments, running dry at the end of the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

class OpReader {
 public:
  OpReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
  // Up to `max` bytes as text, its length taken from the next byte.
  std::string_view text(std::size_t max) {
    const std::size_t want = byte() % (max + 1);
    const std::size_t n = want < size_ - at_ ? want : size_ - at_;
    std::string_view out(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A differential fuzzer's verdict: the container and its model disagree.
[[noreturn]] inline void mismatch(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

inline void expect(bool holds, const char* what) {
  if (!holds) mismatch(what);
}

}  // namespace fuzz
