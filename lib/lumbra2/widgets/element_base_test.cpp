/*
 * Checks the behaviour widget elements share: dirty bits, ids, class names, hit testing, callbacks
 * that fail, pseudo-states, signal bindings and scrolled drawing. Some tests call a probe element
 * directly and must lay it out themselves before pointer events can hit it. Others put it in a rig
 * with a tree, where a frame performs the layout and rebuild passes. The probe records presses and
 * transition starts, so the tests can count effects as well as read flags.
 */
#include "lumbra2/widgets/element_base.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "support/log.hpp"

namespace lumbra2::widgets {
namespace {

using testing::Probe;
using testing::ProbeWidgetElement;
using testing::ScrollFixture;
using testing::WidgetRig;
using widget::kDirtyAll;
using widget::kDirtyLayout;
using widget::kDirtyRender;

TEST(DirtyFlags, NewElementIsDirtyForLayoutAndRenderUntilLayoutIsCleared) {
  ProbeWidgetElement e{Probe()};
  EXPECT_TRUE(e.is_dirty(kDirtyLayout));
  EXPECT_TRUE(e.is_dirty(kDirtyRender));
  EXPECT_TRUE(e.is_dirty(kDirtyAll));
  e.clear_dirty(kDirtyLayout);
  // Asking for several bits is true only when all are set, so clearing layout makes this false
  // although render is still dirty.
  EXPECT_FALSE(e.is_dirty(kDirtyAll));
  EXPECT_TRUE(e.is_dirty(kDirtyRender));
}

TEST(DirtyFlags, NamesInBitOrder) {
  // 33 is 32 + 1, the animation and layout bits, listed from the lowest bit up. 64 is a bit
  // without a name, so it reads as clean although the word is not zero.
  const struct {
    DirtyFlags flags;
    std::string text;
  } cases[] = {
      {kDirtyAll, "LAYOUT | RENDER"},
      {kDirtyRender, "RENDER"},
      {0, "clean"},
      {33, "LAYOUT | ANIMATION"},
      {widget::kDirtyPaint | widget::kDirtyState | widget::kDirtyChildren, "PAINT | STATE | CHILDREN"},
      {64, "clean"},
  };
  for (const auto& c : cases) EXPECT_EQ(widget::dirty_flags_to_string(c.flags), c.text) << c.flags;
}

TEST(ElementIdentity, ProvisionalIdsComeFromTheProcessCounterAndTheTreeDrawsFromItToo) {
  ProbeWidgetElement a{Probe()};
  ProbeWidgetElement b{Probe()};
  EXPECT_NE(a.id(), 0u);
  EXPECT_GT(b.id(), a.id());
  WidgetRig rig{Probe()};
  // The rig is built after both probes, so a root id above theirs shows that the tree takes its
  // ids from the same counter.
  EXPECT_GT(rig.root, b.id()) << "the tree's ids never repeat a provisional one";
}

TEST(ClassNames, SplitOnWhiteSpaceAndKeepTheFirstOfEach) {
  const struct {
    std::vector<std::string> calls;
    std::vector<std::string> classes;
  } cases[] = {
      {{"  a\tb  a "}, {"a", "b"}},
      {{"a b", "b c"}, {"a", "b", "c"}},
      {{"A a"}, {"A", "a"}},
      {{" \u00a0 "}, {}},
  };
  for (const auto& c : cases) {
    containers::Column column;
    // Each call consumes the column and returns it, hence the move back into the same variable.
    for (const std::string& text : c.calls) column = std::move(column).class_(text);
    EXPECT_EQ(column.widget_classes(), c.classes) << c.calls.front();
  }
}

TEST(HitTest, TheRightAndBottomEdgesAreOutside) {
  ProbeWidgetElement e{Probe().size(20, 20)};
  (void)e.layout({});
  // Must follow the layout, because storing a size puts the bounds back at the origin. The element
  // then covers 10 to 30 on both axes, with 30 itself outside.
  e.set_position(10, 10);
  const struct {
    float x, y;
    bool hit;
  } cases[] = {{10, 10, true}, {29.9f, 29.9f, true}, {30, 15, false}, {15, 30, false}, {9.9f, 15, false}};
  for (const auto& c : cases) EXPECT_EQ(e.hit_test(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(SharedCallback, CopiesShareOneClosure) {
  int calls = 0;
  SharedCallback<int> a([&](int n) { calls += n; });
  SharedCallback<int> b = a;
  a.call(1);
  b.call(2);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(a == b);
  // Equality means the same closure, so another one with the same signature is not equal.
  EXPECT_FALSE(a == SharedCallback<int>([](int) {}));
}

// The log lines written while it lives.
class LogCapture {
 public:
  // The log keeps a pointer to `lines`, so the capture must stay where it was made.
  LogCapture() { support::log::set_capture(&lines); }
  // Detaches the log before `lines` is destroyed; otherwise a later message would be written to a
  // dead vector.
  ~LogCapture() { support::log::set_capture(nullptr); }
  std::vector<std::string> lines;
};

TEST(SharedCallback, AThrowingClosureIsCaughtLoggedOnceAndNotCalledAgain) {
  testing::reset_ui_thread();
  int clicks = 0;
  int presses = 0;
  WidgetRig rig(Probe()
                    .on_click([&] {
                      ++clicks;
                      throw std::runtime_error("boom");
                    })
                    .on_press_at([&](lumbra2::input::Point) { ++presses; }));
  rig.frame();
  LogCapture log;
  // The first round throws and poisons the click callback; the second finds it poisoned and skips
  // it.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(rig.press(5, 5));
    EXPECT_TRUE(rig.release(5, 5)) << "the release is handled although the callback failed";
  }
  EXPECT_EQ(clicks, 1);
  // Poisoning belongs to one callback: the press callback of the same widget still runs both
  // times.
  EXPECT_EQ(presses, 2);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("lumbra2::widgets"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("callback failed: boom; it is not called again"), std::string::npos) << log.lines[0];
  EXPECT_TRUE(rig.element<ProbeWidgetElement>(rig.root).props().on_click->poisoned());
}

TEST(SharedCallback, APoisonedHandleStaysPoisonedInAnElementUpdatedWithIt) {
  LogCapture log;
  int calls = 0;
  Probe probe = Probe().on_click([&] {
    ++calls;
    throw 7;
  });
  // Poisons the handle before any element has it. The thrown value is an int and no standard
  // exception, so the log can only call it unknown.
  probe.props.on_click->call();
  ProbeWidgetElement other{Probe()};
  widget::UpdateContext ctx;
  other.update(probe, ctx);
  // The element got the same handle, so this call neither runs the closure nor logs a second line.
  other.props().on_click->call();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("callback failed: unknown exception"), std::string::npos);
}

TEST(Probe, AnUpdateWithoutTheCallbackRemovesItAndKeepsTheInteractionState) {
  int clicks = 0;
  ProbeWidgetElement e{Probe().on_click([&] { ++clicks; })};
  (void)e.layout({});
  widget::EventContext ctx;
  // The flags are set through real events, so that the update has an interaction state to lose.
  EXPECT_TRUE(e.handle_event(lumbra2::input::MouseMove{{5, 5}}, ctx));
  EXPECT_TRUE(e.handle_event(lumbra2::input::FocusGained{}, ctx));
  widget::UpdateContext update;
  e.update(Probe(), update);
  EXPECT_FALSE(e.props().on_click);
  EXPECT_TRUE(e.hovered);
  EXPECT_TRUE(e.focused);
  // Press and release are handled even without a callback; only the call is missing.
  EXPECT_TRUE(e.handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {5, 5}}, ctx));
  EXPECT_TRUE(e.handle_event(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {5, 5}}, ctx));
  EXPECT_EQ(clicks, 0);
}

