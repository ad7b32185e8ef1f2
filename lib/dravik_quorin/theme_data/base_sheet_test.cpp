/*
 * Checks the built-in base sheet by parsing it with the real ZSS reader and looking at the rules
 * and variables that come out. Expected values are written as sheet text and read by value_of()
 * with that same reader, so both sides of a comparison have the same form. folded() merges the
 * rules of one selector and declared() picks a property from the result. Where a var() has to be
 * followed, a StyleEngine resolves it first; elsewhere the references themselves are compared. The
 * last test holds the sheet against fixed lists of classes and widget types.
 */
#include "dravik_quorin/theme_data/base_sheet.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace dravik_quorin::theme_data;
namespace zss = lumbra2::zss;

// What one parse gave: the rules and variables it kept, and its complaints about the rest.
struct Parsed {
  zss::StyleSheet sheet;
  std::vector<zss::ParseWarning> warnings;
};

Parsed parse(std::string_view text) {
  zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  // A parse that fails outright becomes an empty sheet with one warning, so a test that looks at
  // the warnings reports it like any other complaint.
  if (!parsed) return {{}, {zss::ParseWarning::from_error(parsed.error(), parsed.error().line)}};
  return {std::move(parsed->first), std::move(parsed->second)};
}

// Parsed on first use and shared by the tests. The warnings are dropped here;
// ParsesWithoutWarnings parses the text again to see them.
const zss::StyleSheet& sheet() {
  static const zss::StyleSheet s = parse(base_sheet()).sheet;
  return s;
}

// How the sheet reader reads `text` as the value of `property`.
zss::StyleValue value_of(std::string_view property, std::string_view text) {
  // Wraps the text in a one-rule sheet: ("font-size", "22") is parsed as ".x { font-size: 22; }".
  const Parsed p = parse(".x { " + std::string(property) + ": " + std::string(text) + "; }");
  EXPECT_TRUE(p.warnings.empty());
  // at(0) throws if the reader dropped the rule. The property has to be one that the reader keeps
  // under its own name, as the result of find() is used unchecked.
  return p.sheet.rules.at(0).declarations.find(property)->second;
}

// The declarations of every rule written for exactly `selector`, later
// rules over earlier ones (they have one specificity).
zss::Declarations folded(std::string_view selector) {
  zss::Declarations out;
  for (const zss::StyleRule& r : sheet().rules) {
    // The whole selector text has to match: ".driver-card" does not pick up ".driver-card:hover",
    // nor does ".primary" pick up "Button.primary".
    if (std::string_view(r.selector_text) != selector) continue;
    // Overwrites by property, so one that a later rule does not repeat keeps its value from an
    // earlier rule.
    for (const auto& [name, value] : r.declarations) out.insert_or_assign(name, value);
  }
  return out;
}

// A missing property gives a static Empty value, so a comparison with a real value fails in the
// normal way and the returned reference stays valid. For a property that is present the reference
// points into `d`, which must outlive it.
const zss::StyleValue& declared(const zss::Declarations& d, std::string_view property) {
  static const zss::StyleValue missing{zss::StyleValue::Empty{}};
  const auto it = d.find(property);
  return it == d.end() ? missing : it->second;
}

TEST(BaseSheet, ParsesWithoutWarnings) {
  const Parsed p = parse(base_sheet());
  for (const auto& w : p.warnings) ADD_FAILURE() << w.line << " " << w.message;
  // A lower bound, so rules can be added freely, while a sheet that lost a large part of its text
  // fails.
  EXPECT_GT(p.sheet.rules.size(), 450u);
  // The text is joined from pieces, and this shows that it still begins with its opening comment.
  EXPECT_TRUE(base_sheet().starts_with("/*"));
}

// Pins the exact number of variables, samples some values, then compares the names with the theme
// key table.
TEST(BaseSheet, RootVariables) {
  // The palette's 29 without the resource colours, six of its own, and
  // three that pages read.
  EXPECT_EQ(sheet().variables.size(), 38u);
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"--header-bg", "#313338"},      {"--bg", "#313338"},          {"--radius", "8"},
      {"--danger", "#F23F42"},         {"--primary-rgb", "0, 180, 216"}, {"--surface-rgb", "43, 45, 49"},
      {"--surface-hover", "#35373C"}, {"--background", "#313338"},
  };
  // These texts are read as values of `color`, even the radius and the bare number triples,
  // because a variable is stored without knowing which property will use it. "8" therefore has to
  // read the same in both places.
  for (const auto& [name, text] : expected) {
    const zss::StyleValue* v = sheet().get_variable(name);
    // Stops the test at a missing variable, since the next line dereferences the pointer.
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(*v, value_of("color", text)) << name;
  }
  for (const ThemeKey& k : kThemeKeys) {
    // Works both ways: a key without the "res-" prefix must have its variable, and a key with it
    // must not. The base sheet thus leaves the resource colours undefined, although its rules
    // refer to them.
    EXPECT_EQ(sheet().get_variable("--" + std::string(k.key)) != nullptr, !k.key.starts_with("res-")) << k.key;
  }
}

