/*
 * Rasterises characters with FreeType into one shared RGBA atlas and lays out, measures and
 * hit-tests text from the cached metrics. A character goes through a chain of fonts to a glyph
 * key; a key missing from the glyph table is rasterised, given a place by the row packer, copied
 * into the pixels and recorded. When the atlas is full it is emptied and its generation moves on,
 * so any call that resolves a character can invalidate uvs handed out before. The atlas methods
 * take no lock themselves; the text-measure wrapper at the end holds the shared mutex for each
 * call and converts between logical and device pixels.
 */
#include "lumbra2/text/font_atlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "support/log.hpp"
#include "support/utf8.hpp"

namespace lumbra2::text {
namespace {

constexpr std::string_view kTarget = "lumbra2::text::font_atlas";
// Widest and tallest bitmap that fits with the one-pixel gap on both sides.
constexpr std::uint32_t kMaxGlyphSide = kAtlasSize - 2;
// From this side on, a glyph is logged; only a side above kMaxGlyphSide keeps it out of the atlas.
constexpr std::uint32_t kOversizedSide = 256;
// Line step as a multiple of the pixel size: 20 px text moves down 26 px per line.
constexpr float kLineHeight = 1.3f;
// 64 float epsilons, relative to the wrap width: about 0.0076 px at a width of 1000.
constexpr float kWrapTolerance = 1.1920929e-7f * 64.0f;

// Reads characters the way the character counters count them: a stray
// continuation byte is no character, any other undecodable sequence is one
// U+FFFD.
class CharReader {
 public:
  // Holds pointers into the text, which must outlive the reader. The bytes are read as unsigned so
  // that values from 0x80 up do not turn negative.
  explicit CharReader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // Returns false at the end of the text and then leaves `c` as it was.
  bool next(char32_t& c) {
    while (p_ < end_) {
      const auto d = support::utf8::decode_at(p_, end_);
      // A zero length is the decoder's sign for an undecodable sequence; the code below must then
      // advance by itself or the loop would not end.
      if (d.length != 0) {
        p_ += d.length;
        c = d.code_point;
        return true;
      }
      // Must look at the byte before the pointer moves. A bad lead byte takes the continuation
      // bytes after it along, so a cut-off sequence such as E2 82 before an 'x' gives one U+FFFD
      // and then the 'x'.
      const bool stray = support::utf8::is_continuation(*p_);
      ++p_;
      if (stray) continue;
      while (p_ < end_ && support::utf8::is_continuation(*p_)) ++p_;
      c = U'\uFFFD';
      return true;
    }
    return false;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// Open-addressing map from a 64-bit key (never ~0) to a small value: the
// warm path of measuring is two lookups per character.
template <class V>
class FlatMap {
 public:
  // The slot count must stay a power of two, because probing wraps with a bit mask instead of a
  // division.
  FlatMap() { slots_.assign(1024, Slot{}); }

  // Linear probing that stops at the key or at the first empty slot. It ends because insert keeps
  // at least half of the slots empty. The pointer is good only until the next insert, erase_if or
  // clear.
  const V* find(std::uint64_t key) const {
    std::size_t i = index(key);
    for (;;) {
      const Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == kEmpty) return nullptr;
      i = (i + 1) & (slots_.size() - 1);
    }
  }

  void insert(std::uint64_t key, V value) {
    // Grows before the table gets more than half full: with 1024 slots, the 513th entry doubles
    // them to 2048.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = index(key);
    while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    // Overwriting an existing key does not add to the count.
    if (slots_[i].key == kEmpty) ++size_;
    slots_[i] = Slot{key, std::move(value)};
  }

  template <class Pred>
  void erase_if(Pred pred) {
    // Rebuilds the table instead of emptying single slots: a hole in the middle of a probe run
    // would make find stop early and miss the entries behind it. `pred` gets the key and returns
    // true for entries to drop.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size(), Slot{});
    size_ = 0;
    for (auto& s : old) {
      if (s.key != kEmpty && !pred(s.key)) insert(s.key, std::move(s.value));
    }
  }

  void clear() {
    slots_.assign(1024, Slot{});
    size_ = 0;
  }

  std::size_t size() const { return size_; }

 private:
  // Marks a free slot. Charmap and glyph keys use only the low 40 bits, so neither can equal it.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t key = kEmpty;
    V value{};
  };

  // The multiplication spreads the key towards the high bits and the shift folds them back down,
  // since the mask keeps only the low bits.
  std::size_t index(std::uint64_t key) const {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }

