// The reading-parameter table and its lookup.
#include "dravik_quorin/i18n/params.hpp"

#include "dravik_quorin/i18n/key_index.hpp"

namespace dravik_quorin::i18n {

namespace {

// name, Russian, Kazakh, English ({} where the entry has none); in byte order
// of the names. The Russian texts mix scripts on purpose: in "Ток A",
// "Давл. P1" and "dT ТА1" the A, P, d and T are Latin, "ТА1" is Cyrillic.
constexpr std::array<Entry, kParamCount> kParams = {{
    {"active_energy", "Акт. энергия", "Акт. энергия", "Active energy"},
    {"cos_phi", "cos φ", "cos φ", "cos φ"},
    {"current_a", "Ток A", "Ток A", "Ток A"},
    {"current_b", "Ток B", "Ток B", "Ток B"},
    {"current_c", "Ток C", "Ток C", "Ток C"},
    {"discrete_1", "Диск. выход 1", {}, "Discrete out. 1"},
    {"discrete_1_total", "Диск. выход 1 (итог)", {}, {}},
    {"energy", "Энергия", "Энергия", "Energy"},
    {"firmware_version", "Прошивка", "Firmware", "Firmware"},
    {"flow_1_ta1", "Расход В1 ТА1", {}, "Flow V1 TA1"},
    {"flow_1_ta2", "Расход В1 ТА2", {}, "Flow V1 TA2"},
    {"flow_2_ta1", "Расход В2 ТА1", {}, "Flow V2 TA1"},
    {"flow_2_ta2", "Расход В2 ТА2", {}, "Flow V2 TA2"},
    {"flow_3_ta1", "Расход В3 ТА1", {}, "Flow V3 TA1"},
    {"flow_3_ta2", "Расход В3 ТА2", {}, "Flow V3 TA2"},
    {"flow_rate", "Расход", "Шығын", "Flow rate"},
    {"flow_rate_ta1", "Расход ТА1", "Шығын ТА1", "Flow TA1"},
    {"frequency", "Частота", "Жиілік", "Frequency"},
    {"heat_return_ta1", "Тепло разб. ТА1", {}, "Heat return TA1"},
    {"heat_return_ta1_total", "Тепло разб. ТА1 (итог)", {}, {}},
    {"heat_return_ta2", "Тепло разб. ТА2", {}, "Heat return TA2"},
    {"heat_return_ta2_total", "Тепло разб. ТА2 (итог)", {}, {}},
    {"heat_supply_ta1", "Тепло отп. ТА1", {}, "Heat supply TA1"},
    {"heat_supply_ta1_total", "Тепло отп. ТА1 (итог)", {}, {}},
    {"heat_supply_ta2", "Тепло отп. ТА2", {}, "Heat supply TA2"},
    {"heat_supply_ta2_total", "Тепло отп. ТА2 (итог)", {}, {}},
    {"humidity", "Влажность", "Ылғалдылық", "Humidity"},
    {"impulse_1_ta2", "Импульс И1 ТА2", {}, "Impulse I1 TA2"},
    {"impulse_2_ta2", "Импульс И2 ТА2", {}, "Impulse I2 TA2"},
    {"impulse_3_ta2", "Импульс И3 ТА2", {}, "Impulse I3 TA2"},
    {"input_1", "Вход 1", "Input 1", "Input 1"},
    {"mass", "Масса", "Масса", "Mass"},
    {"mass_1_ta1", "Масса М1 ТА1", {}, "Mass M1 TA1"},
    {"mass_1_ta1_total", "Масса М1 ТА1 (итог)", {}, {}},
    {"mass_1_ta2", "Масса М1 ТА2", {}, "Mass M1 TA2"},
    {"mass_1_ta2_total", "Масса М1 ТА2 (итог)", {}, {}},
    {"mass_2_ta1", "Масса М2 ТА1", {}, "Mass M2 TA1"},
    {"mass_2_ta1_total", "Масса М2 ТА1 (итог)", {}, {}},
    {"mass_2_ta2", "Масса М2 ТА2", {}, "Mass M2 TA2"},
    {"mass_2_ta2_total", "Масса М2 ТА2 (итог)", {}, {}},
    {"mass_3_ta1", "Масса М3 ТА1", {}, "Mass M3 TA1"},
    {"mass_3_ta1_total", "Масса М3 ТА1 (итог)", {}, {}},
    {"mass_3_ta2", "Масса М3 ТА2", {}, "Mass M3 TA2"},
    {"mass_3_ta2_total", "Масса М3 ТА2 (итог)", {}, {}},
    {"mass_diff_ta1", "Разн. масс ТА1", {}, "Mass diff TA1"},
    {"mass_diff_ta1_total", "Разн.масс ТА1 (итог)", {}, {}},
    {"mass_diff_ta2", "Разн. масс ТА2", {}, "Mass diff TA2"},
    {"mass_diff_ta2_total", "Разн.масс ТА2 (итог)", {}, {}},
    {"model", "Модель", "Үлгі", "Model"},
    {"ns_duration_ta1", "Длит. НС ТА1", {}, "NS duration TA1"},
    {"ns_duration_ta2", "Длит. НС ТА2", {}, "NS duration TA2"},
    {"ns_flag_tb1", "НС ТВ1", {}, "NS TB1"},
    {"ns_flag_tb2", "НС ТВ2", {}, "NS TB2"},
    {"power", "Мощность", "Қуат", "Power"},
    {"pressure_1_ta1", "Давл. P1 ТА1", {}, "Press. P1 TA1"},
    {"pressure_1_ta2", "Давл. P1 ТА2", {}, "Press. P1 TA2"},
    {"pressure_2_ta1", "Давл. P2 ТА1", {}, "Press. P2 TA1"},
    {"pressure_2_ta2", "Давл. P2 ТА2", {}, "Press. P2 TA2"},
    {"pressure_3", "Давл. P3", {}, "Press. P3"},
    {"pump_status", "Насос", "Pump", "Pump"},
    {"reactive_energy", "Реакт. энергия", "Реакт. энергия", "Reactive energy"},
    {"relay_1", "Реле 1", "Реле 1", "Реле 1"},
    {"relay_2", "Реле 2", "Реле 2", "Реле 2"},
    {"relay_3", "Реле 3", "Реле 3", "Реле 3"},
    {"relay_4", "Реле 4", "Реле 4", "Реле 4"},
    {"schema_ta1", "Схема ТА1", "Schema TA1", "Schema TA1"},
    {"schema_ta2", "Схема ТА2", "Schema TA2", "Schema TA2"},
    {"temp_ambient", "Токр. среды", "Тсыртқы орта", "T ambient"},
    {"temp_cold", "Тхол.воды", "Тсуық су", "T cold water"},
    {"temp_cold_ta1", "Тхол.воды ТА1", "Тсуық ТА1", "T cold TA1"},
    {"temp_diff_ta1", "dT ТА1", {}, "dT TA1"},
    {"temp_diff_ta2", "dT ТА2", {}, "dT TA2"},
    {"temp_return_ta1", "Тобратки ТА1", "Тқайтару ТА1", "T return TA1"},
    {"temp_supply_ta1", "Тподачи ТА1", "Тберу ТА1", "T supply TA1"},
    {"temperature", "Температура", "Температура", "Temperature"},
    {"temperature_outdoor", "Тнаружная", "Тсыртқы", "T outdoor"},
    {"temperature_return", "Тобратки", "Тқайтару", "T return"},
    {"temperature_supply", "Тподачи", "Тберу", "T supply"},
    {"time_cold_loop_ta1", "Вр.хол.конт. ТА1", {}, "Cold loop time TA1"},
    {"time_cold_loop_ta1_total", "Вр.хол.конт. ТА1 (итог)", {}, {}},
    {"time_cold_loop_ta2", "Вр.хол.конт. ТА2", {}, "Cold loop time TA2"},
    {"time_cold_loop_ta2_total", "Вр.хол.конт. ТА2 (итог)", {}, {}},
    {"time_hot_flow_ta1", "Вр.гор.потока ТА1", {}, "Hot flow time TA1"},
    {"time_hot_flow_ta1_total", "Вр.гор.поток ТА1 (итог)", {}, {}},
    {"time_hot_flow_ta2", "Вр.гор.потока ТА2", {}, "Hot flow time TA2"},
    {"time_hot_flow_ta2_total", "Вр.гор.поток ТА2 (итог)", {}, {}},
    {"valve_1_position", "Задвижка 1", "Valve 1", "Valve 1"},
    {"valve_2_position", "Задвижка 2", "Valve 2", "Valve 2"},
    {"voltage_a", "Напряжение A", "Voltage A", "Voltage A"},
    {"voltage_b", "Напряжение B", "Voltage B", "Voltage B"},
    {"voltage_c", "Напряжение C", "Voltage C", "Voltage C"},
    {"volume", "Объём", "Көлемі", "Volume"},
    {"volume_1_ta1_total", "Объём В1 ТА1 (итог)", {}, "Vol. V1 TA1 (total)"},
    {"volume_1_ta2", "Объём В1 ТА2", {}, "Vol. V1 TA2"},
    {"volume_1_ta2_total", "Объём В1 ТА2 (итог)", {}, {}},
    {"volume_2_ta1", "Объём В2 ТА1", {}, "Vol. V2 TA1"},
    {"volume_2_ta1_total", "Объём В2 ТА1 (итог)", {}, {}},
    {"volume_2_ta2", "Объём В2 ТА2", {}, "Vol. V2 TA2"},
    {"volume_2_ta2_total", "Объём В2 ТА2 (итог)", {}, {}},
    {"volume_3_ta1", "Объём В3 ТА1", {}, "Vol. V3 TA1"},
    {"volume_3_ta1_total", "Объём В3 ТА1 (итог)", {}, {}},
    {"volume_3_ta2", "Объём В3 ТА2", {}, "Vol. V3 TA2"},
    {"volume_3_ta2_total", "Объём В3 ТА2 (итог)", {}, {}},
}};

// Accepts lower-case ASCII letters, digits and underscores, with no underscore at either end:
// "mass_1_ta1" passes, "Mass", "_mass" and "mass_" do not. A leading digit or a doubled underscore
// is let through.
constexpr bool snake_case(std::string_view name) {
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  // An empty name passes the loop untouched and is refused here. That test must come first,
  // because front() and back() need at least one character.
  return !name.empty() && name.front() != '_' && name.back() != '_';
}

// Evaluated at compile time, so a bad row stops the build and costs nothing at run time.
constexpr bool table_well_formed() {
  for (const Entry& e : kParams) {
    // Russian is the one language each row must have; Kazakh and English may be empty, and the
    // lookup then gives back the name.
    if (!snake_case(e.key) || e.ru.empty()) return false;
  }
  // Strict order also rules out duplicates, of which the lookup would only ever reach the first.
  // Underscore sorts after the digits but before the lower-case letters, so "flow_1_ta1" precedes
  // "flow_rate" and "temp_supply_ta1" precedes "temperature"; a name that is a prefix of another,
  // such as "discrete_1", comes first. The hash lookup itself does not rely on the order, but
  // params() promises it to its callers.
  return detail::strictly_sorted(kParams);
}

// Adding a row means raising kParamCount and this number together. With too many rows the array
// does not compile; with too few, the rest would be entries with empty names, which
// table_well_formed refuses.
static_assert(kParams.size() == 103);
// Counts rows with a non-empty text, even one that repeats another language. The other 65 of the
// 103 rows give back the name in Kazakh. Adding or dropping a translation must change this number.
static_assert(detail::count_texts(kParams, Lang::Kz) == 38);
// Leaves 22 rows without English, all of them "_total" names that have no Kazakh text either.
static_assert(detail::count_texts(kParams, Lang::En) == 81);
static_assert(table_well_formed());

// Nine bits make 512 slots for 103 entries, about one fifth full; KeyIndex demands more than twice
// as many slots as entries. The empty slots are also what ends the search for an unknown name.
// Being constexpr, the index is complete before any code runs, so other static initialisers can
// look names up.
constexpr detail::KeyIndex<kParamCount, 9> kIndex(kParams);
// The bounds come from "mass" (4) and "time_cold_loop_ta1_total" (24). The lower one matters for
// memory access: the hash reads four bytes even from the shortest key, and the lookup turns away
// names below the minimum before hashing. A table name of three bytes would lower that bound and
// break the rule.
static_assert(kIndex.min_size() == 4 && kIndex.max_size() == 24);
// A hash that spread the keys badly would show here first.
static_assert(kIndex.max_probes() <= 8);

}  // namespace

// The span refers to the constant table itself, so it and the texts in it stay valid for the whole
// run.
std::span<const Entry, kParamCount> params() { return kParams; }

std::string_view t_param(std::string_view name, Lang lang) noexcept {
  // The length check comes first: "sum" (3 bytes) returns at once. "mass_1_ta1" (10 bytes) is
  // hashed and found; in Russian it gives its title, in Kazakh the row is empty and the name comes
  // back. "MASS" has a valid length, so it is hashed, matches no row and also comes back.
  return kIndex.text(name, lang, kParams);
}

}  // namespace dravik_quorin::i18n
