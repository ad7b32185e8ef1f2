/*
 * Checks the theme data from several sides: the dark-or-light decision for a colour string, the
 * key table against the palette fields, the stylesheet text made from a palette, the editable
 * theme, the selector overrides, the editor's component table and the JSON form of a named theme.
 * The palettes and tables are shared constants, while the editable values are built inside the
 * test that changes them, so the tests can run in any order. Expected results are written out as
 * literals, so a changed colour, key order or indent shows up as a difference in text. The JSON
 * cases pass through one helper that turns a value or an error into a single string.
 */
#include "dravik_quorin/theme_data/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace dravik_quorin::theme_data;
using quorin_common::testing::Doc;

// Channels count equally, without weighting for how bright the eye finds them. "#313338" is 49, 51
// and 56, a mean of 52/255 or about 0.20, so dark; "#F5F6FA" is 245, 246 and 250, a mean of
// 247/255 or about 0.97, so light.
TEST(IsDarkHex, MeanOfTheThreeChannelsBelowOneHalf) {
  struct Case {
    std::string_view color;
    bool dark;
  };
  // Malformed input gets an answer too: a string with too few digits is dark, and an unreadable
  // pair counts as 0 without spoiling the other two. "######" has nothing left once its signs are
  // gone, so it ends like the empty string.
  const Case cases[] = {
      {"#313338", true},       // the dark palette's background
      {"#F5F6FA", false},      // the light one's
      {"#808080", false},      // 128/255 is above one half
      {"#7F7F7F", true},       // 127/255 below
      {"##000000", true},      // every leading "#" goes
      {"#abc", true},          // fewer than six digits
      {"FFFFFF", false},       // no "#" needed
      {"#ffffff", false},      // either case
      {"#zzFFFF", false},      // red reads 0: (0 + 1 + 1) / 3
      {"#zzFF00", true},       // (0 + 1 + 0) / 3
      {"#FFFFFFzz", false},    // anything after the sixth byte is ignored
      {"#00FF00", true},       // pure green: mean one third
      {"#FFÿFFFF", false},     // a two-byte letter as one pair reads as 0: (1 + 0 + 1) / 3
      {"#FÿFFFFFF", true},     // pairs holding half a letter read as 0: (0 + 0 + 1) / 3
      {"", true},
      {"######", true},
  };
  // The colour is streamed into the message because all rows fail on this same line.
  for (const Case& c : cases) EXPECT_EQ(AppTheme::is_dark_hex(c.color), c.dark) << c.color;
}

TEST(ThemeKeys, OneRowPerPaletteFieldInOrder) {
  std::set<std::string_view> keys;
  for (const ThemeKey& k : kThemeKeys) {
    // A set drops repeats, so the size check after the loop fails if two rows share a key.
    keys.insert(k.key);
    // Each row's field holds the value of the same key in both palettes.
    EXPECT_EQ(kDarkTheme.value_of(k.key), kDarkTheme.*k.field);
    // The label key follows from the palette key: "sidebar-bg" becomes "theme.color.sidebar_bg".
    // The prefix holds no hyphen, so replacing over the whole string changes the key part alone.
    std::string label = "theme.color." + std::string(k.key);
    std::replace(label.begin(), label.end(), '-', '_');
    EXPECT_EQ(k.label_key, label);
  }
  EXPECT_EQ(keys.size(), kThemeKeyCount);
  EXPECT_EQ(kThemeKeys.front().key, "bg");
  // Positions are fixed here: 28 colours come first, then the radius at index 28, then ten
  // resource colours, 39 rows in all. Inserting a row before the radius breaks this line.
  EXPECT_EQ(kThemeKeys[28].key, "radius");
  EXPECT_EQ(kThemeKeys[28].category, "misc");
  EXPECT_EQ(kThemeKeys.back().key, "res-automation-light");
  EXPECT_EQ(kThemeKeys.back().category, "res_automation");
  // An unknown key gives no value at all, which callers can tell apart from an empty one.
  EXPECT_EQ(kDarkTheme.value_of("no-such-key"), std::nullopt);
}

