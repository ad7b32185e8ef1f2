#include "lumbra2/text/font_atlas.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/log.hpp"
#include "support/utf8.hpp"

namespace lumbra2::text {
namespace {

using ::testing::HasSubstr;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kIcons = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr const char* kOgham = "/usr/share/fonts/truetype/noto/NotoSansOgham-Regular.ttf";

// Read once per test program: the emoji font alone is about 10 MB.
FontData file(const char* path) {
  static std::map<std::string, FontData> files;
  auto it = files.find(path);
  if (it == files.end()) {
    auto data = load_font_file(path);
    EXPECT_TRUE(data.has_value()) << path;
    it = files.emplace(path, data ? std::move(*data) : FontData{}).first;
  }
  return it->second;
}

std::vector<std::uint8_t> bytes_of(const FontData& font) { return {font.bytes.begin(), font.bytes.end()}; }

// Families resolve through a fixed table here, never through the system.
FontAtlas::FamilyResolver table_resolver(std::map<std::string, std::pair<std::string, std::string>> table) {
  return [table = std::move(table)](std::string_view name, bool bold) -> FontData {
    auto it = table.find(std::string(name));
    if (it == table.end()) return {};
    const std::string& path = bold ? it->second.second : it->second.first;
    if (path.empty()) return {};
    return file(path.c_str());
  };
}

std::unique_ptr<FontAtlas> make_atlas(FontAtlas::FamilyResolver resolver = table_resolver({})) {
  return std::make_unique<FontAtlas>(file(kDejaVu), file(kDejaVuBold), file(kEmoji), std::move(resolver));
}

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() { support::log::set_capture(&lines); }
  ~LogCapture() { support::log::set_capture(nullptr); }
  std::size_t count(std::string_view text) const {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }
};

class Atlas : public ::testing::Test {
 protected:
  std::unique_ptr<FontAtlas> atlas = make_atlas();
  float adv(char32_t c, std::uint16_t px = 16) { return atlas->glyph_advance(c, px, false, std::nullopt); }
  const CachedGlyph& cached(char32_t c, std::uint16_t px = 16) {
    const auto key = atlas->ensure_glyph(c, px);
    EXPECT_TRUE(key.has_value());
    return *atlas->glyph(*key);
  }
};

TEST_F(Atlas, EmptyTextShapesToNothingMeasuresZeroAndHitsZero) {
  EXPECT_TRUE(atlas->shape_text("", 16, 100, false, std::nullopt).empty());
  EXPECT_EQ(atlas->measure_text_width("", 16, 0, std::nullopt), 0.0f);
  EXPECT_EQ(atlas->hit_test_char_position("", 16, 50, std::nullopt), 0u);
}

TEST_F(Atlas, AdvanceIsTheUnroundedFontUnitAdvanceAtThePixelSize) {
  // DejaVu Sans: "A" is 1401 units wide of 2048 per em.
  EXPECT_EQ(adv(U'A', 16), 1401.0f * 16.0f / 2048.0f);
  EXPECT_EQ(adv(U'A', 13), 1401.0f * 13.0f / 2048.0f);
  const float sum = adv(U'П') + adv(U'р') + adv(U'и');
  EXPECT_EQ(atlas->measure_text_width("При", 16, 3, std::nullopt), sum);
  EXPECT_EQ(atlas->measure_text_width("При", 16, 2, std::nullopt), adv(U'П') + adv(U'р'));
  EXPECT_NE(atlas->glyph_advance(U'A', 16, true, std::nullopt), adv(U'A'));  // the bold face
}

TEST_F(Atlas, AWidthIsTheSumOfItsAdvancesAlsoWhereCharactersShareAMemoSlot) {
  // 'A' and U+0140, 'a' and U+0160 meet in one slot ((c ^ c >> 8) & 255
  // alike), repeated in turn: each keeps its own advance.
  const std::u32string chars = U"AŀAŀ aŠaŠ П";
  const std::string text = "AŀAŀ aŠaŠ П";
  ASSERT_NE(adv(U'A'), adv(U'ŀ'));
  ASSERT_NE(adv(U'a'), adv(U'Š'));
  float sum = 0;
  for (char32_t c : chars) sum += adv(c);
  EXPECT_EQ(atlas->measure_text_width(text, 16, chars.size(), std::nullopt), sum);
  EXPECT_EQ(atlas->measure_text_width_styled(text, 16, chars.size(), true, std::nullopt),
            [&] {
              float bold = 0;
              for (char32_t c : chars) bold += atlas->glyph_advance(c, 16, true, std::nullopt);
              return bold;
            }());
}

TEST_F(Atlas, FirstGlyphLandsAtOneOneAsWhiteCoverage) {
  const CachedGlyph& g = cached(U'W');
  ASSERT_GT(g.width, 0u);
  EXPECT_FALSE(g.is_color);
  EXPECT_EQ(g.uv[0], 1.0f / 2048);
  EXPECT_EQ(g.uv[1], 1.0f / 2048);
  EXPECT_EQ(g.uv[2], static_cast<float>(g.width) / 2048);
  EXPECT_TRUE(atlas->dirty());
  const auto& px = atlas->pixels();
  int covered = 0;
  for (std::uint32_t y = 1; y < 1 + g.height; ++y) {
    for (std::uint32_t x = 1; x < 1 + g.width; ++x) {
      const std::uint8_t* p = &px[(y * kAtlasSize + x) * 4];
      EXPECT_EQ(p[0] & p[1] & p[2], 255);
      covered += p[3] > 0;
    }
  }
  EXPECT_GT(covered, 0);
  EXPECT_EQ(px[0 + 3], 0);  // the gap row and column stay empty
  const AtlasStats s = atlas->stats();
  EXPECT_EQ(s.glyph_count, 1u);
  EXPECT_EQ(s.cursor_x, 1 + g.width + 1);
  EXPECT_EQ(s.row_height, g.height);
}

// The upload sends only these rows: a glyph outside them would never reach
// the texture.
TEST_F(Atlas, DirtyRowsSpanEveryGlyphPackedSinceTheLastClear) {
  using Rows = std::array<std::uint32_t, 2>;
  EXPECT_FALSE(atlas->dirty());
  EXPECT_EQ(atlas->dirty_rows(), (Rows{0, 0}));
  const std::uint32_t small = cached(U'W').height;
  EXPECT_EQ(atlas->dirty_rows(), (Rows{1, 1 + small}));
  const std::uint32_t tall = cached(U'g', 40).height;
  ASSERT_GT(tall, small);
  EXPECT_EQ(atlas->dirty_rows(), (Rows{1, 1 + tall}));
  atlas->clear_dirty();
  EXPECT_EQ(atlas->dirty_rows(), (Rows{0, 0}));
  // Glyphs past the first row: the band starts at the row they land on.
  char32_t c = U'A';
  while (atlas->stats().cursor_y == 1) (void)atlas->ensure_glyph(c++, 120);
  atlas->clear_dirty();
  const std::uint32_t row = atlas->stats().cursor_y;
  const CachedGlyph& next = cached(c, 120);
  ASSERT_EQ(next.uv[1], static_cast<float>(row) / 2048);
  EXPECT_EQ(atlas->dirty_rows(), (Rows{row, row + next.height}));
}

TEST_F(Atlas, EmojiLikeCharactersComeFromTheEmojiFontFirst) {
  const auto heart = atlas->ensure_glyph(U'\u2764', 32);  // DejaVu has one too
  const auto letter = atlas->ensure_glyph(U'A', 32);
  ASSERT_TRUE(heart && letter);
  EXPECT_EQ(heart->font_index, kEmojiFont);
  EXPECT_EQ(letter->font_index, kPrimaryFont);
  // The emoji strike is scaled to the pixel size and stored straight RGBA.
  const auto face = atlas->ensure_glyph(U'\U0001F600', 32);
  ASSERT_TRUE(face.has_value());
  const CachedGlyph& g = *atlas->glyph(*face);
  EXPECT_TRUE(g.is_color);
  EXPECT_GE(g.width, 30u);
  EXPECT_LE(g.width, 44u);
  const auto& px = atlas->pixels();
  const std::uint32_t cx = static_cast<std::uint32_t>(g.uv[0] * 2048) + g.width / 2;
  const std::uint32_t cy = static_cast<std::uint32_t>(g.uv[1] * 2048) + g.height / 2;
  const std::uint8_t* p = &px[(cy * kAtlasSize + cx) * 4];
  EXPECT_EQ(p[3], 255);
  EXPECT_GT(p[0], p[2]);  // the yellow face: more red than blue, not BGRA
}

TEST_F(Atlas, BoldChainUsesTheBoldFontAndFallsBackToRegular) {
  EXPECT_EQ(atlas->ensure_glyph_bold(U'A', 16)->font_index, kBoldFont);
  // Without a bold font bold text uses the regular chain.
  FontAtlas no_bold(file(kDejaVu), {}, {});
  EXPECT_EQ(no_bold.ensure_glyph_bold(U'A', 16)->font_index, kPrimaryFont);
  // An unreadable primary has no glyphs; the chain moves on.
  FontAtlas broken(FontData{{1, 2, 3, 4}, 0, {}}, file(kDejaVuBold), {});
  EXPECT_FALSE(broken.ensure_glyph(U'A', 16).has_value());
  EXPECT_EQ(broken.ensure_glyph_bold(U'A', 16)->font_index, kBoldFont);
  EXPECT_EQ(broken.measure_text_width("AA", 16, 2, std::nullopt), 0.0f);
}

TEST_F(Atlas, IconFontFillsInAndEmptyDataKeepsIt) {
  const char32_t kFace = U'\uE87C';  // "face" in the icon font
  EXPECT_FALSE(atlas->ensure_glyph(kFace, 24).has_value());
  atlas->set_icon_font_data(bytes_of(file(kIcons)));
  const auto key = atlas->ensure_glyph(kFace, 24);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->font_index, kIconFont);
  atlas->set_icon_font_data({});
  EXPECT_EQ(atlas->ensure_glyph(kFace, 24)->font_index, kIconFont);
  EXPECT_GT(atlas->stats().icon_font_bytes, 0u);
}

