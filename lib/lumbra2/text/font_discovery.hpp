#pragma once
// Finding installed fonts by family name through the system's font lookup
// (fontconfig). Every call asks the system again; nothing is cached here.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumbra2::text {

enum class GenericFamily : std::uint8_t { SansSerif, Serif };

// One entry of an ordered family list: a family name or a generic family.
using FamilyEntry = std::variant<std::string, GenericFamily>;

// A face as the lookup answers it: a file path or bytes in memory, plus the
// face index inside the file (collections hold several faces).
struct FontHandle {
  std::variant<std::string, std::vector<std::uint8_t>> source;
  std::uint32_t face_index = 0;
};

// A font file's bytes, shared by the copies: held in memory, or the file
// mapped read-only, so that only the pages a glyph lookup reaches are ever
// read (the colour emoji font alone is some 10 MB).
class FontBytes {
 public:
  FontBytes() = default;
  FontBytes(std::vector<std::uint8_t> bytes);  // NOLINT: bytes in memory stand for a file
  FontBytes(std::initializer_list<std::uint8_t> bytes) : FontBytes(std::vector<std::uint8_t>(bytes)) {}
  // The whole file, mapped; absent when it cannot be opened or mapped.
  [[nodiscard]] static std::optional<FontBytes> map_file(const std::string& path);

  [[nodiscard]] const std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const std::uint8_t* begin() const { return data_; }
  [[nodiscard]] const std::uint8_t* end() const { return data_ + size_; }
  friend bool operator==(const FontBytes& a, const FontBytes& b);

 private:
  std::shared_ptr<const void> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A whole font file and the face to use. `path` names the file the
// bytes came from (empty for bytes handed over in memory); together with the
// face index it tells whether two discoveries found the same face.
struct FontData {
  FontBytes bytes;
  std::uint32_t face_index = 0;
  std::string path;

  [[nodiscard]] bool empty() const { return bytes.empty(); }
};

inline constexpr std::uint16_t kWeightRegular = 400;
inline constexpr std::uint16_t kWeightBold = 700;

inline constexpr std::array<std::string_view, 8> kFallbackFamilies = {
    "Segoe UI", "Arial", "Tahoma", "Verdana", "Microsoft Sans Serif", "Calibri", "Trebuchet MS", "Lucida Sans Unicode"};
inline constexpr std::array<std::string_view, 5> kEmojiFamilies = {
    "Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji", "Noto Emoji", "Twemoji Mozilla"};

// The given name (when there is one), sans-serif, serif, then the fixed
// fallback names.
[[nodiscard]] std::vector<FamilyEntry> build_families(std::optional<std::string_view> name);

// The best face of the first installed family of `families` for `weight`
// (normal width, upright). A named family counts as installed only when the
// lookup answers with that family; the generic families always resolve.
[[nodiscard]] std::optional<FontHandle> find_font(std::span<const FamilyEntry> families, std::uint16_t weight);

// The handle's whole font file (a path mapped, bytes copied); absent when
// the file cannot be read.
[[nodiscard]] std::optional<FontData> handle_to_bytes(const FontHandle& handle);

// Regular (400) and bold (700) faces over build_families(name); empty with a
// warning when nothing is found.
[[nodiscard]] FontData discover_font(std::optional<std::string_view> family);
[[nodiscard]] FontData discover_bold_font(std::optional<std::string_view> family);
// A colour emoji font of kEmojiFamilies; empty with a warning when none.
[[nodiscard]] FontData discover_emoji_font();

// A font file from disk, mapped; absent when it cannot be read.
[[nodiscard]] std::optional<FontData> load_font_file(const std::string& path, std::uint32_t face_index = 0);

}  // namespace lumbra2::text
