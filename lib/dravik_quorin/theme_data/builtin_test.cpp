/*
 * Pins the gallery's contents, the way make_builtin lays colour pairs over a base palette, and the
 * exact text of build_full_zss. Gallery sheets are also run back through lumbra2's ZSS parser, so
 * a colour text that breaks the syntax fails here. Expected sheets are written out as literals,
 * which makes a changed space or line feed in the generator visible. Several themes are looked up
 * by position, so inserting or moving a gallery entry means updating those indexes.
 */
#include "dravik_quorin/theme_data/builtin.hpp"

#include <gtest/gtest.h>

#include "lumbra2/zss/parser.hpp"

namespace {

using namespace dravik_quorin::theme_data;

// Spelled out again instead of using kMapFilterBlock, so that an edit to that constant fails these
// tests rather than passing along with them.
constexpr std::string_view kMapBlock =
    "\nMapView {\n    filter: invert(1) hue-rotate(180deg) brightness(0.85) contrast(1.1);\n}\n";

// A parse failure becomes one warning carrying the error's line, so an empty result means the text
// both parsed and raised no warnings.
std::vector<lumbra2::zss::ParseWarning> warnings_of(const std::string& text) {
  lumbra2::zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  if (!parsed) return {lumbra2::zss::ParseWarning::from_error(parsed.error(), parsed.error().line)};
  return parsed->second;
}

TEST(BuiltinThemes, TheGalleryList) {
  const auto themes = builtin_themes();
  ASSERT_EQ(themes.size(), 25u);
  EXPECT_EQ(themes.front().id, "dravik-dark");
  EXPECT_EQ(themes.front().theme, CustomTheme::from_app_theme("dark", kDarkTheme));
  EXPECT_EQ(themes[8].id, "dravik-light");
  EXPECT_EQ(themes[8].theme, CustomTheme::from_app_theme("light", kLightTheme));
  EXPECT_EQ(themes[13].name, "Rosé Pine Dawn");
  EXPECT_EQ(themes.back().id, "sand-dune");

  const NamedTheme& dracula = themes[2];
  EXPECT_EQ(dracula.id, "dracula");
  EXPECT_EQ(dracula.theme.get("bg"), "#282A36");
  EXPECT_EQ(dracula.theme.get("primary"), "#BD93F9");
  EXPECT_EQ(dracula.theme.get("hover-bg"), "#44475A");

  for (const NamedTheme& t : themes) {
    SCOPED_TRACE(t.id);
    EXPECT_TRUE(t.builtin);
    EXPECT_TRUE(t.overrides.rules.empty());
    // The map starts with the table's 39 keys, so a misspelt key in a built-in's pairs would add
    // an entry and make it 40.
    EXPECT_EQ(t.theme.colors.size(), 39u);
    // radius and the resource colours are always the base palette's.
    const AppTheme& base = t.theme.base == "light" ? kLightTheme : kDarkTheme;
    // Row 28 is "radius" and rows 29 to 38 are the ten resource colours. A row added before them
    // shifts this start.
    for (std::size_t i = 28; i < kThemeKeys.size(); ++i) {
      EXPECT_EQ(t.theme.get(kThemeKeys[i].key), base.*kThemeKeys[i].field) << kThemeKeys[i].key;
    }
    EXPECT_EQ(t.theme.get("radius"), "8");
    const std::string sheet = build_full_zss(t.theme, t.overrides);
    EXPECT_TRUE(warnings_of(sheet).empty()) << sheet;
  }
  // Built anew on each call.
  EXPECT_EQ(builtin_themes(), themes);
}

TEST(BuiltinThemes, MaterialOceanIsDark) {
  const auto themes = builtin_themes();
  const NamedTheme& ocean = themes[14];
  EXPECT_EQ(ocean.id, "material-ocean");
  // The map block ends the sheet only because the overrides are empty; user rules would come after
  // it.
  EXPECT_TRUE(build_full_zss(ocean.theme, ocean.overrides).ends_with(kMapBlock));
  EXPECT_FALSE(build_full_zss(themes[15].theme, {}).ends_with(kMapBlock));  // pure-white
}

TEST(MakeBuiltin, PairsReplaceThePalettesValues) {
  // In table order, out of it, repeated, and a key no row has: later pairs win.
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"bg", "#000001"}, {"surface", "#000003"}, {"text", "#000004"}, {"bg", "#000002"},
      {"x", "y"},        {"surface-light", "#000005"}, {"text", "#000006"}};
  const NamedTheme t = make_builtin("id", "Name", "Light", pairs);
  // The base text is kept as given, although "Light" selects the dark palette.
  EXPECT_EQ(t.theme.base, "Light");
  EXPECT_EQ(t.theme.get("sidebar-bg"), kDarkTheme.sidebar_bg);  // only exactly "light" is the light palette
  EXPECT_EQ(t.theme.get("bg"), "#000002");
  EXPECT_EQ(t.theme.get("surface"), "#000003");
  EXPECT_EQ(t.theme.get("surface-light"), "#000005");
  EXPECT_EQ(t.theme.get("text"), "#000006");
  EXPECT_EQ(t.theme.get("x"), "y");
  // 39 palette keys plus "x"; the repeated "bg" and "text" replace values and add no entry.
  EXPECT_EQ(t.theme.colors.size(), 40u);
  EXPECT_EQ(make_builtin("d", "D", "dark", {}).theme, CustomTheme::from_app_theme("dark", kDarkTheme));
}

