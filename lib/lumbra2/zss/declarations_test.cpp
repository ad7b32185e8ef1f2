// The declarations map: unique names, replacement in place, equality that
// ignores order, and the same answers once it holds enough names to index.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/zss/declarations.hpp"
#include "lumbra2/zss/parser/value.hpp"

namespace lumbra2::zss {
namespace {

StyleValue px(float v) { return StyleValue{StyleValue::Length{v, LengthUnit::Px}}; }

// Whether `d` holds exactly these name and value pairs, in any order.
template <typename Entries>
bool holds(const Declarations& d, const Entries& entries) {
  if (d.size() != entries.size()) return false;
  for (const auto& [name, value] : entries) {
    auto it = d.find(name);
    if (it == d.end() || !(it->second == value)) return false;
  }
  return true;
}

TEST(Declarations, NamesAreUniqueAndReplacedInPlace) {
  Declarations d;
  EXPECT_TRUE(d.insert_or_assign("width", px(1)).second);
  EXPECT_TRUE(d.insert_or_assign("color", StyleValue{Color{255, 0, 0, 255}}).second);
  EXPECT_FALSE(d.insert_or_assign("width", px(2)).second);
  EXPECT_FALSE(d.insert({"width", px(3)}).second);  // insert keeps the value there
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.at("width"), px(2));
  EXPECT_EQ(d.find("height"), d.end());
  EXPECT_EQ(d["height"], StyleValue{});  // added with the default value
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d.erase("color"), 1u);
  EXPECT_EQ(d.erase("color"), 0u);
  EXPECT_FALSE(d.contains("color"));
  EXPECT_EQ(d.at("width"), px(2));
  EXPECT_THROW((void)d.at("color"), std::out_of_range);
}

TEST(Declarations, EqualityIgnoresOrder) {
  Declarations a{{"width", px(1)}, {"height", px(2)}};
  Declarations b{{"height", px(2)}, {"width", px(1)}};
  EXPECT_EQ(a, b);
  b["width"] = px(5);
  EXPECT_NE(a, b);
  Declarations c{{"width", px(1)}, {"depth", px(2)}};
  EXPECT_NE(a, c);
  c.erase("depth");
  EXPECT_NE(a, c);
}

// Enough names to go through the hash index; erasing renumbers the list,
// so every name must still be found after it.
TEST(Declarations, ManyNamesStayFindable) {
  constexpr int kNames = 300;
  Declarations d;
  for (int i = 0; i < kNames; ++i) d.insert_or_assign("--v" + std::to_string(i), px(float(i)));
  for (int i = 0; i < kNames; i += 2) d.insert_or_assign("--v" + std::to_string(i), px(float(-i)));
  ASSERT_EQ(d.size(), std::size_t(kNames));
  for (int i = 0; i < kNames; i += 3) EXPECT_EQ(d.erase("--v" + std::to_string(i)), 1u);
  for (int i = 0; i < kNames; ++i) {
    auto it = d.find("--v" + std::to_string(i));
    if (i % 3 == 0) {
      EXPECT_EQ(it, d.end()) << i;
    } else {
      ASSERT_NE(it, d.end()) << i;
      EXPECT_EQ(it->second, px(float(i % 2 == 0 ? -i : i))) << i;
    }
  }
  Declarations reversed;
  for (auto it = d.end(); it != d.begin();) {
    --it;
    reversed.insert(*it);
  }
  EXPECT_EQ(reversed, d);
  while (d.size() > 3) d.erase(d.begin());  // back below the index
  EXPECT_EQ(d.size(), 3u);
  for (const auto& [name, value] : d) EXPECT_EQ(d.at(name), value);
}

