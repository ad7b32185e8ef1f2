/*
 * Checks the containers on two levels. Bare elements are built from a widget and then styled,
 * updated and laid out by hand, which shows how builder values and style values replace one
 * another. Whole trees run in a WidgetRig, where frame rebuilds and lays out, at finds an element
 * by its path of child indexes, and press and draw show what a user would meet. Many cases sit in
 * tables whose names appear in the failure messages. Tests that set signals run on the
 * ReactiveTest fixture, and some others reset the UI thread first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lumbra2/signal/effect.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/flex.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/containers/show_if.hpp"
#include "lumbra2/widgets/containers/stack.hpp"

namespace lumbra2::widgets::containers {
namespace {

using testing::Probe;
using testing::ProbeWidgetElement;
using testing::WidgetRig;
using widget::LayoutHint;
using zss::Dimension;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes the limits as minimum and maximum per axis and reorders them for the aggregate, whose
// first two fields get the maxima again: limits(0, 300, 0, 100) becomes {300, 100, 0, 300, 0,
// 100}.
layout::Constraints limits(float min_w, float max_w, float min_h, float max_h) {
  return {max_w, max_h, min_w, max_w, min_h, max_h};
}

// The result holds just the listed properties as numbers. An empty style passed to restyle
// therefore stands for a rule that has stopped applying.
zss::ComputedStyle style(std::initializer_list<std::pair<std::string_view, float>> pixels) {
  zss::ComputedStyle s;
  for (const auto& [name, value] : pixels) s.set(name, widget::style_value(value));
  return s;
}

// What the cascade does to an element for one style.
void restyle(widget::Element& e, const zss::ComputedStyle& s) {
  // The reset comes before the new style, so a property absent from it can fall back. A width does
  // so at once, while a gap or padding from a style stays until the next update; the tests below
  // rely on both.
  e.reset_zss_styles();
  e.apply_computed_style(s);
}

void update(widget::Element& e, const Widget& w) {
  widget::UpdateContext ctx;
  e.update(w, ctx);
}

class Reactives : public testing::ReactiveTest {};

TEST_F(Reactives, AClosureIsRebuiltOnlyByTheSignalsItsLastRunRead) {
  const auto a = signal::use_signal<std::size_t>(0);
  const auto b = signal::use_signal<std::size_t>(0);
  int runs = 0;
  WidgetRig rig(Column().child([&] {
    ++runs;
    // runs is already counted up here, so the first run reads a and later runs read b. The
    // dependencies must be collected afresh in each run: if the one on a were kept, setting it to
    // 2 below would cause a third run.
    return Probe().size(static_cast<float>(runs == 1 ? a.get() : b.get()) + 10, 10);
  }));
  rig.frame();
  EXPECT_EQ(runs, 1);
  a.set(1);
  rig.frame();
  EXPECT_EQ(runs, 2) << "the first run read A";
  a.set(2);
  rig.frame();
  EXPECT_EQ(runs, 2) << "the second run read only B";
  b.set(1);
  rig.frame();
  EXPECT_EQ(runs, 3);
  b.set(1);
  rig.frame();
  EXPECT_EQ(runs, 3) << "an equal value changes nothing";
}

TEST_F(Reactives, AWidgetChildAndAClosureReturningItLayOutAlike) {
  const auto probe = [] { return Probe().size(30, 12); };
  WidgetRig plain(Column().gap(4).child(Probe().size(5, 5)).child(probe()));
  WidgetRig reactive(Column().gap(4).child(Probe().size(5, 5)).child(probe));
  plain.frame();
  reactive.frame();
  // The closure adds a level to the tree: child 1 is the reactive element and its child 0 the
  // probe, whereas the plain column has the probe itself at index 1. The bounds must agree despite
  // that.
  const core::ElementId inside = reactive.at({1, 0});
  EXPECT_EQ(reactive.tree.get(inside)->element_type_name(), "Probe");
  EXPECT_EQ(reactive.tree.get(inside)->bounds(), plain.tree.get(plain.at({1}))->bounds());
  EXPECT_EQ(reactive.tree.get(reactive.root)->bounds(), plain.tree.get(plain.root)->bounds());
}

TEST_F(Reactives, ARebuiltParentRebuildsItsReactiveChildOnceInThePass) {
  int parent_runs = 0;
  int child_runs = 0;
  const auto parent_signal = signal::use_signal<std::size_t>(0);
  WidgetRig rig(Column().child([&] {
    ++parent_runs;
    (void)parent_signal.get();
    // A parent run makes a new inner closure, so updating the kept row hands its reactive child a
    // new builder, which forces that child to run.
    return Row().child([&] {
      ++child_runs;
      return Probe();
    });
  }));
  rig.frame();
  ASSERT_EQ(parent_runs, 1);
  ASSERT_EQ(child_runs, 1);
  const core::ElementId row = rig.at({0, 0});
  parent_signal.set(1);
  rig.frame();
  EXPECT_EQ(parent_runs, 2);
  // Exactly one more run: the child must not be rebuilt a second time in the same pass after its
  // parent's rebuild has reached it.
  EXPECT_EQ(child_runs, 2);
  EXPECT_EQ(rig.at({0, 0}), row) << "the row is kept and updated";
}

TEST_F(Reactives, ARebuildDisposesThePreviousRunsEffectsAndRemovalTheLast) {
  const auto tick = signal::use_signal<std::size_t>(0);
  const auto shown = signal::use_signal<std::size_t>(1);
  std::vector<std::string> log;
  WidgetRig rig(Column().child([&]() -> BoxedWidget {
    // The outer closure depends on shown alone and the inner one on tick alone. Setting tick
    // reruns the inner closure in place, while setting shown to 0 replaces the whole inner
    // reactive by a probe and so removes it.
    if (shown.get() == 0) return std::make_unique<Probe>();
    return into_widget([&] {
      const std::size_t run = tick.get();
      const signal::EffectId effect = signal::create_effect_with_cleanup([&log, run]() -> std::optional<signal::Cleanup> {
        log.push_back("start " + std::to_string(run));
        // run is captured by value, so a cleanup logs the number of the run that created it even
        // after tick has moved on.
        return signal::Cleanup([&log, run] { log.push_back("stop " + std::to_string(run)); });
      });
      signal::run_effect(effect);
      return Probe();
    });
  }));
  rig.frame();
  tick.set(1);
  rig.frame();
  // The order matters as much as the entries: the old run's cleanup comes before the new run's
  // effect, so two runs never hold their effects at the same time.
  EXPECT_EQ(log, (std::vector<std::string>{"start 0", "stop 0", "start 1"}));
  shown.set(0);
  rig.frame();
  // Removal runs the last cleanup and starts nothing new.
  EXPECT_EQ(log, (std::vector<std::string>{"start 0", "stop 0", "start 1", "stop 1"}));
}

TEST_F(Reactives, AnUpdateWithTheSameHolderRunsNothingAndANewOneForcesARun) {
  Reactive first([] { return Probe(); });
  ReactiveElement e(first.builder);
  // Clears the request for a run, so that what the checks below see can come only from the
  // updates.
  e.clear_rebuild();
  update(e, first);
  EXPECT_FALSE(e.needs_rebuild());
  // A widget of another type is ignored rather than treated as a new builder.
  update(e, Row());
  EXPECT_FALSE(e.needs_rebuild());
  // The closure does the same as the first one, but it sits in a new holder, and the holder is
  // what is compared.
  update(e, Reactive([] { return Probe(); }));
  EXPECT_TRUE(e.needs_rebuild());
}

TEST_F(Reactives, StyleSheetsNeverReachAReactiveElement) {
  // The sheet aims at the reactive element both by its type name and by its class. Were either to
  // match, the probe would lose its 30 x 12 bounds at the origin, for instance by moving 7 to the
  // right.
  const char* sheet = "Reactive { width: 10px; } .r { height: 5px; padding-left: 7px; }";
  WidgetRig rig(Column().child(widget::styled(Reactive([] { return Probe().size(30, 12); })).class_("r")), sheet);
  rig.frame();
  widget::Element& reactive = *rig.tree.get(rig.at({0}));
  EXPECT_TRUE(reactive.get_classes().empty());
  EXPECT_EQ(reactive.zss(), nullptr);
  EXPECT_EQ(rig.tree.get(rig.at({0, 0}))->bounds(), (widget::Rect{0, 0, 30, 12}));
}

TEST_F(Reactives, AShowIfHidesItsChildWithoutRebuildingAndShowsItWithItsState) {
  const auto page = signal::use_signal<std::size_t>(0);
  int runs = 0;
  WidgetRig rig(Column().child(ShowIf(page, 0).child([&] {
    ++runs;
    return Probe().size(50, 20);
  })));
  rig.frame();
  // The path runs through the ShowIf and the reactive element to the probe. The id is kept to
  // prove later that the same element comes back.
  const core::ElementId probe = rig.at({0, 0, 0});
  rig.move(5, 5);
  ASSERT_TRUE(rig.element<ProbeWidgetElement>(probe).hovered);

  page.set(1);
  rig.frame();
  // Hidden means zero size, no hit and no drawing, while the element stays mounted with its state.
  EXPECT_EQ(rig.tree.cache_get(rig.at({0}))->size, (widget::Size{0, 0}));
  EXPECT_FALSE(rig.press(5, 5));
  EXPECT_TRUE(rig.element<ProbeWidgetElement>(probe).presses.empty());
  EXPECT_TRUE(testing::describe_commands(rig.draw()).empty());

  page.set(0);
  rig.frame();
  EXPECT_EQ(rig.at({0, 0, 0}), probe);
  // The hover set before hiding is still there, and the closure has run once in all, so the child
  // was neither rebuilt nor mounted again.
  EXPECT_TRUE(rig.element<ProbeWidgetElement>(probe).hovered);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(rig.press(5, 5));
  EXPECT_EQ(testing::describe_commands(rig.draw()).size(), 1u);
}

TEST_F(Reactives, AShowIfWithoutAChildMountsNothingAndChildKeepsTheLast) {
  const auto s = signal::use_signal<std::size_t>(0);
  WidgetRig empty(ShowIf(s, 0));
  EXPECT_TRUE(empty.tree.storage.get(empty.root)->children().empty());
  EXPECT_TRUE(ShowIf(s, 0).child_widgets().empty());

  // The second child call replaces the first, so the row is never mounted and the single child is
  // the probe.
  WidgetRig two(ShowIf(s, 0).child(Row()).child(Probe()));
  ASSERT_EQ(two.tree.storage.get(two.root)->children().size(), 1u);
  EXPECT_EQ(two.tree.get(two.at({0}))->element_type_name(), "Probe");
}

TEST(LinearContainers, TheDefaultsCentreARowAcrossAndPutAColumnAtTheStart) {
  const LayoutHint row = RowElement(Row()).layout_hint();
  const LayoutHint column = ColumnElement(Column()).layout_hint();
  EXPECT_EQ(row, (LayoutHint{LayoutHint::Row{.cross_align = CrossAxisAlignment::Center}}));
  EXPECT_EQ(column, (LayoutHint{LayoutHint::Column{}}));
}

// Reconciliation reads the children a widget lists in place; they must be
// exactly the ones its child_widgets answers, in order.
TEST(LinearContainers, TheOwnedChildrenAreTheChildWidgets) {
  std::vector<BoxedWidget> five;
  for (int i = 0; i < 5; ++i) five.push_back(into_widget(Probe()));
  const struct {
    const char* name;
    BoxedWidget widget;
  } cases[] = {
      {"an empty row", into_widget(Row())},
      {"a row of two", into_widget(Row().child(Probe()).child(widget::Text("a")))},
      {"a column of five, on the heap", into_widget(Column().children(std::move(five)))},
      {"a padding without a child", into_widget(Padding::all(2))},
      {"a padding around a text", into_widget(Padding::all(2).child(widget::Text("b")))},
      {"a text", into_widget(widget::Text("c"))},
  };
  for (const auto& c : cases) {
    const Widget::OwnedChildren owned = c.widget->owned_children();
    ASSERT_TRUE(owned.given) << c.name;
    std::vector<const Widget*> listed;
    for (const BoxedWidget& box : owned.boxes) listed.push_back(box.get());
    // The pointers themselves are compared, so the two lists must name the same widget objects in
    // the same order, not merely equal ones.
    EXPECT_EQ(listed, c.widget->child_widgets()) << c.name;
  }
}

// The options hand back the builder itself, so a builder grown in a loop
// is assigned to itself at each step.
TEST(LinearContainers, ABuilderGrownInALoopKeepsEverythingGivenSoFar) {
  Column column;
  // Classes and children add up over the two steps, while the gap is simply set again. Each step
  // moves the builder into itself, which must not empty its lists.
  for (const char* name : {"a", "b"}) column = std::move(column).class_(name).child(Probe()).gap(3);
  EXPECT_EQ(column.props.classes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column.props.children.size(), 2u);
  EXPECT_EQ(column.props.gap, 3);

  Padding padding;
  padding = std::move(padding).child(Probe()).left(2);
  padding = std::move(padding).top(5).clip(true);
  EXPECT_NE(padding.props.child, nullptr);
  // The insets are left, top, right, bottom; sides never given count as 0.
  EXPECT_EQ(padding.resolved(), (LayoutHint::Insets{2, 5, 0, 0}));
  EXPECT_TRUE(padding.props.clip);
}

TEST(LinearContainers, AStyleGapStaysUntilTheNextUpdate) {
  RowElement e(Row().gap(4));
  restyle(e, style({{"gap", 12}}));
  EXPECT_EQ(std::get<LayoutHint::Row>(e.layout_hint().kind).gap, 12);
  // Dropping the style does not bring the builder's 4 back; only the update below does, although
  // it repeats the same gap. The element thus compares a widget with what it holds now, not with
  // the widget before.
  restyle(e, {});
  EXPECT_EQ(std::get<LayoutHint::Row>(e.layout_hint().kind).gap, 12);
  update(e, Row().gap(4));
  EXPECT_EQ(std::get<LayoutHint::Row>(e.layout_hint().kind).gap, 4);
}

// An update that repeats the builder keeps the measured size (only RENDER);
// any change of what layout reads asks for a new measure.
TEST(LinearContainers, AnUpdateAsksForLayoutOnlyWhenWhatLayoutReadsChanged) {
  // `s`, when given, applies and then stops applying before the update.
  const auto dirty_after = [](widget::Element& e, const zss::ComputedStyle* s, const Widget& w) {
    if (s) {
      restyle(e, *s);
      restyle(e, {});
    }
    // Flags raised by construction and styling are dropped here, so the answer describes the
    // update alone.
    e.clear_dirty(widget::kDirtyAll);
    update(e, w);
    // Reduces the flags to three answers: a layout request is written as the full set, a render
    // request alone as RENDER, and neither as nothing.
    return widget::dirty_flags_to_string(e.is_dirty(widget::kDirtyLayout) ? widget::kDirtyAll
                                         : e.is_dirty(widget::kDirtyRender) ? widget::kDirtyRender
                                                                           : 0);
  };
  const zss::ComputedStyle gap12 = style({{"gap", 12}});
  const zss::ComputedStyle left20 = style({{"padding-left", 20}});
  {
    RowElement e(Row().gap(4));
    EXPECT_EQ(dirty_after(e, nullptr, Row().gap(4)), "RENDER");
    EXPECT_EQ(dirty_after(e, nullptr, Row().gap(6)), "LAYOUT | RENDER");
    EXPECT_EQ(dirty_after(e, nullptr, Row().gap(6).main_align(MainAxisAlignment::End)), "LAYOUT | RENDER");
    // The builder's gap is 6 before and after, but the passing style has left 12 in the element.
    // The update takes it back to 6, which layout must see.
    EXPECT_EQ(dirty_after(e, &gap12, Row().gap(6).main_align(MainAxisAlignment::End)), "LAYOUT | RENDER")
        << "the style's gap gives way to the builder's";
  }
  {
    ColumnElement e{Column()};
    EXPECT_EQ(dirty_after(e, nullptr, Column()), "RENDER");
    EXPECT_EQ(dirty_after(e, nullptr, Column().width(Dimension::px(100))), "LAYOUT | RENDER");
    // The element already holds the width from the line above, so repeating it costs no layout.
    EXPECT_EQ(dirty_after(e, nullptr, Column().width(Dimension::px(100))), "RENDER");
    EXPECT_EQ(dirty_after(e, nullptr, Column().width(Dimension::px(100)).expand(true)), "LAYOUT | RENDER");
  }
  {
    PaddingElement e(Padding::all(8));
    EXPECT_EQ(dirty_after(e, nullptr, Padding::all(8)), "RENDER");
    EXPECT_EQ(dirty_after(e, nullptr, Padding::all(8).top(0)), "LAYOUT | RENDER");
    // The left side goes from the style's 20 back to 8, so the layout changes although the widget
    // does not.
    EXPECT_EQ(dirty_after(e, &left20, Padding::all(8).top(0)), "LAYOUT | RENDER")
        << "the style's padding gives way to the builder's";
    // Clipping affects drawing but no size, so a change of it must not ask for a new measure.
    EXPECT_EQ(dirty_after(e, nullptr, Padding::all(8).top(0).clip(true)), "RENDER");
  }
}

// An element answers that a widget leaves it unchanged exactly when an
// update with it would change nothing it reports; after such an answer the
// update must indeed leave it as it was.
struct KeptCase {
  const char* name;
  std::function<std::unique_ptr<widget::Element>()> make;  // the element, styled as the case needs
  // A factory rather than a widget, because the cases are copied out of an initializer list and a
  // boxed widget has a single owner.
  std::function<BoxedWidget()> next;
  // The expected answer of unchanged_by. When true, the reports before and after the update must
  // also be equal.
  bool unchanged;
};

// Writes down what can be observed from outside, with percentages taken of 200 x 200. Of the dirty
// flags it includes the layout one alone: an update that repeats the widget still asks for RENDER,
// which would make equal cases differ.
std::string report(widget::Element& e) {
  const widget::ExplicitDimensions d = e.explicit_dimensions(200, 200);
  std::string classes;
  for (const std::string& c : e.get_classes()) classes += c + " ";
  return widget::to_string(e.layout_hint()) + " clip=" + (e.clip_content() ? "1" : "0") +
         " w=" + (d.width ? std::to_string(*d.width) : "-") + " h=" + (d.height ? std::to_string(*d.height) : "-") +
         " classes=" + classes + " dirty=" + widget::dirty_flags_to_string(e.is_dirty(widget::kDirtyLayout) ? 1u : 0u);
}

void expect_kept_cases(const std::vector<KeptCase>& cases) {
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<widget::Element> e = c.make();
    const BoxedWidget next = c.next();
    e->clear_dirty(widget::kDirtyLayout);
    const std::string before = report(*e);
    // Asked before the update, since afterwards the element would already hold the widget's values
    // and the question would be a different one.
    EXPECT_EQ(e->unchanged_by(*next), c.unchanged);
    update(*e, *next);
    // Where a change is expected the answer alone is checked; the report need not show every kind
    // of change.
    if (c.unchanged) {
      EXPECT_EQ(report(*e), before);
    }
  }
}

template <class W>
std::function<std::unique_ptr<widget::Element>()> element_of(W widget, const zss::ComputedStyle* passing = nullptr) {
  // std::function needs a callable that can be copied, so the widget is moved behind a shared
  // pointer. The style is held by plain pointer and must live until the element has been made.
  return [widget = std::make_shared<W>(std::move(widget)), passing] {
    std::unique_ptr<widget::Element> e = widget->create_element();
    if (passing) {
      // The style is applied and withdrawn before the element is handed out, which leaves its gap
      // or padding behind for the case to find.
      restyle(*e, *passing);
      restyle(*e, {});
    }
    return e;
  };
}

template <class W>
std::function<BoxedWidget()> widget_of(std::function<W()> make) {
  return [make] { return containers::into_widget(make()); };
}

TEST(LinearContainers, AWidgetLeavesTheElementUnchangedOnlyWhenAnUpdateWouldChangeNothing) {
  const zss::ComputedStyle gap12 = style({{"gap", 12}});
  using R = std::function<Row()>;
  using C = std::function<Column()>;
  // Two cases go against first expectation. A row without a width leaves one of 100 px unchanged,
  // because an update keeps the earlier width. A row with the same gap of 4 does change an element
  // in which a passing style has left 12.
  expect_kept_cases({
      {"the same row", element_of(Row().gap(4)), widget_of(R([] { return Row().gap(4); })), true},
      {"another gap", element_of(Row().gap(4)), widget_of(R([] { return Row().gap(6); })), false},
      {"clipped", element_of(Row().gap(4)), widget_of(R([] { return Row().gap(4).clip(true); })), false},
      {"aligned at the end", element_of(Row()), widget_of(R([] { return Row().main_align(MainAxisAlignment::End); })),
       false},
      {"aligned across", element_of(Row()), widget_of(R([] { return Row().cross_align(CrossAxisAlignment::End); })),
       false},
      {"with a class", element_of(Row()), widget_of(R([] { return Row().class_("a"); })), false},
      {"without its class", element_of(Row().class_("a")), widget_of(R([] { return Row(); })), false},
      {"the same class", element_of(Row().class_("a")), widget_of(R([] { return Row().class_("a"); })), true},
      {"a width", element_of(Row()), widget_of(R([] { return Row().width(Dimension::px(100)); })), false},
      {"the same width", element_of(Row().width(Dimension::px(100))),
       widget_of(R([] { return Row().width(Dimension::px(100)); })), true},
      {"no width keeps the earlier one", element_of(Row().width(Dimension::px(100))),
       widget_of(R([] { return Row(); })), true},
      {"the builder's gap after a style's", element_of(Row().gap(4), &gap12), widget_of(R([] { return Row().gap(4); })),
       false},
      {"a styled wrapper", element_of(Row()), [] { return containers::into_widget(widget::styled(Row())); }, false},
      {"a column for a row", element_of(Row()), widget_of(C([] { return Column(); })), false},
      {"the same column", element_of(Column().expand(true)), widget_of(C([] { return Column().expand(true); })), true},
      {"a column that no longer expands", element_of(Column().expand(true)), widget_of(C([] { return Column(); })),
       false},
  });
}

TEST(Paddings, AWidgetLeavesTheElementUnchangedOnlyWhenAnUpdateWouldChangeNothing) {
  const zss::ComputedStyle left20 = style({{"padding-left", 20}});
  using P = std::function<Padding()>;
  // The sides are compared after they are resolved, so all(8).top(0) equals left, right and bottom
  // 8 with no top given. A left side of 20 left by a style still counts as a difference from the
  // builder's 8, and a wrapper counts as another widget even around equal sides.
  expect_kept_cases({
      {"the same sides", element_of(Padding::all(8).top(0)), widget_of(P([] { return Padding::all(8).top(0); })), true},
      {"the same sides spelled otherwise", element_of(Padding::all(8).top(0)),
       widget_of(P([] { return Padding().left(8).right(8).bottom(8); })), true},
      {"another side", element_of(Padding::all(8)), widget_of(P([] { return Padding::all(8).top(0); })), false},
      {"clipped", element_of(Padding::all(8)), widget_of(P([] { return Padding::all(8).clip(true); })), false},
      {"the builder's side after a style's", element_of(Padding::all(8), &left20),
       widget_of(P([] { return Padding::all(8); })), false},
      {"a styled wrapper", element_of(Padding::all(8)),
       [] { return containers::into_widget(widget::styled(Padding::all(8))); }, false},
      {"a row for a padding", element_of(Padding()), widget_of(std::function<Row()>([] { return Row(); })), false},
  });
}

TEST(LinearContainers, TheWidgetsSizeReturnsWhenTheStyleHasNone) {
  ColumnElement e(Column().width(Dimension::px(100)));
  restyle(e, style({{"width", 50}}));
  EXPECT_EQ(e.explicit_dimensions(400, 300).width, 50);
  // Unlike a gap, a size from a style gives way as soon as the style is withdrawn: 50 becomes 100
  // again without an update.
  restyle(e, {});
  EXPECT_EQ(e.explicit_dimensions(400, 300).width, 100);
  update(e, Column());
  EXPECT_EQ(e.explicit_dimensions(400, 300).width, 100) << "a widget without a width keeps the earlier one";
  update(e, Column().height(Dimension::percent(50)));
  // The earlier width of 100 survives a widget that gives a height alone, and 50 % of 300 is 150.
  EXPECT_EQ(e.explicit_dimensions(400, 300), (widget::ExplicitDimensions{100, 150}));
}

TEST(LinearContainers, OwnSizeUnderConstraints) {
  // Without a bound a row answers 0 and a column 40, raised to the minimum where there is one.
  // With a bound and no size of its own the maximum of 300 is taken. 50 % of 300 gives 150, and
  // 500 px is cut to 300. Tight limits of 200 win over the 100 that 50 % would give.
  const struct {
    const char* name;
    bool column;
    std::optional<Dimension> width;
    layout::Constraints c;
    float width_out;
  } cases[] = {
      {"row, no size, infinite", false, std::nullopt, limits(0, kInf, 0, kInf), 0},
      {"row, no size, infinite, min 30", false, std::nullopt, limits(30, kInf, 0, kInf), 30},
      {"column, no size, infinite", true, std::nullopt, limits(0, kInf, 0, kInf), 40},
      {"column, no size, infinite, min 60", true, std::nullopt, limits(60, kInf, 0, kInf), 60},
      {"no size, finite", false, std::nullopt, limits(0, 300, 0, 100), 300},
      {"percent, infinite", false, Dimension::percent(50), limits(0, kInf, 0, kInf), 0},
      {"percent, finite", true, Dimension::percent(50), limits(0, 300, 0, 100), 150},
      {"pixels above the maximum", false, Dimension::px(500), limits(0, 300, 0, 100), 300},
      {"tight", true, Dimension::percent(50), limits(200, 200, 20, 20), 200},
  };
  for (const auto& c : cases) {
    std::unique_ptr<widget::Element> e;
    if (c.column) {
      Column w;
      if (c.width) w = std::move(w).width(*c.width);
      e = w.create_element();
    } else {
      Row w;
      if (c.width) w = std::move(w).width(*c.width);
      e = w.create_element();
    }
    EXPECT_EQ(e->layout(c.c).width, c.width_out) << c.name;
  }
  // A percentage of an unbounded length has no value, so no explicit width is reported rather than
  // an infinite one.
  EXPECT_EQ(RowElement(Row().width(Dimension::percent(50))).explicit_dimensions(kInf, kInf).width, std::nullopt);
}

TEST(LinearContainers, APercentageColumnKeepsTheBoundsItMeasured) {
  WidgetRig rig(Column().width(Dimension::percent(50)).child(Probe().size(180, 20)));
  rig.frame(400, 300);
  EXPECT_EQ(rig.tree.get(rig.root)->bounds().width, 200);
  // 50 % of 400 is 200, so x 150 lies inside both the column and the probe of 180. If the
  // percentage were taken again of the column's own 200, its box would end at 100 and the press
  // would miss.
  EXPECT_TRUE(rig.press(150, 5));
  EXPECT_EQ(rig.element<ProbeWidgetElement>(rig.at({0})).presses.size(), 1u);
}

TEST(FlexAndStack, TheHintsOfFlex) {
  // Applied to every case, so the table shows which hints pass a style's padding on: those of a
  // row and a column do, the wrapping one does not. The right and bottom sides are not set and
  // stay at the hint's defaults.
  zss::ComputedStyle padded = style({{"padding-left", 9}, {"padding-top", 3}});
  const struct {
    const char* name;
    Flex widget;
    LayoutHint hint;
  } cases[] = {
      {"defaults, as a row", Flex(),
       LayoutHint::Row{.cross_align = CrossAxisAlignment::Center, .padding_left = 9, .padding_top = 3}},
      {"wrapping: one gap both ways, no padding",
       Flex().wrap(true).gap(6).justify(MainAxisAlignment::End).align_items(CrossAxisAlignment::Start),
       LayoutHint::Flex{.col_gap = 6, .row_gap = 6, .justify = MainAxisAlignment::End,
                        .align_items = CrossAxisAlignment::Start}},
      {"vertical", Flex().vertical(true).gap(2).justify(MainAxisAlignment::Center),
       LayoutHint::Column{.gap = 2, .cross_align = CrossAxisAlignment::Center, .main_align = MainAxisAlignment::Center,
                          .padding_left = 9, .padding_top = 3}},
      {"horizontal passes both alignments on",
       Flex().justify(MainAxisAlignment::SpaceBetween).align_items(CrossAxisAlignment::End),
       LayoutHint::Row{.cross_align = CrossAxisAlignment::End, .main_align = MainAxisAlignment::SpaceBetween,
                       .padding_left = 9, .padding_top = 3}},
  };
  for (const auto& c : cases) {
    FlexElement e(c.widget);
    restyle(e, padded);
    EXPECT_EQ(e.layout_hint(), c.hint) << c.name;
  }
}

TEST(FlexAndStack, OwnSizes) {
  FlexElement flex(Flex{});
  EXPECT_EQ(flex.layout(limits(0, 200, 10, 30)), (widget::Size{200, 30}));
  // The flex answers the maximum on both axes: lowering the limit from 30 to 20 lowers the height
  // with it, and the minimum of 10 plays no part.
  EXPECT_EQ(flex.layout(limits(0, 200, 10, 20)), (widget::Size{200, 20}));
  StackElement stack(Stack{});
  EXPECT_EQ(stack.layout(limits(0, kInf, 0, kInf)), (widget::Size{40, 40}));
  // The stack treats its axes differently: the width takes the maximum of 90, while the height
  // starts from 40 and is raised to the minimum of 60, not to the maximum of 80.
  EXPECT_EQ(stack.layout(limits(0, 90, 60, 80)), (widget::Size{90, 60}));
}

TEST(FlexAndStack, AStyleWidthOrHeightChangesNothing) {
  const char* sheet = ".w { width: 10px; height: 7px; min-width: 300px; }";
  // The first round leaves the class off and the second puts it on; both must meet the same
  // bounds, which shows that the sheet's sizes have no effect.
  for (bool styled_run : {false, true}) {
    const auto wrap = [&](auto widget) -> BoxedWidget {
      if (!styled_run) return into_widget(std::move(widget));
      return into_widget(widget::styled(std::move(widget)).class_("w"));
    };
    WidgetRig rig(Column()
                      .child(wrap(Flex().child(Probe().size(30, 12))))
                      .child(wrap(Stack().child(Probe().size(25, 50)).child(Probe().size(35, 10)))),
                  sheet);
    rig.frame();
    EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (widget::Rect{0, 0, 30, 12})) << styled_run;
    // The stack is as wide as its widest child, 35, and as high as its highest, 50, even though
    // these are two different children. It starts at 12, right below the flex.
    EXPECT_EQ(rig.tree.get(rig.at({1}))->bounds(), (widget::Rect{0, 12, 35, 50})) << styled_run;
  }
}

TEST(Paddings, SidesFromTheBuilderAndTheStyle) {
  PaddingElement e(Padding::all(8).top(0));
  EXPECT_EQ(e.layout_hint(), (LayoutHint{LayoutHint::Padding{{8, 0, 8, 8}}}));
  restyle(e, style({{"padding-left", 20}}));
  // The style replaces the one side it names; the other three keep the builder's values.
  EXPECT_EQ(e.layout_hint(), (LayoutHint{LayoutHint::Padding{{20, 0, 8, 8}}}));
  restyle(e, {});
  EXPECT_EQ(e.layout_hint(), (LayoutHint{LayoutHint::Padding{{20, 0, 8, 8}}})) << "until the next update";
  update(e, Padding::all(8).top(0));
  EXPECT_EQ(e.layout_hint(), (LayoutHint{LayoutHint::Padding{{8, 0, 8, 8}}}));
}

TEST(Paddings, OwnSize) {
  const struct {
    const char* name;
    layout::Constraints c;
    widget::Size size;
  } cases[] = {
      {"infinite", limits(0, kInf, 0, kInf), {48, 28}},
      {"finite", limits(0, 100, 0, 60), {100, 28}},
      {"minimum height above the limit", limits(0, 100, 90, 60), {100, 60}},
      {"minimum height above the floor", limits(0, 100, 40, 60), {100, 40}},
  };
  for (const auto& c : cases) EXPECT_EQ(PaddingElement(Padding::all(4)).layout(c.c), c.size) << c.name;
}

TEST(Paddings, TheChildSitsInsideAndAClosureChildWorksToo) {
  testing::reset_ui_thread();
  WidgetRig rig(Row().child(Padding::all(8).left(2).child([] { return Probe().size(30, 10); })));
  rig.frame();
  // The width is 2 + 30 + 8 = 40 and the height 8 + 10 + 8 = 26. The closure's own element lies
  // between the padding and the probe, which is why the path below has three steps.
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (widget::Rect{0, 0, 40, 26}));
  EXPECT_EQ(rig.tree.get(rig.at({0, 0, 0}))->bounds(), (widget::Rect{2, 8, 30, 10}));
}

// Clean passes skip whole runs of clean elements; an element marked later,
// far into such a run, is measured again all the same.
TEST(LinearContainers, AnElementMarkedAfterCleanPassesIsMeasuredAgain) {
  testing::reset_ui_thread();
  std::vector<BoxedWidget> items;
  for (int i = 0; i < 10000; ++i) items.push_back(into_widget(Probe().size(20, 10)));
  WidgetRig rig(Column().children(std::move(items)));
  // The first frame lays everything out and the next two find nothing to do, which brings the tree
  // into the state where clean runs are skipped. The window is higher than the 100000 the children
  // need.
  rig.frame(100, 200000);
  rig.frame(100, 200000);
  rig.frame(100, 200000);
  for (const std::size_t i : {std::size_t{9000}, std::size_t{5}}) {
    widget::Element& probe = *rig.tree.get(rig.at({i}));
    // The update goes straight to the element, past the tree's reconciliation, so the test marks
    // the layout itself.
    update(probe, Probe().size(20, 30));
    probe.mark_dirty(widget::kDirtyLayout);
    rig.frame(100, 200000);
    EXPECT_EQ(probe.bounds().height, 30) << i;
    // The following sibling has to move down by the 20 px gained; a new measure of the probe alone
    // would leave it overlapped.
    EXPECT_EQ(rig.tree.get(rig.at({i + 1}))->bounds().y, probe.bounds().y + 30) << i;
    // One clean pass between the rounds, so the second mark also falls into a tree that has
    // settled.
    rig.frame(100, 200000);
  }
}

// What a page of padded rows is built from; each case below changes one
// thing of it.
struct RowsPage {
  // The round brackets matter: twelve rows of height 10, where braces would give two rows of 12
  // and 10.
  std::vector<float> heights = std::vector<float>(12, 10);
  float padding = 4;
  float gap = 2;
  float closure_width = 30;    // a closure child's probe: a bounded child of the column
  bool stretch = false;        // the column stretches its children across
  std::size_t grow_row = 99;   // the row that grows to fill the column, none beyond the rows
};

BoxedWidget build_rows(const RowsPage& page) {
  std::vector<BoxedWidget> rows;
  for (std::size_t i = 0; i < page.heights.size(); ++i) {
    Row row = Row().gap(page.gap).child(
        Padding::all(page.padding).child(Row().child(Probe().size(40, page.heights[i])).child(Probe().size(25, 8))));
    if (i == page.grow_row) {
      // The growing row is wrapped to carry flex-grow. With the default index of 99 no row reaches
      // this branch.
      rows.push_back(into_widget(widget::styled(std::move(row)).style("flex-grow", 1.0f)));
    } else {
      rows.push_back(into_widget(std::move(row)));
    }
  }
  // Copied out because the closure runs later, during a frame, when the reference to page may no
  // longer be valid.
  const float width = page.closure_width;
  rows.push_back(into_widget([width] { return Probe().size(width, 12); }));
  Column column = Column().gap(3).children(std::move(rows));
  if (page.stretch) column = std::move(column).cross_align(CrossAxisAlignment::Stretch);
  return into_widget(std::move(column));
}

// Every element's bounds below `id`, depth first, one a line.
void collect_bounds(const widget::ElementTree& tree, core::ElementId id, std::string& out) {
  const widget::Rect b = tree.get(id)->bounds();
  // std::to_string writes six decimals, so two trees compare equal when their bounds agree to that
  // precision.
  out += std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height) + "\n";
  for (core::ElementId child : tree.storage.get(id)->children()) collect_bounds(tree, child, out);
}

// A relayout that takes most sizes from the last pass places every element
// where a first layout of the same page does.
TEST_F(Reactives, ARelayoutAfterAChangeLaysOutAsAFreshTree) {
  const struct {
    const char* name;
    void (*change)(RowsPage&);
    float width;
  } cases[] = {
      {"nothing", [](RowsPage&) {}, 400},
      {"one row higher", [](RowsPage& p) { p.heights[7] = 31; }, 400},
      {"the first and last rows lower", [](RowsPage& p) { p.heights.front() = p.heights.back() = 3; }, 400},
      {"another padding", [](RowsPage& p) { p.padding = 9; }, 400},
      {"another gap", [](RowsPage& p) { p.gap = 6; }, 400},
      {"a row more", [](RowsPage& p) { p.heights.push_back(17); }, 400},
      {"a row less", [](RowsPage& p) { p.heights.erase(p.heights.begin() + 3); }, 400},
      {"a wider closure child", [](RowsPage& p) { p.closure_width = 70; }, 400},
      {"stretched across", [](RowsPage& p) { p.stretch = true; }, 400},
      {"a growing row", [](RowsPage& p) { p.grow_row = 5; }, 400},
      {"a narrower window", [](RowsPage&) {}, 120},
      {"a window too low for the rows", [](RowsPage& p) { p.grow_row = 2; }, 50},
  };
  RowsPage page;
  const auto shown = signal::use_signal<int>(0);
  // The closure reads page by reference, but a change to page notifies nobody. Reading the signal
  // gives the closure something to be rerun by.
  WidgetRig rig(Column().child([&] {
    (void)shown.get();
    return build_rows(page);
  }));
  float width = 400;
  rig.frame(width, width);
  // A second frame without a change, so that the cases start from a tree with a finished pass
  // behind it.
  rig.frame(width, width);
  for (const auto& c : cases) {
    c.change(page);
    width = c.width;
    // Raises the signal by one so that its value always differs, as setting an equal value would
    // rebuild nothing. The read is untracked because it is not meant to create a dependency.
    shown.set(shown.get_untracked() + 1);
    rig.frame(width, width);

    // The reference is a new tree built from the same page and laid out once, so it has no earlier
    // sizes to reuse.
    WidgetRig fresh(Column().child([&] { return build_rows(page); }));
    fresh.frame(width, width);
    std::string relaid;
    std::string first;
    // Starts at the column that build_rows made: the outer column's child 0 is the reactive
    // element, and that element's child 0 is the page.
    collect_bounds(rig.tree, rig.at({0, 0}), relaid);
    collect_bounds(fresh.tree, fresh.at({0, 0}), first);
    EXPECT_EQ(relaid, first) << c.name;
  }
}

// A long column or row draws and hit-tests only the children at hand; when
// its children overlap, or its child list changed since the layout, every
// child is considered again, the topmost first.
struct LongLine {
  const char* name;
  bool vertical;
  float gap;
  float press;                     // along the axis, 10 into the cross axis
  std::size_t pressed;             // the probe that receives it
  std::vector<std::size_t> drawn;  // in a 100 x 100 window
};

// GoogleTest finds this through the argument's namespace and prints the case name for a parameter
// instead of its raw bytes.
void PrintTo(const LongLine& c, std::ostream* os) { *os << c.name; }

class LongLines : public ::testing::TestWithParam<LongLine> {};

TEST_P(LongLines, DrawAndPressOnlyTheChildrenAtHand) {
  testing::reset_ui_thread();
  const LongLine& c = GetParam();
  std::vector<BoxedWidget> items;
  for (int i = 0; i < 200; ++i) items.push_back(into_widget(Probe().size(20, 20)));
  const BoxedWidget line = c.vertical ? into_widget(Column().gap(c.gap).children(std::move(items)))
                                     : into_widget(Row().gap(c.gap).children(std::move(items)));
  WidgetRig rig(*line);
  rig.tree.window_size = {100, 100};
  rig.frame(100, 100);
  const auto start = [&](const widget::Rect& r) { return c.vertical ? r.y : r.x; };
  // The starts are distinct because even the overlapping line advances by 15 per child, and they
  // are small whole numbers, so they work as exact keys. The map is filled before the reversal and
  // keeps naming probes by their original index.
  std::map<float, std::size_t> index_at;  // probe index by where it starts
  for (std::size_t i = 0; i < 200; ++i) index_at[start(rig.tree.get(rig.at({i}))->bounds())] = i;
  const auto drawn = [&] {
    std::vector<std::size_t> found;
    const render::DisplayList list = rig.draw();
    for (const auto& command : list.commands()) {
      if (const auto* r = std::get_if<render::display_list::RoundedRect>(&command)) {
        // A probe's rectangle starts where its bounds do, which leads back to its index. A
        // rectangle starting anywhere else makes at throw.
        found.push_back(index_at.at(start(r->rect)));
      }
    }
    // Sorted because the reversed list draws the same probes in the opposite order.
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto pressed = [&] {
    const float x = c.vertical ? 10 : c.press;
    const float y = c.vertical ? c.press : 10;
    (void)rig.press(x, y);
    (void)rig.release(x, y);
    std::vector<std::size_t> got;
    for (const core::ElementId id : rig.tree.storage.get(rig.root)->children()) {
      auto& probe = rig.element<testing::ProbeWidgetElement>(id);
      if (!probe.presses.empty()) got.push_back(index_at.at(start(probe.bounds())));
      probe.presses.clear();
    }
    return got;
  };
  EXPECT_EQ(drawn(), c.drawn);
  EXPECT_EQ(pressed(), std::vector<std::size_t>{c.pressed});

  // The child list reversed without a layout: the children no longer lie
  // in list order and are all found still; the topmost is now the earlier.
  const widget::tree::ChildIds& children = rig.tree.storage.get(rig.root)->children();
  // A copy, because the reference points into the tree's own list, which set_children is about to
  // replace.
  std::vector<core::ElementId> reversed(children.begin(), children.end());
  std::reverse(reversed.begin(), reversed.end());
  rig.tree.set_children(rig.root, reversed);
  EXPECT_EQ(drawn(), c.drawn);
  // With a gap of -5 the press at 32 hits probe 1, from 15 to 35, and probe 2, from 30 to 50. The
  // later in the list lies on top, so probe 2 gets it at first and probe 1 after the reversal.
  // Without overlap the order makes no difference.
  EXPECT_EQ(pressed(), std::vector<std::size_t>{c.gap < 0 ? c.pressed - 1 : c.pressed});
}

INSTANTIATE_TEST_SUITE_P(
    Containers, LongLines,
    ::testing::Values(LongLine{"column", true, 0, 45, 2, {0, 1, 2, 3, 4}},
                      LongLine{"row", false, 4, 50, 2, {0, 1, 2, 3, 4}},
                      // Each child reaches 5 into the next: the later one lies above.
                      LongLine{"overlapping", true, -5, 32, 2, {0, 1, 2, 3, 4, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumbra2::widgets::containers