  // Each entry is inserted again because its slot depends on the slot count. The size restarts at
  // zero since insert counts the entries anew.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    size_ = 0;
    for (auto& s : old) {
      if (s.key != kEmpty) insert(s.key, std::move(s.value));
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// The font index sits in the low byte, where set_icon_font_data filters on it: 'A' (0x41) in font
// 2 gives 0x4102.
std::uint64_t charmap_key(char32_t c, std::uint8_t font_index) {
  return (static_cast<std::uint64_t>(c) << 8) | font_index;
}

// Glyph id in bits 0 to 15, pixel size from bit 16, font index from bit 32: glyph 5 at 16 px in
// font 1 gives 0x100100005. Ids above 16 bits would run into the size, so lookup_char rejects
// them.
std::uint64_t glyph_key(const GlyphKey& k) {
  return k.glyph_id | (static_cast<std::uint64_t>(k.size) << 16) | (static_cast<std::uint64_t>(k.font_index) << 32);
}

// Rounding to whole pixels in 26.6 fixed point, 64 units to a pixel. Masking rounds down for
// negatives too: 70 becomes 64 and -10 becomes -64, while ceil26 turns 70 into 128.
FT_Pos floor26(FT_Pos v) { return v & -64; }
FT_Pos ceil26(FT_Pos v) { return (v + 63) & -64; }

// Premultiplied BGRA, scaled by area averaging, to straight RGBA.
std::vector<std::uint8_t> scale_bgra(const FT_Bitmap& src, std::uint32_t dw, std::uint32_t dh) {
  const std::uint32_t sw = src.width;
  const std::uint32_t sh = src.rows;
  // Source pixels per output pixel. `dw` and `dh` must not be zero; rasterize_glyph raises both to
  // at least 1.
  const double fx = static_cast<double>(sw) / dw;
  const double fy = static_cast<double>(sh) / dh;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
  const auto pitch = static_cast<std::ptrdiff_t>(src.pitch);
  for (std::uint32_t oy = 0; oy < dh; ++oy) {
    const double y0 = oy * fy;
    // Clamped so that rounding in the last output row cannot reach past the source.
    const double y1 = std::min<double>(y0 + fy, sh);
    for (std::uint32_t ox = 0; ox < dw; ++ox) {
      const double x0 = ox * fx;
      const double x1 = std::min<double>(x0 + fx, sw);
      double acc[4] = {0, 0, 0, 0};
      double area = 0;
      for (auto sy = static_cast<std::uint32_t>(y0); sy < sh && sy < y1; ++sy) {
        // The part of this source row that the output row covers. Scaling 5 rows to 2 gives 2.5
        // rows each: output row 0 takes rows 0 and 1 fully and row 2 by half, and output row 1
        // takes the other half.
        const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        const std::uint8_t* row = src.buffer + static_cast<std::ptrdiff_t>(sy) * pitch;
        for (auto sx = static_cast<std::uint32_t>(x0); sx < sw && sx < x1; ++sx) {
          const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const std::uint8_t* px = row + static_cast<std::size_t>(sx) * 4;
          for (int k = 0; k < 4; ++k) acc[k] += px[k] * w;
          area += w;
        }
      }
      std::uint8_t* o = &out[(static_cast<std::size_t>(oy) * dw + ox) * 4];
      if (area <= 0) continue;
      // Averaging happens on premultiplied values and the division by alpha comes last, so fully
      // transparent pixels do not tint the edges.
      const double a = acc[3] / area;
      if (a < 0.5) continue;  // transparent stays all zero
      // Undoes the premultiplication: an average of 64 at alpha 128 becomes 64 * 255 / 128 =
      // 127.5, rounded to 128. The clamp catches results just above 255.
      const auto straight = [&](double premultiplied) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(premultiplied / area * 255.0 / a), 0L, 255L));
      };
      // Swaps the channel order: index 2 of the source is red, index 0 is blue.
      o[0] = straight(acc[2]);
      o[1] = straight(acc[1]);
      o[2] = straight(acc[0]);
      o[3] = static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L));
    }
  }
  return out;
}

// Appends the glyph's quad (when it has a bitmap) with its baseline one font
// size below the line top, and moves the pen by its advance.
void place_glyph(const CachedGlyph& g, std::uint16_t size_px, float& pen_x, float line_top, float letter_spacing,
                 std::vector<ShapedGlyph>& out) {
  // A glyph without a bitmap, such as a space, adds no quad but still moves the pen below.
  if (g.width != 0 && g.height != 0) {
    ShapedGlyph sg;
    sg.x = pen_x + g.bearing_x;
    // `bearing_y` counts upwards from the baseline: at 16 px with a bearing of 12, the quad starts
    // 4 px below the line top.
    sg.y = line_top + static_cast<float>(size_px) - g.bearing_y;
    sg.uv = g.uv;
    sg.width = g.width;
    sg.height = g.height;
    sg.bearing_x = g.bearing_x;
    sg.bearing_y = g.bearing_y;
    sg.advance = g.advance;
    sg.is_color = g.is_color;
    out.push_back(sg);
  }
  pen_x += g.advance + letter_spacing;
}

}  // namespace

// Only decides whether the emoji font is asked first. The ranges are wide and take in plain
// symbols, variation selectors and the zero-width joiner; whatever the emoji font lacks goes on to
// the normal chain.
bool is_emoji_like(char32_t c) {
  return (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B50 && c <= 0x2B55) ||
         (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x2300 && c <= 0x23FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0x200D;
}

// Truncates instead of rounding: 15 at a scale of 1.25 is 18.75 and gives 18. The result is at
// least 1, which matters because the advance tables use size 0 for "unused".
std::uint16_t measure_pixel_size(float font_size, float scale_factor) {
  const float v = font_size * scale_factor;
  if (!(v >= 1.0f)) return 1;  // 0, negatives and NaN
  // Converting a float beyond the range of the integer type is undefined, so large values are
  // capped first.
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}

// Owns the FreeType library. If initialisation fails the pointer stays null, and every Font::open
// then fails instead of crashing.
struct FontAtlas::FreeType {
  FT_Library library = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeType() {
    if (library) FT_Done_FreeType(library);
  }
};

// A font file in memory with its face, which is opened on first use. FreeType reads from
// `data.bytes` for as long as the face lives without copying them, so the bytes must not change or
// move; the destructor closes the face before `data` goes away.
struct FontAtlas::Font {
  FontData data;
  FT_Face face = nullptr;
  // Remembers a failed open, so a broken font is not parsed again for each character.
  bool open_failed = false;
  std::uint16_t set_size = 0;  // pixel size the face is set to
  float bitmap_scale = 1.0f;   // fixed-size fonts: pixel size / strike size

  explicit Font(FontData d) : data(std::move(d)) {}
  ~Font() {
    if (face) FT_Done_Face(face);
  }
  // A copy would close the same face twice.
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Returns the same face on every later call, or null when the font cannot be used.
  FT_Face open(FT_Library library) {
    if (face || open_failed) return face;
    if (!library || data.bytes.empty() ||
        FT_New_Memory_Face(library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()),
                           static_cast<FT_Long>(data.face_index), &face) != 0) {
      face = nullptr;
      open_failed = true;
    }
    return face;
  }

  // Needs an open face. Returns false when the face offers no usable size. The size is remembered
  // only on success, so a failed attempt is made again next time.
  bool set_pixel_size(std::uint16_t s) {
    if (set_size == s) return true;
    if (FT_IS_SCALABLE(face)) {
      if (FT_Set_Pixel_Sizes(face, 0, s) != 0) return false;
      bitmap_scale = 1.0f;
    } else if (face->num_fixed_sizes > 0) {
      // The smallest strike at least s pixels high, else the largest.
      int best = 0;
      // With strikes of 20, 40 and 109 px and a wanted size of 32, the search leaves 20 for 40 and
      // then keeps 40, since 109 is further above. For 128 it climbs to 109. The strike sizes are
      // in 26.6, hence the 64.
      for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const FT_Pos have = face->available_sizes[best].y_ppem;
        const FT_Pos cand = face->available_sizes[i].y_ppem;
        const FT_Pos want = static_cast<FT_Pos>(s) * 64;
        const bool better = have < want ? cand > have : (cand >= want && cand < have);
        if (better) best = i;
      }
      if (FT_Select_Size(face, best) != 0) return false;
      const float strike = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
      // Bitmaps and bearings of the strike are multiplied by this: 32 px from a 40 px strike gives
      // 0.8.
      bitmap_scale = strike > 0 ? static_cast<float>(s) / strike : 1.0f;
    } else {
      return false;
    }
    set_size = s;
    return true;
  }
};

