// Sheet parsing and var() resolution, beside a general-purpose HTML/CSS
// engine's stylesheet parser on the same text and beside resolution done by
// hand. The realistic sheet is the goal; the 1 MB sheets show how parsing
// scales.
#include <benchmark/benchmark.h>
#include <litehtml.h>
#include <malloc.h>

#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/utils.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/number_text.hpp"

namespace {

using namespace lumbra2;

// Fixed allocator thresholds for both sides. glibc otherwise raises them
// as large blocks come and go, and whenever a freed sheet leaves more than
// the current threshold free at the top of the heap it hands those pages
// back and the next read faults them in again: which side pays for that
// (two to five times its parse) follows from where the last live block
// happens to lie, not from either parser.
const bool kHeapPinned = [] {
  // The initialiser runs before main, so the limits hold before a benchmark allocates. Blocks
  // below 32 MiB come from the heap and not from mappings of their own, which also keeps them
  // within the count that `bytes_per_rule` reads.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

// Complete declarations without the closing semicolon, which `body` adds. They cover hex and rgba
// colours, several units, shorthands, a gradient, a shadow and a transition, so that a sheet does
// not consist of one kind of value.
const char* const kDeclarations[] = {
    "color: #3b82f6",
    "background-color: rgba(15, 23, 42, 0.85)",
    "width: 240px",
    "font-size: 1.25em",
    "margin: 4px 8px",
    "padding: 2px 4px 6px 8px",
    "border: 1px solid #cbd5e1",
    "border-radius: 6px",
    "background: linear-gradient(to bottom, #ffffff, #e2e8f0)",
    "box-shadow: 0 2px 8px rgba(0, 0, 0, 0.25)",
    "transition: opacity 0.2s ease-in-out",
    "opacity: 0.9",
};
constexpr std::size_t kDeclarationCount = std::size(kDeclarations);

// `middle` and `inner` are written relative to the level above. The nested text uses them as they
// are, and the flat text puts the outer levels in front of them.
struct Group {
  std::string outer, middle, inner;  // selectors of the three levels
};

Group group(std::size_t i) {
  std::string n = std::to_string(i);
  // Four selector shapes take turns and the number keeps the outer names distinct: 5 gives
  // "Panel5", "Button.primary" and "> .label". The fourth shape ends in a list, for example ">
  // .a3, > .b3", which is why `flat_inner` has to split at commas.
  switch (i % 4) {
    case 0:
      return {".panel" + n, ".card", "> .title"};
    case 1:
      return {"Panel" + n, "Button.primary", "> .label"};
    case 2:
      return {".list" + n, ".item:hover", "> Label"};
    default:
      return {"Window" + n, ".row", "> .a" + n + ", > .b" + n};
  }
}

void body(std::string& out, std::size_t seed) {
  for (std::size_t k = 0; k < 4; ++k) {
    // Steps of 3 through 12 declarations give four different ones: seed 0 takes 0, 3, 6 and 9,
    // seed 1 takes 5, 8, 11 and 2. The table size matters here, since with 9 entries the fourth
    // step would return to the first.
    out += kDeclarations[(seed * 5 + k * 3) % kDeclarationCount];
    out += "; ";
  }
}

// Returns a view into the caller's text, which must outlive it. Blanks alone are removed, not tabs
// or line breaks; a text of blanks gives an empty view.
std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The inner selector written after its context: "> .a, > .b" becomes
// "ctx > .a, ctx > .b".
std::string flat_inner(const std::string& context, const std::string& inner) {
  std::string out;
  // For the context "Window3 .row" and the inner "> .a3, > .b3" the first pass takes "> .a3" and
  // sets `start` behind the comma; the second finds no comma, takes the rest and ends the loop.
  // The result is "Window3 .row > .a3, Window3 .row > .b3". Commas inside brackets would be split
  // too, but `group` makes none.
  std::size_t start = 0;
  while (true) {
    std::size_t comma = inner.find(',', start);
    std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!out.empty()) out += ", ";
    out += context + " " + std::string(trim_spaces(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// 1,048,576 bytes. The limit is compared with the flat text; the nested one gets the same groups
// whatever its length.
constexpr std::size_t kTarget = 1 << 20;

struct Texts {
  std::string flat, nested;
  std::size_t rules = 0;  // rules of the flat text, also those of the nested one
};

// Built once, at the first call, from one loop that writes each group to both texts with the same
// three seeds, so they hold the same declarations in their rules and differ in how the selectors
// are written. The benchmarks take the result as arguments, which puts the building before their
// timed loops.
const Texts& texts() {
  static const Texts t = [] {
    Texts t;
    // The variables and the keyframes are in the nested text alone and are not added to `rules`.
    // The check in `parse_sheets` therefore relies on the parser keeping them out of its rule
    // list. The values, 100000 to 100063, consist of six decimal digits and so are valid hex
    // colours.
    t.nested = ":root {";
    for (int v = 0; v < 64; ++v) t.nested += " --c" + std::to_string(v) + ": #" + std::to_string(100000 + v) + ";";
    t.nested += " }\n@keyframes pulse { from { opacity: 0 } 50% { opacity: 0.5 } to { opacity: 1 } }\n";
    for (std::size_t i = 0; t.flat.size() < kTarget; ++i) {
      Group g = group(i);
      std::string middle = g.outer + " " + g.middle;
      t.flat += g.outer + " { ";
      body(t.flat, i);
      t.flat += "}\n" + middle + " { ";
      body(t.flat, i + 1);
      // A selector list counts as one rule, so `rules` grows by 3 even where `flat_inner` returns
      // two selectors.
      t.flat += "}\n" + flat_inner(middle, g.inner) + " { ";
      body(t.flat, i + 2);
      t.flat += "}\n";
      // The three blocks stay open inside one another until the line that closes them together.
      // `body` ends in a semicolon and a blank, so a nested selector can follow it directly.
      t.nested += g.outer + " { ";
      body(t.nested, i);
      t.nested += g.middle + " { ";
      body(t.nested, i + 1);
      t.nested += g.inner + " { ";
      body(t.nested, i + 2);
      t.nested += "} } }\n";
      t.rules += 3;
    }
    return t;
  }();
  return t;
}

// The client's style sheets as it loads them at start-up: the base sheet
// (a :root block of the dark defaults, the rules of the widget types with
// their variants and nested "&:hover"/"&:pressed", descendant chains,
// gradients, shadows and transition lists, then a rule for every class of
// the pages' vocabulary) and on top of it one built-in theme's sheet. The
// peer reads the same rules with the nested ones written out flat, as it
// has no nesting.
struct Realistic {
  // Two spellings of one sheet. They must be written together through `SheetWriter`, because
  // `rules` is a single count used for both.
  std::string zss, flat;
  std::size_t rules = 0;  // of both texts
};

// A rule, its nested pseudo-class rules ("hover", "pressed", ...) and
// their declarations, into both texts.
struct SheetWriter {
  // Keeps a reference, so the `Realistic` must outlive the writer. `rule` counts what it writes,
  // whereas `comment` and `text` do not: a rule written through `text` has to be added to `rules`
  // by hand.
  Realistic& out;
  // Nested rules stay inside the block in `zss` and become blocks of their own in `flat`: Button
  // with hover gives "&:hover" in one and "Button:hover" in the other. The flat form adds the
  // pseudo-class to the end of the whole selector, so a comma list must not get nested rules, as
  // just its last member would receive the pseudo-class. The lists below pass none. `body` must
  // end with a line break.
  void rule(std::string_view selector, std::string_view body,
            std::initializer_list<std::pair<std::string_view, std::string_view>> nested = {}) {
    out.zss.append(selector).append(" {\n").append(body);
    out.flat.append(selector).append(" {\n").append(body).append("}\n");
    for (const auto& [pseudo, declarations] : nested) {
      out.zss.append("    &:").append(pseudo).append(" {\n").append(declarations).append("    }\n");
      out.flat.append(selector).append(":").append(pseudo).append(" {\n").append(declarations).append("}\n");
    }
    out.zss.append("}\n\n");
    out.flat.append("\n");
    // Each nested block counts as a rule of its own: Button with hover and pressed adds 3. A
    // parser that folds them into the parent would fail the count in `parse_sheets`.
    out.rules += 1 + nested.size();
  }
  void comment(std::string_view text) {
    out.zss.append("/* ").append(text).append(" */\n");
    out.flat.append("/* ").append(text).append(" */\n");
  }
  void text(std::string_view text) {
    out.zss.append(text);
    out.flat.append(text);
  }
};

// The position of a name decides its declarations and extra rules in `realistic`, so inserting or
// moving one changes the bodies of those after it, and timings from before and after cannot be
// compared.
constexpr std::string_view kClasses[] = {
    "grow", "grow-2", "grow-3", "icon-rail", "sidebar-logo", "sidebar-divider", "icon-btn", "icon-btn-hover",
    "icon-btn-active", "settings-nav", "sidebar-tooltip", "app-header", "page-title", "search-field", "lang-btn",
    "theme-menu-btn", "theme-menu-panel", "theme-menu-divider", "theme-item", "theme-item-active",
    "status-dot-online", "status-dot-offline", "status-dot-checking", "app-breadcrumb", "breadcrumb-history-btn",
    "breadcrumb-history-icon", "disabled", "account-chip", "account-chip-text", "stat-card", "value", "label",
    "content-card", "modal-card", "modal-divider", "primary", "secondary", "text", "danger", "res-badge",
    "res-badge-heating", "res-badge-cold-water", "res-badge-hot-water", "res-badge-electricity",
    "res-badge-automation", "status-bar", "status-bar-text", "status-bar-version", "status-bar-icon",
    "status-bar-divider", "scheduler-status-btn", "scheduler-dot-running", "scheduler-dot-paused",
    "scheduler-dot-stopped", "scheduler-dot-inactive", "driver-devices-tooltip", "content-area", "section-title",
    "t-text", "t-primary", "t-accent", "t-success", "t-error", "t-warning", "t-muted", "t-secondary", "t-active-icon",
    "t-default", "t-strong", "t-h1", "t-h2", "t-h3", "t-h4", "t-monospace", "devices-count", "t-res-heating",
    "t-res-cold-water", "t-res-hot-water", "t-res-electricity", "t-res-automation", "dashboard-stats",
    "chart-container", "status-item", "traffic-card", "traffic-card-title", "traffic-card-period", "traffic-row",
    "traffic-row-poor", "traffic-device-name", "traffic-bytes-up", "traffic-bytes-down", "traffic-err",
    "traffic-success", "events-tabs-pane", "event-item", "event-item-heating", "event-item-cold-water",
    "event-item-hot-water", "event-item-electricity", "event-item-automation", "event-title", "event-param",
    "event-value", "event-time", "event-fault-reason", "dashboard-map", "dashboard-map-fullscreen",
    "map-search-hint-glass", "map-search-field", "map-hint-text", "map-warning-glass", "map-warning-title",
    "map-warning-item", "map-fullscreen-btn", "map-fullscreen-btn-text", "login-bg", "login-card", "login-title",
    "login-subtitle", "login-brand-icon", "auth-error", "login-segmented", "login-divider", "login-field-label",
    "server-url-field", "login-theme-btn", "theme-editor-card", "color-row", "mode-toggle", "component-list",
    "prop-grid", "action-bar", "btn-primary", "theme-gallery", "driver-card", "driver-device-icon",
    "driver-device-count", "driver-card-divider", "capability-active", "capability-none", "server-info-row",
    "server-save-btn", "server-list-panel", "account-card", "account-card-active", "account-username", "t-link",
    "facility-card", "facility-name", "facility-address", "facility-devices", "facilities-count", "geocode-status",
    "geocode-error", "scheduler-toolbar", "scheduler-title", "gantt-time-header", "gantt-time-label",
    "gantt-time-label-major", "gantt-time-label-current", "gantt-date-label", "gantt-date-day",
    "gantt-header-divider", "gantt-now-marker", "gantt-dot-c0", "gantt-dot-c1", "gantt-dot-c2", "gantt-dot-c3",
    "gantt-dot-c4", "gantt-dot-c5", "gantt-row", "gantt-row-label", "gantt-row-sublabel", "gantt-bar",
    "gantt-bar-text", "gantt-bar-disabled", "gantt-grid-line", "gantt-grid-line-major", "gantt-drop-highlight",
    "gantt-week-cell", "gantt-week-cell-active", "gantt-week-cell-time", "gantt-week-day-label",
    "scheduler-status-bar", "scheduler-status-label", "scheduler-status-value", "scheduler-status-warning",
    "global-rule-card", "global-rule-title", "global-rule-hint", "gantt-bar-c0", "gantt-bar-c1", "gantt-bar-c2",
    "gantt-bar-c3", "gantt-bar-c4", "gantt-bar-c5", "gantt-bar-continuous", "gantt-week-bg-c0", "gantt-week-bg-c1",
    "gantt-week-bg-c2", "gantt-week-bg-c3", "gantt-week-bg-c4", "gantt-week-bg-c5", "scheduler-empty",
    "scheduler-empty-hint", "scheduler-panel-header", "scheduler-panel-header-running",
    "scheduler-panel-header-paused", "scheduler-panel-header-stopped", "scheduler-panel-state-icon",
    "scheduler-panel-state-text", "scheduler-panel-section", "scheduler-panel-section-icon",
    "scheduler-panel-section-title", "scheduler-btn-start", "scheduler-btn-pause", "scheduler-btn-stop",
    "scheduler-btn-disabled", "scheduler-panel-journal", "scheduler-journal-entry", "scheduler-journal-entry-success",
    "scheduler-journal-entry-error", "scheduler-journal-entry-warning", "scheduler-journal-time",
    "scheduler-journal-count", "scheduler-journal-rule", "scheduler-icon-info", "scheduler-icon-success",
    "scheduler-icon-warning", "scheduler-icon-error", "scheduler-journal-msg-info", "scheduler-journal-msg-success",
    "scheduler-journal-msg-warning", "scheduler-journal-msg-error", "scheduler-journal-log-line", "scheduler-log-btn",
    "scheduler-journal-progressbar", "scheduler-journal-progress-count", "scheduler-journal-empty",
    "scheduler-rule-item", "scheduler-rule-item-inactive", "device-card", "device-card-name",
    "device-card-resource-icon", "device-card-info", "device-card-status", "device-card-status-icon",
    "reading-indicators", "badge-reading-icon", "badge-reading-text", "badge-reading-ok", "badge-reading-partial",
    "badge-reading-empty", "badge-reading-error", "badge-reading-na", "device-title", "device-back-btn",
    "device-edit-btn", "device-cancel-btn", "device-detail-card", "device-section-title", "device-field-row",
    "device-field-label", "device-field-value", "device-detail-header", "device-map-card", "device-map-placeholder",
    "device-info-value", "device-meta-row", "device-meta-add-btn", "poll-left-panel", "poll-section",
    "poll-section-title", "poll-section-icon", "poll-label", "poll-info-row", "poll-info-value", "poll-log-container",
    "poll-progress-section", "poll-stepper", "poll-status-dot", "poll-status-idle", "poll-status-active",
    "poll-status-done", "poll-status-error", "poll-status-text", "device-poll-btn", "poll-start-btn", "poll-stop-btn",
    "poll-tab", "poll-tab-active", "poll-spinbox", "archive-period-label", "readings-header", "readings-toolbar",
    "readings-toolbar-group", "readings-toolbar-divider", "readings-toolbar-label", "readings-toolbar-btn", "active",
    "readings-month-label", "readings-info-bar", "readings-table", "readings-footer", "report-paper",
    "report-program-name", "report-title", "report-subtitle", "report-divider", "report-meta-label",
    "report-meta-value", "report-totals-cell", "reading-override-badge", "a4-page", "a4-page-footer", "driver-icon",
    "status-connected", "status-disconnected", "status-error", "device-entry", "tab-bar", "tab-active",
    "tab-inactive", "tab-bar-underline", "role-card", "role-card-system", "role-icon-wrap", "role-icon-wrap-system",
    "permission-group-toggle", "permission-group-title", "permission-chip", "permission-chip-on", "chip-system",
    "chip-role", "chip-role-empty", "admin-btn-text", "admin-btn-primary", "admin-btn-danger", "admin-icon-btn",
    "admin-icon-btn-danger", "admin-dropdown-item", "admin-dropdown-item-active", "user-card", "user-avatar",
    "admin-empty", "admin-empty-icon", "role-modal-section-title", "role-modal-divider", "admin-search", "row-thin",
};

// Declarations of the kinds the page sections use, four spaces in.
constexpr std::string_view kClassDeclarations[] = {
    "    background: var(--surface);\n",
    "    background-color: var(--surface-light);\n",
    "    color: var(--text);\n",
    "    color: var(--text-secondary);\n",
    "    border: 1px solid var(--border);\n",
    "    border-radius: 8;\n",
    "    padding: 8 12;\n",
    "    font-size: 13;\n",
    "    font-weight: 600;\n",
    "    height: 32;\n",
    "    gap: 8;\n",
    "    transition: background-color 150ms ease, border-color 200ms ease;\n",
    "    box-shadow: 0 2 8 rgba(0, 0, 0, 0.25);\n",
    "    icon-size: 18;\n",
    "    border-color: var(--border);\n",
    "    background: rgba(var(--primary-rgb), 0.12);\n",
    "    margin-bottom: 8;\n",
    "    padding: 16px 20px;\n",
    "    width: 240;\n",
    "    letter-spacing: 0.5;\n",
    "    accent-color: var(--primary);\n",
    "    font-size: 12px;\n",
    "    text-vertical-align: center;\n",
    "    opacity: 0.85;\n",
};

// The widget types' rules, as the base sheet writes them.
void widget_rules(SheetWriter& w) {
  // These rules come before the page classes, and some selectors, such as .grow and .search-field,
  // occur again there. Both occurrences count towards `rules`.
  w.comment("Widgets");
  w.rule("Container", "    background: var(--bg);\n");
  w.rule(".grow", "    flex-grow: 1;\n");
  w.rule(".grow-2", "    flex-grow: 2;\n");
  w.rule(".grow-3", "    flex-grow: 3;\n");
  w.rule(".icon-rail",
         "    background: var(--sidebar-bg);\n    border-color: var(--sidebar-border);\n    width: 72;\n    padding: "
         "0;\n");
  w.rule(".icon-rail ListView",
         "    background: transparent;\n    accent-color: transparent;\n    border-color: transparent;\n    "
         "row-padding: 0;\n");
  w.rule("TopAppBar",
         "    background: var(--header-bg);\n    color: var(--header-text);\n    border-color: var(--border);\n    "
         "height: 50;\n    font-size: 16;\n    padding-left: 16;\n    padding-right: 8;\n    elevation: 2;\n    "
         "shadow-color: rgba(0, 0, 0, 0.12);\n");
  w.rule(".search-field",
         "    background: var(--surface-light);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "accent-color: var(--primary);\n    height: 40;\n    width: 400;\n    border-radius: 16;\n    font-size: "
         "13;\n    icon-size: 18;\n");
  w.rule("Breadcrumb",
         "    font-size: 14;\n    icon-size: 18;\n    color: var(--text);\n    accent-color: var(--primary);\n    "
         "border-color: var(--text-muted);\n    background: var(--hover-bg);\n    transition: color 180ms ease-out;\n");
  w.rule("Card", "    background: var(--surface);\n    border-radius: 12;\n");
  w.rule(".stat-card",
         "    background: var(--surface);\n    border-radius: 8;\n    padding: 8 10;\n    border: 1 solid "
         "var(--border);\n    transition: border-color 200ms ease;\n",
         {{"hover", "        border-color: var(--primary);\n"}});
  w.rule(".stat-card .value", "    font-size: 22;\n    font-weight: bold;\n    color: var(--text);\n");
  w.rule(".stat-card .label", "    font-size: 12;\n    color: var(--text-secondary);\n");
  w.rule(".stat-card Icon", "    icon-size: 22;\n");
  w.rule(".modal-card",
         "    background: var(--surface);\n    border-radius: 12;\n    border: 1 solid var(--border);\n    box-shadow: "
         "0 8 32 rgba(0, 0, 0, 0.4);\n");
  w.rule(
      "TableView",
      "    background: var(--surface);\n    color: var(--text);\n    border-color: var(--border);\n    accent-color: "
      "var(--primary);\n    header-bg: var(--surface-light);\n    header-color: var(--text-secondary);\n    "
      "header-font-size: 13;\n    header-padding: 16;\n    row-padding: 8;\n    row-padding-left: 4;\n    "
      "row-padding-right: 4;\n    cell-font-size: 13;\n    cell-padding: 12;\n    cell-min-width: 60;\n");
  // Written as seven separate rules with the same body, not as one list, so they add 7 to `rules`;
  // the two lists after them add 1 each.
  for (const char* type : {"TextField", "Dropdown", "Checkbox", "SpinBox", "ColorPicker", "DatePicker", "TimePicker"}) {
    w.rule(type,
           "    background: var(--surface-light);\n    color: var(--text);\n    border-color: var(--border);\n    "
           "accent-color: var(--primary);\n");
  }
  w.rule("ListView, MonthGrid",
         "    background: var(--surface);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "accent-color: var(--primary);\n");
  // Custom properties are declared here on an ordinary selector, with var() references as values,
  // so the parser meets variables outside :root too.
  w.rule("Combobox, Multiselect",
         "    background: var(--surface-light);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "accent-color: var(--primary);\n    --popup-background: var(--surface);\n    --popup-color: var(--text);\n    "
         "--popup-accent: var(--primary);\n    --popup-border: var(--border);\n");
  w.rule("Toggle", "    accent-color: var(--primary);\n");
  w.rule("SegmentedButton",
         "    background: var(--surface-light);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "accent-color: var(--primary);\n    segment-padding: 40;\n");
  w.rule("Button",
         "    background: var(--surface-light);\n    color: var(--text);\n    border-radius: 6px;\n    padding: 8px "
         "16px;\n    font-size: 14px;\n    accent-color: var(--primary);\n    transition: all 150ms ease;\n",
         {{"hover", "        background: var(--hover-bg);\n"}, {"pressed", "        background: var(--surface);\n"}});
  w.rule("Button.primary", "    background: var(--primary);\n    color: var(--on-primary);\n",
         {{"hover", "        background: var(--primary-light);\n"},
          {"pressed", "        background: var(--primary-dark);\n"}});
  w.rule("Button.secondary",
         "    background: transparent;\n    color: var(--text);\n    border: 1px solid var(--border);\n",
         {{"hover", "        background: var(--hover-bg);\n"}, {"pressed", "        background: var(--surface);\n"}});
  w.rule("Button.text", "    background: transparent;\n    color: var(--primary);\n",
         {{"hover", "        background: var(--hover-bg);\n"}, {"pressed", "        background: var(--surface);\n"}});
  w.rule("Button.danger", "    background: var(--error);\n    color: var(--on-primary);\n",
         {{"hover", "        background: #EF5350;\n"}, {"pressed", "        background: #DC2626;\n"}});
  w.rule("ProgressBar",
         "    background: var(--surface-light);\n    accent-color: var(--primary);\n    border-radius: 4;\n    height: "
         "6;\n");
  // The var() is an argument of another function here, so the colour cannot be computed until the
  // variable is known.
  w.rule("MultilineTextEdit",
         "    background: var(--surface-light);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "gutter-color: lighten(var(--surface-light), 0.05);\n    border-radius: 6;\n    font-size: 12;\n");
  w.rule("Chip",
         "    background: transparent;\n    color: var(--text);\n    border-color: var(--border);\n    border-width: "
         "1;\n    border-radius: 50%;\n    height: 32;\n    font-size: 13;\n    accent-color: var(--primary);\n    "
         "transition: background-color 150ms ease;\n",
         {{"hover", "        background: var(--hover-bg);\n"}});
  w.rule("FloatingWindow",
         "    background: var(--surface);\n    color: var(--text);\n    border-color: var(--border);\n    "
         "border-radius: 12;\n    border-width: 1;\n");
  w.rule("Tooltip",
         "    background: #1E1F22;\n    color: #F2F3F5;\n    border: 1 solid #3F4147;\n    border-radius: 10;\n    "
         "padding: 10 12;\n    font-size: 13;\n    box-shadow: 0 4 8 rgba(0, 0, 0, 0.35);\n");
  w.rule("Tooltip Text", "    font-size: 12;\n");
  w.rule("Tooltip.driver-devices-tooltip Text", "    color: var(--text-secondary);\n");
  w.rule("PopupMenu, PopupPanel",
         "    background: var(--surface);\n    color: var(--text);\n    border-color: var(--border);\n");
  w.rule("VirtualFlex", "    padding: 4;\n");
  // Here the pseudo-class stands in the selector itself, at the end of a descendant chain, so both
  // texts get the same spelling.
  w.rule(".events-tabs-pane Tab:selected", "    color: var(--primary);\n    border-color: var(--primary);\n");
  w.rule(".breadcrumb-history-icon.disabled", "    opacity: 0.4;\n");
  // `--primary-rgb` holds a bare triple, so that alpha can be added: with the base value this
  // reads rgba(0, 180, 216, 0.16).
  w.rule(".readings-toolbar-btn.active",
         "    background: rgba(var(--primary-rgb), 0.16);\n    color: var(--primary-light);\n");
  w.rule(".scheduler-panel-header-running",
         "    background: linear-gradient(135deg, rgba(var(--success-rgb), 0.15), rgba(var(--success-rgb), 0.05));\n   "
         " border: 1 solid rgba(var(--success-rgb), 0.3);\n");
  // The commas inside cubic-bezier() and rgba() belong to the functions, while the others separate
  // list items: two transitions here, two shadows in the hover block. A split at every comma would
  // break both.
  w.rule(".gantt-bar-c0",
         "    background: linear-gradient(135deg, #00C4E8, #0098B8);\n    border-radius: 6;\n    min-height: 24;\n    "
         "transition: transform 150ms cubic-bezier(0.4, 0, 0.2, 1), box-shadow 150ms ease;\n",
         {{"hover",
           "        transform: translateY(-1px);\n        box-shadow: 0 4 12 rgba(0, 0, 0, 0.3), inset 0 1 0 rgba(255, "
           "255, 255, 0.1);\n"}});
  // Nested functions, a negative angle and stops with positions in one value; the two stops at 6px
  // make a hard edge between the stripes.
  w.rule(".gantt-bar-continuous",
         "    opacity: 0.8;\n    background: repeating-linear-gradient(-45deg, transparent, transparent 6px, rgba(255, "
         "255, 255, 0.15) 6px, rgba(255, 255, 255, 0.15) 12px);\n");
  w.rule(".map-search-hint-glass",
         "    background: rgba(30, 31, 34, 0.72);\n    backdrop-filter: blur(12px);\n    text-shadow: 0 1 2 rgba(0, 0, "
         "0, 0.5);\n");
}

const Realistic& realistic() {
  static const Realistic r = [] {
    Realistic r;
    SheetWriter w{r};
    // The base sheet.
    w.comment("Dravik Quorin: dark theme");
    // The :root block goes through `text`, not `rule`, and so stays out of `rules`, as in `texts`.
    w.text(":root {\n");
    static constexpr std::pair<std::string_view, std::string_view> kRoot[] = {
        {"bg", "#313338"},
        {"surface", "#2B2D31"},
        {"surface-light", "#383A40"},
        {"sidebar-bg", "#1E1F22"},
        {"sidebar-panel-bg", "#2B2D31"},
        {"sidebar-active-bg", "#404249"},
        {"sidebar-active-text", "#FFFFFF"},
        {"sidebar-text", "#949BA4"},
        {"sidebar-section", "#949BA4"},
        {"sidebar-header-bg", "#1E1F22"},
        {"sidebar-hover-bg", "#35373C"},
        {"sidebar-border", "#2B2D31"},
        {"header-bg", "#313338"},
        {"header-text", "#F2F3F5"},
        {"primary", "#00B4D8"},
        {"primary-light", "#48CAE4"},
        {"primary-dark", "#0096B7"},
        {"accent", "#00B4D8"},
        {"accent-light", "#48CAE4"},
        {"success", "#23A55A"},
        {"error", "#F23F42"},
        {"warning", "#F0B232"},
        {"text", "#F2F3F5"},
        {"text-secondary", "#B5BAC1"},
        {"text-muted", "#949BA4"},
        {"on-primary", "#FFFFFF"},
        {"border", "#3F4147"},
        {"hover-bg", "#35373C"},
        {"radius", "8"},
        {"danger", "#F23F42"},
        {"danger-rgb", "242, 63, 66"},
        {"warning-rgb", "240, 178, 50"},
        {"success-rgb", "35, 165, 90"},
        {"border-rgb", "63, 65, 71"},
        {"primary-rgb", "0, 180, 216"},
    };
    // Names are stored without the leading dashes, which are added here: "bg" becomes the line
    // "--bg: #313338;" in both texts.
    for (const auto& [key, value] : kRoot) {
      w.text("    --");
      w.text(key);
      w.text(": ");
      w.text(value);
      w.text(";\n");
    }
    w.text("}\n\n");
    widget_rules(w);
    w.comment("Pages");
    // Each class gets 3 to 6 declarations, and steps of 5 through the 24 entries keep them
    // different lines: class 0 takes 0, 5 and 10, that is background, border-radius and gap. A
    // property can still occur twice. Class 3 starts at 21 and reaches 7, so it sets font-size to
    // 12px and then to 13.
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
      std::string body;
      const std::size_t count = 3 + i % 4;
      for (std::size_t k = 0; k < count; ++k)
        body += kClassDeclarations[(i * 7 + k * 5) % std::size(kClassDeclarations)];
      std::string selector = ".";
      selector += kClasses[i];
      // Each fifth class gets a hover rule and so counts as two. Class 40 also meets the condition
      // below and yields three.
      if (i % 5 == 0) {
        w.rule(selector, body, {{"hover", "        background: var(--hover-bg);\n"}});
      } else {
        w.rule(selector, body);
      }
      // Classes 4, 13, 22 and so on get a descendant rule; class 4 gives ".sidebar-logo .label".
      // `selector` can be changed at this point because `rule` has already copied it into the
      // texts.
      if (i % 9 == 4) {
        selector += " .label";
        w.rule(selector, "    color: var(--text-muted);\n    font-size: 12;\n");
      }
    }
    // The theme sheet on top: a built-in dark palette's 39 variables and
    // the map filter block.
    static constexpr std::string_view kTheme[] = {
        "bg: #2E3440",
        "surface: #3B4252",
        "surface-light: #434C5E",
        "sidebar-bg: #272C36",
        "sidebar-panel-bg: #2E3440",
        "sidebar-active-bg: #4C566A",
        "sidebar-active-text: #ECEFF4",
        "sidebar-text: #D8DEE9",
        "sidebar-section: #9DA5B4",
        "sidebar-header-bg: #272C36",
        "sidebar-hover-bg: #3B4252",
        "sidebar-border: #3B4252",
        "header-bg: #2E3440",
        "header-text: #ECEFF4",
        "primary: #88C0D0",
        "primary-light: #8FBCBB",
        "primary-dark: #5E81AC",
        "accent: #81A1C1",
        "accent-light: #88C0D0",
        "success: #A3BE8C",
        "error: #BF616A",
        "warning: #EBCB8B",
        "text: #ECEFF4",
        "text-secondary: #D8DEE9",
        "text-muted: #9DA5B4",
        "on-primary: #2E3440",
        "border: #4C566A",
        "hover-bg: #434C5E",
        "radius: 8",
        "res-heating: #EF6C00",
        "res-heating-light: #FF9800",
        "res-cold-water: #0288D1",
        "res-cold-water-light: #03A9F4",
        "res-hot-water: #D32F2F",
        "res-hot-water-light: #F44336",
        "res-electricity: #F9A825",
        "res-electricity-light: #FDD835",
        "res-automation: #2E7D32",
        "res-automation-light: #4CAF50",
    };
    // A second :root block sets many of the same names again. It has to follow the base block,
    // since in a cascade the later value wins. The names ending in -rgb are not repeated, so
    // translucent colours made from them would keep the base palette.
    w.text(":root {\n");
    for (std::string_view line : kTheme) {
      w.text("    --");
      w.text(line);
      w.text(";\n");
    }
    w.text("}\nMapView {\n    filter: invert(1) hue-rotate(180deg) brightness(0.85) contrast(1.1);\n}\n");
    // MapView went through `text`, so its rule is added by hand; without this the count check in
    // `parse_sheets` would fail.
    r.rules += 1;
    return r;
  }();
  return r;
}

// Heap bytes one parsed sheet holds, per rule of the text: `parse` returns
// what it read, held until the count is taken. Outside the timed loop.
template <typename Parse>
double bytes_per_rule(std::size_t rules, Parse parse) {
  // `uordblks` is the number of heap bytes in use, so the difference is what the result still
  // holds; whatever the parser freed on the way is left out. Growth of 300,000 bytes over 1,000
  // rules gives 300. `held` must stay alive until the second reading, and `rules` must not be
  // zero.
  const double before = static_cast<double>(mallinfo2().uordblks);
  auto held = parse();
  const double after = static_cast<double>(mallinfo2().uordblks);
  benchmark::DoNotOptimize(held);
  return (after - before) / static_cast<double>(rules);
}

void report(benchmark::State& state, std::size_t bytes, std::size_t rules, double held_per_rule) {
  // Bytes are multiplied by the iterations here, whereas the rules are given for one iteration and
  // the library multiplies: 3,000 rules in 10 iterations taking 0.5 s show as 60,000 rules/s.
  // `B/rule` is a plain number, not a rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(rules), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["B/rule"] = held_per_rule;
}

// Each iteration reads a sheet and frees the one read before it, as a
// reload does: the new sheet is read while the old one is still held.
// Freeing the only sheet each time instead would let the allocator hand
// its pages back to the system at once and fault them in again on the
// next read, which measures where the heap's last live block happens to
// lie rather than either parser.
void parse_sheets(benchmark::State& state, const std::string& text, std::size_t rules, const char* lost) {
  std::optional<std::expected<zss::StyleSheet, zss::ParseError>> previous;
  for (auto _ : state) {
    auto sheet = zss::parse_stylesheet_str(text);
    // A failed parse and a wrong number of rules both end in the message `lost`; the first test
    // also guards the access in the second. Without the count, a parser that skipped rules it
    // could not read would look fast.
    if (!sheet || sheet->rules.size() != rules) state.SkipWithError(lost);
    benchmark::DoNotOptimize(sheet);
    // The assignment frees the sheet before this one, so the cost of freeing is part of the
    // measured time.
    previous = std::move(sheet);
  }
  previous.reset();
  report(state, text.size(), rules, bytes_per_rule(rules, [&] { return zss::parse_stylesheet_str(text); }));
}

void peer_parse_sheets(benchmark::State& state, const std::string& text, std::size_t rules) {
  std::unique_ptr<litehtml::css> previous;
  for (auto _ : state) {
    // `parse_stylesheet` adds to the selectors already in the object, so a new one is needed per
    // read. Keeping the last one in `previous` gives the peer the same overlap of old and new
    // sheet as ours.
    auto css = std::make_unique<litehtml::css>();
    css->parse_stylesheet(text.c_str(), "", nullptr, nullptr);
    // The peer counts selectors, not rules, and a list gives several, so the number is not
    // compared with `rules`.
    benchmark::DoNotOptimize(css->selectors().size());
    previous = std::move(css);
  }
  previous.reset();
  report(state, text.size(), rules, bytes_per_rule(rules, [&] {
           auto css = std::make_unique<litehtml::css>();
           css->parse_stylesheet(text.c_str(), "", nullptr, nullptr);
           return css;
         }));
}

void BM_ZssParseRealistic(benchmark::State& state) {
  parse_sheets(state, realistic().zss, realistic().rules, "realistic sheet lost rules");
}
BENCHMARK(BM_ZssParseRealistic)->Unit(benchmark::kMicrosecond);

void BM_PeerParseRealistic(benchmark::State& state) { peer_parse_sheets(state, realistic().flat, realistic().rules); }
BENCHMARK(BM_PeerParseRealistic)->Unit(benchmark::kMicrosecond);

void BM_ZssParseFlat(benchmark::State& state) {
  parse_sheets(state, texts().flat, texts().rules, "flat sheet lost rules");
}
BENCHMARK(BM_ZssParseFlat)->Unit(benchmark::kMillisecond);

void BM_PeerParseFlat(benchmark::State& state) { peer_parse_sheets(state, texts().flat, texts().rules); }
BENCHMARK(BM_PeerParseFlat)->Unit(benchmark::kMillisecond);

void BM_ZssParseNested(benchmark::State& state) {
  parse_sheets(state, texts().nested, texts().rules, "nested sheet lost rules");
}
BENCHMARK(BM_ZssParseNested)->Unit(benchmark::kMillisecond);

// 500 custom properties; --a3 -> --a2 -> --a1 -> 4px.
struct Variables {
  // Both sides get the same entries through one `set`, so neither can drift from the other; 494
  // lengths and six named values make the 500.
  zss::StyleEngine engine;
  std::unordered_map<std::string, zss::StyleValue> map;  // the same, for the hand-made side
};

const Variables& variables() {
  static const Variables v = [] {
    Variables v;
    auto set = [&](std::string name, zss::StyleValue value) {
      // The map copies first because the next line moves both name and value into the stylesheet.
      v.map[name] = value;
      v.engine.stylesheet.set_variable(std::move(name), std::move(value));
    };
    // Filler that none of the three resolved values refers to; it gives the lookups a table of 500
    // names to search.
    for (int i = 0; i < 494; ++i) set("--v" + std::to_string(i), zss::StyleValue{zss::StyleValue::Length{float(i), zss::LengthUnit::Px}});
    set("--a1", zss::StyleValue{zss::StyleValue::Length{4, zss::LengthUnit::Px}});
    set("--a2", zss::StyleValue{zss::StyleValue::Var{"--a1"}});
    set("--a3", zss::StyleValue{zss::StyleValue::Var{"--a2"}});
    set("--shade", zss::StyleValue{zss::Color{15, 23, 42, 64}});
    set("--from", zss::StyleValue{zss::Color{255, 255, 255, 255}});
    set("--to", zss::StyleValue{zss::Color{226, 232, 240, 255}});
    return v;
  }();
  return v;
}

// Made once, outside the timing. `kChain` is a ready reference that leads through three names to
// 4px, while the other two are raw text with var() inside, which must be replaced before the value
// can be read.
const zss::StyleValue kChain{zss::StyleValue::Var{"--a3"}};
const zss::StyleValue kShadow{std::string("0 2px 8px var(--shade)")};
const zss::StyleValue kGradient{std::string("linear-gradient(var(--from), var(--to))")};

void BM_ResolveValue(benchmark::State& state) {
  const Variables& v = variables();
  for (auto _ : state) {
    // The three cases are timed as a sum, in the same order as in `BM_ResolveByHand`, so that the
    // two times can be compared; a case added to one must be added to the other.
    benchmark::DoNotOptimize(v.engine.resolve_value(kChain));
    benchmark::DoNotOptimize(v.engine.resolve_value(kShadow));
    benchmark::DoNotOptimize(v.engine.resolve_value(kGradient));
  }
}
BENCHMARK(BM_ResolveValue);

// The value must hold a `Color`; `std::get` throws otherwise. Two digits per channel, high half
// first: 23 is 1 * 16 + 7, so "17", and {15, 23, 42} gives "#0f172a". Alpha is not written, so the
// 64 of --shade does not reach the text.
std::string hex(const zss::StyleValue& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto& c = std::get<zss::Color>(value.value);
  std::string out = "#";
  for (std::uint8_t ch : {c.r, c.g, c.b}) {
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  }
  return out;
}

// Reads one value with the library's own parser, so the hand-made side differs in the lookup and
// not in the reading. Text that cannot be read gives a default value and no error.
zss::StyleValue parse(const std::string& text) {
  zss::parser::ParserCursor cursor(text);
  auto value = zss::parser::parse_value(cursor);
  return value ? std::move(*value) : zss::StyleValue{};
}

// The same work written out for these three values: a lookup and a copy per
// reference, then the substituted text read as a value.
void BM_ResolveByHand(benchmark::State& state) {
  const Variables& v = variables();
  for (auto _ : state) {
    // Each step copies the value and takes the next name from it. `at` throws for a missing name
    // and `std::get` for a value that is not a reference, so a changed chain in `variables` stops
    // the run and is not timed by mistake.
    zss::StyleValue a3 = v.map.at("--a3");
    zss::StyleValue a2 = v.map.at(std::get<zss::StyleValue::Var>(a3.value).name);
    zss::StyleValue a1 = v.map.at(std::get<zss::StyleValue::Var>(a2.value).name);
    benchmark::DoNotOptimize(a1);
    zss::StyleValue shade = v.map.at("--shade");
    benchmark::DoNotOptimize(parse("0 2px 8px " + hex(shade)));
    zss::StyleValue from = v.map.at("--from");
    zss::StyleValue to = v.map.at("--to");
    // With the two colours put in, the text is "linear-gradient(#ffffff, #e2e8f0)".
    benchmark::DoNotOptimize(parse("linear-gradient(" + hex(from) + ", " + hex(to) + ")"));
  }
}
BENCHMARK(BM_ResolveByHand);

}  // namespace

BENCHMARK_MAIN();
