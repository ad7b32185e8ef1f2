/*
 * Turns an ordered list of family names into the bytes of one font file. The discover functions
 * build the list, ask fontconfig about one entry after another until one matches, then map the
 * file that the match names. A failed lookup travels up as an absent optional until a discover
 * function logs a warning and returns an empty FontData, so callers test empty() instead of
 * handling an error. The bytes are reference counted, so copies of a result share one mapping.
 */
#include "lumbra2/text/font_discovery.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "support/log.hpp"

// fontconfig leaks a few blocks while parsing the system configuration, once
// per process; the leak checker of sanitizer builds would fail every program
// that looks a font up.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Stops the leak checker from printing its table of matched suppressions when the program ends.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace lumbra2::text {
namespace {

constexpr std::string_view kTarget = "lumbra2::text::font_discovery";

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Borrows the buffer of s, so the result is valid only while s lives unchanged.
const FcChar8* fc_text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// Family names compare as fontconfig compares them: ignoring spaces and ASCII
// case ("DejaVu Sans" = "dejavusans").
bool same_family_name(std::string_view a, std::string_view b) {
  const auto skip = [](std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
  };
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::size_t i = skip(a, 0);
  std::size_t j = skip(b, 0);
  while (i < a.size() && j < b.size()) {
    if (lower(a[i]) != lower(b[j])) return false;
    // Stepping past spaces after each character lets word breaks differ: after the u of "DejaVu
    // Sans", i goes from 5 to 7 while j in "dejavusans" goes from 5 to 6, so S meets s.
    i = skip(a, i + 1);
    j = skip(b, j + 1);
  }
  // Both names must be used up, or "Noto Emoji" would equal a longer name that starts with it.
  return i == a.size() && j == b.size();
}

// fontconfig always answers with some font; a named family is only found when
// the answer carries that family name (compared as fontconfig compares them).
bool has_family(FcPattern* match, const std::string& name) {
  FcChar8* family = nullptr;
  // A face can carry several family names, so the values are walked by index until fontconfig
  // reports no more.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (same_family_name(reinterpret_cast<const char*>(family), name)) return true;
  }
  return false;
}

// Queries fontconfig for one entry and takes its answer, except that a named entry must also pass
// has_family. Generic entries skip that check because the answer carries the name of a real font,
// not "sans-serif".
std::optional<FontHandle> match_entry(const FamilyEntry& entry, std::uint16_t weight) {
  const std::string name = std::holds_alternative<std::string>(entry)
                               ? std::get<std::string>(entry)
                               : std::string(std::get<GenericFamily>(entry) == GenericFamily::Serif ? "serif"
                                                                                                    : "sans-serif");
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(name));
  // fontconfig has its own weight scale, on which 400 becomes 80 and 700 becomes 200.
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has been through the configuration's rules and then the
  // defaults, in this order.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  if (std::holds_alternative<std::string>(entry) && !has_family(match.get(), name)) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  // The text behind file belongs to match, so it is copied before match is destroyed on return.
  return FontHandle{std::string(reinterpret_cast<const char*>(file)), static_cast<std::uint32_t>(index)};
}

// Reads the first match and no other: when its file cannot be mapped or is empty, the later
// families are not tried.
std::optional<FontData> find_and_read(std::span<const FamilyEntry> families, std::uint16_t weight) {
  auto handle = find_font(families, weight);
  if (!handle) return std::nullopt;
  auto data = handle_to_bytes(*handle);
  if (!data || data->empty()) return std::nullopt;
  return data;
}

FontData discover_weight(std::optional<std::string_view> family, std::uint16_t weight, std::string_view warning) {
  const auto families = build_families(family);
  if (auto data = find_and_read(families, weight)) return std::move(*data);
  support::log::warn(kTarget, "{}", warning);
  return {};
}

}  // namespace

std::vector<FamilyEntry> build_families(std::optional<std::string_view> name) {
  std::vector<FamilyEntry> families;
  // Room for the 8 fixed names, the two generic entries and the optional name, 11 at most.
  families.reserve(kFallbackFamilies.size() + 3);
  if (name) families.emplace_back(std::string(*name));
  families.emplace_back(GenericFamily::SansSerif);
  families.emplace_back(GenericFamily::Serif);
  for (auto fixed : kFallbackFamilies) families.emplace_back(std::string(fixed));
  return families;
}

std::optional<FontHandle> find_font(std::span<const FamilyEntry> families, std::uint16_t weight) {
  for (const auto& entry : families) {
    if (auto handle = match_entry(entry, weight)) return handle;
  }
  return std::nullopt;
}

FontBytes::FontBytes(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // Moving the shared pointer below leaves the vector where it is, so these stay valid as long as
  // owner_ or a copy of it lives.
  data_ = owned->data();
  size_ = owned->size();
  owner_ = std::move(owned);
}

std::optional<FontBytes> FontBytes::map_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // A folder can be opened for reading too, so a successful open is not enough.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  FontBytes bytes;
  // mmap refuses a length of zero, so an empty file succeeds here with empty bytes, which
  // find_and_read then rejects.
  if (st.st_size == 0) {
    ::close(fd);
    return bytes;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // Private and writable: a caller that writes through the bytes (some
  // font libraries take them as non-const) changes its own copy only.
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ::close(fd);
  // A mapping outlives its descriptor, so the descriptor is already closed whether mmap worked or
  // not.
  if (mapped == MAP_FAILED) return std::nullopt;
  // munmap needs the length, so the deleter carries it; it runs when the last copy of these bytes
  // goes away.
  bytes.owner_ = std::shared_ptr<const void>(mapped, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
  bytes.data_ = static_cast<const std::uint8_t*>(mapped);
  bytes.size_ = size;
  return bytes;
}

// Compares content, so two separate mappings of one unchanged file are equal.
bool operator==(const FontBytes& a, const FontBytes& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

std::optional<FontData> load_font_file(const std::string& path, std::uint32_t face_index) {
  auto bytes = FontBytes::map_file(path);
  if (!bytes) return std::nullopt;
  // face_index is passed on without being checked against the faces in the file.
  return FontData{std::move(*bytes), face_index, path};
}

std::optional<FontData> handle_to_bytes(const FontHandle& handle) {
  if (const auto* path = std::get_if<std::string>(&handle.source)) return load_font_file(*path, handle.face_index);
  return FontData{std::get<std::vector<std::uint8_t>>(handle.source), handle.face_index, {}};
}

FontData discover_font(std::optional<std::string_view> family) {
  return discover_weight(family, kWeightRegular, "No system font found");
}

FontData discover_bold_font(std::optional<std::string_view> family) {
  return discover_weight(family, kWeightBold, "No bold font found — bold text will use regular font");
}

FontData discover_emoji_font() {
  std::vector<FamilyEntry> all;
  for (auto name : kEmojiFamilies) all.emplace_back(std::string(name));
  if (auto data = find_and_read(all, kWeightRegular)) return std::move(*data);
  // The pass above gives up when its first match has an unreadable or empty file. Asking for one
  // name at a time lets a later emoji font be used in that case.
  for (const auto& name : all) {
    if (auto data = find_and_read(std::span(&name, 1), kWeightRegular)) return std::move(*data);
  }
  support::log::warn(kTarget, "No emoji font found — emoji will not render");
  return {};
}

}  // namespace lumbra2::text
