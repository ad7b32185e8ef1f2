// The widget form's layout and reactive containers: Row, Column, Flex,
// Stack, Padding, DecoratedBox, Grid, ShowIf and Reactive; GestureDetector and
// AnimatedSize.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "lumbra2/widgets/containers/animated_size.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/flex.hpp"
#include "lumbra2/widgets/containers/grid.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/containers/show_if.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::containers;

// Names for alignment along the main axis. main_of is the one reader, so Row, Column and Flex
// accept the same set.
constexpr std::array<std::pair<std::string_view, MainAxisAlignment>, 6> kMain{{
    {"Start", MainAxisAlignment::Start},
    {"End", MainAxisAlignment::End},
    {"Center", MainAxisAlignment::Center},
    {"SpaceBetween", MainAxisAlignment::SpaceBetween},
    {"SpaceAround", MainAxisAlignment::SpaceAround},
    {"SpaceEvenly", MainAxisAlignment::SpaceEvenly},
}};
// Names for the cross axis. "Start", "End" and "Center" also occur in kMain but select values of
// another enum, so the two tables cannot be merged.
constexpr std::array<std::pair<std::string_view, CrossAxisAlignment>, 5> kCross{{
    {"Start", CrossAxisAlignment::Start},
    {"End", CrossAxisAlignment::End},
    {"Center", CrossAxisAlignment::Center},
    {"Stretch", CrossAxisAlignment::Stretch},
    {"Baseline", CrossAxisAlignment::Baseline},
}};

// Used for main_align on Row and Column and for justify on Flex, which are different method names
// for the same kind of value.
MainAxisAlignment main_of(const Args& a) {
  a.count(1);
  return a.enumerator<MainAxisAlignment>(0, kMain);
}
// Used for cross_align on Row and Column and for align_items on Flex.
CrossAxisAlignment cross_of(const Args& a) {
  a.count(1);
  return a.enumerator<CrossAxisAlignment>(0, kCross);
}
// Passes the number on as it stands. A setter that needs a range or a whole number has to test for
// it itself, as the Grid constructor does.
float number_of(const Args& a) {
  a.count(1);
  return a.number(0);
}
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}

// The constructor for containers that take no arguments. Naming the count makes a stray argument
// an error instead of something silently dropped. W must be default constructible.
template <class W>
W made(const Args& a) {
  a.count(0);
  return W();
}

// Adapts the builder's child setter to a plain function that can be passed to Registration::child.
// Both the container and the child are moved through, so neither has to be copied here.
template <class W>
W add_child(W w, NodeWidget child) {
  return std::move(w).child(std::move(child));
}

// Row and Column share their builder.
template <class W>
Registration<W> linear(std::string_view name) {
  // W needs the full set of setters used below, all callable on an rvalue; a type lacking one of
  // them fails to compile. What belongs to one container alone is added by the caller, as Column
  // does with "expand".
  Registration<W> r(name, made<W>);
  r.method("gap", [](W w, const Args& a) { return std::move(w).gap(number_of(a)); })
      .method("cross_align", [](W w, const Args& a) { return std::move(w).cross_align(cross_of(a)); })
      .method("main_align", [](W w, const Args& a) { return std::move(w).main_align(main_of(a)); })
      .method("clip", [](W w, const Args& a) { return std::move(w).clip(flag_of(a)); })
      .method("width",
              [](W w, const Args& a) {
                a.count(1);
                return std::move(w).width(a.dimension(0));
              })
      .method("height",
              [](W w, const Args& a) {
                a.count(1);
                return std::move(w).height(a.dimension(0));
              })
      .method("class",
              [](W w, const Args& a) {
                a.count(1);
                return std::move(w).class_(a.text(0));
              })
      .child(add_child<W>);
  // The chained calls above changed r in place, which is why their result can be dropped and r
  // itself returned.
  return r;
}

const Registration<Row> kRow = linear<Row>("Row");
// Extends the shared set. "expand" is registered for Column and not for Row, so it must not move
// into linear.
const Registration<Column> kColumn =
    linear<Column>("Column").method("expand", [](Column w, const Args& a) { return std::move(w).expand(flag_of(a)); });

// Does not go through linear because its vocabulary differs: it has align_items and justify in
// place of cross_align and main_align, and direction is a flag, "vertical". The conversions of
// arguments are still the shared ones.
const Registration<Flex> kFlex =
    Registration<Flex>("Flex", made<Flex>)
        .method("gap", [](Flex w, const Args& a) { return std::move(w).gap(number_of(a)); })
        .method("vertical", [](Flex w, const Args& a) { return std::move(w).vertical(flag_of(a)); })
        .method("wrap", [](Flex w, const Args& a) { return std::move(w).wrap(flag_of(a)); })
        .method("align_items", [](Flex w, const Args& a) { return std::move(w).align_items(cross_of(a)); })
        .method("justify", [](Flex w, const Args& a) { return std::move(w).justify(main_of(a)); })
        .child(add_child<Flex>);