// `charmap` maps a character and font to a glyph id, with 0 for "not in this font"; `glyphs` maps
// a glyph key to its metrics and place in the atlas.
struct FontAtlas::FlatTables {
  FlatMap<std::uint16_t> charmap;
  FlatMap<CachedGlyph> glyphs;
};

// Tables live at fixed addresses, so a measure holding one survives a
// glyph rasterised part-way that empties them. NaN: not looked up yet.
struct FontAtlas::AdvanceTables {
  // Characters below this index the advance array directly; measuring sends the others through the
  // glyph table.
  static constexpr char32_t kChars = 0x500;
  static constexpr std::size_t kTables = 8;
  struct Table {
    std::uint16_t size_px = 0;  // 0: unused
    bool bold = false;
    std::array<float, kChars> advance{};
  };
  std::array<Table, kTables> tables;
  std::size_t next = 0;  // the table a new size and weight takes
};

// Finds the advances for a size and weight, or takes over a table for them. The pointer stays
// usable until enough other size and weight pairs have come by for its table to be reused.
float* FontAtlas::advance_table(std::uint16_t size_px, bool bold) {
  if (!advance_tables_) advance_tables_ = std::make_unique<AdvanceTables>();
  AdvanceTables& t = *advance_tables_;
  for (AdvanceTables::Table& table : t.tables) {
    if (table.size_px == size_px && table.bold == bold) return table.advance.data();
  }
  AdvanceTables::Table& table = t.tables[t.next];
  // Tables are reused in turn: with eight of them, the ninth pair replaces the first.
  t.next = (t.next + 1) % AdvanceTables::kTables;
  table.size_px = size_px;
  table.bold = bold;
  table.advance.fill(std::numeric_limits<float>::quiet_NaN());
  return table.advance.data();
}

// Keeps each table's size and weight and clears only the values, so a pointer held by a running
// measure still refers to the right table.
void FontAtlas::forget_advances() {
  if (!advance_tables_) return;
  for (AdvanceTables::Table& table : advance_tables_->tables) {
    table.advance.fill(std::numeric_limits<float>::quiet_NaN());
  }
}

// An empty FontData leaves its font slot null, and the fallback chains skip null slots.
FontAtlas::FontAtlas(FontData primary, FontData bold, FontData emoji, FamilyResolver resolver)
    : ft_(std::make_unique<FreeType>()),
      resolver_(std::move(resolver)),
      tables_(std::make_unique<FlatTables>()),
      pixels_(static_cast<std::uint8_t*>(std::calloc(kPixelBytes, 1))) {
  // calloc reports failure with null rather than an exception. Its zeroed memory starts the atlas
  // out fully transparent.
  if (!pixels_) throw std::bad_alloc();
  if (!primary.empty()) fonts_[kPrimaryFont] = std::make_unique<Font>(std::move(primary));
  if (!bold.empty()) fonts_[kBoldFont] = std::make_unique<Font>(std::move(bold));
  if (!emoji.empty()) fonts_[kEmojiFont] = std::make_unique<Font>(std::move(emoji));
  if (!resolver_) {
    resolver_ = [](std::string_view name, bool want_bold) {
      return want_bold ? discover_bold_font(name) : discover_font(name);
    };
  }
}

std::unique_ptr<FontAtlas> FontAtlas::with_config(std::optional<std::string_view> family) {
  FontData primary = discover_font(family);
  FontData bold = discover_bold_font(family);
  FontData emoji = discover_emoji_font();
  if (emoji.empty()) support::log::warn(kTarget, "No emoji font found — emoji will not render");
  return std::make_unique<FontAtlas>(std::move(primary), std::move(bold), std::move(emoji));
}

// Closing a face needs its library alive. The explicit reset keeps that order whatever order the
// members are declared in.
FontAtlas::~FontAtlas() {
  // Faces before their library.
  for (auto& f : fonts_) f.reset();
}

// ---- fonts and chains ----

