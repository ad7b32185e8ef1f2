#pragma once
// Small records used to exercise the record layer.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace wire_test {

using quorin_test::buffered_outcome;
using quorin_test::outcome;
using quorin_test::ws_outcome;

namespace w = quorin_common::wire;

enum class Resource { Heating, Water };

struct Sample {
  std::string id;
  std::uint8_t level = 0;
  double ratio = 0;
  std::optional<std::string> note;
  std::optional<std::string> hidden;
  std::uint32_t retries = 3;
  std::vector<std::int64_t> values;

  friend bool operator==(const Sample&, const Sample&) = default;
};

struct One {
  std::uint32_t n = 0;
  friend bool operator==(const One&, const One&) = default;
};

}  // namespace wire_test

template <>
struct quorin_common::wire::UnitEnumTraits<wire_test::Resource> {
  static constexpr std::string_view name = "Resource";
  static constexpr std::array<std::string_view, 2> names = {"heating", "water"};
};

template <>
struct quorin_common::wire::RecordTraits<wire_test::Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::make_tuple(
      required("id", &wire_test::Sample::id), required("level", &wire_test::Sample::level),
      required("ratio", &wire_test::Sample::ratio), optional("note", &wire_test::Sample::note),
      optional("hidden", &wire_test::Sample::hidden, Absent::Omit), defaulted("retries", &wire_test::Sample::retries),
      defaulted("values", &wire_test::Sample::values));
};

template <>
struct quorin_common::wire::RecordTraits<wire_test::One> {
  static constexpr std::string_view name = "One";
  static constexpr auto fields = std::make_tuple(required("n", &wire_test::One::n));
};

namespace wire_test {

}  // namespace wire_test