// Children are added with the same add_child as in the other containers, so they reach the Stack
// as NodeWidgets.
const Registration<Stack> kStack =
    Registration<Stack>("Stack", made<Stack>)
        .method("clip", [](Stack w, const Args& a) { return std::move(w).clip(flag_of(a)); })
        .child(add_child<Stack>);

const Registration<Padding> kPadding =
    Registration<Padding>("Padding",
                          [](const Args& a) {
                            // With one number the same inset goes to all four sides, so an
                            // argument of 8 gives Padding::all(8). With none, the default Padding
                            // is the starting point for the side setters.
                            a.count(0, 1);
                            return a.size() == 1 ? Padding::all(a.number(0)) : Padding();
                          })
        .method("left", [](Padding w, const Args& a) { return std::move(w).left(number_of(a)); })
        .method("right", [](Padding w, const Args& a) { return std::move(w).right(number_of(a)); })
        .method("top", [](Padding w, const Args& a) { return std::move(w).top(number_of(a)); })
        .method("bottom", [](Padding w, const Args& a) { return std::move(w).bottom(number_of(a)); })
        .method("clip", [](Padding w, const Args& a) { return std::move(w).clip(flag_of(a)); })
        .child(add_child<Padding>);

const Registration<DecoratedBox> kDecoratedBox =
    Registration<DecoratedBox>("DecoratedBox", made<DecoratedBox>)
        .method("clip", [](DecoratedBox w, const Args& a) { return std::move(w).clip(flag_of(a)); })
        .child(add_child<DecoratedBox>);
const Registration<Grid> kGrid =
    Registration<Grid>("Grid",
                       [](const Args& a) {
                         a.count(0, 1);
                         // Without an argument the grid has a single column. This has to return
                         // before number(0), as there is nothing at index 0.
                         if (a.size() == 0) return Grid(1);
                         const float columns = a.number(0);
                         // The range is written as a negated "inside" test so that NaN, for which
                         // both comparisons are false, is refused too. The upper bound keeps the
                         // cast to size_t within range. A count of 3 passes, 2.5 fails because its
                         // floor is 2, and 0 passes and is handed to Grid unchanged.
                         if (!(columns >= 0 && columns <= 1e6f) || columns != std::floor(columns)) {
                           a.fail("expected a whole column count");
                         }
                         return Grid(static_cast<std::size_t>(columns));
                       })
        .method("row_gap", [](Grid w, const Args& a) { return std::move(w).row_gap(number_of(a)); })
        .method("col_gap", [](Grid w, const Args& a) { return std::move(w).col_gap(number_of(a)); })
        .method("clip", [](Grid w, const Args& a) { return std::move(w).clip(flag_of(a)); })
        .method("masonry", [](Grid w, const Args& a) { return std::move(w).masonry(flag_of(a)); })
        .child(add_child<Grid>);

const Registration<ShowIf> kShowIf = Registration<ShowIf>("ShowIf",
                                                          [](const Args& a) {
                                                            // The single argument holds both a signal and the
                                                            // value it is compared with, the same shape that
                                                            // Button's selected_when takes.
                                                            a.count(1);
                                                            const auto [signal, value] = a.signal_value(0);
                                                            return ShowIf(signal, value);
                                                          })
                                         .child(add_child<ShowIf>);

// Reads its signal tracked (when it has one) and makes the child of that
// index afresh, the last one past the end.
const Registration<Reactive> kReactive =
    Registration<Reactive>("Reactive",
                           [](const Args& a) {
                             // The signal is optional. Without it the builder uses the first child
                             // whenever it runs.
                             a.count(0, 1);
                             const json& children = a.children();
                             // An empty list must be stopped here: the builder computes
                             // nodes->size() - 1, which would wrap around to a huge index if there
                             // were no children.
                             if (children.empty()) a.fail("needs a child");
                             std::optional<SizeSignal> signal;
                             if (a.size() == 1) signal = a.signal(0);
                             // While checking, each child is made once and thrown away. The
                             // builder makes a single child per run, so a mistake in one that the
                             // signal has not selected yet would otherwise go unnoticed until it
                             // was.
                             if (session().checking) {
                               for (const json& child : children) (void)make(child, a.sink());
                             }
                             // The builder runs after this function has returned, so it needs a
                             // list of its own. Holding it through a shared pointer to const lets
                             // copies of the closure share that list.
                             auto nodes = std::make_shared<const json>(children);
                             // Everything is captured by value for the same reason; a reference to
                             // the arguments could outlive them.
                             return Reactive([nodes, signal, name = a.node_name(),
                                              sink = a.sink()]() -> std::unique_ptr<lumbra2::widget::Widget> {
                               std::string line = name + ": build";
                               std::size_t index = 0;
                               // The signal is read inside the builder and not when the widget is
                               // constructed, so the read belongs to each build. The index goes
                               // into the printed line before it is limited: a signal of 5 prints
                               // "NAME: build 5" even with three children.
                               if (signal) {
                                 index = signal->get();
                                 line += " " + std::to_string(index);
                               }
                               session().say(line);
                               // With three children, a signal of 1 picks the second, and 5 gives
                               // min(5, 2) = 2, the third.
                               const json& child = (*nodes)[std::min(index, nodes->size() - 1)];
                               // The child is made from its node again on each run and ownership
                               // goes to the caller, so no widget is carried over from the
                               // previous build.
                               return std::make_unique<NodeWidget>(make(child, sink));
                             });
                           })
        .own_children();

