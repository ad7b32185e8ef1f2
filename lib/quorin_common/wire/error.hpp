#pragma once
// Reading errors of the record layer: the message texts and the position
// (line from 1, byte column on that line) where reading stopped.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorin_common::wire {

struct Error {
  std::string message;
  // 0 while the error has not been given a position yet.
  std::size_t line = 0;
  std::size_t column = 0;

  // The message followed by " at line L column C" once positioned.
  std::string to_string() const;
  bool positioned() const { return line != 0; }
  friend bool operator==(const Error&, const Error&) = default;
};

// The outcome of a read: nothing or a value, or the error. Classes rather
// than aliases of std::expected so that a dropped one does not compile
// quietly.
class [[nodiscard]] Status : public std::expected<void, Error> {
 public:
  using std::expected<void, Error>::expected;
  constexpr Status() = default;
  constexpr Status(std::expected<void, Error> other) : std::expected<void, Error>(std::move(other)) {}
};

template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  constexpr Result() = default;
  constexpr Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

#define WIRE_TRY(expr)                                            \
  do {                                                            \
    auto wire_try_status_ = (expr);                               \
    if (!wire_try_status_) [[unlikely]]                           \
      return std::unexpected(std::move(wire_try_status_.error())); \
  } while (0)

// Syntax errors of the JSON text itself.
enum class SyntaxCode {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  ExpectedDoubleQuote,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  ExpectedNumericKey,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};
std::string_view message_of(SyntaxCode code);

// What was found where something else was expected.
struct Unexpected {
  enum class Kind {
    Bool,
    Unsigned,
    Signed,
    Float,
    Str,
    Unit,
    Option,
    Seq,
    Map,
    Enum,
    UnitVariant,
    NewtypeVariant,
    TupleVariant,
    StructVariant,
  };
  Kind kind = Kind::Unit;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string_view text;  // Str only; must outlive the describe() call

  static Unexpected of(Kind k) {
    Unexpected u{};
    u.kind = k;
    return u;
  }
  static Unexpected of_bool(bool v) {
    Unexpected u = of(Kind::Bool);
    u.boolean = v;
    return u;
  }
  static Unexpected of_unsigned(std::uint64_t v) {
    Unexpected u = of(Kind::Unsigned);
    u.unsigned_value = v;
    return u;
  }
  static Unexpected of_signed(std::int64_t v) {
    Unexpected u = of(Kind::Signed);
    u.signed_value = v;
    return u;
  }
  static Unexpected of_float(double v) {
    Unexpected u = of(Kind::Float);
    u.float_value = v;
    return u;
  }
  static Unexpected of_str(std::string_view v) {
    Unexpected u = of(Kind::Str);
    u.text = v;
    return u;
  }

  std::string describe() const;
};

// Unpositioned errors; the reader fixes their position.
[[nodiscard]] Error custom_error(std::string message);
[[nodiscard]] Error invalid_type(const Unexpected& found, std::string_view expected);
[[nodiscard]] Error invalid_value(const Unexpected& found, std::string_view expected);
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] Error unknown_variant(std::string_view name, std::span<const std::string_view> expected);
[[nodiscard]] Error missing_field(std::string_view name);
[[nodiscard]] Error duplicate_field(std::string_view name);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

}  // namespace quorin_common::wire