TEST_F(Atlas, ReplacingTheIconFontForgetsItsGlyphIds) {
  const char32_t kOghamA = U'\u1681';
  FontAtlas a({}, {}, {});
  a.set_icon_font_data(bytes_of(file(kOgham)));
  const auto first = a.ensure_glyph(kOghamA, 20);
  ASSERT_TRUE(first.has_value());
  a.set_icon_font_data(bytes_of(file(kIcons)));  // has no Ogham
  EXPECT_FALSE(a.ensure_glyph(kOghamA, 20).has_value());
}

TEST_F(Atlas, ScaleFactorIsClamped) {
  for (auto [given, stored] : {std::pair{0.01f, 0.1f}, {20.0f, 8.0f}, {1.5f, 1.5f}}) {
    atlas->set_scale_factor(given);
    EXPECT_EQ(atlas->scale_factor(), stored) << given;
  }
}

// ---- shaping ----

TEST_F(Atlas, SpaceEndsTheLineAndTheNextWordWraps) {
  const float s = 16;
  const float ab_space = adv('a') + adv('b') + adv(' ');
  const float all = ab_space + adv('c') + adv('d');
  const float width = (ab_space + all) / 2;
  const auto glyphs = atlas->shape_text("ab cd", 16, width, false, std::nullopt);
  ASSERT_EQ(glyphs.size(), 4u);  // the space has no bitmap
  const CachedGlyph& c = cached('c');
  EXPECT_EQ(glyphs[2].x, c.bearing_x);
  EXPECT_EQ(glyphs[2].y, 1.3f * s + s - c.bearing_y);
  EXPECT_EQ(glyphs[1].y, s - cached('b').bearing_y);
  // Without a width everything stays on the first line.
  const auto one_line = atlas->shape_text("ab cd", 16, 0, false, std::nullopt);
  EXPECT_EQ(one_line[2].x, ab_space + c.bearing_x);
  EXPECT_EQ(one_line[2].y, s - c.bearing_y);
}

