/*
 * Checks the dialog's geometry, its reaction to input and its place in a widget tree. Most input
 * tests drive a bare element laid out at 1280 by 800, so the coordinates in them follow from that
 * size and a 400 wide box. The tests that need style sheets or overlay stacking go through a rig
 * that runs whole frames. Results are gathered by callbacks into local vectors and compared
 * afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/dialog.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using lumbra2::input::MouseButton;
using testing::WidgetRig;
using widget::Rect;

std::unique_ptr<DialogElement> laid_out(const Dialog& dialog, float vw = 1280, float vh = 800) {
  // Layout gives the element its viewport, so geometry can be read without drawing a frame.
  auto e = std::make_unique<DialogElement>(dialog);
  (void)e->layout({vw, vh, 0, vw, 0, vh});
  return e;
}

bool press(DialogElement& e, float x, float y, MouseButton button = MouseButton::Left) {
  // Each press gets a fresh context, so nothing carries over between events; the result tells
  // whether the element consumed the press.
  widget::EventContext ctx;
  return e.handle_event(lumbra2::input::MouseDown{button, {x, y}}, ctx);
}

struct Confirm {
  Confirm() {
    open.set(true);
    // The callback holds this, so a Confirm must stay where it was built and not be copied or
    // moved. Besides the answer it records the open state at that moment, which lets a test check
    // the order of the two steps.
    element = laid_out(ConfirmDialog::new_("Удаление архивов", "Delete?", open, [this](bool answer) {
      results.push_back(answer);
      open_at_result.push_back(open.get_untracked());
    }));
  }
  signal::RwSignal<bool> open = signal::use_signal(false);
  std::vector<bool> results;
  std::vector<bool> open_at_result;
  std::unique_ptr<DialogElement> element;
};

TEST(DialogGeometry, AConfirmDialogIsCentredWithItsButtonsAtTheBottomRight) {
  Confirm c;
  // The height is 56 + 108 + 16 = 180, which puts the corner at (1280 - 400) / 2 = 440 and (800 -
  // 180) / 2 = 310.
  EXPECT_EQ(c.element->box(), (Rect{440, 310, 400, 180}));
  EXPECT_EQ(c.element->action_rects(), (std::vector<Rect>{{656, 442, 80, 36}, {744, 442, 80, 36}}));
  EXPECT_EQ(c.element->title_rect(), (Rect{464, 318, 352, 40}));
}

TEST(DialogGeometry, TheFooterAndMessageDecideTheHeightAndAStyleWidthWins) {
  struct Case {
    Dialog dialog;
    std::string sheet;
    float width;
    float height;
  };
  std::vector<Case> cases;
  // Without buttons there is no footer: 108 + 16 = 124 with a message, 48 + 16 = 64 without.
  cases.push_back({Dialog("t").content("m"), "", 400, 124});
  cases.push_back({Dialog("t"), "", 400, 64});
  // The sheet's 50% of 1280 gives 640 and beats the widget's own 380. The last case shows that a
  // percentage set on the widget works the same way: 25% gives 320.
  cases.push_back({Dialog("t").width(zss::Dimension::px(380)), "Dialog { width: 50%; }", 640, 64});
  cases.push_back({Dialog("t").width(zss::Dimension::px(380)), "Dialog { width: 420px; }", 420, 64});
  cases.push_back({Dialog("t").width(zss::Dimension::percent(25)), "", 320, 64});
  for (Case& c : cases) {
    WidgetRig rig(containers::Column().child(std::move(c.dialog).open(signal::use_signal(true))), c.sheet);
    (void)rig.frame(1280, 800);
    (void)rig.draw();
    const Rect box = rig.element<DialogElement>(rig.at({0})).box();
    EXPECT_FLOAT_EQ(box.width, c.width) << c.sheet;
    EXPECT_FLOAT_EQ(box.height, c.height) << c.sheet;
  }
  const auto icon = laid_out(Dialog("t").icon("i"));
  // The box is 64 high here, so its top is at 368 and the title's at 376; x is 440 + 24 + 32.
  EXPECT_EQ(icon->title_rect(), (Rect{496, 376, 320, 40})) << "32 further right and 32 narrower";
}

TEST(DialogInput, OkReportsTrueOnceAfterOpenTurnedFalseAndTheBoxSwallowsTheRest) {
  Confirm c;
  // OK spans 744 to 824 with the right edge excluded, so x 824 hits the box, which consumes the
  // press without closing.
  EXPECT_TRUE(press(*c.element, 824, 450)) << "the right edge of OK is the box";
  EXPECT_TRUE(c.open.get_untracked());
  EXPECT_TRUE(c.results.empty());
  widget::EventContext ok;
  EXPECT_TRUE(c.element->handle_event(lumbra2::input::MouseDown{MouseButton::Left, {750, 450}}, ok));
  EXPECT_EQ(c.results, std::vector<bool>{true});
  // The signal was already false when the answer arrived.
  EXPECT_EQ(c.open_at_result, std::vector<bool>{false});
  EXPECT_TRUE(ok.close_overlay) << "the first event registered it; the close withdraws it";

  Confirm cancel;
  EXPECT_TRUE(press(*cancel.element, 660, 450));
  EXPECT_EQ(cancel.results, std::vector<bool>{false});
}

TEST(DialogInput, EscapeAndTheBackdropCloseWithoutAResultAndEverythingElseIsSwallowed) {
  for (const bool by_key : {true, false}) {
    Confirm c;
    int closes = 0;
    // This element shares the signal and results of c but is built separately, so that update can
    // be tried on it; c's own element gets no events.
    auto e = laid_out(ConfirmDialog::new_("t", "m", c.open, [&](bool a) { c.results.push_back(a); }));
    widget::UpdateContext u;
    Dialog with_close = ConfirmDialog::new_("t", "m", c.open, [&](bool a) { c.results.push_back(a); });
    // The close handler arrives only through update, so the count below also proves that update
    // carries it over.
    e->update(std::move(with_close).on_close([&] { ++closes; }), u);
    // The right press and the left release both lie on OK, showing that only a left press
    // activates a button.
    const std::vector<lumbra2::input::Event> swallowed = {lumbra2::input::KeyDown{lumbra2::input::Key::Enter},
                                                 lumbra2::input::MouseDown{MouseButton::Right, {750, 450}},
                                                 lumbra2::input::MouseUp{MouseButton::Left, {750, 450}},
                                                 lumbra2::input::CharInput{U'x'}};
    for (const lumbra2::input::Event& event : swallowed) {
      widget::EventContext ctx;
      EXPECT_TRUE(e->handle_event(event, ctx));
    }
    EXPECT_TRUE(c.open.get_untracked());
    if (by_key) {
      widget::EventContext ctx;
      EXPECT_TRUE(e->handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}, ctx));
    } else {
      // The point (10, 10) is well outside the box, which starts at x 440.
      EXPECT_TRUE(press(*e, 10, 10));
    }
    EXPECT_FALSE(c.open.get_untracked());
    EXPECT_TRUE(c.results.empty());
    EXPECT_EQ(closes, 1);
    widget::EventContext closed;
    // Once closed, the same key is no longer consumed and no overlay is requested.
    EXPECT_FALSE(e->handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}, closed));
    EXPECT_FALSE(e->overlay_request());
  }
}

TEST(DialogInput, HoverRepaintsOnlyWhenItChanges) {
  Confirm c;
  std::vector<widget::DirtyFlags> dirt;
  std::vector<bool> pointer;
  // The path goes from the backdrop onto OK, along OK, and back out. The step from 750 to 760
  // stays on one button, so it asks for no repaint.
  for (const lumbra2::input::Point p : {lumbra2::input::Point{10, 10}, {750, 450}, {760, 450}, {10, 10}}) {
    widget::EventContext ctx;
    (void)c.element->handle_event(lumbra2::input::MouseMove{p}, ctx);
    dirt.push_back(ctx.dirty);
    pointer.push_back(ctx.cursor == core::CursorKind::Pointer);
  }
  EXPECT_EQ(dirt, (std::vector<widget::DirtyFlags>{widget::kDirtyRender, widget::kDirtyRender, 0, widget::kDirtyRender}))
      << "the first move announces the overlay";
  EXPECT_EQ(pointer, (std::vector<bool>{false, true, true, false}));
}

TEST(DialogInTheTree, AnOpenDialogCapturesTheWindowAndDimsIt) {
  const auto open = signal::use_signal(true);
  int clicks = 0;
  WidgetRig rig(containers::Column()
                    .child(testing::Probe().size(100, 100).on_click([&] { ++clicks; }))
                    .child(ConfirmDialog::new_("t", "m", open, [](bool) {})));
  (void)rig.frame(1280, 800);
  (void)rig.draw();
  (void)rig.frame(1280, 800);
  // Drawing between the two frames tells the dialog the window size, which the second frame's
  // request then carries.
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u) << "the size from the drawn frame";
  EXPECT_TRUE(rig.tree.overlay_stack[0].modal);
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (widget::Size{1280, 800}));
  const render::DisplayList list = rig.draw();
  ASSERT_EQ(list.overlays().size(), 1u);
  // The backdrop is the first command the dialog pushes, so it is found at index 0 of its overlay.
  const auto* backdrop = std::get_if<render::display_list::RoundedRect>(&list.overlays()[0][0]);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->rect, (Rect{0, 0, 1280, 800}));
  EXPECT_FLOAT_EQ(backdrop->color.a, 0.4f);

  // This point lies over both the probe and the backdrop, so a leaking press and release would
  // count as a click.
  EXPECT_TRUE(rig.press(10, 10));
  (void)rig.release(10, 10);
  EXPECT_EQ(clicks, 0) << "the page behind gets nothing";
  EXPECT_FALSE(open.get_untracked());
  (void)rig.frame(1280, 800);
  // The next frame drops the closed dialog's entry, and drawing then adds no overlay.
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
  EXPECT_TRUE(rig.draw().overlays().empty());
}

}  // namespace
}  // namespace lumbra2::widgets::overlay

namespace lumbra2::widgets::overlay {
namespace {

TEST(DialogInput, AnEventBeforeTheFirstFrameFindsTheBoxWhereTheFrameWillDrawIt) {
  const auto open = signal::use_signal(true);
  std::vector<bool> results;
  DialogElement e(ConfirmDialog::new_("t", "m", open, [&](bool a) { results.push_back(a); }));
  widget::EventContext ctx;
  // No layout or drawing has run, so the context is the only source of the window size. The box is
  // placed as in the other tests, and (750, 450) falls on OK.
  ctx.viewport = {1280, 800};
  EXPECT_TRUE(e.handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {750, 450}}, ctx));
  EXPECT_EQ(ctx.overlay_size, (widget::Size{1280, 800})) << "announced over the whole window";
  EXPECT_EQ(results, std::vector<bool>{true});
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
