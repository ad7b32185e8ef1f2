/*
 * Exercises the image element from mounting to painted commands, both with a store and without
 * one. A small fixture mounts the element in a real tree, because mounting is what hands over the
 * store and starts the request. Most tests inspect the display list; the last one renders
 * offscreen and reads pixels back. RGBA sources are ready straight after mounting, whereas encoded
 * bytes and refused sources need a later tick to settle.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/testing/headless_frame.hpp"
#include "lumbra2/testing/image_files.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/visual/image.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
using namespace std::chrono_literals;
using gpu::ImageLoadState;
using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// Shared pixels of one opaque colour, in the form from_rgba takes.
Pixels solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::make_shared<const std::vector<std::uint8_t>>(lumbra2_testing::solid_rgba(int(w), int(h), r, g, b));
}

// One image element in a tree that shares `store` (none: a tree without).
struct Mounted {
  explicit Mounted(const Image& image, std::shared_ptr<gpu::SharedImageStore> store = nullptr,
                   std::string_view style = "") {
    // The tree needs its store before the insertion, since the element copies the pointer when it
    // is mounted.
    tree.image_store = std::move(store);
    id = tree.insert_with_type_id_and_inline(image.create_element(), std::nullopt, image.type_id(), {});
    // The style arrives after mounting, so a picture may already be ready by then.
    if (!style.empty()) element().apply_computed_style(testing::declared_style(style));
  }
  // The tree owns the element, so it is looked up by id; the reference cast throws if the type is
  // wrong.
  ImageElement& element() { return dynamic_cast<ImageElement&>(*tree.get(id)); }
  widget::Size layout(float w, float h) { return element().layout({w, h, 0, w, 0, h}); }
  render::DisplayList draw(float w = 400, float h = 300) {
    (void)layout(w, h);
    // Layout ran just before, because painting works from the bounds.
    render::DisplayList list;
    element().build_display_list(list, {0, 0, w, h});
    return list;
  }

  widget::ElementTree tree;
  core::ElementId id = 0;
};

std::shared_ptr<gpu::SharedImageStore> new_store() { return std::make_shared<gpu::SharedImageStore>(); }

// Collects the strings of the text commands in painting order and skips the other kinds.
std::vector<std::string> texts(const render::DisplayList& list) {
  std::vector<std::string> out;
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) out.push_back(t->text);
  }
  return out;
}

TEST(Image, WithoutAStoreItStaysLoadingAsAPlaceholder) {
  Mounted m(Image::from_rgba("logo", 120, 60, solid(120, 60, 255, 255, 255)));
  EXPECT_EQ(m.element().state, ImageLoadState::Loading);
  // With no natural size the fallback is 200 x 150, and a smaller slot caps both sides.
  EXPECT_EQ(m.layout(400, 300), (widget::Size{200, 150}));
  EXPECT_EQ(m.layout(100, 50), (widget::Size{100, 50}));
  // The state never leaves loading here, so the element keeps asking for ticks.
  EXPECT_TRUE(m.element().animate(16ms));
  const render::DisplayList list = m.draw();
  const auto& box = std::get<dl::RoundedRect>(list.commands()[0]);
  EXPECT_EQ(box.rect, (core::Rect{0, 0, 200, 150}));
  EXPECT_EQ(box.color, core::Color::from_hex("#F3F4F6"));
  EXPECT_EQ(box.corner_radii, (dl::Radii{4, 4, 4, 4}));
  EXPECT_EQ(texts(list), (std::vector<std::string>{"\U0001F5BC", "Loading..."}));
  const auto& glyph = std::get<dl::Text>(list.commands()[1]);
  // In a 200 x 150 box the side is min(100, 75, 20) = 20, so x is (200 - 20) / 2 = 90 and y is
  // (150 - 20) / 2 - 8 = 57.
  EXPECT_EQ(glyph.bounds, (core::Rect{90, 57, 20, 20}));
  EXPECT_EQ(glyph.font_size, 16);
  EXPECT_EQ(glyph.color.a, 0.5f);
}

TEST(Image, ASmallPlaceholderShowsOnlyItsGlyph) {
  struct Case {
    const char* style;
    float box;
    bool text;
  };
  // Half of 30 gives a glyph of 15, and half of 40 reaches the cap of 20. The caption needs a
  // height above 40, so 40 itself shows none and 41 does.
  const Case cases[] = {{"width: 30px; height: 30px", 15, false},
                        {"width: 100px; height: 40px", 20, false},
                        {"width: 100px; height: 41px", 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Mounted m(Image(gpu::image_source::Path{"/nowhere.png"}), nullptr, c.style);
    const render::DisplayList list = m.draw();
    const auto& glyph = std::get<dl::Text>(list.commands()[1]);
    EXPECT_EQ(glyph.bounds.width, c.box);
    EXPECT_FLOAT_EQ(glyph.font_size, c.box * 0.8f);
    EXPECT_EQ(texts(list).size(), c.text ? 2u : 1u);
  }
}

TEST(Image, AReadyImageTakesItsNaturalSizeOrAspect) {
  struct Case {
    const char* style;
    widget::Size size;
  };
  // One styled side derives the other from the 2:1 aspect: 36 high gives 72 wide, 60 wide gives 30
  // high. With both styled the aspect is ignored: 50% of 400 is 200 and 10% of 300 is 30.
  const Case cases[] = {
      {"", {120, 60}}, {"height: 36px", {72, 36}}, {"width: 60px", {60, 30}}, {"width: 50%; height: 10%", {200, 30}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Mounted m(Image::from_rgba("logo", 120, 60, solid(120, 60, 255, 255, 255)), new_store(), c.style);
    EXPECT_EQ(m.element().state, ImageLoadState::Ready);
    EXPECT_FALSE(m.element().animate(16ms));
    EXPECT_EQ(m.layout(400, 300), c.size);
  }
  // A size once given by the style stays.
  Mounted m(Image::from_rgba("logo", 120, 60, solid(120, 60, 255, 255, 255)), new_store(), "height: 36px");
  // This style names no size, so the height of 36 from the first one still yields 72 x 36.
  m.element().apply_computed_style(testing::declared_style("color: #FF0000"));
  EXPECT_EQ(m.layout(400, 300), (widget::Size{72, 36}));
}

TEST(Image, PlacesTheReadyPictureByItsFit) {
  struct Case {
    ImageFit fit;
    core::Rect drawn;
  };
  // The box is 48 x 36 and the picture 120 x 60. Contain leaves (36 - 24) / 2 = 6 above, Cover
  // overhangs by (48 - 72) / 2 = -12 at the left, and Natural starts at (48 - 120) / 2 = -36 and
  // (36 - 60) / 2 = -12.
  const Case cases[] = {{ImageFit::Contain, {0, 6, 48, 24}},
                        {ImageFit::Cover, {-12, 0, 72, 36}},
                        {ImageFit::Fill, {0, 0, 48, 36}},
                        {ImageFit::Natural, {-36, -12, 120, 60}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fit));
    Mounted m(Image::from_rgba("wide", 120, 60, solid(120, 60, 255, 255, 255)).fit(c.fit), new_store(),
              "width: 48px; height: 36px");
    const render::DisplayList list = m.draw();
    const dl::Image* image = nullptr;
    for (const auto& command : list.commands()) {
      if (const auto* i = std::get_if<dl::Image>(&command)) image = i;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rect, c.drawn);
    EXPECT_EQ(image->texture_id, *m.element().handle);
    EXPECT_EQ(image->uv_rect, (core::Rect{0, 0, 1, 1}));
    EXPECT_EQ(image->tint, (core::Color{1, 1, 1, 1}));
    EXPECT_EQ(m.element().clip_content(), c.fit == ImageFit::Cover);
  }
}

// The tree clips only an element's children: a covering picture clips
// itself, or it spills over its neighbours.
TEST(Image, ACoveringPictureLiesInsideAClipOfItsBounds) {
  Mounted m(Image::from_rgba("wide", 120, 60, solid(120, 60, 255, 255, 255)).fit(ImageFit::Cover), new_store(),
            "width: 48px; height: 36px");
  (void)m.layout(400, 300);
  // Moving the element off the origin shows that the clip follows its position and not just its
  // size.
  m.element().set_position(10, 20);
  render::DisplayList list;
  m.element().build_display_list(list, {0, 0, 400, 300});
  ASSERT_EQ(list.commands().size(), 3u);
  EXPECT_EQ(std::get<dl::PushClip>(list.commands()[0]).rect, (core::Rect{10, 20, 48, 36}));
  // The clip in force for the image command itself must match the bounds, not only the command
  // that pushed it.
  const render::ClipRect* clip = dl::command_clip(list.commands()[1]);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->bounded);
  EXPECT_EQ(clip->x, 10u);
  EXPECT_EQ(clip->y, 20u);
  EXPECT_EQ(clip->width, 48u);
  EXPECT_EQ(clip->height, 36u);
  EXPECT_TRUE(std::holds_alternative<dl::PopClip>(list.commands()[2]));
}

TEST(Image, TheBuilderTintWinsOverTheStyle) {
  const core::Color red = core::Color::from_hex("#FF0000");
  Mounted styled(Image::from_rgba("a", 2, 2, solid(2, 2, 255, 255, 255)), new_store(), "color-tint: #00FF00");
  // The same picture and style as above, with a tint set on the widget as the only difference.
  Mounted both(Image::from_rgba("a", 2, 2, solid(2, 2, 255, 255, 255)).tint(red), new_store(), "color-tint: #00FF00");
  EXPECT_EQ(std::get<dl::Image>(styled.draw().commands()[0]).tint, core::Color::from_hex("#00FF00"));
  EXPECT_EQ(std::get<dl::Image>(both.draw().commands()[0]).tint, red);
}

TEST(Image, AnUnreadableSourceShowsTheWarningBox) {
  // The store refuses a URL at once and answers it failed from then on.
  Mounted m(Image(gpu::image_source::Url{"https://example.invalid/a.png"}), new_store());
  // Mounting left the state loading, so this tick finds the failure and still returns true; the
  // one after it returns false.
  EXPECT_TRUE(m.element().animate(16ms));
  EXPECT_EQ(m.element().state, ImageLoadState::Failed);
  EXPECT_FALSE(m.element().animate(16ms));
  const render::DisplayList list = m.draw();
  EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[0]).color, core::Color::from_hex("#FEE2E2"));
  const auto& glyph = std::get<dl::Text>(list.commands()[1]);
  EXPECT_EQ(glyph.text, "\u26A0");
  // The warning has no caption below it, so it is centred exactly: y is (150 - 20) / 2 = 65.
  EXPECT_EQ(glyph.bounds, (core::Rect{90, 65, 20, 20}));
  EXPECT_EQ(glyph.color, core::Color::from_hex("#EF4444"));
  EXPECT_EQ(m.element().accessibility_info()->label, "https://example.invalid/a.png");
  EXPECT_EQ(m.element().accessibility_info()->role, widget::A11yRole::Image);
}

TEST(Image, EncodedBytesBecomeReadyOnceTheStoreHasDecodedThem) {
  const auto png = std::make_shared<const std::vector<std::uint8_t>>(
      lumbra2_testing::encode_png(8, 4, lumbra2_testing::solid_rgba(8, 4, 1, 2, 3)));
  const auto store = new_store();
  Mounted m(Image(gpu::image_source::Bytes{"bytes", png}), store);
  EXPECT_EQ(m.element().state, ImageLoadState::Loading);
  // Decoding finishes outside this thread's control, so the test waits for a result, with a limit,
  // before collecting it.
  ASSERT_TRUE(store->store.wait_for_results(5s));
  {
    // The lock ends with this block because animate takes the same mutex itself.
    std::lock_guard lock(store->mutex);
    store->store.poll_bg();
  }
  // Clearing the flags shows that the tick sets them when the picture becomes ready.
  m.element().clear_dirty(widget::kDirtyAll);
  EXPECT_TRUE(m.element().animate(16ms));
  EXPECT_EQ(m.element().state, ImageLoadState::Ready);
  EXPECT_TRUE(m.element().is_dirty(widget::kDirtyAll));
  EXPECT_EQ(m.layout(400, 300), (widget::Size{8, 4}));
  EXPECT_FALSE(m.element().animate(16ms));
}

TEST(Image, TheSameKeyKeepsThePictureAndANewKeyLoadsAgain) {
  const auto store = new_store();
  Mounted m(Image::from_rgba("logo", 120, 60, solid(120, 60, 255, 255, 255)), store);
  const gpu::ImageHandle first = *m.element().handle;
  widget::UpdateContext u;
  // The key decides, not the pixels: the new 10 x 10 data is ignored and the width stays 120,
  // while the new fit is taken.
  m.element().update(Image::from_rgba("logo", 10, 10, solid(10, 10, 0, 0, 0)).fit(ImageFit::Fill), u);
  EXPECT_EQ(m.element().handle, first);
  EXPECT_EQ(m.element().natural_width, 120u);
  EXPECT_EQ(m.element().props.fit, ImageFit::Fill);
  EXPECT_EQ(m.element().state, ImageLoadState::Ready);

  // A new key drops the old handle and size, and the RGBA source is ready again within the update.
  m.element().update(Image::from_rgba("logo2", 10, 20, solid(10, 20, 0, 0, 0)), u);
  ASSERT_TRUE(m.element().handle);
  EXPECT_NE(*m.element().handle, first);
  EXPECT_EQ(m.element().natural_width, 10u);
  EXPECT_EQ(m.element().natural_height, 20u);

  // A path does not become ready within the request, so the element is back to loading and the
  // width of 10 is gone.
  m.element().update(Image(gpu::image_source::Path{"/nowhere/logo.png"}), u);
  EXPECT_EQ(m.element().state, ImageLoadState::Loading);
  EXPECT_FALSE(m.element().natural_width);
}

TEST(Image, RendersTintedAndCoveredPicturesOffscreen) {
  testing::HeadlessFrame frame(120, 60);
  REQUIRE_GPU(frame);
  const core::Color page = core::Color::from_hex("#000000");
  // A white image tinted blue, and a wide red one covering a 48 x 36 box
  // at (60, 10).
  Mounted tinted(Image::from_rgba("white", 4, 4, solid(4, 4, 255, 255, 255)).tint(core::Color::from_hex("#3B82F6")),
                 frame.renderer->image_store(), "width: 40px; height: 40px");
  Mounted covered(Image::from_rgba("red", 120, 60, solid(120, 60, 255, 0, 0)).fit(ImageFit::Cover),
                  frame.renderer->image_store(), "width: 48px; height: 36px");
  render::DisplayList list;
  // The black page goes in first so that it lies beneath both pictures.
  list.push_rect({0, 0, 120, 60}, page, {0, 0, 0, 0});
  (void)tinted.layout(120, 60);
  tinted.element().build_display_list(list, {0, 0, 120, 60});
  (void)covered.layout(120, 60);
  covered.element().set_position(60, 10);
  covered.element().build_display_list(list, {0, 0, 120, 60});
  (void)frame.draw(list);
  // White multiplied by the tint gives the tint itself, 59, 130, 246; one step of rounding is
  // allowed.
  const testing::Pixel centre = frame.at(20, 20);
  EXPECT_NEAR(centre.r, 59, 1);
  EXPECT_NEAR(centre.g, 130, 1);
  EXPECT_NEAR(centre.b, 246, 1);
  // The middle of the covered box: 60 + 24 and 10 + 18.
  EXPECT_EQ(frame.at(84, 28), (testing::Pixel{255, 0, 0, 255}));
  // Just right of the box (and left of it) the page shows.
  EXPECT_EQ(frame.at(109, 28), (testing::Pixel{0, 0, 0, 255}));
  // Unclipped, the 72 wide picture would run from x 48 to 120, so both points outside the box
  // would be red.
  EXPECT_EQ(frame.at(58, 28), (testing::Pixel{0, 0, 0, 255}));
}

}  // namespace
}  // namespace lumbra2::widgets::visual