TEST_F(Atlas, LongWordBreaksBeforeTheOverflowingCharacter) {
  const float w = adv('m') * 2.5f;  // two "m" fit, the third does not
  const auto glyphs = atlas->shape_text("mmmmm", 16, w, false, std::nullopt);
  ASSERT_EQ(glyphs.size(), 5u);
  const float line = 16 * 1.3f;
  const float top = 16 - cached('m').bearing_y;
  const float x0 = cached('m').bearing_x;
  const std::vector<std::pair<float, float>> want = {
      {x0, top}, {x0 + adv('m'), top}, {x0, top + line}, {x0 + adv('m'), top + line}, {x0, top + 2 * line}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(glyphs[i].x, want[i].first) << i;
    EXPECT_EQ(glyphs[i].y, want[i].second) << i;
  }
  // A one-character word wider than the limit stays where it is.
  const auto single = atlas->shape_text("W", 16, 1, false, std::nullopt);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].y, 16 - cached('W').bearing_y);
}

TEST_F(Atlas, LineFeedStartsANewLineWithoutAGlyph) {
  const auto glyphs = atlas->shape_text("a\nb", 16, 0, false, std::nullopt);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[1].x, cached('b').bearing_x);
  EXPECT_EQ(glyphs[1].y, 16 * 1.3f + 16 - cached('b').bearing_y);
}