std::uint16_t FontAtlas::lookup_char(char32_t c, std::uint8_t font_index) {
  const std::uint64_t key = charmap_key(c, font_index);
  if (const auto* hit = tables_->charmap.find(key)) return *hit;
  // Glyph id 0 is FreeType's "missing glyph", so it stands for every kind of failure here: no
  // font, a face that does not open, or an id too large for the 16 bits of the key.
  std::uint16_t id = 0;
  if (Font* font = fonts_[font_index].get()) {
    if (FT_Face face = font->open(ft_->library)) {
      const FT_UInt gi = FT_Get_Char_Index(face, c);
      id = gi <= 0xFFFF ? static_cast<std::uint16_t>(gi) : 0;
    }
  }
  // Misses are stored as well, so a character absent from a font costs one charmap search and not
  // one per use.
  tables_->charmap.insert(key, id);
  return id;
}

// A returned key is present in the glyph table at that moment. Callers rely on this and use the
// result of find without a null check.
std::optional<GlyphKey> FontAtlas::glyph_from_font(char32_t c, std::uint16_t size_px, std::uint8_t font_index) {
  if (!fonts_[font_index]) return std::nullopt;
  const std::uint16_t id = lookup_char(c, font_index);
  if (id == 0) return std::nullopt;
  const GlyphKey key{id, size_px, font_index};
  if (tables_->glyphs.find(glyph_key(key)) || rasterize_glyph(key)) return key;
  return std::nullopt;
}

// An emoji-like character tries the emoji font first; if that has no glyph, it takes the normal
// order of primary, icon and emoji font. An empty result means none of them has the character.
std::optional<GlyphKey> FontAtlas::ensure_glyph(char32_t c, std::uint16_t size_px) {
  if (is_emoji_like(c)) {
    if (auto key = glyph_from_font(c, size_px, kEmojiFont)) return key;
  }
  for (std::uint8_t index : {kPrimaryFont, kIconFont, kEmojiFont}) {
    if (auto key = glyph_from_font(c, size_px, index)) return key;
  }
  return std::nullopt;
}

// The fallback works per character: one missing from the bold font is drawn from the regular
// chain.
std::optional<GlyphKey> FontAtlas::ensure_glyph_bold(char32_t c, std::uint16_t size_px) {
  if (auto key = glyph_from_font(c, size_px, kBoldFont)) return key;
  return ensure_glyph(c, size_px);
}

std::optional<GlyphKey> FontAtlas::default_chain(char32_t c, std::uint16_t size_px, bool bold) {
  return bold ? ensure_glyph_bold(c, size_px) : ensure_glyph(c, size_px);
}

// Three results: null when the family is not found, a slot without a value when the name means the
// default fonts, and otherwise an index into `family_entries_`. Null is not stored, so a later
// call asks the resolver again.
const FontAtlas::FamilySlot* FontAtlas::family_slot(std::string_view name) {
  if (auto it = families_.find(name); it != families_.end()) return &it->second;
  FontData regular = resolver_(name, false);
  if (regular.empty()) {
    support::log::warn(kTarget, "Font family '{}' not found, falling back to primary", name);
    return nullptr;
  }
  // Fonts without a path have no identity to compare and never count as the same.
  const auto same_face = [](const FontData& a, const Font* b) {
    return b && !a.path.empty() && a.path == b->data.path && a.face_index == b->data.face_index;
  };
  FamilySlot slot;
  if (same_face(regular, fonts_[kPrimaryFont].get())) {
    slot = std::nullopt;  // the default fonts under another name
  } else if (auto shared = std::find_if(family_entries_.begin(), family_entries_.end(),
                                        [&](const Family& f) { return same_face(regular, fonts_[f.regular].get()); });
             shared != family_entries_.end()) {
    // Two names for one font file share an entry, and so share its cached glyphs.
    slot = static_cast<std::size_t>(shared - family_entries_.begin());
  } else if (next_family_index_ + 1 > 0xFF) {
    // A family takes two neighbouring indices, and a font index has to fit in 8 bits, so the last
    // possible pair ends at 255. The message appears once; later names quietly get the default
    // fonts.
    if (!family_limit_warned_) {
      support::log::warn(kTarget, "Font family limit reached: '{}' and later families use the default fonts", name);
      family_limit_warned_ = true;
    }
    slot = std::nullopt;
  } else {
    Family entry;
    entry.regular = static_cast<std::uint8_t>(next_family_index_);
    entry.bold = static_cast<std::uint8_t>(next_family_index_ + 1);
    fonts_[entry.regular] = std::make_unique<Font>(std::move(regular));
    FontData bold = resolver_(name, true);
    // When the resolver answers the bold request with the regular face, no second copy is kept and
    // bold text in this family uses the regular index.
    if (!bold.empty() && !same_face(bold, fonts_[entry.regular].get())) {
      fonts_[entry.bold] = std::make_unique<Font>(std::move(bold));
      entry.has_bold = true;
    }
    // Both indices are used up even when there is no bold face.
    next_family_index_ += 2;
    slot = family_entries_.size();
    family_entries_.push_back(entry);
  }
  return &families_.emplace(std::string(name), slot).first->second;
}

std::optional<GlyphKey> FontAtlas::ensure_glyph_family(char32_t c, std::uint16_t size_px, bool bold,
                                                       std::string_view family) {
  const FamilySlot* slot = family_slot(family);
  // An unknown family and a family that means the default fonts both end in the default chain
  // below.
  if (slot && *slot) {
    const Family& f = family_entries_[**slot];
    // Without a bold face the family's regular one is preferred to the default bold font.
    const std::uint8_t index = bold && f.has_bold ? f.bold : f.regular;
    if (auto key = glyph_from_font(c, size_px, index)) return key;
  }
  return default_chain(c, size_px, bold);
}

std::optional<GlyphKey> FontAtlas::key_for(char32_t c, std::uint16_t size_px, bool bold,
                                           std::optional<std::string_view> family) {
  if (family) return ensure_glyph_family(c, size_px, bold, *family);
  return default_chain(c, size_px, bold);
}