// A style cursor name ("text", "pointer", …).
lumbra2::widget::CursorKind cursor_of(const Args& a) {
  // The name goes through a ComputedStyle and is read back as a cursor, so the names accepted here
  // are those of the style property and no second table has to be kept in step.
  a.count(1);
  lumbra2::zss::ComputedStyle style;
  style.set("cursor", lumbra2::zss::StyleValue{a.text(0)});
  const std::optional<lumbra2::widget::CursorKind> kind = style.cursor();
  // An empty result means that the style did not recognize the name. The dereference below relies
  // on fail not returning.
  if (!kind) a.fail("unknown cursor " + a.text(0));
  return *kind;
}

using lumbra2::input::Point;
using lumbra2::widget::Rect;

// The types given to callback are the arguments that the event delivers: nothing for on_click, a
// Point for on_press, a bool for on_hover. They have to agree with the setter's handler type, and
// the text is the method's name as passed to callback.
const Registration<GestureDetector> kGestureDetector =
    Registration<GestureDetector>("GestureDetector", made<GestureDetector>)
        .method("on_click", [](GestureDetector w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_click_at",
                [](GestureDetector w, const Args& a) { return std::move(w).on_click_at(a.callback<Point>("on_click_at")); })
        .method("on_click_with_bounds",
                [](GestureDetector w, const Args& a) {
                  // The one gesture handler here with two arguments. Their order, Point and then
                  // Rect, is part of the handler's signature.
                  return std::move(w).on_click_with_bounds(a.callback<Point, Rect>("on_click_with_bounds"));
                })
        .method("on_double_click",
                [](GestureDetector w, const Args& a) {
                  return std::move(w).on_double_click(a.callback<>("on_double_click"));
                })
        .method("on_hover", [](GestureDetector w, const Args& a) { return std::move(w).on_hover(a.callback<bool>("on_hover")); })
        .method("on_press", [](GestureDetector w, const Args& a) { return std::move(w).on_press(a.callback<Point>("on_press")); })
        .method("on_release",
                [](GestureDetector w, const Args& a) { return std::move(w).on_release(a.callback<Point>("on_release")); })
        // Answers true, or the one boolean given.
        .method("on_back",
                [](GestureDetector w, const Args& a) {
                  // Built by hand instead of with callback, because this handler has to return an
                  // answer as well as print its line.
                  a.count(0, 1);
                  const bool answer = a.size() == 1 ? a.boolean(0) : true;
                  // The line is put together now and stored in the closure, as the arguments may
                  // be gone when the event comes. The answer is fixed in the same way, so repeated
                  // events get the same one.
                  return std::move(w).on_back([line = a.node_name() + ": on_back", answer] {
                    session().say(line);
                    return answer;
                  });
                })
        .method("cursor", [](GestureDetector w, const Args& a) { return std::move(w).cursor(cursor_of(a)); })
        .child(add_child<GestureDetector>);

const Registration<AnimatedSize> kAnimatedSize =
    Registration<AnimatedSize>("AnimatedSize",
                               [](const Args& a) {
                                 // The child is a constructor argument here, not something added
                                 // later. That is why this registration has no child function,
                                 // unlike the containers above.
                                 a.count(1);
                                 return AnimatedSize(a.widget(0));
                               })
        .method("easing",
                [](AnimatedSize w, const Args& a) {
                  return std::move(w).easing(lumbra2::zss::animation::Easing::of(easing_of(a)));
                })
        .method("duration_ms",
                [](AnimatedSize w, const Args& a) {
                  return std::move(w).duration_ms(static_cast<std::uint32_t>(number_of(a)));
                })
        .method("clip", [](AnimatedSize w, const Args& a) { return std::move(w).clip(flag_of(a)); })
        .method("vertical", [](AnimatedSize w, const Args& a) { return std::move(w).vertical(flag_of(a)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
