// The widget form's scrolling containers: ScrollView, Page and VirtualFlex.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "lumbra2/widgets/containers/page.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "support/number_text.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::containers::ItemBuilder;
using lumbra2::widgets::containers::Page;
using lumbra2::widgets::containers::ScrollTarget;
using lumbra2::widgets::containers::VirtualFlex;
using lumbra2::zss::ScrollbarPolicy;
using lumbra2::zss::ScrollDirection;
using lumbra2::widgets::scroll::ScrollView;
using support::format_f32;

// Maps the names used in the form to enumerators. The tables are constexpr, so they are ready
// before the registrations below are initialised. The array size has to follow the number of
// entries: a larger size would add entries with an empty name.
constexpr std::array<std::pair<std::string_view, ScrollDirection>, 3> kDirections{{
    {"Vertical", ScrollDirection::Vertical},
    {"Horizontal", ScrollDirection::Horizontal},
    {"Both", ScrollDirection::Both},
}};
constexpr std::array<std::pair<std::string_view, ScrollbarPolicy>, 3> kPolicies{{
    {"Auto", ScrollbarPolicy::Auto},
    {"Always", ScrollbarPolicy::Always},
    {"Never", ScrollbarPolicy::Never},
}};
constexpr std::array<std::pair<std::string_view, ScrollTarget::Kind>, 3> kTargets{{
    {"Top", ScrollTarget::Kind::Top},
    {"Bottom", ScrollTarget::Kind::Bottom},
    {"Keep", ScrollTarget::Kind::Keep},
}};

float number_of(const Args& a) {
  a.count(1);
  return a.number(0);
}
// Passes the table along with the argument, so the accepted names are exactly those listed in
// kDirections.
ScrollDirection direction_of(const Args& a) {
  a.count(1);
  return a.enumerator<ScrollDirection>(0, kDirections);
}
ScrollbarPolicy policy_of(const Args& a) {
  a.count(1);
  return a.enumerator<ScrollbarPolicy>(0, kPolicies);
}
// "Top", "Bottom", "Keep" or {"Offset": V}.
ScrollTarget target_of(const Args& a) {
  a.count(1);
  const json& v = a.at(0);
  // The object form is handled first, because the lookup below expects one of the names in
  // kTargets.
  if (v.is_object()) {
    // The order matters: contains must hold before the lookup, since operator[] on a const object
    // needs the key to exist.
    if (v.size() != 1 || !v.contains("Offset") || !v["Offset"].is_number()) a.fail("expected {\"Offset\": V}");
    return ScrollTarget::at(v["Offset"].get<float>());
  }
  // The named targets carry no offset, so the second field is 0; {"Offset": 120} instead returns
  // above with 120.
  return {a.enumerator<ScrollTarget::Kind>(0, kTargets), 0};
}

// A template so that scroller can register the same child handling for each widget type it is used
// with.
template <class W>
W add_child(W w, NodeWidget child) {
  return std::move(w).child(std::move(child));
}

// The calls ScrollView and Page share.
template <class W>
Registration<W> scroller(std::string_view name) {
  // Both widgets start without arguments; their settings come from the method calls.
  Registration<W> r(name, [](const Args& a) {
    a.count(0);
    return W();
  });
  // The result of this chain is discarded and r is returned, so it relies on method and child
  // changing r itself.
  r.method("direction", [](W w, const Args& a) { return std::move(w).direction(direction_of(a)); })
      .method("policy", [](W w, const Args& a) { return std::move(w).policy(policy_of(a)); })
      .method("scrollbar_width", [](W w, const Args& a) { return std::move(w).scrollbar_width(number_of(a)); })
      .child(add_child<W>);
  return r;
}

const Registration<ScrollView> kScrollView = scroller<ScrollView>("ScrollView");