// Empty data leaves the current icon font in place. The generation does not move: pixels already
// in the atlas stay where they are, so runs shaped earlier can still be drawn.
void FontAtlas::set_icon_font_data(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  fonts_[kIconFont] = std::make_unique<Font>(FontData{std::move(bytes), 0, {}});
  // Glyph ids of the old icon font mean nothing in the new one.
  tables_->charmap.erase_if([](std::uint64_t key) { return (key & 0xFF) == kIconFont; });
  // Bits 32 to 39 of a glyph key hold the font index.
  tables_->glyphs.erase_if([](std::uint64_t key) { return ((key >> 32) & 0xFF) == kIconFont; });
  // The icon font is in the default chain.
  forget_advances();
}

// The lower bound keeps the factor away from zero, since FontTextMeasure divides by it.
void FontAtlas::set_scale_factor(float factor) { scale_factor_ = std::clamp(factor, 0.1f, 8.0f); }

// Null when the glyph is not cached. The pointer does not survive later changes to the glyph
// table.
const CachedGlyph* FontAtlas::glyph(const GlyphKey& key) const { return tables_->glyphs.find(glyph_key(key)); }

AtlasStats FontAtlas::stats() const {
  // Counts zero bytes for an empty slot. Fonts loaded for named families are not part of these
  // figures.
  const auto font_bytes = [&](std::uint8_t i) { return fonts_[i] ? fonts_[i]->data.bytes.size() : 0; };
  AtlasStats s;
  s.glyph_count = tables_->glyphs.size();
  s.pixel_bytes = kPixelBytes;
  s.primary_font_bytes = font_bytes(kPrimaryFont);
  s.bold_font_bytes = font_bytes(kBoldFont);
  s.emoji_font_bytes = font_bytes(kEmojiFont);
  s.icon_font_bytes = font_bytes(kIconFont);
  s.cursor_x = cursor_x_;
  s.cursor_y = cursor_y_;
  s.row_height = row_height_;
  return s;
}

// ---- rasterising and packing ----

bool FontAtlas::store_blank(const GlyphKey& key, float advance) {
  // Records only the advance, so text keeps its spacing and the failed glyph is not rasterised
  // again at each use. Returning true tells the caller that the key is now in the table.
  CachedGlyph blank;
  blank.advance = advance;
  tables_->glyphs.insert(glyph_key(key), blank);
  return true;
}

// True means the glyph cannot be packed and a blank entry is already stored, so the caller has to
// stop. A glyph with a side of 256 or more that still fits is logged and returns false.
bool FontAtlas::oversized(const GlyphKey& key, float advance, std::uint32_t width, std::uint32_t height) {
  if (width >= kOversizedSide || height >= kOversizedSide) {
    support::log::warn(kTarget, "font_atlas: oversized glyph gid={} font_index={} size={}px → {}x{} px",
                       key.glyph_id, key.font_index, key.size, width, height);
  }
  // A bitmap wider or taller than any row can never be packed: keep its
  // advance so the text around it still lays out.
  if (width > kMaxGlyphSide || height > kMaxGlyphSide) {
    store_blank(key, advance);
    return true;
  }
  return false;
}

// The pixels come from calloc, so they have to go back through free and not delete.
void FontAtlas::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

// Widens one half-open range of rows: 10 to 20 followed by 40 to 50 becomes 10 to 50. While the
// atlas is not dirty the old range is stale and is replaced.
void FontAtlas::mark_dirty(std::uint32_t first_row, std::uint32_t end_row) {
  if (!dirty_) {
    dirty_first_row_ = first_row;
    dirty_end_row_ = end_row;
  } else {
    dirty_first_row_ = std::min(dirty_first_row_, first_row);
    dirty_end_row_ = std::max(dirty_end_row_, end_row);
  }
  dirty_ = true;
}

// Glyph entries, pixels and packing cursor have to be reset together, or entries would point at
// pixels that now belong to other glyphs. The charmap stays, because glyph ids do not depend on
// the atlas. The new generation tells holders of shaped runs to drop them.
void FontAtlas::clear_glyph_area() {
  std::fill_n(pixels_.get(), kPixelBytes, std::uint8_t{0});
  tables_->glyphs.clear();
  forget_advances();
  cursor_x_ = 1;
  cursor_y_ = 1;
  row_height_ = 0;
  mark_dirty(0, kAtlasSize);
  ++generation_;
}

// Packs glyphs left to right in rows and returns the top-left pixel for the bitmap. The cursor
// passes the glyph only in record, so each successful reserve needs its record before the next
// one.
std::optional<std::array<std::uint32_t, 2>> FontAtlas::reserve(std::uint32_t width, std::uint32_t height) {
  // Refused up front, so that a glyph which can never fit does not cost the whole atlas its
  // contents.
  if (width > kMaxGlyphSide || height > kMaxGlyphSide) return std::nullopt;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (cursor_x_ + width + 1 > kAtlasSize) {
      // Rows are separated by one empty line: a row at 1 with height 20 puts the next one at 22.
      cursor_y_ += row_height_ + 1;
      cursor_x_ = 1;
      row_height_ = 0;
    }
    if (cursor_y_ + height + 1 <= kAtlasSize) return std::array{cursor_x_, cursor_y_};
    // Full: start over rather than lose every new glyph for good. Shaped runs
    // holding old uvs are dropped through the generation.
    support::log::warn(kTarget, "Font atlas full");
    // Wipes the glyph table too, so pointers into it from before are dead. On the second pass the
    // cursor is at 1, 1, where any size that passed the first check fits.
    clear_glyph_area();
  }
  return std::nullopt;
}

