// dravik-quorin-inspect theme: the palettes, the key and component tables,
// the built-in themes, the theme sheet and the base sheet.
#include <cstdio>

#include "dravik_quorin/theme_data/base_sheet.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "inspect.hpp"
#include "lumbra2/zss/parser.hpp"
#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/debug_text.hpp"

namespace {

using namespace dravik_quorin::theme_data;

// The document `theme sheet -` reads.
struct SheetInput {
  CustomTheme theme;
  ZssOverrides overrides;
};

}  // namespace

// Stands outside the tool's namespace because a specialization must be declared in a namespace
// that encloses its template, and before sheet(), whose from_json<SheetInput> uses it.
template <>
struct quorin_common::wire::RecordTraits<SheetInput> {
  static constexpr std::string_view name = "SheetInput";
  static constexpr auto fields =
      std::make_tuple(required("theme", &SheetInput::theme), required("overrides", &SheetInput::overrides));
};

namespace dravik_quorin_inspect {

namespace {

// The text exactly, with no line feed added.
void out_raw(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Exact names only; the null for others becomes a usage error in theme_group.
const AppTheme* palette_named(std::string_view name) {
  if (name == "dark") return &kDarkTheme;
  if (name == "light") return &kLightTheme;
  return nullptr;
}

struct Parsed {
  std::size_t rules = 0;
  std::size_t variables = 0;
  std::vector<lumbra2::zss::ParseWarning> warnings;
};

// A failed parse is folded into the same result: no rules, no variables and one warning made from
// the error with its line. The callers so need no separate path for it and exit with 1 as for
// other warnings.
Parsed parse_sheet(std::string_view text) {
  lumbra2::zss::parser::ZssParser parser(text);
  auto parsed = parser.parse();
  if (!parsed) return {0, 0, {lumbra2::zss::ParseWarning::from_error(parsed.error(), parsed.error().line)}};
  return {parsed->first.rules.size(), parsed->first.variables.size(), std::move(parsed->second)};
}

// Returns 1 after printing the warnings, 0 when there are none.
int print_warnings(const std::vector<lumbra2::zss::ParseWarning>& warnings) {
  for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);
  return warnings.empty() ? 0 : 1;
}

// The sheet byte for byte; when the parser warns, the warnings after it on
// lines of their own.
int print_sheet(const std::string& sheet) {
  out_raw(sheet);
  const Parsed p = parse_sheet(sheet);
  // Without this the first warning would run on from the sheet's last line. The line feed is added
  // only when warnings follow, so a sheet without them is printed unchanged.
  if (!p.warnings.empty() && !sheet.ends_with('\n')) out_raw("\n");
  return print_warnings(p.warnings);
}

int sheet(std::string_view id) {
  // Tested before the built-in ids, so `-` means standard input whatever the themes are called.
  if (id == "-") {
    auto input = quorin_common::wire::from_json<SheetInput>(read_stdin());
    if (!input) {
      // A document that doesn't decode is reported on the normal output, with exit code 1.
      out(input.error().to_string());
      return 1;
    }
    return print_sheet(build_full_zss(input->theme, input->overrides));
  }
  for (const NamedTheme& t : builtin_themes()) {
    if (t.id == id) return print_sheet(build_full_zss(t.theme, t.overrides));
  }
  return fail("no built-in theme " + support::debug_quote(id));
}

void components() {
  char icon[16];
  for (const ZssComponent& c : kZssComponents) {
    // At least four hex digits, so 0x41 prints as `U+0041`. Eight digits, the prefix and the final
    // null take 11 bytes of the 16. The text is made once per component and repeated on the line
    // of each of its selectors.
    std::snprintf(icon, sizeof icon, "U+%04X", static_cast<unsigned>(c.icon));
    for (const ZssSelector& s : c.selectors) {
      out(std::string(c.label_key) + " " + icon + " " + std::string(s.selector));
      for (const ZssProperty& p : s.properties) {
        out("  " + std::string(p.name) + " = " + std::string(p.default_) + " " + std::string(to_string(p.kind)));
      }
    }
  }
}

}  // namespace

// Each branch tests the number of arguments together with the name, so a known name with too many
// or too few falls through to the usage error at the end.
int theme_group(Args args) {
  if (args.empty()) return usage_error("theme");
  const std::string_view sub = args[0];
  const Args rest = args.subspan(1);
  if (sub == "dark-hex" && rest.size() == 1) {
    out(AppTheme::is_dark_hex(rest[0]) ? "true" : "false");
    return 0;
  }
  if ((sub == "palette" || sub == "map") && rest.size() == 1) {
    const AppTheme* palette = palette_named(rest[0]);
    if (!palette) return usage_error("theme", "no palette " + std::string(rest[0]));
    if (sub == "palette") {
      out_raw(palette->to_zss());
    } else {
      // The key table holds pointers to members, so the same table reads its values from either
      // palette.
      for (const ThemeKey& k : kThemeKeys) out(std::string(k.key) + " " + std::string(palette->*k.field));
    }
    return 0;
  }
  if (sub == "keys" && rest.empty()) {
    for (const ThemeKey& k : kThemeKeys) {
      out(std::string(k.key) + " " + std::string(k.label_key) + " " + std::string(k.category));
    }
    return 0;
  }
  if (sub == "builtin" && rest.empty()) {
    for (const NamedTheme& t : builtin_themes()) out(t.id + " " + support::debug_quote(t.name) + " " + t.theme.base);
    return 0;
  }
  if (sub == "components" && rest.empty()) {
    components();
    return 0;
  }
  if (sub == "sheet" && rest.size() == 1) return sheet(rest[0]);
  if (sub == "base" && rest.empty()) {
    out_raw(base_sheet());
    return 0;
  }
  if (sub == "base" && rest.size() == 1 && rest[0] == "--check") {
    // The counts come first and are printed even when parsing failed, then as zeros, followed by
    // the error as a warning and exit code 1.
    const Parsed p = parse_sheet(base_sheet());
    out("rules " + std::to_string(p.rules));
    out("variables " + std::to_string(p.variables));
    return print_warnings(p.warnings);
  }
  return usage_error("theme");
}

}  // namespace dravik_quorin_inspect
