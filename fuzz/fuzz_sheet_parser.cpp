// Reads arbitrary text as a style sheet. The reader never fails and reads
// the same text to the same sheet; a copy (built or assigned) equals the
// sheet and shares nothing with it, so it outlives its source and a change
// to one leaves the other as it was; every value of the sheet resolves its
// var() references over the sheet to a value that holds none.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "lumbra2/zss/stylesheet.hpp"
#include "op_reader.hpp"

namespace {

namespace zss = lumbra2::zss;
using fuzz::expect;

bool same(const zss::StyleSheet& a, const zss::StyleSheet& b) {
  return a.rules == b.rules && a.variables == b.variables && a.keyframes == b.keyframes;
}

zss::StyleSheet read(std::string_view text) {
  auto parsed = zss::parser::ZssParser(text).parse();
  expect(parsed.has_value(), "the sheet reader failed");
  return std::move(parsed->first);
}

void resolve_all(const zss::StyleEngine& engine, const zss::Declarations& declarations) {
  for (const auto& [name, value] : declarations) {
    const zss::StyleValue resolved = engine.resolve_value(value);
    expect(!std::holds_alternative<zss::StyleValue::Var>(resolved.value), "a var() survived its resolution");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zss::StyleSheet sheet = read(text);
  const zss::StyleSheet again = read(text);
  // A NaN in a value equals nothing, itself included: such a sheet cannot
  // be compared.
  if (!same(again, again)) return 0;
  expect(same(sheet, again), "one text read to two different sheets");

  zss::StyleSheet built(sheet);
  zss::StyleSheet assigned;
  assigned.set_variable("--before", zss::StyleValue{1.0f});
  assigned = sheet;
  { zss::StyleSheet gone = std::move(sheet); }
  expect(same(built, again), "a copy differs from its source");
  expect(same(assigned, again), "an assigned copy differs from its source");
  for (auto& rule : built.rules) rule.declarations.clear();
  built.variables.clear();
  built.keyframes.clear();
  expect(same(assigned, again), "changing one copy changed another");

  zss::StyleEngine engine(std::move(assigned));
  engine.load_additional_stylesheet(again);  // every name replaced by its own value
  for (const auto& rule : engine.stylesheet.rules) resolve_all(engine, rule.declarations);
  for (const auto& [name, definition] : engine.stylesheet.keyframes) {
    for (const auto& step : definition.steps) resolve_all(engine, step.properties);
  }
  for (const auto& [name, value] : engine.stylesheet.variables) {
    expect(!std::holds_alternative<zss::StyleValue::Var>(engine.resolve_value(value).value),
           "a variable's var() survived its resolution");
  }
  return 0;
}