// Expects `at` to come from the latest reserve. Origin and extent are stored as fractions of the
// atlas side, and only the rows of this glyph are marked as changed.
void FontAtlas::record(const GlyphKey& key, std::array<std::uint32_t, 2> at, std::uint32_t width,
                       std::uint32_t height, float bearing_x, float bearing_y, float advance, bool is_color) {
  constexpr float kSize = static_cast<float>(kAtlasSize);
  CachedGlyph g;
  g.uv = {static_cast<float>(at[0]) / kSize, static_cast<float>(at[1]) / kSize, static_cast<float>(width) / kSize,
          static_cast<float>(height) / kSize};
  g.width = width;
  g.height = height;
  g.bearing_x = bearing_x;
  g.bearing_y = bearing_y;
  g.advance = advance;
  g.is_color = is_color;
  tables_->glyphs.insert(glyph_key(key), g);
  cursor_x_ += width + 1;
  // The tallest glyph so far sets where the next row starts.
  row_height_ = std::max(row_height_, height);
  mark_dirty(at[1], at[1] + height);
}

// Returns false only when the face cannot be opened. Every other failure stores a blank with the
// best advance known. The font slot must not be null, which glyph_from_font has checked.
bool FontAtlas::rasterize_glyph(const GlyphKey& key) {
  Font& font = *fonts_[key.font_index];
  FT_Face face = font.open(ft_->library);
  if (!face) return false;
  const std::uint16_t s = key.size;
  // A failure is acted on only after the advance has been computed, so that the blank entry still
  // has a width.
  const bool sized = font.set_pixel_size(s);

  float advance = 0;
  FT_Fixed units = 0;
  const bool have_units =
      face->units_per_EM > 0 && FT_Get_Advance(face, key.glyph_id, FT_LOAD_NO_SCALE, &units) == 0;
  // Scaled from the font's design units and not rounded to whole pixels: 1229 units of 2048 at 16
  // px give about 9.6.
  if (have_units) advance = static_cast<float>(units) * static_cast<float>(s) / static_cast<float>(face->units_per_EM);
  if (!sized) return store_blank(key, advance);

  FT_GlyphSlot slot = face->glyph;
  const auto load = [&](FT_Int32 flags) {
    if (FT_Load_Glyph(face, key.glyph_id, flags | FT_LOAD_NO_HINTING) != 0) return false;
    // Without design units the loaded slot's advance is used; it is in 26.6 and belongs to the
    // strike, so it needs the strike's scale as well.
    if (!have_units) advance = static_cast<float>(slot->advance.x) / 64.0f * font.bitmap_scale;
    return true;
  };

  // Colour first: an embedded colour bitmap, or layered colour outlines that
  // render to BGRA. Plain outlines come back as a coverage mask.
  bool loaded = load(FT_LOAD_COLOR);
  if (loaded && slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
    loaded = load(FT_LOAD_NO_BITMAP);  // a monochrome strike: use the outline
  }
  if (!loaded) return store_blank(key, advance);

  if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
    // A colour strike, scaled to the pixel size.
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0) return store_blank(key, advance);
    const float k = font.bitmap_scale;
    // A strike 136 px wide at a scale of 32/109 becomes 39.9, rounded to 40. The minimum of 1
    // keeps scale_bgra from dividing by zero.
    const auto w = static_cast<std::uint32_t>(std::max(1.0f, std::round(static_cast<float>(bm.width) * k)));
    const auto h = static_cast<std::uint32_t>(std::max(1.0f, std::round(static_cast<float>(bm.rows) * k)));
    if (oversized(key, advance, w, h)) return true;
    const std::vector<std::uint8_t> rgba = scale_bgra(bm, w, h);
    // Has to come before any pixel is written, because it may wipe the atlas to make room.
    const auto at = reserve(w, h);
    if (!at) return store_blank(key, advance);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::copy_n(&rgba[static_cast<std::size_t>(y) * w * 4], static_cast<std::size_t>(w) * 4,
                  &pixels_[((static_cast<std::size_t>((*at)[1]) + y) * kAtlasSize + (*at)[0]) * 4]);
    }
    // The bearings are those of the unscaled strike and shrink or grow with the bitmap.
    record(key, *at, w, h, static_cast<float>(slot->bitmap_left) * k, static_cast<float>(slot->bitmap_top) * k,
           advance, true);
    return true;
  }

  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Size check before rendering: a huge font size must not allocate a
    // bitmap that can never be packed.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The box is widened to whole pixels: from -10 to 70 in 26.6 becomes -64 to 128, which is 3
    // pixels.
    const auto w = static_cast<std::uint64_t>(std::max<FT_Pos>(0, ceil26(box.xMax) - floor26(box.xMin)) >> 6);
    const auto h = static_cast<std::uint64_t>(std::max<FT_Pos>(0, ceil26(box.yMax) - floor26(box.yMin)) >> 6);
    // Only unpackable sizes are reported here; others reach the check after rendering, which would
    // otherwise log the same glyph twice.
    if (w > kMaxGlyphSide || h > kMaxGlyphSide) {
      oversized(key, advance, static_cast<std::uint32_t>(std::min<std::uint64_t>(w, 0xFFFFFFFFu)),
                static_cast<std::uint32_t>(std::min<std::uint64_t>(h, 0xFFFFFFFFu)));
      return true;
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return store_blank(key, advance);
  const FT_Bitmap& bm = slot->bitmap;
  const bool color = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
  // The copy loop below handles just two layouts, 4-byte BGRA and 1-byte coverage.
  if (bm.width == 0 || bm.rows == 0 || (!color && bm.pixel_mode != FT_PIXEL_MODE_GRAY)) {
    return store_blank(key, advance);
  }
  const std::uint32_t w = bm.width;
  const std::uint32_t h = bm.rows;
  if (oversized(key, advance, w, h)) return true;
  const auto at = reserve(w, h);
  if (!at) return store_blank(key, advance);
  const auto pitch = static_cast<std::ptrdiff_t>(bm.pitch);
  // With a negative pitch the top row is the last one in memory: 3 rows at a pitch of -8 start at
  // byte 16 and go on to 8 and 0.
  const std::uint8_t* src_top = pitch < 0 ? bm.buffer - pitch * (static_cast<std::ptrdiff_t>(h) - 1) : bm.buffer;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = src_top + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint8_t* dst = &pixels_[((static_cast<std::size_t>((*at)[1]) + y) * kAtlasSize + (*at)[0]) * 4];
    if (color) {
      for (std::uint32_t x = 0; x < w; ++x, src += 4, dst += 4) {
        const unsigned a = src[3];
        // Removes the premultiplication in integers, with half of alpha added for rounding: 64 at
        // alpha 128 gives 128. Zero alpha is caught before the division.
        const auto straight = [a](unsigned v) { return static_cast<std::uint8_t>(a ? std::min(255u, (v * 255 + a / 2) / a) : 0); };
        dst[0] = straight(src[2]);
        dst[1] = straight(src[1]);
        dst[2] = straight(src[0]);
        dst[3] = static_cast<std::uint8_t>(a);
      }
    } else {
      // White with the coverage as alpha, so the text shader can tint it.
      for (std::uint32_t x = 0; x < w; ++x, dst += 4) {
        dst[0] = dst[1] = dst[2] = 255;
        dst[3] = src[x];
      }
    }
  }
  record(key, *at, w, h, static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top), advance, color);
  return true;
}

