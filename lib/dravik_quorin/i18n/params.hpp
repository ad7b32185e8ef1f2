#pragma once
// Titles of reading parameters (`mass_1_ta1` -> "Масса М1 ТА1"), with the
// contract of `t`: a name the table does not hold, or whose entry has no
// text in the language, comes back unchanged.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "dravik_quorin/i18n/translations.hpp"

namespace dravik_quorin::i18n {

inline constexpr std::size_t kParamCount = 103;

// Every entry (the name in `key`), in byte order of the names.
[[nodiscard]] std::span<const Entry, kParamCount> params();

// The title of `name` in `lang`, or `name` itself (the very view passed).
// Never allocates; safe from any thread.
[[nodiscard]] std::string_view t_param(std::string_view name, Lang lang) noexcept;
[[nodiscard]] inline std::string_view t_param(const char* name, Lang lang) noexcept {
  return t_param(std::string_view(name), lang);
}
// The answer may be the name itself, which would dangle for a temporary.
std::string_view t_param(std::string&& name, Lang lang) = delete;
std::string_view t_param(const std::string&& name, Lang lang) = delete;

}  // namespace dravik_quorin::i18n