// The value reader has no var() fallback: a declaration written with one
// drops its whole rule, so the sheet writes what the fallback gives.
TEST(BaseSheet, NoVarFallbacks) {
  // Shows the limit itself on a small sheet. If the reader learns fallbacks, this line fails and
  // the restriction on the base sheet can be reconsidered.
  EXPECT_FALSE(parse(".t { color: red; header-bg: var(--surface-alt, var(--hover-bg)); }").warnings.empty());
  // The search text stops before any comma or closing bracket, so it finds a plain reference to
  // the variable as well as one with a fallback.
  EXPECT_EQ(base_sheet().find("var(--surface-alt"), std::string_view::npos);
  EXPECT_EQ(base_sheet().find("var(--primary-soft"), std::string_view::npos);

  zss::StyleEngine engine(sheet());
  const zss::Declarations table = folded(".readings-table");
  const zss::StyleValue hover = engine.resolve_value(zss::StyleValue{zss::StyleValue::Var{"--hover-bg"}});
  EXPECT_EQ(hover, value_of("color", "#35373C"));
  // These four properties have to resolve to the colour of --hover-bg. One that is missing from
  // the table rule resolves from the Empty value and shows up as a mismatch.
  for (const char* p : {"header-bg", "row-hover-bg", "row-selected-bg", "row-striped-bg"}) {
    EXPECT_EQ(engine.resolve_value(declared(table, p)), hover) << p;
  }
  EXPECT_EQ(engine.resolve_value(declared(folded("Button.primary"), "color")), value_of("color", "#FFFFFF"));
}

// The expected values are those left once the rules of a selector are laid over each other in
// sheet order. Moving a rule in the sheet can therefore break this test without any value being
// edited.
TEST(BaseSheet, LaterRulesOfOneSelectorWin) {
  const zss::Declarations title = folded(".page-title");
  EXPECT_EQ(declared(title, "font-size"), value_of("font-size", "22"));
  EXPECT_EQ(declared(title, "font-weight"), value_of("font-weight", "700"));
  const zss::Declarations nav = folded(".settings-nav");
  EXPECT_EQ(declared(nav, "width"), value_of("width", "253"));
  // Compared unresolved: the declaration has to name --sidebar-bg, and a literal of the same
  // colour would fail.
  EXPECT_EQ(declared(nav, "background"), value_of("background", "var(--sidebar-bg)"));
  const zss::Declarations hover = folded(".driver-card:hover");
  EXPECT_EQ(declared(hover, "border-color"), value_of("border-color", "var(--primary)"));
  // The offsets, blur and colour are compared as one parsed value, so spacing in the sheet does
  // not matter but the form of the colour may.
  EXPECT_EQ(declared(hover, "box-shadow"), value_of("box-shadow", "0 2 12 rgba(0, 180, 216, 0.08)"));
}

TEST(BaseSheet, ResourceBadges) {
  for (const char* r : {"heating", "cold-water", "hot-water", "electricity", "automation"}) {
    const zss::Declarations d = folded(".res-badge-" + std::string(r));
    // Electricity alone has dark text. The string_view makes this a comparison of characters;
    // between `r` and a plain literal it would compare pointers.
    EXPECT_EQ(declared(d, "color"), value_of("color", r == std::string_view("electricity") ? "#1A1A1A" : "#FFFFFF"))
        << r;
    // Checks the reference and not a colour, as the base sheet has no --res- variable to resolve
    // it with.
    EXPECT_EQ(declared(d, "background"), value_of("background", "var(--res-" + std::string(r) + ")")) << r;
  }
}

// The "-rgb" triples are only the base sheet's, so translucent accents keep
// the dark palette's colour under every theme.
TEST(BaseSheet, TranslucentAccentsKeepTheBaseTriples) {
  const auto themes = builtin_themes();
  const NamedTheme& dracula = themes[2];
  // The theme is picked by position, so a reordered built-in table stops here and does not lead to
  // puzzling colour mismatches below.
  ASSERT_EQ(dracula.id, "dracula");
  zss::StyleEngine engine(sheet());
  // Loaded second, so the theme's variables take the place of the base sheet's.
  engine.load_additional_stylesheet(parse(build_full_zss(dracula.theme, dracula.overrides)).sheet);
  // Proves that the theme took effect. Without this the next check would also pass if the theme
  // sheet had been ignored.
  EXPECT_EQ(engine.resolve_value(zss::StyleValue{zss::StyleValue::Var{"--primary"}}), value_of("color", "#BD93F9"));
  const zss::Declarations active = folded(".theme-item-active");
  // The accent stays at 0, 180, 216 although --primary is now #BD93F9, because the theme sheet
  // leaves the triple alone.
  EXPECT_EQ(engine.resolve_value(declared(active, "background")), value_of("background", "rgba(0, 180, 216, 0.12)"));
}

