/*
 * Checks the language helpers and the lookup `t` from three sides: a few sample texts, keys that
 * must miss, and the whole table against a key list spelled out in the test. The misses are
 * checked by address as well as by length, because `t` promises to hand back the very view it was
 * given. Static assertions cover which string types `t` accepts at compile time. The key list and
 * the table are compared in both directions, so a change to the table's keys or to its missing
 * Kazakh texts has to be made in the list too.
 */
#include "dravik_quorin/i18n/translations.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dravik_quorin::i18n {
namespace {

// Parsing is exact and falls back to Russian, so the cases come in two groups: four spellings that
// name another language, and a list of near misses that must all end at the fallback.
TEST(Lang, CodesLabelsAndCycle) {
  EXPECT_EQ(parse_lang_code("KZ"), Lang::Kz);
  EXPECT_EQ(parse_lang_code("kz"), Lang::Kz);
  EXPECT_EQ(parse_lang_code("EN"), Lang::En);
  EXPECT_EQ(parse_lang_code("en"), Lang::En);
  // "ru" and "RU" arrive at Russian through the same fallback as "de" or the empty string, since
  // the parser has no branch for them. "kz " and " en" show that blanks are not trimmed. "Kz" is
  // also what `debug_name` gives, so a debug text does not parse back to its language.
  for (const char* code : {"Kz", "eN", "", "ru", "RU", "de", "kz ", " en", "kazakh"}) {
    EXPECT_EQ(parse_lang_code(code), Lang::Ru) << code;
  }
  // The two spellings must not be swapped: `to_string` gives the lower-case settings code and
  // `label` the upper-case one.
  EXPECT_EQ(to_string(Lang::Kz), "kz");
  EXPECT_EQ(label(Lang::Kz), "KZ");
  // A code written to the settings must read back as the same language. The parser accepts the
  // labels as well, but the debug texts only for Russian.
  for (Lang l : {Lang::Ru, Lang::Kz, Lang::En}) EXPECT_EQ(parse_lang_code(to_string(l)), l);
  // The last step checks the wrap: En is 2, and (2 + 1) % 3 is 0, which is Ru.
  EXPECT_EQ(next(Lang::Ru), Lang::Kz);
  EXPECT_EQ(next(Lang::Kz), Lang::En);
  EXPECT_EQ(next(Lang::En), Lang::Ru);
}

// One expected lookup in all three languages. The columns hold what `t` answers, not what the
// table stores, so a missing text is written here as the key.
struct Case {
  std::string_view key;
  std::string_view ru, kz, en;
};

// Each sample goes through `t` in every language, with the key printed on failure because the loop
// would otherwise hide which row broke.
TEST(Translations, Texts) {
  // "meta.apartment" has no Kazakh text, so its Kazakh column repeats the key. In
  // "dashboard.traffic.period_h" the `{h}` comes back unfilled, and its place differs by language:
  // the Kazakh text starts with it.
  const Case cases[] = {
      {"page.devices", "Приборы", "Аспаптар", "Devices"},
      {"meta.apartment", "Квартира", "meta.apartment", "Apartment"},
      {"dashboard.traffic.period_h", "за {h} ч", "{h} сағ ішінде", "last {h}h"},
      {"status.online", "Онлайн", "Онлайн", "Online"},
      {"status.total_devices", "Приборов:", "Аспаптар:", "Devices:"},
      {"device.vzlet_tsrv03x", "Взлёт ТСРВ-03x", "Взлёт ТСРВ-03x", "Vzlet TSRV-03x"},
      // The shortest and the longest keys.
      {"unit.mb", "МБ", "МБ", "MB"},
      {"settings.rebuild_archive_status_desc", "Пересчитать сводку наличия архивов по всем приборам",
       "Барлық аспаптар бойынша мұрағаттардың бар-жоғын қайта есептеу",
       "Recalculate archive availability for all devices"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one run reports all
  // the wrong texts.
  for (const Case& c : cases) {
    EXPECT_EQ(t(c.key, Lang::Ru), c.ru) << c.key;
    EXPECT_EQ(t(c.key, Lang::Kz), c.kz) << c.key;
    EXPECT_EQ(t(c.key, Lang::En), c.en) << c.key;
  }
}

// A miss answers with the caller's own view, not a copy.
TEST(Translations, MissesReturnTheCallersView) {
  // All keys are cut from one string that lives to the end of the test, which gives each view a
  // known address and leaves most of them without a terminating zero. They vary a real key by
  // case, by a blank on either side, by a missing last letter or by extra characters at the end.
  const std::string buffer = "page.admin|PAGE.DEVICES|page.devices |page|page.devices.x|Page.devices|"
                             " page.devices|page.device|settings.rebuild_archive_status_descx|meta.apartment";
  std::vector<std::string_view> keys;
  // Splits at the bars. The first piece is "page.admin": `at` is 0, the bar is at 10, and the next
  // piece starts at 11. The `<=` would also yield an empty last piece if the string ended in a
  // bar.
  for (std::size_t at = 0; at <= buffer.size();) {
    // For the last piece `find` gives npos, which the minimum turns into the string's size. `at`
    // then becomes size + 1 and the loop ends.
    const std::size_t bar = std::min(buffer.find('|', at), buffer.size());
    keys.push_back(std::string_view(buffer).substr(at, bar - at));
    at = bar + 1;
  }
  // Its length is zero but its pointer is the buffer's start, so the address check below can tell
  // it from a default view, whose pointer is null.
  keys.push_back(std::string_view(buffer).substr(0, 0));  // the empty key
  for (std::string_view key : keys) {
    for (Lang lang : {Lang::Ru, Lang::Kz, Lang::En}) {
      // This key is in the table with Russian and English texts, so only Kazakh is a miss. There
      // the entry's own key has the same letters as the caller's, and only the address shows which
      // of the two came back.
      if (key == "meta.apartment" && lang != Lang::Kz) continue;
      const std::string_view got = t(key, lang);
      // On `const char*` EXPECT_EQ compares the pointers, not the characters, which is the point
      // here. The size is checked separately because a longer or shorter view could start at the
      // same place.
      EXPECT_EQ(got.data(), key.data()) << key;
      EXPECT_EQ(got.size(), key.size()) << key;
    }
  }
}

// A key embedded in a longer text is looked up by its own bytes only.
TEST(Translations, KeyInsideLongerText) {
  // The 12 bytes from offset 1 are "page.devices", with an "x" directly after them. A lookup that
  // ignored the view's length and read on would search for "page.devicesx" and miss.
  const std::string text = "xpage.devicesx";
  EXPECT_EQ(t(std::string_view(text).substr(1, 12), Lang::En), "Devices");
}

// Asks whether a call to `t` with an argument of this type and value category compiles. Choosing a
// deleted overload makes the requirement false instead of stopping the build, so the bans can be
// asserted like the permitted types.
template <class K>
concept Translatable = requires(K&& k) { t(std::forward<K>(k), Lang::Ru); };
static_assert(Translatable<std::string_view>);
// The `const char*` overload is what makes this call possible: without it, the conversions to
// `std::string_view` and to `std::string&&` would rank equally and the call would be ambiguous.
static_assert(Translatable<const char*>);
// A named string is an lvalue, which cannot bind to the deleted `&&` overloads, so it converts to
// a view. The caller's string must outlive the answer.
static_assert(Translatable<std::string&>);
static_assert(Translatable<const std::string&>);
// A temporary binds to the deleted `std::string&&` overload, which beats the conversion to a view.
static_assert(!Translatable<std::string>);
// A const temporary cannot bind to `std::string&&`, so without its own deleted overload it would
// convert to a view and be accepted.
static_assert(!Translatable<const std::string>);

// Every key of the table, by area: "name*" has no Kazakh text.
constexpr std::pair<std::string_view, std::string_view> kKeyList[] = {
    {"archive", "daily emergency hourly integral month_view monthly no_data select_device year_view"},
    {"auth", "display_name error.invalid_credentials error.network error.token_expired error.user_exists "
             "error.weak_password login login_btn logout password register register_btn server_url subtitle username"},
    {"breadcrumb", "clear_history history history_empty"},
    {"btn", "add add_device add_facility add_field add_rule back cancel create delete edit geocode import_xls poll "
            "readings request save summary"},
    {"col", "address city coordinates date device devices interval linked_devices location name parameter resource "
            "rule serial status time type unit value"},
    {"common", "edit save"},
    {"dashboard", "by_resource device_status devices events.last_seen events.never_read events.no_faults "
                  "events.no_recent events.no_unread events.tab_faults events.tab_recent events.tab_unread "
                  "last_reading latest_readings map.enter_fullscreen map.exit_fullscreen map.no_address "
                  "map.search_hint online readings resource_dist schedules traffic.empty traffic.period_h "
                  "traffic.title"},
    {"device", "aswega dravik_automatic ergomera125 karat307 km5 magika sks3 spt941 tv7 uvr_t_m2 vkt7 vzlet_tsrv024 "
               "vzlet_tsrv026 vzlet_tsrv03x vzlet_tsrv042 vzlet_tsrv043"},
    {"device_category", "automation custom electricity_meter heat_calculator water_meter"},
    {"devices", "count view.cards view.table"},
    {"dialog", "add_device add_facility add_meta_field confirm_delete confirm_delete_device rule_title"},
    {"drivers", "connection_url devices devices_count dravik_automatic.description no_devices reconnect_interval "
                "status.connected status.disconnected status.error status.server_offline time_correction "
                "time_threshold"},
    {"facilities", "count devices_count linked_devices no_devices view.cards view.table"},
    {"field", "address all_data_types all_types bar_color batch_pause_secs batch_size city coordinates created_at "
              "data_types days_of_week device_id device_type device_type_filter duration_min enabled facility host "
              "linked_devices location max_devices meta_key meta_value modbus_address name optional period_days "
              "period_from period_to periodicity poll_period port priority resource_type retry_delay_mins rule_name "
              "serial_number time_start updated_at"},
    {"filter", "all clear_all client complete_data connection device_type ip_host no_data partial_data port "
               "reading_status server with_errors"},
    {"geocode", "not_found searching"},
    {"global", "connections daily_limit_mb max_concurrent quiet_from quiet_hint quiet_hours quiet_to retry "
               "retry_delay retry_on_failure traffic"},
    {"group", "connection custom dtu general location service verification"},
    {"header", "manage_accounts"},
    {"interval", "days hours minutes"},
    {"login", "back_to_list new_server select_server"},
    {"map", "no_location"},
    {"meta", "address apartment* call* city commissioning* commissioning_date* communication_device* "
             "connection_scheme* connection_type* consumer contact_persons* contract_number* current_frequency* "
             "current_measurement_time* daily_archive* device_number device_status dismounted* district* "
             "dtu_hardware_version dtu_model dtu_note dtu_serial_imei dtu_software dtu_status exchange_protocol* "
             "gsm_number heat_systems* hourly_archive* house_number* input_number* installed* ip_address "
             "last_connection* last_disconnection* last_verification* name network_address* next_verification* "
             "note object_type* polling_frequency* port report_summer* report_winter* responsible_persons* "
             "scheme_summer* scheme_winter* service_organization* service_provider* specialization* status_code "
             "street tech_note* technician* temperature_schedule* territory* type version warnings*"},
    {"page", "archive dashboard devices facilities readings scheduler schedules settings"},
    {"period", "all_data current_month date_range last_n_days since_commissioning"},
    {"poll", "archive by_index by_period clear_log connection current daily data_type emergency events from hourly "
             "integral log log_empty log_placeholder max_records monthly period progress protected start "
             "start_index status_connecting status_done status_error status_identifying status_idle "
             "status_reading stop title to"},
    {"print", "page"},
    {"priority", "high normal"},
    {"reading", "daily daily_short errors hourly hourly_short monthly monthly_short"},
    {"readings", "average daily export_csv export_excel export_failed export_pdf export_success from hourly loading "
                 "monthly no_data page_layout_a4 preset.custom preset.day preset.month preset.quarter preset.week "
                 "preset.year print print_preview select_device title to totals"},
    {"report", "address consumer contract daily_subtitle device hourly_subtitle monthly_subtitle period records "
               "scheme title"},
    {"resource", "automation cold_water electricity heating hot_water"},
    {"scheduler", "active_rules control devices_count devices_short empty empty_hint journal no_journal pause_btn "
                  "paused protocol_log rule run_now running start stop stopped"},
    {"search", "placeholder"},
    {"section", "basic_info connection device_info location_map"},
    {"settings", "about_app accounts active_account add_account add_server appearance assembly_timeout cancel "
                 "connect_retries connect_timeout connect_to_view data_refresh description drivers "
                 "expected_records_per_day general loading logo minimize_to_tray minimize_to_tray_hint "
                 "overwrite_existing poll.traffic_period poll_settings port read_retries rebuild "
                 "rebuild_archive_status rebuild_archive_status_desc rebuilding rebuilt_docs refresh.10s "
                 "refresh.300s refresh.30s refresh.60s refresh.realtime refresh_interval remove_account "
                 "remove_server response_timeout save saved server server_connection server_name server_status "
                 "server_url server_version servers supported_drivers switch_account version window_behavior"},
    {"sidebar", "about connection every_5_min every_6_hours every_hour overview"},
    {"sort", "errors_desc label name_asc reading_complete reading_incomplete"},
    {"status", "active_rules checking crc disabled enabled max_connections no_connection offline ok online timeout "
               "total_devices traffic_limit unlimited"},
    {"tab", "global_rules schedule"},
    {"theme", "base_theme cat.header cat.layout cat.misc cat.res_automation cat.res_cold_water cat.res_electricity "
              "cat.res_heating cat.res_hot_water cat.semantic cat.sidebar cat.status cat.text color.accent "
              "color.accent_light color.bg color.border color.error color.header_bg color.header_text "
              "color.hover_bg color.on_primary color.primary color.primary_dark color.primary_light color.radius "
              "color.res_automation color.res_automation_light color.res_cold_water color.res_cold_water_light "
              "color.res_electricity color.res_electricity_light color.res_heating color.res_heating_light "
              "color.res_hot_water color.res_hot_water_light color.sidebar_active_bg color.sidebar_active_text "
              "color.sidebar_bg color.sidebar_border color.sidebar_header_bg color.sidebar_hover_bg "
              "color.sidebar_panel_bg color.sidebar_section color.sidebar_text color.success color.surface "
              "color.surface_light color.text color.text_muted color.text_secondary color.warning comp.cards "
              "comp.chip comp.floating_window comp.header comp.inputs comp.pages comp.sidebar comp.statusbar "
              "comp.table components dark gallery.builtin gallery.custom gallery.rename gallery.title light "
              "mode.advanced mode.basic reset save select_component"},
    {"unit", "mb"},
    {"view", "day week"},
};

// The table holds exactly the listed keys, and lacks a Kazakh text exactly
// where the list says so; every key answers with a text of its own entry.
TEST(Translations, KeyListAndMissingKazakh) {
  // Sets make the comparison independent of order, but they also swallow duplicates, which
  // therefore have to be caught while inserting.
  std::set<std::string> listed, without_kz;
  for (const auto& [area, names] : kKeyList) {
    // Names are separated by whitespace alone and may contain dots: "auth" with "error.network"
    // gives "auth.error.network". A list broken over several literals needs a blank at each break,
    // or the two names around it would join into one.
    std::istringstream words{std::string(names)};
    for (std::string name; words >> name;) {
      // The star is a mark, not part of the key, so it is removed before the key is built:
      // "apartment*" under "meta" puts "meta.apartment" into both sets.
      const bool starred = name.ends_with('*');
      if (starred) name.pop_back();
      const std::string key = std::string(area) + "." + name;
      // `second` is false when the key was already there, so a name listed twice in an area fails
      // here.
      EXPECT_TRUE(listed.insert(key).second) << key;
      if (starred) without_kz.insert(key);
    }
  }
  // The same number as kTranslationCount, which fixes the length of the table. With 550 distinct
  // keys listed and the sets equal below, no key can stand twice in the table.
  EXPECT_EQ(listed.size(), 550u);
  // All 40 starred names are in the "meta" area.
  EXPECT_EQ(without_kz.size(), 40u);

  // The table's side of the comparison, gathered in the same form as the list's.
  std::set<std::string> held, held_without_kz;
  for (const Entry& e : translations()) {
    held.insert(std::string(e.key));
    if (e.kz.empty()) held_without_kz.insert(std::string(e.key));
    // Russian and English are compared without a fallback. If either text were empty, `t` would
    // answer with the key and the check would fail, so these two lines also demand both texts of
    // every entry.
    EXPECT_EQ(t(e.key, Lang::Ru), e.ru);
    EXPECT_EQ(t(e.key, Lang::En), e.en);
    // Kazakh alone may be missing, and then the key is the expected answer.
    EXPECT_EQ(t(e.key, Lang::Kz), e.kz.empty() ? e.key : e.kz);
  }
  // A new translation needs its name in the list and a higher count above, besides its entry in
  // the table.
  EXPECT_EQ(held, listed);
  // Giving a starred key its Kazakh text fails here until the star is removed and the count of 40
  // lowered.
  EXPECT_EQ(held_without_kz, without_kz);
}

}  // namespace
}  // namespace dravik_quorin::i18n