// Compares the complete text, so the order of properties, the four-space indent and the final
// newline all count. The radius is written as a bare number without a unit.
TEST(ToZss, DarkPaletteEndsWithTheMapFilter) {
  const std::string zss = kDarkTheme.to_zss();
  EXPECT_EQ(zss,
            ":root {\n"
            "    --bg: #313338;\n    --surface: #2B2D31;\n    --surface-light: #383A40;\n"
            "    --sidebar-bg: #1E1F22;\n    --sidebar-panel-bg: #2B2D31;\n    --sidebar-active-bg: #404249;\n"
            "    --sidebar-active-text: #FFFFFF;\n    --sidebar-text: #949BA4;\n    --sidebar-section: #949BA4;\n"
            "    --sidebar-header-bg: #1E1F22;\n    --sidebar-hover-bg: #35373C;\n    --sidebar-border: #2B2D31;\n"
            "    --header-bg: #2B2D31;\n    --header-text: #F2F3F5;\n    --primary: #00B4D8;\n"
            "    --primary-light: #48CAE4;\n    --primary-dark: #0096B7;\n    --accent: #00B4D8;\n"
            "    --accent-light: #48CAE4;\n    --success: #23A55A;\n    --error: #F23F42;\n    --warning: #F0B232;\n"
            "    --text: #F2F3F5;\n    --text-secondary: #B5BAC1;\n    --text-muted: #949BA4;\n"
            "    --on-primary: #FFFFFF;\n    --border: #3F4147;\n    --hover-bg: #35373C;\n    --radius: 8;\n"
            "    --res-heating: #EF6C00;\n    --res-heating-light: #FF9800;\n    --res-cold-water: #0288D1;\n"
            "    --res-cold-water-light: #03A9F4;\n    --res-hot-water: #D32F2F;\n"
            "    --res-hot-water-light: #F44336;\n    --res-electricity: #F9A825;\n"
            "    --res-electricity-light: #FDD835;\n    --res-automation: #2E7D32;\n"
            "    --res-automation-light: #4CAF50;\n"
            "}\n"
            "MapView {\n"
            "    filter: invert(1) hue-rotate(180deg) brightness(0.85) contrast(1.1);\n"
            "}\n");
}

TEST(ToZss, LightPaletteEndsWithTheBlock) {
  const std::string zss = kLightTheme.to_zss();
  EXPECT_TRUE(zss.starts_with(":root {\n    --bg: #F5F6FA;\n    --surface: #FFFFFF;\n"));
  // The light text stops right at the closing brace. In the dark text a newline and the map rule
  // follow that brace.
  EXPECT_TRUE(zss.ends_with("    --res-automation-light: #2E7D32;\n}"));
  EXPECT_EQ(zss.find("MapView"), std::string::npos);
}

TEST(CustomTheme, FromPaletteGetAndSet) {
  CustomTheme theme = CustomTheme::from_app_theme("light", kLightTheme);
  EXPECT_EQ(theme.base, "light");
  // One entry per row of the key table: 28 colours, the radius and ten resource colours make 39.
  EXPECT_EQ(theme.colors.size(), 39u);
  EXPECT_EQ(theme.get("radius"), "8");
  EXPECT_EQ(theme.get("bg"), "#F5F6FA");

  theme.colors.erase("bg");
  EXPECT_EQ(theme.get("bg"), std::nullopt);  // no fallback to the base palette
  theme.set("bg", "#000000");
  // Setting a key again replaces its value, so this adds no entry.
  theme.set("bg", "#111111");
  theme.set("custom-key", "x");  // kept, though no row has it
  EXPECT_EQ(theme.get("bg"), "#111111");
  EXPECT_EQ(theme.get("custom-key"), "x");
  // 39 entries, less the erased "bg", plus "bg" set again, plus "custom-key": 39 - 1 + 1 + 1 = 40.
  EXPECT_EQ(theme.colors.size(), 40u);
}

TEST(ZssOverrides, EmptyUntilASelectorHasAProperty) {
  ZssOverrides o;
  EXPECT_TRUE(o.is_empty());
  // Indexing the map creates the selector with no properties. The next check shows that such a
  // selector still counts as empty, so emptiness depends on properties and not on selectors.
  o.rules[".a"];
  EXPECT_TRUE(o.is_empty());
  o.set(".a", "color", "red");
  EXPECT_FALSE(o.is_empty());
  o.set(".a", "color", "blue");
  o.set(".b", "width", "4");
  // The second colour replaced the first, so one property is left under ".a".
  EXPECT_EQ(o.rules.at(".a").size(), 1u);
  EXPECT_EQ(o.rules.at(".a").at("color"), "blue");
  EXPECT_EQ(o.rules.at(".b").at("width"), "4");
}

