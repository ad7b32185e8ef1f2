/*
 * Checks how a configuration is put together and then turned into the main window. `App::new_()`
 * gives an `AppBuilder` holding the defaults, and the chained `with_` calls hand the builder on
 * with one field replaced at a time. `main_window_size` then settles the size from the fractions
 * and a monitor, and `main_window_builder` joins that size with the remaining settings. The
 * stylesheet and icon tests cover the two inputs that are parsed or copied on the way in.
 */
#include "lumbra2/app/builder.hpp"

#include <gtest/gtest.h>

#include "lumbra2/app/window_size.hpp"
#include "lumbra2/testing/tiny_png.hpp"
#include "support/log.hpp"

namespace lumbra2::app {
namespace {

TEST(AppBuilder, Defaults) {
  const AppBuilder b = App::new_();
  EXPECT_EQ(b.title, "LUMBRA2 Application");
  EXPECT_EQ(b.background, core::Color::from_hex("#F9FAFB"));
  EXPECT_EQ(b.width, 1280u);
  EXPECT_EQ(b.height, 720u);
  EXPECT_EQ(b.min_width, 400u);
  EXPECT_EQ(b.min_height, 300u);
  EXPECT_FALSE(b.width_fraction);
  EXPECT_FALSE(b.height_fraction);
  EXPECT_FALSE(b.maximized);
  EXPECT_FALSE(b.fullscreen);
  EXPECT_TRUE(b.decorations);
  EXPECT_FALSE(b.transparent);
  EXPECT_TRUE(b.vsync);
  EXPECT_FALSE(b.low_power_gpu);
  EXPECT_EQ(b.gpu_backend, GpuBackend::Auto);
  EXPECT_FALSE(b.debug_overlay);
  EXPECT_FALSE(b.staging_belt);
  EXPECT_FALSE(b.devtools_open);
  // The base, light and dark sheets are each optional, so "not given" differs from a sheet without
  // rules. The extra sheets are a list, where empty already means none.
  EXPECT_FALSE(b.base_stylesheet);
  EXPECT_FALSE(b.light_stylesheet);
  EXPECT_FALSE(b.dark_stylesheet);
  EXPECT_TRUE(b.extra_stylesheets.empty());
  EXPECT_FALSE(b.dark_mode);
  EXPECT_FALSE(b.theme_styles);
  EXPECT_FALSE(b.window_icon_png);
  EXPECT_FALSE(b.icon_font);
  EXPECT_FALSE(b.font_family);
  EXPECT_FALSE(b.tray);
  EXPECT_FALSE(b.single_instance_id);
  EXPECT_FALSE(b.snap_distance);
  EXPECT_TRUE(b.secondary_windows.empty());
}

TEST(AppBuilder, EachWithReplacesItsField) {
  // Static storage, because the builder keeps a view of these bytes and the test compares the
  // address at the end.
  static const std::uint8_t kFont[] = {1, 2, 3};
  WindowConfig side;
  // Only the id is set, so the title checked at the end has to fall back to it.
  side.id = "side";
  // Two setters are called twice on purpose, `with_styles_str` and `with_tray`: the later call
  // must win outright and not add to the earlier one.
  AppBuilder b = App::new_()
                     .with_title("t")
                     .with_background(core::Color::from_hex("#000000"))
                     .with_width(10)
                     .with_height(20)
                     .with_min_width(5)
                     .with_min_height(6)
                     .with_width_fraction(0.5f)
                     .with_height_fraction(0.25f)
                     .with_maximized(true)
                     .with_fullscreen(true)
                     .with_decorations(false)
                     .with_transparent(true)
                     .with_vsync(false)
                     .with_low_power_gpu(true)
                     .with_gpu_backend(GpuBackend::Gl)
                     .with_debug_overlay(true)
                     .with_staging_belt(true)
                     .with_devtools_open(true)
                     .with_styles_str("a { color: red }")
                     .with_styles_str("b { color: red }")
                     .with_light_stylesheet("l { color: red }")
                     .with_dark_stylesheet("d { color: red }")
                     .with_extra_stylesheets({"x { color: red }", "y { color: red }"})
                     .with_icon_font(kFont)
                     .with_font_family("DejaVu Sans")
                     .with_single_instance_id("com.example")
                     .with_snap_distance(12.5f)
                     .with_tray(TrayConfig{{TrayShowItem{"show"}}, std::nullopt, "tip", false, true})
                     .with_tray(TrayConfig{{TrayExitItem{"exit"}}, std::nullopt, std::nullopt, true, false})
                     .with_secondary_windows({{side, [](widget::BuildContext&) { return nullptr; }}});
  EXPECT_EQ(b.title, "t");
  EXPECT_EQ(b.background, core::Color::from_hex("#000000"));
  EXPECT_EQ(std::tuple(b.width, b.height, b.min_width, b.min_height), std::tuple(10u, 20u, 5u, 6u));
  EXPECT_EQ(b.width_fraction, 0.5f);
  EXPECT_EQ(b.height_fraction, 0.25f);
  EXPECT_TRUE(b.maximized && b.fullscreen && !b.decorations && b.transparent && !b.vsync && b.low_power_gpu);
  EXPECT_EQ(to_string(b.gpu_backend), "Gl");
  EXPECT_TRUE(b.debug_overlay && b.staging_belt && b.devtools_open);
  // An absent sheet yields an empty list, so a missing sheet shows up as a failed comparison and
  // not as a dereference of an empty optional.
  const auto selectors = [](const std::optional<zss::StyleSheet>& sheet) {
    std::vector<std::string> out;
    if (sheet) {
      for (const auto& rule : sheet->rules) out.push_back(rule.selector_text);
    }
    return out;
  };
  using Texts = std::vector<std::string>;
  // "b" alone: the sheet with "a" was replaced, not extended.
  EXPECT_EQ(selectors(b.base_stylesheet), Texts{"b"});
  EXPECT_EQ(selectors(b.light_stylesheet), Texts{"l"});
  EXPECT_EQ(selectors(b.dark_stylesheet), Texts{"d"});
  ASSERT_EQ(b.extra_stylesheets.size(), 2u);
  EXPECT_EQ(selectors(b.extra_stylesheets[1]), Texts{"y"});
  ASSERT_TRUE(b.icon_font);
  EXPECT_EQ(b.icon_font->data(), kFont) << "the font bytes are not copied";
  EXPECT_EQ(b.font_family, "DejaVu Sans");
  EXPECT_EQ(b.single_instance_id, "com.example");
  EXPECT_EQ(b.snap_distance, 12.5f);
  ASSERT_TRUE(b.tray);
  // The whole struct is compared, so a merge would show: the first tray's "tip" must be gone, not
  // carried over into the second, which has none.
  EXPECT_EQ(*b.tray, (TrayConfig{{TrayExitItem{"exit"}}, std::nullopt, std::nullopt, true, false}));
  ASSERT_EQ(b.secondary_windows.size(), 1u);
  EXPECT_EQ(b.secondary_windows[0].first.effective_title(), "side");
}

TEST(AppBuilder, AStyleSheetThatDoesNotParseKeepsTheEarlierOneWithOneWarning) {
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  // The error is passed in directly, since the text given to the builder further down cannot
  // produce one.
  auto kept = take_stylesheet_or_warn(std::unexpected(zss::ParseError::empty_selector(2)));
  // The capture points at a local vector, so it is switched off before that vector goes out of
  // scope.
  support::log::set_capture(nullptr);
  EXPECT_FALSE(kept);
  EXPECT_EQ(lines, (std::vector<std::string>{"warn lumbra2::app::builder: Failed to parse stylesheet: EmptySelector(2)"}));

  // Sheet text never fails as a whole: a broken block is skipped and the
  // rest is the new sheet.
  AppBuilder b = App::new_().with_styles_str(".a { color: red }").with_styles_str("{ } .b { color: red }");
  ASSERT_TRUE(b.base_stylesheet);
  // One rule remains for two reasons: the second call replaced the sheet with `.a`, and the block
  // without a selector was dropped.
  ASSERT_EQ(b.base_stylesheet->rules.size(), 1u);
  EXPECT_EQ(b.base_stylesheet->rules[0].selector_text, ".b");
}

TEST(AppBuilder, WindowIconBytesAreCopied) {
  std::vector<std::uint8_t> bytes(lumbra2_testing::kTinyPng.begin(), lumbra2_testing::kTinyPng.end());
  AppBuilder b = App::new_().with_window_icon_png(bytes);
  bytes.assign(3, 0);
  // The named builder is moved into the call and the result assigned back, which leaves `b` valid
  // for the checks.
  b = std::move(b).with_window_icon_png(lumbra2_testing::kTinyPng);
  ASSERT_TRUE(b.window_icon_png);
  EXPECT_EQ(b.window_icon_png->size(), lumbra2_testing::kTinyPng.size());
  // A PNG signature is the byte 0x89 followed by "PNG", so index 1 holds the 'P'.
  EXPECT_EQ((*b.window_icon_png)[1], 'P');
}

// One row for `main_window_size`; an empty fraction leaves that side at the builder's default, and
// an empty monitor stands for none being known.
struct SizeCase {
  std::optional<float> width_fraction;
  std::optional<float> height_fraction;
  std::optional<window::Monitor> monitor;
  LogicalSize expected;
};

TEST(MainWindowSize, FractionsOfThePrimaryMonitorsLogicalSize) {
  // At scale 2.0 the 3840 x 2160 pixels are 1920 x 1080 logical, and the fractions apply to the
  // logical size.
  const window::Monitor uhd{{3840, 2160}, 2.0};
  // Half of 1920 is 960 and half of 1080 is 540, while the other side keeps 1280 or 720. A result
  // below one is raised to 1: 0.0001 of 1920 is 0.192, and zero and NaN end there too. Without a
  // monitor both fractions are ignored.
  const std::vector<SizeCase> cases = {
      {0.5f, std::nullopt, uhd, {960, 720}},
      {std::nullopt, 0.5f, uhd, {1280, 540}},
      {0.0001f, 0.0f, uhd, {1, 1}},
      {std::nanf(""), std::nullopt, uhd, {1, 720}},
      {0.3f, 0.3f, window::Monitor{{1000, 1000}, 1.0}, {300, 300}},
      {0.5f, 0.5f, std::nullopt, {1280, 720}},
  };
  for (const auto& c : cases) {
    AppBuilder b = App::new_();
    // The fields are written directly so that a row can also leave a fraction empty.
    b.width_fraction = c.width_fraction;
    b.height_fraction = c.height_fraction;
    EXPECT_EQ(main_window_size(b, c.monitor), c.expected)
        << c.expected.width << "x" << c.expected.height;
  }
}

TEST(MainWindowSize, TheWindowBuilderTakesTheConfiguration) {
  const AppBuilder b = App::new_().with_title("t").with_min_width(10).with_maximized(true).with_decorations(false);
  // The size passed in counts, not the 1280 x 720 still held by the builder.
  const window::WindowBuilder w = main_window_builder(b, {300, 200});
  EXPECT_EQ(w.title, "t");
  // The minimum height stays at its default of 300 although the height is 200: neither is adjusted
  // to the other.
  EXPECT_EQ(std::tuple(w.width, w.height, w.min_width, w.min_height), std::tuple(300u, 200u, 10u, 300u));
  EXPECT_TRUE(w.resizable && w.maximized && !w.decorations && !w.transparent && !w.fullscreen);
}

}  // namespace
}  // namespace lumbra2::app
