#pragma once
// UUIDs: read from 32-hex, hyphenated, braced and urn forms in either letter
// case; written lower-case hyphenated.
#include <array>
#include <cstdint>
#include <expected>
#include <string>  // also declares std::hash
#include <string_view>

namespace quorin_common::wire {

class Uuid {
 public:
  constexpr Uuid() = default;
  explicit constexpr Uuid(std::array<std::uint8_t, 16> bytes) : bytes_(bytes) {}

  // A random version-4 UUID.
  static Uuid new_v4();
  static constexpr Uuid nil() { return Uuid(); }
  // On failure: the cause text, e.g. "invalid group count: expected 5, found 3".
  [[nodiscard]] static std::expected<Uuid, std::string> parse(std::string_view text);

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool is_nil() const { return *this == Uuid(); }
  // Lower-case hyphenated, 36 characters.
  std::string to_string() const;
  void append_to(std::string& out) const;
  // Writes the 36 characters at `out`; returns their end.
  char* write_to(char* out) const;

  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quorin_common::wire

template <>
struct std::hash<quorin_common::wire::Uuid> {
  std::size_t operator()(const quorin_common::wire::Uuid& u) const noexcept;
};
