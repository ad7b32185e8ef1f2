#pragma once
// The interface language and the client's translated texts: one fixed table
// of dotted keys (`page.devices`), looked up by `t`. A key the table does not
// hold, or whose entry has no text in the language, comes back unchanged, so
// a missing translation shows as its key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dravik_quorin::i18n {

enum class Lang : std::uint8_t { Ru, Kz, En };

// value, settings code (the `language` setting), label, debug text.
struct LangRow {
  Lang value;
  std::string_view code;
  std::string_view label;
  std::string_view debug;
};
inline constexpr std::array<LangRow, 3> kLangs = {{
    {Lang::Ru, "ru", "RU", "Ru"},
    {Lang::Kz, "kz", "KZ", "Kz"},
    {Lang::En, "en", "EN", "En"},
}};
static_assert(kLangs[0].value == Lang::Ru && kLangs[1].value == Lang::Kz && kLangs[2].value == Lang::En);

// The settings code: "ru", "kz", "en".
[[nodiscard]] constexpr std::string_view to_string(Lang lang) { return kLangs[static_cast<std::size_t>(lang)].code; }
// "RU", "KZ", "EN".
[[nodiscard]] constexpr std::string_view label(Lang lang) { return kLangs[static_cast<std::size_t>(lang)].label; }
// "Ru", "Kz", "En".
[[nodiscard]] constexpr std::string_view debug_name(Lang lang) { return kLangs[static_cast<std::size_t>(lang)].debug; }

// Only "kz"/"KZ" and "en"/"EN" name another language; everything else,
// mixed case included, is Russian.
[[nodiscard]] constexpr Lang parse_lang_code(std::string_view code) {
  if (code == "kz" || code == "KZ") return Lang::Kz;
  if (code == "en" || code == "EN") return Lang::En;
  return Lang::Ru;
}

// Ru -> Kz -> En -> Ru, the order of the language switches.
[[nodiscard]] constexpr Lang next(Lang lang) {
  return static_cast<Lang>((static_cast<std::size_t>(lang) + 1) % kLangs.size());
}

// One row of a translation table. A missing text is an empty view: no text
// of the tables is empty.
struct Entry {
  std::string_view key;
  std::string_view ru;
  std::string_view kz;
  std::string_view en;

  [[nodiscard]] constexpr std::string_view text(Lang lang) const {
    switch (lang) {
      case Lang::Ru: return ru;
      case Lang::Kz: return kz;
      case Lang::En: return en;
    }
    return {};
  }
};

inline constexpr std::size_t kTranslationCount = 550;

// Every entry, in byte order of the keys.
[[nodiscard]] std::span<const Entry, kTranslationCount> translations();

// The text of `key` in `lang`, or `key` itself (the very view passed). Never
// allocates; safe from any thread.
[[nodiscard]] std::string_view t(std::string_view key, Lang lang) noexcept;
[[nodiscard]] inline std::string_view t(const char* key, Lang lang) noexcept { return t(std::string_view(key), lang); }
// The answer may be the key itself, which would dangle for a temporary.
std::string_view t(std::string&& key, Lang lang) = delete;
std::string_view t(const std::string&& key, Lang lang) = delete;

}  // namespace dravik_quorin::i18n