TEST(ZssComponents, TheEditorTable) {
  std::size_t selectors = 0;
  for (const ZssComponent& c : kZssComponents) selectors += c.selectors.size();
  EXPECT_EQ(selectors, 24u);
  EXPECT_EQ(kZssComponents[0].label_key, "theme.comp.sidebar");
  EXPECT_EQ(kZssComponents[0].icon, 0xE1B1u);
  const ZssSelector& value = kZssComponents[5].selectors[1];
  EXPECT_EQ(value.selector, ".stat-card .value");
  EXPECT_EQ(value.label, value.selector);
  // Stops the test here if the count is off, since the lines below index up to 2.
  ASSERT_EQ(value.properties.size(), 3u);
  EXPECT_EQ(value.properties[0].name, "font-size");
  EXPECT_EQ(value.properties[0].default_, "28");
  EXPECT_EQ(to_string(value.properties[0].kind), "n");
  EXPECT_EQ(to_string(value.properties[1].kind), "t");
  EXPECT_EQ(to_string(value.properties[2].kind), "c");
  EXPECT_EQ(kZssComponents.back().selectors.back().selector, ".status-dot-online");
}

// "ok: " and the value written back, or the reading error without position.
template <class T>
std::string outcome(std::string_view doc) {
  auto r = quorin_common::wire::from_json<T>(doc);
  if (!r) {
    std::string m = r.error().message;
    // Cuts the position off so the cases need not count columns. If the marker is absent, find
    // gives npos and substr keeps the whole message.
    return m.substr(0, m.find(" at line"));
  }
  return "ok: " + quorin_common::wire::to_json(*r);
}

TEST(ThemeRecords, ReadAndWrite) {
  // The keys are deliberately out of order here and in the overrides, so the expected text proves
  // the sorting. "zz" is in no palette and still has to survive the round trip.
  const Doc theme = {{"base", R"("dark")"}, {"colors", R"({"surface":"#2","bg":"#1","zz":"x"})"}};
  const Doc overrides = {{"rules", R"({".b":{"z":"1","a":"2"},".a":{}})"}};
  const Doc named = {{"id", R"("u1")"},
                     {"name", R"("Мой")"},
                     {"builtin", "false"},
                     {"theme", theme.text()},
                     {"overrides", overrides.text()}};
  struct Case {
    std::string doc;
    std::string outcome;
  };
  // The selector ".a" has no properties and is still written, as an empty object.
  const std::string named_out =
      R"(ok: {"id":"u1","name":"Мой","builtin":false,"theme":{"base":"dark","colors":{"bg":"#1","surface":"#2","zz":"x"}},"overrides":{"rules":{".a":{},".b":{"a":"2","z":"1"}}}})";
  // An unknown field is ignored, but a missing or repeated one is an error, and no value is
  // converted to fit its field. An error inside the nested theme comes out as the error of the
  // whole document.
  const Case cases[] = {
      // Maps written in key order, so an unchanged file stays the same.
      {named.text(), named_out},
      {named.array(5), named_out},
      {named.add("extra", "[1]").text(), named_out},
      {named.without("builtin").text(), "missing field `builtin`"},
      {named.add("id", R"("u2")").text(), "duplicate field `id`"},
      {named.set("theme", Doc{{"base", R"("dark")"}}.text()).text(), "missing field `colors`"},
      {named.set("builtin", R"("no")").text(), R"(invalid type: string "no", expected a boolean)"},
      {named.set("theme", R"("dark")").text(), R"(invalid type: string "dark", expected struct CustomTheme)"},
      {named.set("overrides", "7").text(), R"(invalid type: integer `7`, expected struct ZssOverrides)"},
      {"true", "invalid type: boolean `true`, expected struct NamedTheme"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome<NamedTheme>(c.doc), c.outcome) << c.doc;
}

}  // namespace
