// Runs operation scripts on zss::Declarations beside a std::map doing the
// same; after every step both hold the same names with the same values.
// The names cover in-place names, names of the style system's table and
// long names that own a copy, and enough of them to pass the size where
// an index takes over.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "lumbra2/zss/declarations.hpp"
#include "op_reader.hpp"

namespace {

using lumbra2::zss::Declarations;
using lumbra2::zss::StyleValue;
using fuzz::expect;
using Model = std::map<std::string, StyleValue>;

// Maps a byte to one of 48 names, few enough that scripts often hit the same name again.
// Remainders 0 to 7 pick a fixed name, the empty one included, and the rest give p8 to p47: byte
// 50 leaves 2, "border-top-left-radius", while byte 60 leaves 12, "p12".
std::string name(std::uint8_t b) {
  static const std::array<const char*, 8> kFixed = {
      "color", "background-color", "border-top-left-radius", "a-custom-property-name-of-its-own",
      "a-custom-property-name-of-its-twin", "", "x", "--var",
  };
  if (b % 48 < kFixed.size()) return kFixed[b % 48];
  return "p" + std::to_string(b % 48);
}

// Values with and without memory of their own; never NaN, which equals
// nothing.
StyleValue value(std::uint8_t b) {
  switch (b % 6) {
    case 0:
      return StyleValue{StyleValue::Length{static_cast<float>(b), lumbra2::zss::LengthUnit::Px}};
    case 1:
      return StyleValue{static_cast<float>(b) / 4};
    case 2:
      // Lengths run from 0 to 38, so byte 80 gives an empty string and byte 38 one of 38
      // characters.
      return StyleValue{std::string(b % 40, 'v')};
    case 3:
      return StyleValue{lumbra2::zss::Color{b, 0, 0, 255}};
    case 4:
      return StyleValue{StyleValue::List{StyleValue{std::string(20, 'l')}, StyleValue{1.0f}}};
    default:
      return StyleValue{StyleValue::Empty{}};
  }
}

// Compares in both directions: each model name is looked up in d, then each entry met while
// iterating d is looked up in the model.
void check(const Declarations& d, const Model& model) {
  expect(d.size() == model.size() && d.empty() == model.empty(), "size");
  for (const auto& [n, v] : model) {
    expect(d.contains(n) && d.count(n) == 1, "a name in the model is missing");
    auto it = d.find(n);
    expect(it != d.end() && it->first == n && it->second == v, "find");
    expect(d.at(n) == v, "at");
  }
  std::size_t seen = 0;
  for (const auto& [n, v] : d) {
    auto it = model.find(std::string(n));
    expect(it != model.end() && it->second == v, "an entry the model does not have");
    ++seen;
  }
  // An entry visited twice would pass the lookups above; only the count exposes it.
  expect(seen == model.size(), "iteration visits every entry once");
}

}  // namespace

// Each step reads an operation, a name and a value byte, even when the operation ignores some of
// them, then applies the same change to both containers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::OpReader in(data, size);
  Declarations d;
  Model model;
  while (!in.done()) {
    const std::uint8_t op = in.byte();
    const std::string n = name(in.byte());
    const StyleValue v = value(in.byte());
    switch (op % 14) {
      case 0: {
        const bool added = d.insert({n, v}).second;
        // An existing name keeps its old value in both containers, unlike with insert_or_assign
        // below.
        expect(added == model.insert({n, v}).second, "insert: added");
        break;
      }
      case 1: {
        const bool added = d.insert_or_assign(std::string(n), v).second;
        expect(added == model.insert_or_assign(n, v).second, "insert_or_assign: added");
        break;
      }
      case 2: {
        auto [it, added] = d.insert_or_assign(std::string_view(n), v);
        expect(it->first == n && it->second == v, "insert_or_assign: the entry");
        expect(added == model.insert_or_assign(n, v).second, "insert_or_assign (view): added");
        break;
      }
      case 3:
        d[n] = v;
        model[n] = v;
        break;
      case 4:
        expect(d.erase(n) == model.erase(n), "erase by name");
        break;
      case 5:
        if (auto it = d.find(n); it != d.end()) {
          d.erase(it);
          model.erase(n);
        }
        break;
      case 6:
        (void)d[n];  // adds a default value when missing
        (void)model[n];
        break;
      case 7:
        d.clear();
        model.clear();
        break;
      case 8:
        // Has no counterpart in the model, since reserving must not change the contents. The
        // amount varies with the byte: operation 50 selects this case and reserves 10.
        d.reserve(op % 40);
        break;
      case 9: {
        Declarations copy(d);
        expect(copy == d, "copy equals its source");
        // Gives d different contents first, so that the assignment from the copy has something to
        // replace.
        d = Declarations{{n, v}};
        d = copy;
        break;
      }
      case 10: {
        Declarations moved(std::move(d));
        check(moved, model);
        // Hands the entries back, because the model still holds them and the check after the
        // switch expects them in d.
        d = std::move(moved);
        break;
      }
      case 11: {
        Declarations taken = d.take();
        check(d, {});
        check(taken, model);
        // Puts an entry into the emptied container, which the move assignment on the next line
        // must discard.
        d.insert({n, v});  // reuses the storage kept
        d = std::move(taken);
        break;
      }
      case 12: {
        // Filled in the map's sorted name order, whatever order the script added entries to d.
        Declarations other(model.begin(), model.end());
        expect(other == d, "equality ignores order");
        if (!model.empty()) {
          other.erase(other.begin());
          expect(!(other == d), "equality sees a missing entry");
        }
        break;
      }
      case 13:
        if (auto it = d.find(n); it != d.end()) {
          // Writes through the iterator, and only for a name already present, so neither container
          // gains an entry.
          it->second = v;
          model[n] = v;
        }
        break;
    }
    check(d, model);
  }
  return 0;
}