// Class names separated by blanks and line breaks, without the leading dot. A name added or
// removed here also changes the count that EveryClassAndWidgetTypeHasARule expects.
constexpr std::string_view kVocabulary = R"(
    grow grow-2 grow-3 icon-rail sidebar-logo sidebar-divider icon-btn icon-btn-hover icon-btn-active
    settings-nav sidebar-tooltip app-header page-title search-field lang-btn theme-menu-btn theme-menu-panel
    theme-menu-divider theme-item theme-item-active status-dot-online status-dot-offline status-dot-checking
    app-breadcrumb breadcrumb-history-btn breadcrumb-history-icon disabled account-chip account-chip-text
    stat-card value label content-card modal-card modal-divider primary secondary text danger res-badge
    res-badge-heating res-badge-cold-water res-badge-hot-water res-badge-electricity res-badge-automation
    status-bar status-bar-text status-bar-version status-bar-icon status-bar-divider scheduler-status-btn
    scheduler-dot-running scheduler-dot-paused scheduler-dot-stopped scheduler-dot-inactive
    driver-devices-tooltip content-area section-title t-text t-primary t-accent t-success t-error t-warning
    t-muted t-secondary t-active-icon t-default t-strong t-h1 t-h2 t-h3 t-h4 t-monospace devices-count
    t-res-heating t-res-cold-water t-res-hot-water t-res-electricity t-res-automation dashboard-stats
    chart-container status-item traffic-card traffic-card-title traffic-card-period traffic-row
    traffic-row-poor traffic-device-name traffic-bytes-up traffic-bytes-down traffic-err traffic-success
    events-tabs-pane event-item event-item-heating event-item-cold-water event-item-hot-water
    event-item-electricity event-item-automation event-title event-param event-value event-time
    event-fault-reason dashboard-map dashboard-map-fullscreen map-search-hint-glass map-search-field
    map-hint-text map-warning-glass map-warning-title map-warning-item map-fullscreen-btn
    map-fullscreen-btn-text login-bg login-card login-title login-subtitle login-brand-icon auth-error
    login-segmented login-divider login-field-label server-url-field login-theme-btn theme-editor-card
    color-row mode-toggle component-list prop-grid action-bar btn-primary theme-gallery driver-card
    driver-device-icon driver-device-count driver-card-divider capability-active capability-none
    server-info-row server-save-btn server-list-panel account-card account-card-active account-username
    t-link facility-card facility-name facility-address facility-devices facilities-count geocode-status
    geocode-error scheduler-toolbar scheduler-title gantt-time-header gantt-time-label
    gantt-time-label-major gantt-time-label-current gantt-date-label gantt-date-day gantt-header-divider
    gantt-now-marker gantt-dot-c0 gantt-dot-c1 gantt-dot-c2 gantt-dot-c3 gantt-dot-c4 gantt-dot-c5 gantt-row
    gantt-row-label gantt-row-sublabel gantt-bar gantt-bar-text gantt-bar-disabled gantt-grid-line
    gantt-grid-line-major gantt-drop-highlight gantt-week-cell gantt-week-cell-active gantt-week-cell-time
    gantt-week-day-label scheduler-status-bar scheduler-status-label scheduler-status-value
    scheduler-status-warning global-rule-card global-rule-title global-rule-hint gantt-bar-c0 gantt-bar-c1
    gantt-bar-c2 gantt-bar-c3 gantt-bar-c4 gantt-bar-c5 gantt-bar-continuous gantt-week-bg-c0
    gantt-week-bg-c1 gantt-week-bg-c2 gantt-week-bg-c3 gantt-week-bg-c4 gantt-week-bg-c5 scheduler-empty
    scheduler-empty-hint scheduler-panel-header scheduler-panel-header-running scheduler-panel-header-paused
    scheduler-panel-header-stopped scheduler-panel-state-icon scheduler-panel-state-text
    scheduler-panel-section scheduler-panel-section-icon scheduler-panel-section-title scheduler-btn-start
    scheduler-btn-pause scheduler-btn-stop scheduler-btn-disabled scheduler-panel-journal
    scheduler-journal-entry scheduler-journal-entry-success scheduler-journal-entry-error
    scheduler-journal-entry-warning scheduler-journal-time scheduler-journal-count scheduler-journal-rule
    scheduler-icon-info scheduler-icon-success scheduler-icon-warning scheduler-icon-error
    scheduler-journal-msg-info scheduler-journal-msg-success scheduler-journal-msg-warning
    scheduler-journal-msg-error scheduler-journal-log-line scheduler-log-btn scheduler-journal-progressbar
    scheduler-journal-progress-count scheduler-journal-empty scheduler-rule-item
    scheduler-rule-item-inactive device-card device-card-name device-card-resource-icon device-card-info
    device-card-status device-card-status-icon reading-indicators badge-reading-icon badge-reading-text
    badge-reading-ok badge-reading-partial badge-reading-empty badge-reading-error badge-reading-na
    device-title device-back-btn device-edit-btn device-cancel-btn device-detail-card device-section-title
    device-field-row device-field-label device-field-value device-detail-header device-map-card
    device-map-placeholder device-info-value device-meta-row device-meta-add-btn poll-left-panel
    poll-section poll-section-title poll-section-icon poll-label poll-info-row poll-info-value
    poll-log-container poll-progress-section poll-stepper poll-status-dot poll-status-idle
    poll-status-active poll-status-done poll-status-error poll-status-text device-poll-btn poll-start-btn
    poll-stop-btn poll-tab poll-tab-active poll-spinbox archive-period-label readings-header
    readings-toolbar readings-toolbar-group readings-toolbar-divider readings-toolbar-label
    readings-toolbar-btn active readings-month-label readings-info-bar readings-table readings-footer
    report-paper report-program-name report-title report-subtitle report-divider report-meta-label
    report-meta-value report-totals-cell reading-override-badge a4-page a4-page-footer driver-icon
    status-connected status-disconnected status-error device-entry tab-bar tab-active tab-inactive
    tab-bar-underline role-card role-card-system role-icon-wrap role-icon-wrap-system
    permission-group-toggle permission-group-title permission-chip permission-chip-on chip-system chip-role
    chip-role-empty admin-btn-text admin-btn-primary admin-btn-danger admin-icon-btn admin-icon-btn-danger
    admin-dropdown-item admin-dropdown-item-active user-card user-avatar admin-empty admin-empty-icon
    role-modal-section-title role-modal-divider admin-search row-thin)";