CustomTheme theme_of(std::string base, TextMap colors) { return CustomTheme{std::move(base), std::move(colors)}; }

TEST(BuildFullZss, Shapes) {
  ZssOverrides one;
  one.set(".stat-card .value", "font-size", "30");
  ZssOverrides hollow;
  // Indexing creates selectors with empty property maps, a state ZssOverrides::set does not
  // produce. The sheet must then leave out the "User overrides" heading too.
  hollow.rules[".a"];
  hollow.rules[".b"];
  struct Case {
    const char* name;
    CustomTheme theme;
    ZssOverrides overrides;
    std::string sheet;
  };
  // The first two cases set "bg" against the base, to show that the stored colour decides the map
  // filter: #FFFFFF has a mean of 1 and gets none, even on base "dark".
  const Case cases[] = {
      {"white bg on base dark", theme_of("dark", {{"bg", "#FFFFFF"}}), {}, ":root {\n    --bg: #FFFFFF;\n}"},
      {"black bg on base light", theme_of("light", {{"bg", "#000000"}}), {},
       ":root {\n    --bg: #000000;\n}" + std::string(kMapBlock)},
      {"empty on dark", theme_of("dark", {}), {}, ":root {\n\n}" + std::string(kMapBlock)},
      {"empty on light", theme_of("light", {}), {}, ":root {\n\n}"},
      {"unknown keys ignored, table order", theme_of("light", {{"zz", "1"}, {"text", "#111111"}, {"bg", "#EEEEEE"}}),
       {}, ":root {\n    --bg: #EEEEEE;\n    --text: #111111;\n}"},
      {"one rule", theme_of("light", {}), one,
       ":root {\n\n}\n/* User overrides */\n.stat-card .value {\n    font-size: 30;\n}\n"},
      {"one rule after the map block", theme_of("dark", {}), one,
       ":root {\n\n}" + std::string(kMapBlock) + "\n/* User overrides */\n.stat-card .value {\n    font-size: 30;\n}\n"},
      {"selectors without properties", theme_of("light", {}), hollow, ":root {\n\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(build_full_zss(c.theme, c.overrides), c.sheet) << c.name;
}

// One side reads the values from a map and the other from the palette's fields, so this catches
// the two paths drifting apart.
TEST(BuildFullZss, SameAsThePalettesOwnSheet) {
  EXPECT_EQ(build_full_zss(CustomTheme::from_app_theme("dark", kDarkTheme), {}), kDarkTheme.to_zss());
  EXPECT_EQ(build_full_zss(CustomTheme::from_app_theme("light", kLightTheme), {}), kLightTheme.to_zss());
}

// An unchanged theme must give the same text (the runtime restyles
// everything when the text differs), and rules of equal specificity must
// not win by turns: selectors come in byte order, properties by name.
TEST(BuildFullZss, UserRulesInAFixedOrder) {
  ZssOverrides o;
  for (const char* sel : {".b", ".z", ".a", "Button", ".m", ".c", ".y", ".a .b"}) {
    for (const char* prop : {"z-index", "color", "a", "width", "m"}) o.set(sel, prop, "1");
  }
  const CustomTheme theme = theme_of("light", {});
  const std::string first = build_full_zss(theme, o);
  ZssOverrides copy;
  for (const auto& [sel, props] : o.rules) {
    for (const auto& [name, value] : props) copy.set(sel, name, value);
  }
  // Asks for at least 64 buckets, which can change the copy's iteration order while its contents
  // stay equal. The text must not follow that order.
  copy.rules.rehash(64);
  EXPECT_EQ(build_full_zss(theme, copy), first);
  EXPECT_EQ(build_full_zss(theme, o), first);

  // Searches begin with a line feed so that ".b" is found as a rule of its own and not inside ".a
  // .b".
  const auto at = [&](std::string_view s) { return first.find(s); };
  EXPECT_LT(at("\n.a {"), at("\n.a .b {"));
  EXPECT_LT(at("\n.a .b {"), at("\n.b {"));
  EXPECT_LT(at("\n.y {"), at("\n.z {"));
  EXPECT_LT(at("\n.z {"), at("\nButton {"));  // byte order: '.' before 'B'
  // Runs on into the next rule's first line, which also shows that no blank line separates two
  // rules.
  const std::string_view rule = "\n.c {\n    a: 1;\n    color: 1;\n    m: 1;\n    width: 1;\n    z-index: 1;\n}\n.m {";
  EXPECT_EQ(first.substr(at("\n.c {"), rule.size()), rule);
}

}  // namespace