TEST(Probe, MovesInsideAnAlreadyHoveredElementStartNoTransition) {
  WidgetRig rig(Probe(), "Probe { background-color: #000000; transition: background-color 1s; }"
                         "Probe:hover { background-color: #ffffff; }");
  rig.frame();
  auto& probe = rig.element<ProbeWidgetElement>(rig.root);
  rig.move(5, 5);
  // Entering the element starts the one transition, which is then advanced by 250 of its 1000
  // milliseconds.
  ASSERT_EQ(probe.fields.transitions.running().size(), 1u);
  EXPECT_TRUE(probe.needs_repaint());
  (void)probe.animate(std::chrono::milliseconds(250));
  rig.move(6, 6);
  rig.move(7, 7);
  ASSERT_EQ(probe.fields.transitions.running().size(), 1u);
  // A restart would have put the elapsed time back to zero.
  EXPECT_FLOAT_EQ(probe.fields.transitions.running()[0].elapsed, 0.25f);
  EXPECT_EQ(probe.transition_starts, 1);
}

TEST(Probe, ADisabledElementIgnoresEveryEventAndChangesNoFlag) {
  int clicks = 0;
  ProbeWidgetElement e{Probe().disabled(true).on_click([&] { ++clicks; })};
  (void)e.layout({});
  widget::EventContext ctx;
  const lumbra2::input::Event events[] = {
      lumbra2::input::MouseMove{{5, 5}}, lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {5, 5}},
      lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {5, 5}}, lumbra2::input::FocusGained{}};
  for (const lumbra2::input::Event& event : events)
    EXPECT_FALSE(e.handle_event(event, ctx)) << lumbra2::input::to_string(event);
  EXPECT_FALSE(e.hovered || e.pressed || e.focused);
  EXPECT_EQ(clicks, 0);
  // Nothing was marked for redraw either, so the events left no trace in the context.
  EXPECT_EQ(ctx.dirty, 0u);
}

