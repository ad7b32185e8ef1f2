/*
 * Checks the parameter titles from three sides: chosen rows against literal texts, unknown names
 * against the caller's own view, and each table row against its own lookup. Compile-time checks at
 * the end settle which argument types the lookup accepts.
 */
#include "dravik_quorin/i18n/params.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dravik_quorin::i18n {
namespace {

struct Case {
  std::string_view name;
  std::string_view ru, kz, en;  // the name itself where the entry has no text
};

TEST(Params, Texts) {
  const Case cases[] = {
      {"mass_1_ta1", "Масса М1 ТА1", "mass_1_ta1", "Mass M1 TA1"},
      {"heat_supply_ta1_total", "Тепло отп. ТА1 (итог)", "heat_supply_ta1_total", "heat_supply_ta1_total"},
      {"volume_1_ta1_total", "Объём В1 ТА1 (итог)", "volume_1_ta1_total", "Vol. V1 TA1 (total)"},
      {"current_a", "Ток A", "Ток A", "Ток A"},
      {"relay_1", "Реле 1", "Реле 1", "Реле 1"},
      {"firmware_version", "Прошивка", "Firmware", "Firmware"},
      {"cos_phi", "cos φ", "cos φ", "cos φ"},
      // The shortest and the longest names.
      {"mass", "Масса", "Масса", "Mass"},
      {"time_cold_loop_ta1_total", "Вр.хол.конт. ТА1 (итог)", "time_cold_loop_ta1_total", "time_cold_loop_ta1_total"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t_param(c.name, Lang::Ru), c.ru) << c.name;
    EXPECT_EQ(t_param(c.name, Lang::Kz), c.kz) << c.name;
    EXPECT_EQ(t_param(c.name, Lang::En), c.en) << c.name;
  }
}

// The letters that look alike keep their scripts: Latin A in "Ток A" and P
// in "Давл. P1", Cyrillic ТА in "ТА1".
TEST(Params, MixedScripts) {
  EXPECT_EQ(t_param("current_a", Lang::Ru), "\xD0\xA2\xD0\xBE\xD0\xBA A");
  // The literal is split before "1" because a hex escape takes in every hex digit that follows it.
  EXPECT_EQ(t_param("pressure_1_ta1", Lang::Ru), "\xD0\x94\xD0\xB0\xD0\xB2\xD0\xBB. P1 \xD0\xA2\xD0\x90" "1");
  EXPECT_EQ(t_param("temp_diff_ta1", Lang::Ru), "dT \xD0\xA2\xD0\x90" "1");
}

TEST(Params, MissesReturnTheCallersView) {
  // The names are slices of one buffer, so most have no terminator after them and a lookup that
  // read past the view would see the neighbouring text.
  const std::string buffer = "volume_1_ta1 MASS mass  sum mass_1_ta1_totalx time_cold_loop_ta1_totals";
  // Four of the slices have a length within the table's 4 to 24 bytes and reach the hash; "sum",
  // the empty view and the last name, at 25 bytes, are turned away by length alone.
  for (std::string_view name : {std::string_view(buffer).substr(0, 12), std::string_view(buffer).substr(13, 4),
                                std::string_view(buffer).substr(18, 5), std::string_view(buffer).substr(24, 3),
                                std::string_view(buffer).substr(28, 17), std::string_view(buffer).substr(46),
                                std::string_view(buffer).substr(0, 0)}) {
    for (Lang lang : {Lang::Ru, Lang::Kz, Lang::En}) {
      const std::string_view got = t_param(name, lang);
      // Comparing pointers is stricter than comparing text: an equal copy would fail.
      EXPECT_EQ(got.data(), name.data()) << name;
      EXPECT_EQ(got.size(), name.size()) << name;
    }
  }
}

TEST(Params, EveryNameFindsItsOwnEntry) {
  // The expected texts come from the table itself, so this catches lookup errors and not wrong
  // titles.
  for (const Entry& e : params()) {
    EXPECT_EQ(t_param(e.key, Lang::Ru), e.ru);
    EXPECT_EQ(t_param(e.key, Lang::Kz), e.kz.empty() ? e.key : e.kz);
    EXPECT_EQ(t_param(e.key, Lang::En), e.en.empty() ? e.key : e.en);
  }
}

template <class K>
concept Titled = requires(K&& k) { t_param(std::forward<K>(k), Lang::Ru); };
static_assert(Titled<std::string_view> && Titled<const char*> && Titled<std::string&>);
// Choosing a deleted overload makes the concept false. The const case needs its own overload, as a
// const temporary would otherwise convert to string_view.
static_assert(!Titled<std::string> && !Titled<const std::string>);

}  // namespace
}  // namespace dravik_quorin::i18n