TEST_F(Atlas, LetterSpacingFollowsEveryCharacterAndTinySpacingIsNone) {
  const auto plain = atlas->shape_text("a b", 16, 0, false, std::nullopt);
  const auto spaced = atlas->shape_text_spaced("a b", 16, 0, false, std::nullopt, 3);
  ASSERT_EQ(spaced.size(), 2u);
  EXPECT_EQ(spaced[1].x, plain[1].x + 6);  // after "a" and after the space
  EXPECT_EQ(atlas->shape_text_spaced("a b", 16, 0, false, std::nullopt, 0.005f), plain);
}

TEST_F(Atlas, HitTestSplitsEachCharacterAtItsMidpoint) {
  const float a = adv('a');
  struct Case {
    float x;
    std::size_t index;
  };
  for (auto [x, index] : {Case{0, 0}, Case{a * 0.5f - 0.01f, 0}, Case{a * 0.5f, 1}, Case{a + 0.1f, 1},
                          Case{1000, 3}}) {
    EXPECT_EQ(atlas->hit_test_char_position("abc", 16, x, std::nullopt), index) << x;
  }
  // A character without a glyph takes no room and is no caret stop.
  FontAtlas ogham_only(file(kOgham), {}, {});
  EXPECT_EQ(ogham_only.hit_test_char_position("ж", 16, 1000, std::nullopt), 0u);
  EXPECT_EQ(ogham_only.hit_test_char_position("\u1681ж", 16, 1000, std::nullopt), 1u);
}

// ---- measuring ----