// Extends the shared registration with calls that ScrollView does not register, among them the
// scroll target and the friction.
const Registration<Page> kPage =
    scroller<Page>("Page")
        .method("scroll_target", [](Page w, const Args& a) { return std::move(w).scroll_target(target_of(a)); })
        .method("friction", [](Page w, const Args& a) { return std::move(w).friction(number_of(a)); })
        .method("stop_velocity", [](Page w, const Args& a) { return std::move(w).stop_velocity(number_of(a)); })
        .method("max_overscroll", [](Page w, const Args& a) { return std::move(w).max_overscroll(number_of(a)); })
        .method("spring_stiffness",
                [](Page w, const Args& a) { return std::move(w).spring_stiffness(number_of(a)); })
        .method("spring_damping", [](Page w, const Args& a) { return std::move(w).spring_damping(number_of(a)); });

// The item node with the index appended to every name in it.
json named_for(json node, std::size_t index) {
  // Works on its own copy, so the caller's node keeps its original names. Otherwise the digits
  // would pile up from item to item: row0, then row01.
  if (node.is_object()) {
    // With index 3, {"name": "row", "child": {"name": "label"}} becomes row3 and label3. A name
    // that is not a text is left as it is.
    if (auto it = node.find("name"); it != node.end() && it->is_string()) {
      *it = it->get<std::string>() + std::to_string(index);
    }
    for (auto& [key, value] : node.items()) {
      // Each value is moved out, rewritten and put back, which spares a copy at each level. Plain
      // values come back unchanged.
      if (key != "name") value = named_for(std::move(value), index);
    }
  } else if (node.is_array()) {
    for (json& value : node) value = named_for(std::move(value), index);
  }
  return node;
}

std::size_t count_of(const Args& a, std::size_t i) {
  const float n = a.number(i);
  // The range test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too. It also runs before the cast, which needs a value that fits; the floor test then
  // refuses 2.5.
  if (!(n >= 0 && n <= 1e12f) || n != std::floor(n)) a.fail("expected a whole count");
  return static_cast<std::size_t>(n);
}

// ["flex", MIN_WIDTH, COUNT, ITEM] or ["grid", COLUMNS, COUNT, ITEM].
VirtualFlex virtual_flex_of(const Args& a) {
  a.count(4);
  const std::string mode = a.text(0);
  if (mode != "flex" && mode != "grid") a.fail("expected \"flex\" or \"grid\", got " + mode);
  const std::size_t count = count_of(a, 2);
  // A copy, because the builder below keeps the node for as long as it is in use.
  const json item = a.at(3);
  if (!item.is_object()) a.fail("the item must be a node");
  // When checking, the item for index 0 is made at once and discarded, so the node goes through
  // make here and not only when the builder runs. This happens even if the count is 0.
  if (session().checking) (void)make(named_for(item, 0), a.sink());
  // Item and sink are captured by value, so the builder does not depend on Args. Each call makes a
  // new widget, with names that carry its index.
  ItemBuilder builder = [item, sink = a.sink()](std::size_t index) -> std::unique_ptr<lumbra2::widget::Widget> {
    return std::make_unique<NodeWidget>(make(named_for(item, index), sink));
  };
  // Argument 1 is read only once the mode is known, as its meaning differs: a minimum width may be
  // a fraction, but a number of columns must be whole. ["grid", 3, 100, ITEM] gives 3 columns and
  // 100 items.
  if (mode == "flex") return VirtualFlex::flex(a.number(1), count, std::move(builder));
  return VirtualFlex::grid_with_builder_arc(count_of(a, 1), count,
                                            std::make_shared<const ItemBuilder>(std::move(builder)));
}

// Registers no child handling, since the items come from the builder made in virtual_flex_of.
const Registration<VirtualFlex> kVirtualFlex =
    Registration<VirtualFlex>("VirtualFlex", virtual_flex_of)
        .method("gap", [](VirtualFlex w, const Args& a) { return std::move(w).gap(number_of(a)); })
        .method("row_height", [](VirtualFlex w, const Args& a) { return std::move(w).row_height(number_of(a)); })
        .method("policy", [](VirtualFlex w, const Args& a) { return std::move(w).policy(policy_of(a)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
