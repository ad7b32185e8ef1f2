// dravik-quorin-inspect t, param and lang: the translation tables and the
// interface language.
#include <optional>
#include <span>
#include <string>

#include "dravik_quorin/i18n/params.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "inspect.hpp"
#include "support/debug_text.hpp"

namespace dravik_quorin_inspect {

namespace {

using dravik_quorin::i18n::Entry;
using dravik_quorin::i18n::kLangs;
using dravik_quorin::i18n::Lang;

// The tool's language words are the settings codes exactly.
std::optional<Lang> lang_of_code(std::string_view code) {
  for (const auto& row : kLangs) {
    if (row.code == code) return row.value;
  }
  return std::nullopt;
}

// `lang code|label|next` name a language by its debug word, whereas --lang and --missing take the
// settings code and go through lang_of_code. Both compare exactly, case included.
std::optional<Lang> lang_of_debug(std::string_view name) {
  for (const auto& row : kLangs) {
    if (row.debug == name) return row.value;
  }
  return std::nullopt;
}

// `GROUP [--lang L] KEY` prints `LABEL "text"` per language;
// `GROUP LIST_FLAG [--missing L]` prints the keys (without a text in L).
template <std::size_t N>
int table_group(std::string_view group, std::string_view list_flag, Args args, std::span<const Entry, N> entries,
                std::string_view (*lookup)(std::string_view, Lang) noexcept) {
  std::string error;
  auto split = split_args(args, {"--lang", "--missing"}, {list_flag}, error);
  if (!split) return usage_error(group, error);
  // Gives 0 when the option is absent, leaving the optional empty, or when its code is known;
  // otherwise fail's 1. The parameter `out` hides the printing function of that name inside the
  // lambda.
  auto lang_option = [&](std::string_view name, std::optional<Lang>& out) {
    if (auto code = split->value(name)) {
      out = lang_of_code(*code);
      if (!out) return fail("unknown language " + support::debug_quote(*code));
    }
    return 0;
  };
  std::optional<Lang> lang, missing;
  // The exit code doubles as the condition: 0 falls through, and anything else ends the command
  // with it.
  if (int rc = lang_option("--lang", lang)) return rc;
  if (int rc = lang_option("--missing", missing)) return rc;
  if (split->has(list_flag)) {
    // The two forms share one option list, so each refuses the other's option: --lang here,
    // --missing below.
    if (lang || !split->positional.empty()) return usage_error(group);
    for (const Entry& e : entries) {
      // Without --missing each key prints. With it, a key prints when its text in that language is
      // empty.
      if (!missing || e.text(*missing).empty()) out(e.key);
    }
    return 0;
  }
  if (missing || split->positional.size() != 1) return usage_error(group);
  for (const auto& row : kLangs) {
    if (lang && row.value != *lang) continue;
    // The key is not checked against `entries`. What the lookup returns for it is quoted as it
    // stands, so an empty text shows as a pair of quotes.
    out(std::string(row.label) + " " + support::debug_quote(lookup(split->positional[0], row.value)));
  }
  return 0;
}

}  // namespace

int t_group(Args args) {
  return table_group("t", "--keys", args, dravik_quorin::i18n::translations(), dravik_quorin::i18n::t);
}

int param_group(Args args) {
  return table_group("param", "--names", args, dravik_quorin::i18n::params(), dravik_quorin::i18n::t_param);
}

int lang_group(Args args) {
  namespace i18n = dravik_quorin::i18n;
  if (args.size() != 2) return usage_error("lang");
  if (args[0] == "read") {
    // This goes through the library's own parser rather than lang_of_code, so there is no "unknown
    // language" refusal here.
    out(i18n::debug_name(i18n::parse_lang_code(args[1])));
    return 0;
  }
  // The subcommand is checked before the language, so a wrong subcommand exits with 2 and a wrong
  // language with 1.
  if (args[0] != "code" && args[0] != "label" && args[0] != "next") return usage_error("lang");
  const auto lang = lang_of_debug(args[1]);
  if (!lang) return fail("unknown language " + support::debug_quote(args[1]));
  if (args[0] == "code") out(i18n::to_string(*lang));
  if (args[0] == "label") out(i18n::label(*lang));
  if (args[0] == "next") out(i18n::debug_name(i18n::next(*lang)));
  return 0;
}

}  // namespace dravik_quorin_inspect