// Measured widths are the sums of the advances whatever was measured
// before: texts inside and outside the kept range of characters, both
// weights, and more sizes than the atlas keeps tables for, each measured
// twice and after the others.
TEST_F(Atlas, MeasuredWidthIsTheAdvanceSumAcrossSizesWeightsAndTexts) {
  auto fresh = make_atlas();
  const auto sum = [&](std::string_view text, std::uint16_t px, bool bold, std::size_t limit) {
    float width = 0;
    for (std::size_t at = 0, n = 0; at < text.size() && n < limit; ++n) {
      const auto d = support::utf8::decode(text, at);
      width += fresh->glyph_advance(d->code_point, px, bold, std::nullopt);
      at += d->length;
    }
    return width;
  };
  struct Case {
    std::string_view text;
    std::size_t limit;
  };
  const std::vector<Case> cases{{"abc", 3}, {"Привет, мир", 11}, {"a\u2014b", 3}, {"Ab\U0001F600", 3}, {"abcdef", 2}};
  for (int round = 0; round < 2; ++round) {
    for (std::uint16_t px = 9; px <= 20; ++px) {
      for (bool bold : {false, true}) {
        for (const Case& c : cases) {
          EXPECT_EQ(atlas->measure_text_width_styled(c.text, px, c.limit, bold, std::nullopt),
                    sum(c.text, px, bold, c.limit))
              << c.text << " " << px << " " << bold << " " << round;
        }
      }
    }
  }
  EXPECT_NE(atlas->measure_text_width_styled("abc", 13, 3, true, std::nullopt),
            atlas->measure_text_width_styled("abc", 13, 3, false, std::nullopt));
}

// A new icon font changes what the default chain finds for a character
// the other fonts lack; measuring follows at once.
TEST_F(Atlas, MeasuringFollowsAReplacedIconFont) {
  FontAtlas a({}, {}, {});
  const auto width = [&] { return a.measure_text_width("a", 20, 1, std::nullopt); };
  EXPECT_EQ(width(), 0.0f);
  a.set_icon_font_data(bytes_of(file(kIcons)));
  const float icon = width();
  EXPECT_GT(icon, 0.0f);
  EXPECT_EQ(icon, a.glyph_advance('a', 20, false, std::nullopt));
  a.set_icon_font_data(bytes_of(file(kOgham)));
  EXPECT_EQ(width(), a.glyph_advance('a', 20, false, std::nullopt));
  EXPECT_NE(width(), icon);
}

// After the atlas starts over, measuring a text measured before gives the
// same width and puts its glyphs into the new atlas again.
TEST(AtlasLimits, MeasuringAfterTheAtlasStartsOverRasterisesAgain) {
  LogCapture log;
  auto atlas = make_atlas();
  const float before = atlas->measure_text_width("Hello", 24, 5, std::nullopt);
  char32_t c = U'A';
  while (atlas->generation() == 0 && c < U'\u0500') (void)atlas->ensure_glyph(c++, 500);
  ASSERT_EQ(atlas->generation(), 1u);
  const std::size_t glyphs = atlas->stats().glyph_count;
  EXPECT_EQ(atlas->measure_text_width("Hello", 24, 5, std::nullopt), before);
  EXPECT_EQ(atlas->stats().glyph_count, glyphs + 4);  // H, e, l, o
}

// ---- TextMeasure ----

TEST(FontTextMeasure, ConvertsLogicalSizesThroughTheScaleFactor) {
  auto shared = std::make_shared<SharedFontAtlas>(make_atlas());
  FontTextMeasure measure(shared);
  FontAtlas& atlas = *shared->atlas;
  EXPECT_EQ(measure.measure_text_width("abc", 0, 3), atlas.measure_text_width("abc", 1, 3, std::nullopt));
  EXPECT_EQ(measure.measure_text_width("abc", 13.7f, 3), atlas.measure_text_width("abc", 13, 3, std::nullopt));
  atlas.set_scale_factor(2);
  EXPECT_EQ(measure.measure_text_width("abc", 10, 3), atlas.measure_text_width("abc", 20, 3, std::nullopt) / 2);
  EXPECT_EQ(measure.measure_text_width_styled("abc", 10, 3, true, std::nullopt),
            atlas.measure_text_width_styled("abc", 20, 3, true, std::nullopt) / 2);
  const float a20 = atlas.glyph_advance('a', 20, false, std::nullopt);
  EXPECT_EQ(measure.hit_test_char("abc", 10, a20 * 0.5f / 2), 1u);  // x in logical pixels
  EXPECT_EQ(measure.hit_test_char("abc", 10, a20 * 0.5f / 2 - 0.01f), 0u);
  EXPECT_EQ(measure_pixel_size(1e9f, 1), 65535);
}

