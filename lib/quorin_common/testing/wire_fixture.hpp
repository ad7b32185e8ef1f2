/*
 * Gives tests of the record layer one small type for each way of reading and writing a value: a
 * unit enum, records with required, optional and defaulted fields, an untagged choice, and an enum
 * with one variant that carries text. The types are plain data. The specializations after the
 * namespace connect them to the wire layer: traits tables for Resource, Sample and One, and
 * hand-written read and write pairs for Choice and Model.
 */
#pragma once
// Small records used to exercise the record layer.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"
#include "quorin_common/wire/untagged.hpp"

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

// An untagged choice: a list of hours, a count or a label.
struct Choice {
  std::variant<std::vector<std::uint32_t>, std::uint32_t, std::string> value;
};

// Unit variants and one whose content is a text.
struct Model {
  // The position of a name is the value of kind, so kCustom has to stay the index of "custom";
  // text matters only for that kind.
  static constexpr std::array<std::string_view, 3> kNames = {"km5", "tv7", "custom"};
  static constexpr int kCustom = 2;
  int kind = 0;
  std::string text;
};

}  // namespace quorin_common::testing

template <>
struct quorin_common::wire::Serde<quorin_common::testing::Choice> {
  static Status read(Deserializer& d, quorin_common::testing::Choice& out) {
    return read_untagged(d, out.value, "Choice");
  }
  static void write(JsonWriter& w, const quorin_common::testing::Choice& v) {
    // Writes the held alternative bare, with no tag: a count of 7 becomes 7, a label becomes a
    // plain string.
    std::visit([&](const auto& alternative) { wire::write(w, alternative); }, v.value);
  }
};

template <>
struct quorin_common::wire::Serde<quorin_common::testing::Model> {
  using Model = quorin_common::testing::Model;
  static Status read(Deserializer& d, Model& out) {
    return read_text_variant_enum(d, Model::kNames, Model::kCustom, "enum Model", out.kind, out.text);
  }
  static void write(JsonWriter& w, const Model& v) {
    // Here kind is used as an index, so it must be 0 to 2. Kind 1 writes "tv7"; kind 2 with text x
    // writes {"custom":"x"}.
    if (v.kind != Model::kCustom) return w.string(Model::kNames[static_cast<std::size_t>(v.kind)]);
    w.begin_object();
    w.key("custom");
    w.string(v.text);
    w.end_object();
  }
};

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::testing::Resource> {
  static constexpr std::string_view name = "Resource";
  // Same order as the enumerators, so a new enumerator needs its name at the matching position.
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