// ---- shaping, measuring, hit testing ----

void FontAtlas::emit_glyph_spaced(char32_t c, std::uint16_t size_px, bool bold, std::optional<std::string_view> family,
                                  float& pen_x, float line_top, std::vector<ShapedGlyph>& out, float letter_spacing) {
  const auto key = key_for(c, size_px, bold, family);
  // A character no font can supply leaves the pen alone and adds no letter spacing either.
  if (!key) return;
  place_glyph(*tables_->glyphs.find(glyph_key(*key)), size_px, pen_x, line_top, letter_spacing, out);
}

void FontAtlas::emit_glyph(char32_t c, std::uint16_t size_px, bool bold, std::optional<std::string_view> family,
                           float& pen_x, float line_top, std::vector<ShapedGlyph>& out) {
  emit_glyph_spaced(c, size_px, bold, family, pen_x, line_top, out, 0.0f);
}

// Needs the glyph in the table to know its advance, so measuring can rasterise glyphs and even
// make the atlas start over.
float FontAtlas::glyph_advance(char32_t c, std::uint16_t size_px, bool bold, std::optional<std::string_view> family) {
  const auto key = key_for(c, size_px, bold, family);
  return key ? tables_->glyphs.find(glyph_key(*key))->advance : 0.0f;
}

std::vector<ShapedGlyph> FontAtlas::shape_once(std::string_view text, std::uint16_t size_px, float max_width,
                                               bool bold, std::optional<std::string_view> family,
                                               float letter_spacing) {
  std::vector<ShapedGlyph> out;
  // Each character takes at least one byte and yields at most one quad, so the vector does not
  // have to grow.
  out.reserve(text.size());
  const float line_height = static_cast<float>(size_px) * kLineHeight;
  const bool wrap = max_width > 0;
  // The slack keeps a run on one line when its width was measured first and passed back as the
  // limit, and rounding differs in the last digits.
  const float limit = max_width + std::fabs(max_width) * kWrapTolerance;
  float pen_x = 0;
  float line_y = 0;
  // Each character is resolved once: the pending word keeps its glyph (a
  // copy: later insertions may move the table) for emission.
  struct Pending {
    CachedGlyph glyph;
    bool present = false;
    float advance = 0;  // with the letter spacing
  };
  // The word being collected is not placed yet. Wrapping can therefore move all of it by changing
  // the pen before flush.
  std::vector<Pending> word;
  float word_width = 0;
  // A small direct-mapped memo of this run's characters: prose repeats a
  // few dozen of them, and each full lookup walks the fallback chain.
  constexpr std::size_t kMemo = 256;
  std::array<char32_t, kMemo> memo_char;
  memo_char.fill(~char32_t{0});  // beyond Unicode: never read from text
  std::array<std::uint32_t, kMemo> memo_at;  // read only where memo_char matches
  std::vector<Pending> memo;
  const auto resolve = [&](char32_t ch) {
    // ASCII characters map to their own slot. Two characters that share a slot replace each other,
    // which costs a new lookup and does not change the result.
    const std::size_t slot = (ch ^ (ch >> 8)) & (kMemo - 1);
    if (memo_char[slot] == ch) return memo[memo_at[slot]];
    Pending p;
    if (const auto key = key_for(ch, size_px, bold, family)) {
      p.glyph = *tables_->glyphs.find(glyph_key(*key));
      p.present = true;
    }
    p.advance = p.glyph.advance + letter_spacing;
    memo_char[slot] = ch;
    memo_at[slot] = static_cast<std::uint32_t>(memo.size());
    memo.push_back(p);
    return p;
  };
  const auto emit = [&](const Pending& p) {
    if (!p.present) return;  // no glyph: the pen stays
    place_glyph(p.glyph, size_px, pen_x, line_y, letter_spacing, out);
  };
  // Places the word at the current pen position, so line changes have to happen before this call.
  const auto flush = [&] {
    for (const Pending& p : word) emit(p);
    word.clear();
    word_width = 0;
  };
  CharReader reader(text);
  char32_t c = 0;
  while (reader.next(c)) {
    // A space ends the word and stays on the current line even beyond the limit; it never starts a
    // new line itself.
    if (c == U' ') {
      flush();
      emit(resolve(c));
      continue;
    }
    if (c == U'\n') {
      flush();
      pen_x = 0;
      line_y += line_height;
      continue;
    }
    word.push_back(resolve(c));
    word_width += word.back().advance;
    if (!wrap) continue;
    // With a limit of 100, the pen at 80 and a word that has grown to 24, the whole word moves to
    // the next line. At the start of a line there is nothing to gain, hence the test for a pen
    // above 0.
    if (pen_x > 0 && pen_x + word_width > limit) {
      pen_x = 0;
      line_y += line_height;
    }
    // A word wider than a full line is split before its latest character: at 30 px each and a
    // limit of 100, three are placed and the fourth opens the next line. Requiring two characters
    // keeps a single one that is too wide on its line instead of breaking forever.
    if (word_width > limit && word.size() >= 2) {
      const Pending last = word.back();
      word.pop_back();
      flush();
      pen_x = 0;
      line_y += line_height;
      word.push_back(last);
      word_width = last.advance;
    }
  }
  // The last word has no space or newline after it to place it.
  flush();
  return out;
}