// Written with their capital letter, by which the test tells a type from other words in a
// selector.
constexpr std::string_view kWidgetTypes =
    "Container ListView TopAppBar Breadcrumb Card Icon ToolButton TableView TextField Dropdown Combobox Multiselect "
    "Toggle Checkbox SpinBox Button ColorPicker ProgressBar MultilineTextEdit DatePicker TimePicker SegmentedButton "
    "Chip FloatingWindow Tooltip Text VirtualFlex TabBar Tab PopupMenu PopupPanel Stepper MonthGrid YearHeatmap";

// Collects the class and type names from the selectors, then looks up each listed word. The check
// runs one way: a name in the sheet that is on neither list passes.
TEST(BaseSheet, EveryClassAndWidgetTypeHasARule) {
  std::set<std::string> classes, types;
  // A type name counts at the start of a selector or after a blank or combinator. "Button.primary"
  // gives the type Button and the class primary; ".tab-bar Tab:hover" gives the type Tab and the
  // class tab-bar.
  const std::regex cls(R"(\.([A-Za-z0-9_-]+))"), type(R"((^|[\s>+~])([A-Z][A-Za-z0-9]*))");
  for (const zss::StyleRule& r : sheet().rules) {
    const std::string text(r.selector_text);
    for (std::sregex_iterator it(text.begin(), text.end(), cls), end; it != end; ++it) classes.insert((*it)[1]);
    // Group 2 is the name; group 1 is the blank or combinator before it, which would spoil the
    // lookup.
    for (std::sregex_iterator it(text.begin(), text.end(), type), end; it != end; ++it) types.insert((*it)[2]);
  }
  std::istringstream vocabulary{std::string(kVocabulary)};
  std::size_t count = 0;
  // Counts words as they are read, so a name listed twice counts twice.
  for (std::string c; vocabulary >> c; ++count) EXPECT_TRUE(classes.contains(c)) << c;
  // Guards the list itself: a word lost in an edit would otherwise just mean one check fewer.
  EXPECT_EQ(count, 350u);
  std::istringstream widget_types{std::string(kWidgetTypes)};
  for (std::string t; widget_types >> t;) EXPECT_TRUE(types.contains(t)) << t;
}

}  // namespace
