#pragma once
// The glyph atlas: fonts, one 2048 x 2048 RGBA glyph texture (CPU copy),
// one-glyph-per-character shaping with greedy word wrapping, measuring and
// caret hit testing. Used on the UI thread behind one mutex (SharedFontAtlas).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumbra2/text/atlas_interface.hpp"
#include "lumbra2/text/font_discovery.hpp"
#include "lumbra2/text/text_measure.hpp"

namespace lumbra2::text {

inline constexpr std::uint32_t kAtlasSize = 2048;

// Font indexes: part of every glyph key and character-map key.
inline constexpr std::uint8_t kPrimaryFont = 0;
inline constexpr std::uint8_t kEmojiFont = 1;
inline constexpr std::uint8_t kBoldFont = 2;
inline constexpr std::uint8_t kIconFont = 3;
inline constexpr std::uint8_t kFirstFamilyFont = 4;  // then two per named family

struct GlyphKey {
  std::uint16_t glyph_id = 0;
  std::uint16_t size = 0;  // pixel size
  std::uint8_t font_index = 0;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct CachedGlyph {
  std::array<float, 4> uv{};  // origin and extent, fractions of the atlas
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float bearing_x = 0;  // bitmap left edge relative to the pen
  float bearing_y = 0;  // bitmap top edge above the baseline
  float advance = 0;
  bool is_color = false;
};

// What the renderer shows in its statistics.
struct AtlasStats {
  std::size_t glyph_count = 0;
  std::uint32_t atlas_width = kAtlasSize;
  std::uint32_t atlas_height = kAtlasSize;
  std::size_t pixel_bytes = 0;
  std::size_t primary_font_bytes = 0;
  std::size_t bold_font_bytes = 0;
  std::size_t emoji_font_bytes = 0;
  std::size_t icon_font_bytes = 0;
  std::uint32_t cursor_x = 0;
  std::uint32_t cursor_y = 0;
  std::uint32_t row_height = 0;
};

// True for the characters looked up in the emoji font first.
[[nodiscard]] bool is_emoji_like(char32_t c);

class FontAtlas final : public GlyphShaper {
 public:
  // Finds a named family's regular (`bold` false) or bold face; an empty
  // result means not found. The default asks the system (discover_font,
  // discover_bold_font).
  using FamilyResolver = std::function<FontData(std::string_view name, bool bold)>;

  // Fonts given directly (an empty one leaves its slot empty).
  FontAtlas(FontData primary, FontData bold, FontData emoji, FamilyResolver resolver = {});
  // Fonts discovered on the system for `family` (sans-serif without one).
  [[nodiscard]] static std::unique_ptr<FontAtlas> with_config(std::optional<std::string_view> family);

  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;
  ~FontAtlas() override;

  // Shaping; `max_width` <= 0 means no wrapping.
  [[nodiscard]] std::vector<ShapedGlyph> shape_text(std::string_view text, std::uint16_t size_px, float max_width,
                                                    bool bold, std::optional<std::string_view> family);
  [[nodiscard]] std::vector<ShapedGlyph> shape_text_spaced(std::string_view text, std::uint16_t size_px,
                                                           float max_width, bool bold,
                                                           std::optional<std::string_view> family,
                                                           float letter_spacing) override;

  // One step of shaping: appends the glyph of `c` (when it has a bitmap) with
  // its baseline `size_px` below `line_top`, and moves the pen.
  void emit_glyph(char32_t c, std::uint16_t size_px, bool bold, std::optional<std::string_view> family, float& pen_x,
                  float line_top, std::vector<ShapedGlyph>& out);
  void emit_glyph_spaced(char32_t c, std::uint16_t size_px, bool bold, std::optional<std::string_view> family,
                         float& pen_x, float line_top, std::vector<ShapedGlyph>& out, float letter_spacing);

  // The key of the glyph drawn for `c`, rasterised on first use; absent when
  // no font has the character.
  [[nodiscard]] std::optional<GlyphKey> ensure_glyph(char32_t c, std::uint16_t size_px);
  [[nodiscard]] std::optional<GlyphKey> ensure_glyph_bold(char32_t c, std::uint16_t size_px);
  [[nodiscard]] std::optional<GlyphKey> ensure_glyph_family(char32_t c, std::uint16_t size_px, bool bold,
                                                            std::string_view family);

  // The advance emit_glyph would use; 0 without a glyph.
  [[nodiscard]] float glyph_advance(char32_t c, std::uint16_t size_px, bool bold,
                                    std::optional<std::string_view> family);

  // Sum of the advances of the first `char_limit` characters; no letter
  // spacing, no wrapping.
  [[nodiscard]] float measure_text_width(std::string_view text, std::uint16_t size_px, std::size_t char_limit,
                                         std::optional<std::string_view> family);
  [[nodiscard]] float measure_text_width_styled(std::string_view text, std::uint16_t size_px,
                                                std::size_t char_limit, bool bold,
                                                std::optional<std::string_view> family) override;

  // Caret index (in characters) nearest to `x`; regular faces only.
  [[nodiscard]] std::size_t hit_test_char_position(std::string_view text, std::uint16_t size_px, float x,
                                                   std::optional<std::string_view> family);

  // Clamped to 0.1 .. 8.0.
  void set_scale_factor(float factor);
  [[nodiscard]] float scale_factor() const { return scale_factor_; }

  // Installs the icon font (face 0); empty bytes keep the current one.
  void set_icon_font_data(std::vector<std::uint8_t> bytes);

  [[nodiscard]] std::uint64_t generation() const override { return generation_; }