std::vector<ShapedGlyph> FontAtlas::shape_text(std::string_view text, std::uint16_t size_px, float max_width,
                                               bool bold, std::optional<std::string_view> family) {
  return shape_text_spaced(text, size_px, max_width, bold, family, 0.0f);
}

std::vector<ShapedGlyph> FontAtlas::shape_text_spaced(std::string_view text, std::uint16_t size_px, float max_width,
                                                      bool bold, std::optional<std::string_view> family,
                                                      float letter_spacing) {
  // Spacing under a hundredth of a pixel is treated as none.
  if (std::fabs(letter_spacing) < 0.01f) letter_spacing = 0.0f;
  const std::uint64_t before = generation_;
  auto glyphs = shape_once(text, size_px, max_width, bold, family, letter_spacing);
  // The atlas started over part-way: the glyphs emitted before that point
  // carry stale uvs, so lay the run out once more.
  if (generation_ != before) glyphs = shape_once(text, size_px, max_width, bold, family, letter_spacing);
  return glyphs;
}

float FontAtlas::measure_text_width_styled(std::string_view text, std::uint16_t size_px, std::size_t char_limit,
                                           bool bold, std::optional<std::string_view> family) {
  float width = 0;
  CharReader reader(text);
  char32_t c = 0;
  // The advance tables are keyed by size and weight alone, so a named family has to take the full
  // lookup.
  if (family) {
    for (std::size_t n = 0; n < char_limit && reader.next(c); ++n) width += glyph_advance(c, size_px, bold, family);
    return width;
  }
  // Stays valid through the loop: an atlas reset inside glyph_advance sets the values back to NaN
  // but does not move the table.
  float* table = advance_table(size_px, bold);
  for (std::size_t n = 0; n < char_limit && reader.next(c); ++n) {
    if (c >= AdvanceTables::kChars) {
      width += glyph_advance(c, size_px, bold, std::nullopt);
      continue;
    }
    if (std::isnan(table[c])) {
      const float advance = glyph_advance(c, size_px, bold, std::nullopt);
      // Written after the lookup, so it survives a reset during that lookup. A character without a
      // glyph is stored as 0 and not searched again.
      table[c] = advance;
    }
    width += table[c];
  }
  return width;
}

float FontAtlas::measure_text_width(std::string_view text, std::uint16_t size_px, std::size_t char_limit,
                                    std::optional<std::string_view> family) {
  return measure_text_width_styled(text, size_px, char_limit, false, family);
}

// Returns a character index, not a byte offset, for the caret position nearest to `x` in regular
// weight without wrapping.
std::size_t FontAtlas::hit_test_char_position(std::string_view text, std::uint16_t size_px, float x,
                                              std::optional<std::string_view> family) {
  float sum = 0;
  std::size_t result = 0;
  CharReader reader(text);
  char32_t c = 0;
  for (std::size_t i = 0; reader.next(c); ++i) {
    const auto key = family ? ensure_glyph_family(c, size_px, false, *family) : ensure_glyph(c, size_px);
    // A character without a glyph has no width but still counts in the index.
    if (!key) continue;
    const float a = tables_->glyphs.find(glyph_key(*key))->advance;
    // The middle of a glyph decides: with two advances of 10, x = 4 gives 0, x = 14 gives 1 and x
    // = 16 gives 2.
    if (sum + a * 0.5f > x) return i;
    sum += a;
    result = i + 1;
  }
  return result;
}

// ---- TextMeasure ----

float FontTextMeasure::measure_text_width(std::string_view text, float font_size, std::size_t max_chars) {
  return measure_text_width_styled(text, font_size, max_chars, false, std::nullopt);
}

float FontTextMeasure::measure_text_width_styled(std::string_view text, float font_size, std::size_t max_chars,
                                                 bool bold, std::optional<std::string_view> family) {
  // Measuring can add glyphs and reset the atlas, so the lock covers the whole call. The plain
  // overloads only forward and do not lock, which avoids taking the mutex twice.
  std::lock_guard lock(shared_->mutex);
  FontAtlas& atlas = *shared_->atlas;
  const float scale = atlas.scale_factor();
  // Measures at the real device size and converts back: size 14 at a scale of 1.5 is measured at
  // 21 px, and 90 device pixels come back as 60.
  return atlas.measure_text_width_styled(text, measure_pixel_size(font_size, scale), max_chars, bold, family) / scale;
}

std::size_t FontTextMeasure::hit_test_char(std::string_view text, float font_size, float x) {
  return hit_test_char_styled(text, font_size, x, std::nullopt);
}

std::size_t FontTextMeasure::hit_test_char_styled(std::string_view text, float font_size, float x,
                                                  std::optional<std::string_view> family) {
  std::lock_guard lock(shared_->mutex);
  FontAtlas& atlas = *shared_->atlas;
  const float scale = atlas.scale_factor();
  // `x` arrives in logical pixels and is scaled up to match the device-pixel advances; the result
  // is an index and needs no conversion.
  return atlas.hit_test_char_position(text, measure_pixel_size(font_size, scale), x * scale, family);
}

}  // namespace lumbra2::text