// Names are kept three ways (inline up to 15 bytes, a shared table of
// known long names, an owned copy of other long names): each must read back
// as written through copies, moves and assignment.
TEST(Declarations, NamesOfEveryLengthSurviveCopiesAndMoves) {
  const std::string names[] = {
      "",
      "width",
      "padding-bottom1",                      // 15 bytes, the longest kept inline
      "background-color",                     // a known long name
      "border-bottom-right-radius",
      "--a-custom-property-of-some-length",  // long and unknown
      "цвет-фона-кнопки",                    // non-ASCII, long
  };
  Declarations d;
  for (std::size_t i = 0; i < std::size(names); ++i) d.insert_or_assign(names[i], px(float(i)));
  Declarations copy = d;
  Declarations moved = std::move(d);
  Declarations assigned{{"height", px(9)}};
  assigned = copy;
  for (const Declarations* m : {&copy, &moved, &assigned}) {
    ASSERT_EQ(m->size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
      auto it = m->find(names[i]);
      ASSERT_NE(it, m->end()) << names[i];
      EXPECT_EQ(std::string_view(it->first), names[i]);
      EXPECT_EQ(it->second, px(float(i)));
    }
  }
  // A name copied out of one map keys another.
  Declarations other;
  for (const auto& [name, value] : copy) other.insert_or_assign(name, value);
  EXPECT_EQ(other, copy);
}

// Names compare equal by text whichever way each was built or where it
// came from (a moved-from name is empty), so a name already there is found
// and replaced, never added twice.
TEST(Declarations, NamesEqualByTextHoweverBuilt) {
  const std::string texts[] = {"", "width", "padding-bottom1", "background-color", "--a-custom-property-of-some-length"};
  for (const std::string& t : texts) {
    PropertyName a(t);
    PropertyName b(std::string_view(t.data(), t.size()));
    PropertyName source(t);
    PropertyName c(std::move(source));
    EXPECT_TRUE(a == b && b == c) << t;
    EXPECT_TRUE(source == PropertyName()) << t;
    PropertyName reused("border-top-left-radius");
    reused = std::move(c);
    EXPECT_TRUE(reused == a) << t;
    for (const std::string& other : texts) EXPECT_EQ(a == PropertyName(other), t == other) << t << " / " << other;
    Declarations d;
    d.set(a, px(1));
    d.set(PropertyName(t), px(2));
    d.insert_or_assign(t, px(3));
    ASSERT_EQ(d.size(), 1u) << t;
    EXPECT_EQ(d.at(t), px(3));
  }
}

// Values of every kind under names of every kind, through the map's
// growth, the index, take(), erase and copies: each must read back as
// written and own its memory once (the sanitizer build checks the latter).
TEST(Declarations, EveryKindOfEntrySurvivesGrowthTakeAndErase) {
  const StyleValue values[] = {
      StyleValue{Color{1, 2, 3, 4}},
      px(7),
      StyleValue{std::string("0 2px 8px rgba(0, 0, 0, 0.25) and more")},
      StyleValue{std::string("auto")},
      StyleValue{0.5f},
      StyleValue{StyleValue::Var{"--a-rather-long-custom-property-name"}},
      StyleValue{StyleValue::List{px(1), StyleValue{std::string("a text too long to be kept inline")}}},
      StyleValue{core::Gradient{core::LinearGradient{90, {{core::Color{1, 0, 0, 1}, {}}, {core::Color{0, 0, 1, 1}, 1.0f}}}}},
      StyleValue{StyleValue::Inherit{}},
      StyleValue{},
  };
  const std::string known[] = {"background-color", "border-top-left-radius", "transition-duration"};
  std::vector<std::pair<std::string, StyleValue>> want;
  for (std::size_t i = 0; i < 30; ++i) {
    const std::string name = i < std::size(known) ? known[i]
                             : i % 2 == 0         ? "w" + std::to_string(i)
                                                  : "--custom-property-number-" + std::to_string(i);
    want.emplace_back(name, values[i % std::size(values)]);
  }

  Declarations scratch;
  for (std::size_t round = 0; round < 2; ++round) {  // the second reuses the storage
    for (const auto& [name, value] : want) scratch.set(PropertyName(name), value);
    ASSERT_TRUE(holds(scratch, want));
    Declarations rule = scratch.take();
    EXPECT_TRUE(scratch.empty());
    EXPECT_EQ(scratch.find(want[0].first), scratch.end());
    ASSERT_TRUE(holds(rule, want));

    // Full to capacity, so adding grows it while the value is still read
    // from the old block.
    Declarations copy = rule;
    copy.set(PropertyName("--from-its-own-entry"), copy.find(want[2].first)->second);
    EXPECT_EQ(copy.at("--from-its-own-entry"), want[2].second);

    std::vector<std::pair<std::string, StyleValue>> rest;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (i % 3 == 1) {
        EXPECT_EQ(rule.erase(want[i].first), 1u);
      } else {
        rest.push_back(want[i]);
      }
    }
    EXPECT_TRUE(holds(rule, rest));
    EXPECT_TRUE(holds(Declarations(rule), rest));
  }
}

