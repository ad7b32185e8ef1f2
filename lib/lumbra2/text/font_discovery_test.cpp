/*
 * Checks the lookup against the real fontconfig of the machine, so the DejaVu and Noto Color Emoji
 * files must be installed at the fixed paths below. Comparing paths shows which face was picked
 * without parsing the font. The fixture at the end swaps in an empty configuration to reach the
 * failure paths, and must put the old one back because fontconfig's current configuration is
 * shared by the whole process.
 */
#include "lumbra2/text/font_discovery.hpp"

#include <fontconfig/fontconfig.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/log.hpp"

namespace lumbra2::text {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Angle brackets keep a generic entry apart from a family literally named "serif".
std::string describe(const FamilyEntry& e) {
  if (const auto* name = std::get_if<std::string>(&e)) return *name;
  return std::get<GenericFamily>(e) == GenericFamily::SansSerif ? "<sans-serif>" : "<serif>";
}

std::vector<std::string> describe(const std::vector<FamilyEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(describe(e));
  return out;
}

TEST(BuildFamilies, NameFirstThenGenericThenFixedNames) {
  EXPECT_THAT(describe(build_families(std::nullopt)),
              ElementsAre("<sans-serif>", "<serif>", "Segoe UI", "Arial", "Tahoma", "Verdana", "Microsoft Sans Serif",
                          "Calibri", "Trebuchet MS", "Lucida Sans Unicode"));
  const auto named = describe(build_families("DejaVu Serif"));
  // One given name, two generic entries and eight fixed names.
  ASSERT_EQ(named.size(), 11u);
  EXPECT_EQ(named[0], "DejaVu Serif");
  EXPECT_EQ(named[1], "<sans-serif>");
}

TEST(DiscoverFont, NamedFamilyGivesItsRegularAndBoldFaces) {
  const FontData regular = discover_font("DejaVu Sans");
  const FontData bold = discover_bold_font("dejavu sans");  // names compare without case
  EXPECT_EQ(regular.path, kDejaVu);
  EXPECT_EQ(bold.path, kDejaVuBold);
  EXPECT_FALSE(regular.empty());
  // These are two separate mappings of the same file, so the check compares content and not
  // pointers.
  EXPECT_EQ(regular.bytes, load_font_file(kDejaVu)->bytes);
}

TEST(DiscoverFont, UnknownNameFallsBackToTheSansSerifFont) {
  const FontData fallback = discover_font("No Such Family 7f3a");
  // Without a name the list starts at sans-serif, the entry that follows the unknown name in the
  // call above, so both should settle on the same face.
  const FontData sans = discover_font(std::nullopt);
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback.path, sans.path);
  EXPECT_EQ(fallback.face_index, sans.face_index);
}

TEST(FindFont, NamedEntryIsOnlyFoundWhenThatFamilyIsInstalled) {
  // fontconfig answers every query with some font; that answer must not
  // count as the unknown family.
  const std::vector<FamilyEntry> unknown_only = {std::string("No Such Family 7f3a")};
  EXPECT_FALSE(find_font(unknown_only, kWeightRegular).has_value());
  const std::vector<FamilyEntry> then_known = {std::string("No Such Family 7f3a"), std::string("DejaVu Sans")};
  // The first entry gives no match, so the search moves on with the same weight and finds the bold
  // file.
  const auto handle = find_font(then_known, kWeightBold);
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(std::get<std::string>(handle->source), kDejaVuBold);
}

TEST(DiscoverEmojiFont, FindsTheColourEmojiFont) {
  // Noto Color Emoji is third in kEmojiFamilies, so this also relies on the two names before it
  // not being installed.
  EXPECT_EQ(discover_emoji_font().path, kEmoji);
}

TEST(HandleToBytes, ReadsFilesKeepsTheFaceIndexAndCopiesMemory) {
  // Index 3 is just carried through; loading does not check that the file has such a face.
  const auto from_file = handle_to_bytes(FontHandle{std::string(kDejaVu), 3});
  ASSERT_TRUE(from_file.has_value());
  EXPECT_EQ(from_file->face_index, 3u);
  EXPECT_EQ(from_file->path, kDejaVu);

  const auto from_memory = handle_to_bytes(FontHandle{std::vector<std::uint8_t>{1, 2, 3}, 2});
  ASSERT_TRUE(from_memory.has_value());
  // The vector on the right becomes a FontBytes through the implicit constructor.
  EXPECT_EQ(from_memory->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(from_memory->face_index, 2u);

  EXPECT_FALSE(handle_to_bytes(FontHandle{std::string("/nonexistent/font.ttf"), 0}).has_value());
}

// Every atlas of every window holds the fonts it found: the file's bytes
// exactly, shared by the copies rather than read again for each.
TEST(LoadFontFile, HoldsTheWholeFileSharedByItsCopies) {
  std::ifstream in(kEmoji, std::ios::binary);
  // Read through a stream, independently of mmap, to have something to compare with. The extra
  // parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that fails to open leaves the vector empty, and the test stops here.
  ASSERT_GT(expected.size(), 1000000u);
  const auto loaded = load_font_file(kEmoji, 1);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->face_index, 1u);
  EXPECT_EQ(loaded->path, kEmoji);
  ASSERT_EQ(loaded->bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded->bytes.begin()));
  const FontData copy = *loaded;
  // Equal addresses prove that the copy shares the mapping; equal content would also hold after a
  // second read.
  EXPECT_EQ(copy.bytes.data(), loaded->bytes.data());
  EXPECT_FALSE(load_font_file("/usr/share/fonts").has_value());  // a folder
  EXPECT_FALSE(load_font_file("/nonexistent/font.ttf").has_value());
}

// A system without fonts: an empty fontconfig configuration for the test.
class NoSystemFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Takes an extra reference, since replacing the current configuration drops the one fontconfig
    // holds and could free it before TearDown restores it.
    saved_ = FcConfigReference(nullptr);
    FcConfig* empty = FcConfigCreate();
    ASSERT_TRUE(FcConfigSetCurrent(empty));
    FcConfigDestroy(empty);  // the current configuration keeps its own reference
    support::log::set_capture(&lines_);
  }
  void TearDown() override {
    // lines_ dies with the fixture, so capturing into it has to end first.
    support::log::set_capture(nullptr);
    FcConfigSetCurrent(saved_);
    // Gives back the reference taken in SetUp; the restored configuration is held by fontconfig
    // itself again.
    FcConfigDestroy(saved_);
  }
  FcConfig* saved_ = nullptr;
  std::vector<std::string> lines_;
};

TEST_F(NoSystemFonts, EveryDiscoveryWarnsAndReturnsNothing) {
  EXPECT_TRUE(discover_font(std::nullopt).empty());
  // The name makes no difference here: no entry of the list can match, the generic ones included.
  EXPECT_TRUE(discover_bold_font("DejaVu Sans").empty());
  const FontData emoji = discover_emoji_font();
  EXPECT_TRUE(emoji.empty());
  EXPECT_EQ(emoji.face_index, 0u);
  // One warning per call, even though the emoji search goes through its names twice.
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_THAT(lines_[0], HasSubstr("lumbra2::text::font_discovery: No system font found"));
  EXPECT_THAT(lines_[1], HasSubstr("No bold font found — bold text will use regular font"));
  EXPECT_THAT(lines_[2], HasSubstr("No emoji font found — emoji will not render"));
}

}  // namespace
}  // namespace lumbra2::text
