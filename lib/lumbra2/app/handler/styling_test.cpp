// Restyles that leave every layout input alone are drawn without a new
// layout; the geometry and the drawing they give equal a fresh tree's.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/zss/parser.hpp"

namespace lumbra2::app::handler {
namespace {

using testing::WidgetRig;
using widgets::buttons::Button;
using widgets::buttons::ButtonElement;
using widgets::containers::Column;
using widgets::containers::DecoratedBox;
using widgets::containers::DecoratedBoxElement;

// These tests check when a restyle may skip layout. Most start from a page laid out under one
// sheet, swap `rig.engine`, mark the root and call `apply_styles` directly, so that the layout
// flags can be read before the next frame consumes them. The frame then runs, and several tests
// compare the resulting bounds and draw commands with a tree that had the second sheet from the
// start. The order matters throughout: swap the engine, mark, restyle, read the flags, then run
// the frame.
zss::StyleEngine engine_of(const std::string& text) {
  auto parsed = zss::parse_stylesheet_str(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // A sheet that does not parse records a failed expectation and yields a default engine, so the
  // test goes on instead of dereferencing an empty result.
  return parsed ? zss::StyleEngine(std::move(*parsed)) : zss::StyleEngine();
}

Column page() {
  return Column().gap(4).child(Button("Save")).child(Button("Cancel")).child(widget::Text("Meters"));
}

// The list ends without a semicolon; `sheet` adds it before the extra declarations.
constexpr const char* kButton =
    "background-color: #202020; color: #F0F0F0; border-width: 1px; border-color: #404040; border-radius: 4px; "
    "padding-left: 16px; padding-right: 16px; padding-top: 8px; padding-bottom: 8px; font-size: 14px; "
    "transition: background-color 150ms";

// The extras come after the base declarations of the same block, so they override them:
// `sheet("padding-top: 20px")` replaces the 8px in `kButton`, while everything else stays equal
// between two variants.
std::string sheet(const std::string& button_extra, const std::string& text_extra = "") {
  return "Button { " + std::string(kButton) + "; " + button_extra + " } Button:hover { background-color: #3050A0 }" +
         " Text { color: #C0C0C0; " + text_extra + " }";
}

// Every element's bounds, in tree order.
std::vector<widget::Rect> geometry(WidgetRig& rig) {
  std::vector<widget::Rect> out;
  for (ElementId id : dfs_order(rig.tree, rig.root)) out.push_back(rig.tree.get(id)->bounds());
  return out;
}

// Ends every transition, so two trees styled alike draw alike.
render::DisplayList settled_drawing(WidgetRig& rig) {
  (void)rig.tree.animate(std::chrono::duration_cast<widget::TickDuration>(std::chrono::seconds(2)));
  // Two seconds outlast the 150ms and 300ms transitions of the sheets compared here. Without that
  // step a restyled tree would still draw a blend of the old and new background, while a fresh one
  // draws the final colour.
  return rig.draw();
}

// Meaningful only between `apply_styles` and the next frame, because the frame lays out and clears
// the flags. One dirty element anywhere in the tree is enough.
bool any_to_lay_out(WidgetRig& rig) {
  for (ElementId id : dfs_order(rig.tree, rig.root))
    if (rig.tree.get(id)->is_dirty(widget::kDirtyLayout)) return true;
  return false;
}

// Styled by `before` and laid out, then restyled by `after`: whether the
// restyle left anything to lay out, and the rig after its frame.
struct Restyled {
  explicit Restyled(const std::string& before, const std::string& after) : rig(page()) {
    rig.engine = engine_of(before);
    rig.frame();
    rig.engine = engine_of(after);
    // `apply_styles` visits only marked elements and their subtrees, so replacing the engine alone
    // would restyle nothing. Marking the root covers the whole page.
    rig.tree.mark_needs_style(rig.root);
    rig.tree.rebuild_if_needed(rig.root);
    std::array<float, 4> clear{};
    (void)apply_styles(rig.tree, rig.engine, clear);
    // Must be read before the frame below, which would lay out whatever is dirty and leave the
    // answer false in every case.
    relaid_out = any_to_lay_out(rig);
    rig.frame();
  }
  WidgetRig rig;
  bool relaid_out = false;
};

// The same page styled by `text` from the start.
struct Fresh {
  explicit Fresh(const std::string& text) : rig(page()) {
    rig.engine = engine_of(text);
    rig.frame();
  }
  WidgetRig rig;
};

TEST(RestyleLayout, OnlyAChangedLayoutInputLaysOutAgainAndTheResultEqualsAFreshLayout) {
  struct Case {
    const char* name;
    std::string button;
    std::string text;
    bool relaid_out;
  };
  // Properties that only affect painting expect false, also when several change at once. An
  // unknown name and a custom property expect true although nothing in the page uses them: what is
  // not known to be harmless counts as a layout input.
  const Case cases[] = {
      {"background colour", "background-color: #282828", "", false},
      {"radius", "border-radius: 6px", "", false},
      {"colours, radius and shadow", "background-color: #282828; border-color: #FF0000; border-radius: 50%; "
       "box-shadow: 0 2px 4px #000000; opacity: 0.5; outline-width: 2px", "color: #FFFFFF", false},
      {"transition", "transition: background-color 300ms", "", false},
      {"padding", "padding-left: 24px", "", true},
      {"font size", "font-size: 18px", "", true},
      {"border width", "border-width: 3px", "", true},
      {"min-width", "min-width: 200px", "", true},
      {"width", "width: 50%", "", true},
      {"font weight", "font-weight: bold", "", true},
      {"margin", "margin-top: 10px", "", true},
      {"text padding", "", "padding-left: 10px", true},
      {"line height", "", "line-height: 30px", true},
      {"text align", "", "text-align: center", true},
      {"unknown property", "display: none", "", true},
      {"custom property", "--gap: 4px", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = sheet("");
    const std::string after = sheet(c.button, c.text);
    Restyled restyled(before, after);
    Fresh fresh(after);
    EXPECT_EQ(restyled.relaid_out, c.relaid_out);
    // The flag alone would not show a layout that was wrongly skipped; stale bounds would differ
    // from the fresh tree's here.
    EXPECT_EQ(geometry(restyled.rig), geometry(fresh.rig));
    EXPECT_EQ(settled_drawing(restyled.rig).commands(), settled_drawing(fresh.rig).commands());
  }
}

TEST(RestyleLayout, AChangedLayoutInputMovesTheElementsAfterIt) {
  Restyled restyled(sheet(""), sheet("padding-top: 20px"));
  const std::vector<widget::Rect> after = geometry(restyled.rig);
  Fresh before(sheet(""));
  const std::vector<widget::Rect> was = geometry(before.rig);
  ASSERT_EQ(after.size(), was.size());
  // Top padding goes from 8px to 20px, so each button grows by 12. The text sits below two such
  // buttons and moves by 2 * 12 = 24, the gaps being unchanged.
  EXPECT_FLOAT_EQ(after[1].height, was[1].height + 12) << "the first button";
  EXPECT_FLOAT_EQ(after[3].y, was[3].y + 24) << "the text below both buttons";
}

// Restyles the rig's page by `text` and reports whether `id` was left to
// lay out, then runs the frame.
bool restyle_leaves_layout(WidgetRig& rig, ElementId id, const std::string& text) {
  // The rig keeps its tree across calls, so each call is measured against the styles and layout
  // the previous one left behind.
  rig.engine = engine_of(text);
  rig.tree.mark_needs_style(rig.root);
  std::array<float, 4> clear{};
  (void)apply_styles(rig.tree, rig.engine, clear);
  const bool dirty = rig.tree.get(id)->is_dirty(widget::kDirtyLayout);
  rig.frame();
  return dirty;
}

TEST(RestyleLayout, ATransitionOfALayoutPropertyLaysOutEachFrame) {
  WidgetRig rig(page());
  const std::string text = sheet("transition: border-width 1s, background-color 150ms");
  const ElementId save = rig.at({0});
  // A sheet's border-width is read as four sides; an inline one is the
  // animated property itself.
  const auto border = [&](float width) {
    // Replaces the whole inline list, and marks nothing itself; the new width takes effect at the
    // next restyle.
    rig.tree.storage.get(save)->inline_styles = {
        {"border-width", zss::StyleValue{zss::StyleValue::Length{width, zss::LengthUnit::Px}}}};
  };
  border(1);
  rig.engine = engine_of(text);
  rig.frame();
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    // The width starts at 1 and goes 3, 1, 3, so every pass has a new target and a transition is
    // under way each time. An unchanged width would start none.
    border(frame % 2 ? 3.0f : 1.0f);
    EXPECT_TRUE(restyle_leaves_layout(rig, save, text));
    EXPECT_TRUE(rig.element<ButtonElement>(save).fields.transitions.is_running());
  }
  // The inline width is still 3 from the last pass, so only the background and the transition list
  // differ from the previous sheet, and neither is a layout input.
  EXPECT_FALSE(restyle_leaves_layout(rig, save, sheet("transition: border-width 1s; background-color: #282828")))
      << "a colour alone";
}

TEST(RestyleLayout, AKeyframeAnimationOfALayoutPropertyKeepsLayingOut) {
  const std::string keyframes =
      "@keyframes grow { from { padding-left: 4px } to { padding-left: 20px } } "
      "@keyframes pulse { from { opacity: 0.5 } to { opacity: 1 } } ";
  struct Case {
    const char* animation;
    bool relaid_out;
  };
  for (const Case& c : {Case{"grow", true}, Case{"pulse", false}}) {
    SCOPED_TRACE(c.animation);
    WidgetRig rig(Column().child(DecoratedBox().child(widget::Text("Meters"))));
    const ElementId box = rig.at({0});
    const auto variant = [&](const char* background) {
      // The two variants differ in background colour only. Any layout left over therefore comes
      // from the running animation: `grow` moves `padding-left`, `pulse` only opacity.
      return keyframes + "DecoratedBox { padding-left: 8px; background-color: " + background +
             "; animation: " + c.animation + " 1s infinite }";
    };
    rig.engine = engine_of(variant("#202020"));
    rig.frame();
    // Without a running animation the `pulse` case would pass for the wrong reason, so its
    // presence is checked first.
    ASSERT_TRUE(rig.element<DecoratedBoxElement>(box).fields.keyframe_animation);
    EXPECT_EQ(restyle_leaves_layout(rig, box, variant("#282828")), c.relaid_out);
  }
}

// A table of built rows bakes its border colour into them: a new colour
// rebuilds them, which the layout pass after the restyle must see.
TEST(RestyleLayout, AnElementThatWantsARebuildAfterItsRestyleIsStillRebuilt) {
  using widgets::data::TableColumn;
  using widgets::data::TableView;
  // The cell builder makes the table create its rows as elements, which is what puts the border
  // colour into their inline styles.
  const TableColumn built = TableColumn::flex("a", 1).cell_builder(
      [](std::size_t, const std::string& text) { return std::make_unique<widget::Text>(text); });
  WidgetRig rig(TableView({built, TableColumn::fixed("b", 30)}, {{"1", "2"}, {"3", "4"}}));
  rig.engine = engine_of("TableView { border-color: #FF0000 }");
  // Several frames run so that the rows are built and styled before the colours are read.
  for (int i = 0; i < 3; ++i) rig.frame();
  const auto row_borders = [&] {
    std::vector<zss::StyleValue> out;
    for (ElementId id : dfs_order(rig.tree, rig.root)) {
      for (const auto& [name, value] : rig.tree.storage.get(id)->inline_styles)
        if (name == "border-bottom-color") out.push_back(value);
    }
    return out;
  };
  const zss::StyleValue red{zss::Color{255, 0, 0, 255}};
  const zss::StyleValue green{zss::Color{0, 255, 0, 255}};
  // One entry for each of the two data rows; an empty list would mean that no rows were built.
  ASSERT_EQ(row_borders(), (std::vector<zss::StyleValue>{red, red}));
  rig.engine = engine_of("TableView { border-color: #00FF00 }");
  rig.tree.mark_needs_style(rig.root);
  // The restyle changes the table's own colour first; the rows carry the new one only once they
  // have been rebuilt.
  for (int i = 0; i < 2; ++i) rig.frame();
  EXPECT_EQ(row_borders(), (std::vector<zss::StyleValue>{green, green}));
}

// The buttons benchmark's frame: every button restyled by one of two sheets
// that differ in colour and radius, a colour transition and hover styles.
TEST(RestyleLayout, AlternatingColourSheetsLayNothingOutAndDrawAsAFreshTree) {
  std::vector<widgets::containers::BoxedWidget> items;
  for (int i = 0; i < 40; ++i) items.push_back(widgets::containers::into_widget(Button("Meter " + std::to_string(i))));
  const Column column = Column().children(std::move(items));
  const std::string sheets[] = {sheet("background-color: #202020; border-radius: 4px"),
                                sheet("background-color: #282828; border-radius: 6px")};
  WidgetRig rig(column);
  rig.engine = engine_of(sheets[0]);
  rig.frame(1280, 800);
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    // Pass 1 takes the second sheet, pass 2 the first, and so on, so each restyle really changes
    // colour and radius.
    const std::string& text = sheets[frame % 2];
    rig.engine = engine_of(text);
    rig.tree.mark_needs_style(rig.root);
    std::array<float, 4> clear{};
    (void)apply_styles(rig.tree, rig.engine, clear);
    EXPECT_FALSE(any_to_lay_out(rig));
    rig.frame(1280, 800);

    // Built from the same column and framed at the same size, so the sheet history is the only
    // difference between the two trees.
    WidgetRig fresh(column);
    fresh.engine = engine_of(text);
    fresh.frame(1280, 800);
    EXPECT_EQ(geometry(rig), geometry(fresh));
    // Settling also ends this rig's colour transition, so the next pass starts from a finished
    // background.
    EXPECT_EQ(settled_drawing(rig).commands(), settled_drawing(fresh).commands());
  }
}

}  // namespace
}  // namespace lumbra2::app::handler