// ---- families ----

TEST(AtlasFamilies, NamesOfOneFaceShareAnEntryAndDefaultFacesUseTheDefaultChain) {
  LogCapture log;
  auto atlas = make_atlas(table_resolver({{"Serif A", {kDejaVuSerif, ""}},
                                          {"Serif B", {kDejaVuSerif, ""}},
                                          {"Unknown", {kDejaVu, kDejaVuBold}}}));
  const auto a = atlas->ensure_glyph_family(U'x', 16, false, "Serif A");
  const auto b = atlas->ensure_glyph_family(U'x', 16, true, "Serif B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->font_index, kFirstFamilyFont);
  EXPECT_EQ(b->font_index, kFirstFamilyFont);  // same entry; no bold face: regular
  EXPECT_EQ(atlas->ensure_glyph_family(U'x', 16, false, "Unknown")->font_index, kPrimaryFont);
  EXPECT_EQ(atlas->ensure_glyph_family(U'x', 16, true, "Unknown")->font_index, kBoldFont);
  EXPECT_TRUE(log.lines.empty());
}

TEST(AtlasFamilies, UnresolvedFamilyWarnsOnEveryRequestAndUsesTheDefaultChain) {
  LogCapture log;
  auto atlas = make_atlas();
  EXPECT_EQ(atlas->ensure_glyph_family(U'x', 16, true, "Nowhere")->font_index, kBoldFont);
  EXPECT_EQ(atlas->ensure_glyph_family(U'x', 16, false, "Nowhere")->font_index, kPrimaryFont);
  EXPECT_EQ(log.count("Font family 'Nowhere' not found, falling back to primary"), 2u);
}

TEST(AtlasFamilies, FamiliesBeyondTheIndexRangeUseTheDefaultChainWithOneWarning) {
  LogCapture log;
  const FontData ogham = file(kOgham);
  // Each name is its own file as far as the atlas can tell.
  auto atlas = make_atlas([&](std::string_view name, bool) {
    FontData d = ogham;
    d.path = "/fonts/" + std::string(name);
    return d;
  });
  std::vector<std::uint8_t> indexes;
  for (int k = 0; k < 128; ++k) {
    const auto key = atlas->ensure_glyph_family(U' ', 16, false, "f" + std::to_string(k));
    ASSERT_TRUE(key.has_value());
    indexes.push_back(key->font_index);
  }
  EXPECT_EQ(indexes[0], 4);
  EXPECT_EQ(indexes[125], 254);
  EXPECT_EQ(indexes[126], kPrimaryFont);
  EXPECT_EQ(indexes[127], kPrimaryFont);
  EXPECT_EQ(log.count("Font family limit reached"), 1u);
}

// ---- a full atlas and glyphs that can never fit ----

// Every quad's atlas area holds ink.
void expect_drawn(const FontAtlas& atlas, const std::vector<ShapedGlyph>& glyphs) {
  const auto& px = atlas.pixels();
  for (const ShapedGlyph& g : glyphs) {
    const auto x0 = static_cast<std::uint32_t>(g.uv[0] * 2048);
    const auto y0 = static_cast<std::uint32_t>(g.uv[1] * 2048);
    ASSERT_LE(x0 + g.width, kAtlasSize);
    ASSERT_LE(y0 + g.height, kAtlasSize);
    int covered = 0;
    for (std::uint32_t y = y0; y < y0 + g.height; ++y) {
      for (std::uint32_t x = x0; x < x0 + g.width; ++x) covered += px[(y * kAtlasSize + x) * 4 + 3] > 0;
    }
    EXPECT_GT(covered, 0) << "glyph at " << x0 << "," << y0;
  }
}

TEST(AtlasLimits, FullAtlasStartsOverAndEarlierTextShapesAgain) {
  LogCapture log;
  auto atlas = make_atlas();
  const std::string earlier = "Hello";
  (void)atlas->shape_text(earlier, 24, 0, false, std::nullopt);
  const std::uint64_t generation = atlas->generation();
  // Large glyphs until the atlas has to start over.
  std::optional<GlyphKey> key;
  char32_t c = U'A';
  while (atlas->generation() == generation && c < U'\u0500') {
    key = atlas->ensure_glyph(c++, 500);
  }
  ASSERT_EQ(atlas->generation(), generation + 1);
  ASSERT_TRUE(key.has_value());  // the glyph that did not fit got a key
  EXPECT_EQ(atlas->glyph(*key)->uv[0], 1.0f / 2048);
  EXPECT_EQ(log.count("Font atlas full"), 1u);
  // Cleared whole: every row goes up again.
  EXPECT_EQ(atlas->dirty_rows(), (std::array<std::uint32_t, 2>{0, 2048}));

  const auto again = atlas->shape_text(earlier, 24, 0, false, std::nullopt);
  ASSERT_EQ(again.size(), 5u);
  expect_drawn(*atlas, again);
}

TEST(AtlasLimits, RunThatFillsTheAtlasPartWayIsShapedAgain) {
  LogCapture log;
  // How many large glyphs of the sequence from "A" fit.
  char32_t first_not_fitting = U'A';
  {
    auto probe = make_atlas();
    while (probe->generation() == 0) (void)probe->ensure_glyph(first_not_fitting++, 500);
    --first_not_fitting;
  }
  auto atlas = make_atlas();
  for (char32_t c = U'A'; c < first_not_fitting - 5; ++c) (void)atlas->ensure_glyph(c, 500);
  ASSERT_EQ(atlas->generation(), 0u);
  // The atlas starts over in the middle of this run; glyphs placed before
  // that must not keep their old areas.
  std::string run;
  for (char32_t c = first_not_fitting - 5; c < first_not_fitting + 5; ++c) support::utf8::append(run, c);
  const auto glyphs = atlas->shape_text(run, 500, 0, false, std::nullopt);
  ASSERT_EQ(atlas->generation(), 1u);
  ASSERT_EQ(glyphs.size(), 10u);
  expect_drawn(*atlas, glyphs);
}

TEST(AtlasLimits, GlyphWiderThanTheAtlasKeepsItsAdvanceAndDrawsNothing) {
  LogCapture log;
  auto atlas = make_atlas();
  const AtlasStats before = atlas->stats();
  const char32_t kEmDash = U'\u2014';  // 2048 of 2048 units: wider than the atlas, not taller
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(atlas->glyph_advance(kEmDash, 3000, false, std::nullopt), 2048.0f * 3000 / 2048);
    EXPECT_TRUE(atlas->shape_text("\u2014", 3000, 0, false, std::nullopt).empty());
  }
  EXPECT_EQ(atlas->measure_text_width("a\u2014", 60000, 2, std::nullopt),
            atlas->glyph_advance('a', 60000, false, std::nullopt) + 60000.0f);
  EXPECT_EQ(log.count("font_atlas: oversized glyph"), 3u);  // once per key: dash at two sizes, "a"
  EXPECT_EQ(atlas->generation(), 0u);
  EXPECT_EQ(atlas->stats().cursor_y, before.cursor_y);
  EXPECT_FALSE(atlas->dirty());
}

}  // namespace
}  // namespace lumbra2::text