class Binding : public testing::ReactiveTest {};

TEST_F(Binding, TheBoundSignalSelectsAfterTheRebuildAndLaterChangesAreSeen) {
  const auto choice = signal::use_signal<std::size_t>(0);
  WidgetRig rig(Probe().bind(choice, 2));
  rig.frame();
  auto& probe = rig.element<ProbeWidgetElement>(rig.root);
  EXPECT_FALSE(probe.selected);
  EXPECT_FALSE(probe.needs_rebuild());

  // Setting the signal only marks the element for a rebuild; `selected` follows when the frame
  // performs it.
  choice.set(2);
  EXPECT_TRUE(probe.needs_rebuild());
  rig.frame();
  EXPECT_TRUE(probe.selected);
  EXPECT_FALSE(probe.needs_rebuild());

  // Tests the renewed subscription: without it the first change would be seen and this one missed.
  choice.set(1);
  EXPECT_TRUE(probe.needs_rebuild()) << "subscribed again after the rebuild";
  rig.frame();
  EXPECT_FALSE(probe.selected);
}

TEST_F(Binding, AnUpdateToAnotherSignalWatchesOnlyThatOne) {
  const auto first = signal::use_signal<std::size_t>(0);
  const auto second = signal::use_signal<std::size_t>(0);
  WidgetRig rig(Probe().bind(first, 1));
  rig.frame();
  auto& probe = rig.element<ProbeWidgetElement>(rig.root);
  widget::UpdateContext ctx;
  probe.update(Probe().bind(second, 0), ctx);
  // The second signal already holds 0, the value bound to it, so the element is selected without
  // waiting for a frame.
  EXPECT_TRUE(probe.selected) << "rechecked at the update";
  first.set(1);
  // The update replaced the subscription, so a change of the old signal no longer reaches the
  // element.
  EXPECT_FALSE(probe.needs_rebuild());
  second.set(3);
  EXPECT_TRUE(probe.needs_rebuild());
}

// The y at which each rect of the main list lands on the window, with the
// translations open around it.
std::vector<float> drawn_rect_tops(const render::DisplayList& list) {
  namespace dl = render::display_list;
  // Holds the summed y translation at each depth. The leading 0 stands for drawing outside any
  // transform, so there is a value to read from the start.
  std::vector<float> stack{0};
  std::vector<float> tops;
  for (const dl::DrawCommand& command : list.commands()) {
    // Adds to the enclosing sum, since nested translations accumulate: 10 inside -40 puts the
    // content at -30.
    if (const auto* t = std::get_if<dl::PushTransform>(&command)) stack.push_back(stack.back() + t->transform.m32);
    if (std::holds_alternative<dl::PopTransform>(command)) stack.pop_back();
    if (const auto* r = std::get_if<dl::RoundedRect>(&command)) tops.push_back(stack.back() + r->rect.y);
  }
  return tops;
}

TEST(ScrollContainers, TranslateTheirOwnDrawingOnceAndEventsReachContentCoordinates) {
  WidgetRig rig(ScrollFixture({0, 40}).child(containers::Column().child(Probe().size(100, 140)).child(Probe().size(100, 20))));
  rig.frame(400, 300);
  const core::ElementId lower = rig.at({0, 1});
  // Bounds stay in content coordinates: the second probe starts below the first one's 140 pixels,
  // whatever the scroll offset.
  ASSERT_EQ(rig.tree.get(lower)->bounds().y, 140);
  // The offset of 40 is taken off once, giving -40 and 100; applying it twice would give -80 and
  // 60.
  EXPECT_EQ(drawn_rect_tops(rig.draw()), (std::vector<float>{-40, 140 - 40}));

  // Window y 100 is content y 140 after adding the offset, the top edge of the lower probe.
  // Without the conversion the press would land on the upper one.
  EXPECT_TRUE(rig.press(50, 100));
  const auto& probe = rig.element<ProbeWidgetElement>(lower);
  ASSERT_EQ(probe.presses.size(), 1u);
  EXPECT_EQ(probe.presses[0].y, 140);
}

}  // namespace
}  // namespace lumbra2::widgets
