#pragma once
// Small records used to exercise the record layer.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace quorin_common::testing {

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

}  // namespace quorin_common::testing

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::testing::Resource> {
  static constexpr std::string_view name = "Resource";
  static constexpr std::array<std::string_view, 2> names = {"heating", "water"};
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::testing::Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::make_tuple(
      required("id", &quorin_common::testing::Sample::id), required("level", &quorin_common::testing::Sample::level),
      required("ratio", &quorin_common::testing::Sample::ratio), optional("note", &quorin_common::testing::Sample::note),
      optional("hidden", &quorin_common::testing::Sample::hidden, Absent::Omit), defaulted("retries", &quorin_common::testing::Sample::retries),
      defaulted("values", &quorin_common::testing::Sample::values));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::testing::One> {
  static constexpr std::string_view name = "One";
  static constexpr auto fields = std::make_tuple(required("n", &quorin_common::testing::One::n));
};