// take() moves every entry: however an entry came to hold what it holds (replaced by set, written
// through a reference or an iterator, built in place), the taken map must
// read it back and own it once, and the scratch must be clean for the next
// rule (the sanitizer build checks the owning).
TEST(Declarations, TakeMovesEveryEntryHoweverItWasWritten) {
  using Entries = std::vector<std::pair<std::string, StyleValue>>;
  const StyleValue text{std::string("auto")};  // short: kept inside the string
  const StyleValue long_text{std::string("0 2px 8px rgba(0, 0, 0, 0.25) and more")};
  const StyleValue var{StyleValue::Var{"--v"}};
  struct Case {
    const char* what;
    std::function<void(Declarations&)> write;
    Entries want;
  };
  const Case cases[] = {
      {"owning values between plain ones",
       [&](Declarations& d) {
         d.set(PropertyName("color"), StyleValue{Color{1, 2, 3, 4}});
         d.set(PropertyName("display"), text);
         d.set(PropertyName("width"), px(2));
         d.set(PropertyName("box-shadow"), long_text);
         d.set(PropertyName("gap"), var);
       },
       {{"color", StyleValue{Color{1, 2, 3, 4}}}, {"display", text}, {"width", px(2)}, {"box-shadow", long_text},
        {"gap", var}}},
      {"a length replaced by a text",
       [&](Declarations& d) {
         d.set(PropertyName("width"), px(1));
         d.set(PropertyName("height"), px(2));
         d.set(PropertyName("width"), text);
       },
       {{"width", text}, {"height", px(2)}}},
      {"a text replaced by a length",
       [&](Declarations& d) {
         d.set(PropertyName("width"), text);
         d.set(PropertyName("width"), px(3));
       },
       {{"width", px(3)}}},
      {"written through operator[]",
       [&](Declarations& d) {
         d.set(PropertyName("width"), px(1));
         d["width"] = text;
         d["height"] = var;
       },
       {{"width", text}, {"height", var}}},
      {"written through find and at",
       [&](Declarations& d) {
         d.set(PropertyName("width"), px(1));
         d.set(PropertyName("height"), px(1));
         d.find("width")->second = text;
         d.at("height") = long_text;
       },
       {{"width", text}, {"height", long_text}}},
      {"written through iteration",
       [&](Declarations& d) {
         d.set(PropertyName("width"), px(1));
         d.set(PropertyName("height"), px(2));
         for (auto& entry : d) entry.second = text;
       },
       {{"width", text}, {"height", text}}},
      {"a long name of its own with a length",
       [&](Declarations& d) {
         d.set(PropertyName("width"), px(1));
         d.set(PropertyName("--a-custom-property-of-some-length"), px(2));
       },
       {{"width", px(1)}, {"--a-custom-property-of-some-length", px(2)}}},
      {"built in place, new and replaced",
       [&](Declarations& d) {
         d.set_made("width", [] { return px(1); });
         d.set_made("display", [&] { return text; });
         d.set_made("--a-custom-property-of-some-length", [&] { return long_text; });
         d.set_made("width", [&] { return text; });
       },
       {{"width", text}, {"display", text}, {"--a-custom-property-of-some-length", long_text}}},
      {"built in place beside names that may share its seen bit",
       [&](Declarations& d) {
         for (const char* name : {"width", "height", "color", "opacity", "gap"}) d.set(PropertyName(name), px(1));
         for (const char* name : {"margin-bottom", "padding-top", "top", "left"}) d.set_made(name, [&] { return text; });
       },
       {{"width", px(1)}, {"height", px(1)}, {"color", px(1)}, {"opacity", px(1)}, {"gap", px(1)},
        {"margin-bottom", text}, {"padding-top", text}, {"top", text}, {"left", text}}},
      {"after an erase",
       [&](Declarations& d) {
         d.set(PropertyName("a"), text);
         d.set(PropertyName("b"), px(1));
         d.set(PropertyName("c"), long_text);
         d.erase("a");
       },
       {{"b", px(1)}, {"c", long_text}}},
  };
  Entries many;  // past the index and the entries take() keeps track of
  for (int i = 0; i < 40; ++i) {
    std::string name = "p";
    name += std::to_string(i);
    many.emplace_back(name, i % 3 == 0 ? text : i % 3 == 1 ? px(float(i)) : long_text);
  }
  Declarations scratch;
  for (int round = 0; round < 2; ++round) {  // the second reuses the storage
    for (const Case& c : cases) {
      c.write(scratch);
      Declarations rule = scratch.take();
      EXPECT_TRUE(scratch.empty()) << c.what;
      EXPECT_TRUE(holds(rule, c.want)) << c.what;
      Declarations moved = std::move(rule);
      EXPECT_TRUE(holds(moved, c.want)) << c.what;
      EXPECT_TRUE(holds(Declarations(moved).take(), c.want)) << c.what;
    }
    for (const auto& [name, value] : many) scratch.set_made(name, [&] { return value; });
    Declarations rule = scratch.take();
    EXPECT_TRUE(holds(rule, many));
  }
}