  [[nodiscard]] const CachedGlyph* glyph(const GlyphKey& key) const;
  // RGBA rows top to bottom, kAtlasSize x kAtlasSize.
  [[nodiscard]] std::span<const std::uint8_t> pixels() const { return {pixels_.get(), kPixelBytes}; }
  [[nodiscard]] bool dirty() const { return dirty_; }
  // The rows [first, end) that hold every pixel changed since the last
  // clear_dirty; empty when not dirty.
  [[nodiscard]] std::array<std::uint32_t, 2> dirty_rows() const { return {dirty_first_row_, dirty_end_row_}; }
  void clear_dirty() {
    dirty_ = false;
    dirty_first_row_ = dirty_end_row_ = 0;
  }
  [[nodiscard]] AtlasStats stats() const;

 private:
  struct Font;
  struct Family {
    std::uint8_t regular = 0;
    std::uint8_t bold = 0;
    bool has_bold = false;
  };
  // A registered name: its entry in `family_entries_`, or none for a name that
  // shares the default fonts.
  using FamilySlot = std::optional<std::size_t>;

  std::uint16_t lookup_char(char32_t c, std::uint8_t font_index);
  std::optional<GlyphKey> glyph_from_font(char32_t c, std::uint16_t size_px, std::uint8_t font_index);
  std::optional<GlyphKey> default_chain(char32_t c, std::uint16_t size_px, bool bold);
  std::optional<GlyphKey> key_for(char32_t c, std::uint16_t size_px, bool bold,
                                  std::optional<std::string_view> family);
  const FamilySlot* family_slot(std::string_view name);
  bool rasterize_glyph(const GlyphKey& key);
  bool store_blank(const GlyphKey& key, float advance);
  bool oversized(const GlyphKey& key, float advance, std::uint32_t width, std::uint32_t height);
  // The top-left corner for a width x height bitmap; a full atlas is cleared
  // first. Absent only for a bitmap that can never fit.
  std::optional<std::array<std::uint32_t, 2>> reserve(std::uint32_t width, std::uint32_t height);
  void record(const GlyphKey& key, std::array<std::uint32_t, 2> at, std::uint32_t width, std::uint32_t height,
              float bearing_x, float bearing_y, float advance, bool is_color);
  void clear_glyph_area();
  std::vector<ShapedGlyph> shape_once(std::string_view text, std::uint16_t size_px, float max_width, bool bold,
                                      std::optional<std::string_view> family, float letter_spacing);

  struct FreeType;
  std::unique_ptr<FreeType> ft_;
  std::array<std::unique_ptr<Font>, 256> fonts_;
  FamilyResolver resolver_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, FamilySlot, NameHash, std::equal_to<>> families_;
  std::vector<Family> family_entries_;
  std::uint16_t next_family_index_ = kFirstFamilyFont;
  bool family_limit_warned_ = false;

  struct FlatTables;
  std::unique_ptr<FlatTables> tables_;  // charmap cache and glyphs

  // The default fonts' advances of the first characters (Latin, Greek,
  // Cyrillic) at the few pixel sizes and weights most recently measured,
  // so measuring such text costs an array read a character instead of the
  // fallback chain's lookups. Emptied wherever a glyph table entry may go.
  struct AdvanceTables;
  std::unique_ptr<AdvanceTables> advance_tables_;
  float* advance_table(std::uint16_t size_px, bool bold);
  void forget_advances();

  void mark_dirty(std::uint32_t first_row, std::uint32_t end_row);

  static constexpr std::size_t kPixelBytes = std::size_t{kAtlasSize} * kAtlasSize * 4;
  struct FreeBytes {
    void operator()(std::uint8_t* p) const;
  };
  // From calloc: pages no glyph has reached are never touched, neither
  // here nor by the upload, which sends only the dirty rows.
  std::unique_ptr<std::uint8_t[], FreeBytes> pixels_;
  std::uint32_t dirty_first_row_ = 0;
  std::uint32_t dirty_end_row_ = 0;
  std::uint32_t cursor_x_ = 1;
  std::uint32_t cursor_y_ = 1;
  std::uint32_t row_height_ = 0;
  float scale_factor_ = 1.0f;
  bool dirty_ = false;
  std::uint64_t generation_ = 0;
};

// The atlas and the mutex that guards it, shared by the renderer and the
// trees' text measurer.
struct SharedFontAtlas {
  std::mutex mutex;
  std::unique_ptr<FontAtlas> atlas;

  explicit SharedFontAtlas(std::unique_ptr<FontAtlas> a) : atlas(std::move(a)) {}
};

// Text measuring in logical pixels through the shared atlas; every call
// holds the lock for its duration.
class FontTextMeasure final : public text::TextMeasure {
 public:
  explicit FontTextMeasure(std::shared_ptr<SharedFontAtlas> shared) : shared_(std::move(shared)) {}

  float measure_text_width(std::string_view text, float font_size, std::size_t max_chars) override;
  float measure_text_width_styled(std::string_view text, float font_size, std::size_t max_chars, bool bold,
                                  std::optional<std::string_view> family) override;
  std::size_t hit_test_char(std::string_view text, float font_size, float x) override;
  std::size_t hit_test_char_styled(std::string_view text, float font_size, float x,
                                   std::optional<std::string_view> family) override;

 private:
  std::shared_ptr<SharedFontAtlas> shared_;
};

// A logical font size at a display scale as an atlas pixel size: truncated,
// clamped to 0..65535, 0 raised to 1.
[[nodiscard]] std::uint16_t measure_pixel_size(float font_size, float scale_factor);

}  // namespace lumbra2::text