// A value written through a reference the map handed out, in an entry
// added as the map grows an index, and then taken: the taken map holds it
// and owns it alone (the sanitizer build reads the freed scratch block
// otherwise). Each way of getting the reference is one row.
TEST(Declarations, TakeKeepsAValueWrittenThroughAHandedOutReference) {
  const StyleValue text{std::string("auto")};  // short: kept inside the string
  const std::function<StyleValue&(Declarations&)> refs[] = {
      [](Declarations& d) -> StyleValue& { return d["display"]; },
      [](Declarations& d) -> StyleValue& { return d.insert_or_assign("display", px(1)).first->second; },
      [](Declarations& d) -> StyleValue& { return d.insert({"display", px(1)}).first->second; },
  };
  for (std::size_t row = 0; row < std::size(refs); ++row) {
    Declarations scratch;
    for (int i = 0; i < 23; ++i) {
      std::string name = "p";
      name += std::to_string(i);
      scratch.set(PropertyName(name), px(float(i)));
    }
    refs[row](scratch) = text;  // the 24th name
    Declarations rule = scratch.take();
    scratch = Declarations();
    EXPECT_EQ(rule.at("display"), text) << row;
  }
}

// A side shorthand stored over names already there: each longhand is
// added, or replaced where it stands when it is there already, and every
// other name keeps its value and place.
TEST(Declarations, ShorthandSidesOverNamesAlreadyThere) {
  const StyleValue one = px(1), two = px(2), text{std::string("auto")};
  struct Case {
    const char* what;
    std::vector<std::string> before;  // names there first, each px(9)
    const char* value;                // of "margin"
    const StyleValue* right;          // what the right and left sides hold
  };
  const Case cases[] = {
      {"all new", {}, "1px 2px", &two},
      {"after other names", {"width", "height", "color"}, "1px 2px", &two},
      {"after a name whose text is near a side's", {"width", "margin"}, "1px 2px", &two},
      {"one already there", {"width", "margin-left"}, "1px 2px", &two},
      {"a value owning memory", {"margin-right"}, "1px auto", &text},
      {"growing the storage", {"a", "b", "c", "d", "e", "f", "g"}, "1px 2px", &two},
  };
  for (const Case& c : cases) {
    Declarations d;
    d.reserve(8);
    for (const auto& name : c.before) d.set(PropertyName(name), px(9));
    parser::insert_with_shorthand_expansion(d, PropertyName("margin"), StyleValue{std::string(c.value)});
    std::vector<std::string> names;
    for (const auto& entry : d) names.push_back(entry.first);
    std::vector<std::string> want = c.before;
    for (const char* side : {"margin-top", "margin-right", "margin-bottom", "margin-left"}) {
      if (std::find(want.begin(), want.end(), side) == want.end()) want.push_back(side);
    }
    EXPECT_EQ(names, want) << c.what;
    for (const auto& name : c.before) {
      if (!name.starts_with("margin-")) {
        EXPECT_EQ(d.at(name), px(9)) << c.what;
      }
    }
    EXPECT_EQ(d.at("margin-top"), one) << c.what;
    EXPECT_EQ(d.at("margin-right"), *c.right) << c.what;
    EXPECT_EQ(d.at("margin-bottom"), one) << c.what;
    EXPECT_EQ(d.at("margin-left"), *c.right) << c.what;
  }
}

}  // namespace
}  // namespace lumbra2::zss
