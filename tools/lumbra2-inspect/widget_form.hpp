#pragma once
// The widget node form of the element trees: a library widget made by its
// builder and chained builder calls.
//
//   {"widget": "Row", "name": "r", "new": [], "calls": [["gap", 4]],
//    "children": [NODES], "classes": ["bar"], "styles": {"gap": 12}}
//
// `new` gives the builder's constructor arguments, each call is
// [METHOD, ARG…], `children` go through the builder's `child` in order, and
// `classes`/`styles` wrap the widget in StyledWidget. Children may be widget
// nodes or the element form's boxes. A node is kept as its JSON and made
// afresh each time a widget is needed (a Reactive's closure makes its child
// on every run); a tree is checked once, whole, when it is read.
//
// Each family of widgets registers its builders in a widget_<family>.cpp
// with a static Registration.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "element_json.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "state_words.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widgets::navigation {
struct SharedRouter;  // lumbra2/widgets/navigation/router.hpp
}

namespace lumbra2_inspect::widget_form {

using nlohmann::json;
using SizeSignal = lumbra2::signal::RwSignal<std::size_t>;
using BoolSignal = lumbra2::signal::RwSignal<bool>;
using PointSignal = lumbra2::signal::RwSignal<lumbra2::input::Point>;
using ExtentSignal = lumbra2::signal::RwSignal<lumbra2::widget::Size>;
using RectSignal = lumbra2::signal::RwSignal<lumbra2::core::Rect>;
// A named signal of the form: a whole number, a boolean, a point [X,Y], a
// size [W,H] or a rectangle [X,Y,W,H].
using AnySignal = std::variant<SizeSignal, BoolSignal, PointSignal, ExtentSignal, RectSignal>;

// V as JSON (numbers by format_f32: [-30,40]).
std::string signal_text(const AnySignal& signal);
// Sets the signal from the JSON text V (with `apply` false only checks
// it); the reason when V does not fit it.
std::optional<std::string> set_signal(const AnySignal& signal, std::string_view value, bool apply = true);

// What one run shares: the named signals, where callback lines go and the
// names of the elements the nodes made.
struct Session {
  std::map<std::string, AnySignal, std::less<>> signals;
  // Signals given a value by the root's "signals" that no widget took yet:
  // a two-number list may still be taken as a size.
  std::set<std::string, std::less<>> unclaimed;
  // The routers the nodes named, shared by name as signals are.
  std::map<std::string, std::shared_ptr<lumbra2::widgets::navigation::SharedRouter>, std::less<>> routers;
  // Callback and build lines; stdout unless a subcommand interleaves them
  // with lines of its own.
  std::function<void(std::string_view)> log;
  // By element address: the name of the node whose widget created it.
  std::unordered_map<const lumbra2::widget::Element*, std::string> names;
  // While a tree is checked: a Reactive makes each of its children once.
  bool checking = false;
  // The clock of widgets that keep times (map markers), and the instant the
  // form's times in seconds count from; `widget replay` gives its fake
  // clock, elsewhere the steady clock from the first use.
  std::function<std::chrono::steady_clock::time_point()> clock;
  std::optional<std::chrono::steady_clock::time_point> origin;

  // The signal of that name, holding 0 when it is new.
  SizeSignal signal(std::string_view name);
  // The signal of that name and kind, holding the kind's zero when it is
  // new; throws elements::FormError when it holds another kind.
  template <class S>
  S typed(std::string_view name);
  void say(std::string_view line) const;
};
Session& session();

namespace detail {
[[noreturn]] void fail(std::string_view where, std::string_view reason);
}  // namespace detail

template <class S>
S Session::typed(std::string_view name) {
  const auto it = signals.find(name);
  if (it == signals.end()) {
    using T = typename S::value_type;
    return std::get<S>(signals.emplace(std::string(name), lumbra2::signal::use_signal<T>(T{})).first->second);
  }
  const bool claimed = unclaimed.erase(std::string(name)) == 0;
  if (const S* held = std::get_if<S>(&it->second)) return *held;
  if constexpr (std::is_same_v<S, ExtentSignal>) {
    // An unclaimed [W,H] was read as a point.
    if (const PointSignal* point = std::get_if<PointSignal>(&it->second); point && !claimed) {
      const lumbra2::input::Point p = point->get_untracked();
      it->second = lumbra2::signal::use_signal(lumbra2::widget::Size{p.x, p.y});
      return std::get<S>(it->second);
    }
  }
  detail::fail("signal " + std::string(name), "holds another kind of value");
}

// A made node: forwards every operation to the widget its node made, and
// names the elements it creates after the node.
class NodeWidget final : public lumbra2::widget::Widget {
 public:
  NodeWidget(std::string name, std::unique_ptr<Widget> inner) : name_(std::move(name)), inner_(std::move(inner)) {}

  std::type_index type_id() const override { return inner_->type_id(); }
  std::unique_ptr<lumbra2::widget::Element> create_element() const override;
  bool can_update(const lumbra2::widget::Element& element) const override { return inner_->can_update(element); }
  const Widget& as_any() const override { return inner_->as_any(); }
  Widget& as_any_mut() override { return inner_->as_any_mut(); }
  void mount(lumbra2::widget::ElementTree& tree, lumbra2::core::ElementId id) const override {
    inner_->mount(tree, id);
  }
  std::vector<const Widget*> child_widgets() const override { return inner_->child_widgets(); }
  std::vector<std::string> widget_classes() const override { return inner_->widget_classes(); }
  lumbra2::widget::InlineStyles widget_inline_styles() const override { return inner_->widget_inline_styles(); }

 private:
  std::string name_;  // empty: names nothing
  std::unique_ptr<Widget> inner_;
};

// Makes a node of either form (a widget node or a box); throws
// elements::FormError naming the culprit.
NodeWidget make(const json& node, const elements::EventSink& sink);
// Reads the root's "signals" ({"S": V}) into the session and takes them off
// the node; throws elements::FormError.
void read_signals(json& root);
// While one lives, a tree is being checked by making it once.
struct Checking {
  Checking() { session().checking = true; }
  ~Checking() { session().checking = false; }
  Checking(const Checking&) = delete;
  Checking& operator=(const Checking&) = delete;
};

// "#RRGGBB" as a linear colour; nothing for any other value.
std::optional<lumbra2::core::Color> hex_colour(const json& v);

// The arguments of `new` or of one call, read by type. Every failing read
// throws elements::FormError as "WHERE: reason".
class Args {
 public:
  Args(std::string where, const json& node, const json& list, std::size_t first, const elements::EventSink& sink);

  std::size_t size() const { return list_.size() - first_; }
  // Exactly n arguments, or from `min` to `max`.
  void count(std::size_t n) const { count(n, n); }
  void count(std::size_t min, std::size_t max) const;

  const json& at(std::size_t i) const;
  float number(std::size_t i) const;
  bool boolean(std::size_t i) const;
  std::string text(std::size_t i) const;
  // "#RRGGBB", linear.
  lumbra2::core::Color color(std::size_t i) const;
  // A number of pixels or a "50%" text.
  lumbra2::zss::Dimension dimension(std::size_t i) const;
  // The enumerator of that name.
  template <class E>
  E enumerator(std::size_t i, std::span<const std::pair<std::string_view, E>> names) const {
    const std::string name = text(i);
    for (const auto& [n, e] : names) {
      if (n == name) return e;
    }
    fail("unknown value " + name);
  }
  // A nested node of either form.
  NodeWidget widget(std::size_t i) const;
  // {"signal": S} and {"signal": S, "value": V}.
  SizeSignal signal(std::size_t i) const;
  std::pair<SizeSignal, std::size_t> signal_value(std::size_t i) const;
  // {"signal": S} of a boolean, point, size or rectangle signal.
  template <class S>
  S typed_signal(std::size_t i) const {
    return session().typed<S>(signal_name(i));
  }

  // The closure a callback method gets: it logs "NODE: METHOD ARGS", then
  // with {"signal": S, "value": V} sets S to V, with {"signal": S} to its
  // one argument.
  template <class... A>
  std::function<void(A...)> callback(std::string_view method) const;

  // The node's name, its children (a list, maybe empty) and the sink its
  // boxes report to.
  const std::string& node_name() const { return name_; }
  const json& children() const;
  const elements::EventSink& sink() const { return sink_; }

  [[noreturn]] void fail(std::string_view reason) const;

 private:
  std::string signal_name(std::size_t i) const;
  std::string where_;
  std::string name_;
  const json& node_;
  const json& list_;
  std::size_t first_;
  const elements::EventSink& sink_;
};

template <class... A>
std::function<void(A...)> Args::callback(std::string_view method) const {
  count(0, 1);
  std::optional<SizeSignal> target;
  std::optional<std::size_t> value;
  if (size() == 1) {
    if (at(0).contains("value")) {
      auto [s, v] = signal_value(0);
      target = s;
      value = v;
    } else {
      target = signal(0);
    }
  }
  // {"signal": S} takes the one argument as the new value.
  constexpr bool kOneNumber = sizeof...(A) == 1 && (std::is_arithmetic_v<std::remove_cvref_t<A>> && ...);
  if (target && !value && !kOneNumber) fail("{\"signal\": S} needs a callback of one number");
  std::string head = name_ + ": " + std::string(method);
  return [head, target, value](A... args) {
    std::string line = head;
    ((line += " " + arg_form(args)), ...);
    session().say(line);
    if (!target) return;
    if (value) {
      target->set(*value);
    } else if constexpr (kOneNumber) {
      ((target->set(static_cast<std::size_t>(args))), ...);
    }
  };
}

// One argument naming an easing curve ("EaseOutCubic", "Linear", ...).
lumbra2::zss::animation::EasingKind easing_of(const Args& a);

// A widget type's builder in the form. `make` reads `new`; each method
// reads its call's arguments and returns the changed builder; `child` adds
// one made child (without it the widget takes no children, unless
// `own_children` says that `make` reads them itself).
template <class W>
class Registration {
 public:
  using Make = std::function<W(const Args&)>;
  using Method = std::function<W(W, const Args&)>;
  using Child = std::function<W(W, NodeWidget)>;

  Registration(std::string_view name, Make make);
  Registration& method(std::string_view name, Method method) {
    spec_->methods[std::string(name)] = std::move(method);
    return *this;
  }
  Registration& child(Child add) {
    spec_->child = std::move(add);
    return *this;
  }
  Registration& own_children() {
    spec_->own_children = true;
    return *this;
  }

 private:
  struct Spec {
    Make make;
    std::map<std::string, Method, std::less<>> methods;
    Child child;
    bool own_children = false;
  };
  std::shared_ptr<Spec> spec_;
};

namespace detail {

// How the form makes one registered type from a node.
struct Maker {
  std::function<std::unique_ptr<lumbra2::widget::Widget>(const std::string& type, const json& node,
                                                          const elements::EventSink& sink)>
      make;
};
void add_type(std::string_view name, Maker maker);
// The node's "calls" and "children" as lists (empty when absent).
const json& calls_of(const json& node);
const json& children_of(const json& node);
[[noreturn]] void fail(std::string_view where, std::string_view reason);

}  // namespace detail

template <class W>
Registration<W>::Registration(std::string_view name, Make make) : spec_(std::make_shared<Spec>()) {
  spec_->make = std::move(make);
  detail::add_type(name, detail::Maker{[spec = spec_](const std::string& type, const json& node,
                                                      const elements::EventSink& sink) {
    static const json kNone = json::array();
    // Held in an optional: a builder need not be assignable.
    std::optional<W> w;
    w.emplace(spec->make(Args(type, node, node.contains("new") ? node["new"] : kNone, 0, sink)));
    const auto then = [&w](W next) { w.emplace(std::move(next)); };
    for (const json& call : detail::calls_of(node)) {
      if (!call.is_array() || call.empty() || !call[0].is_string()) {
        detail::fail(type, "a call must be [METHOD, ARG...]");
      }
      const std::string method = call[0].get<std::string>();
      const auto it = spec->methods.find(method);
      if (it == spec->methods.end()) detail::fail(type, "unknown method " + method);
      then(it->second(std::move(*w), Args(type + ": " + method, node, call, 1, sink)));
    }
    const json& children = detail::children_of(node);
    if (!spec->own_children) {
      if (!children.empty() && !spec->child) detail::fail(type, "takes no children");
      for (const json& child : children) then(spec->child(std::move(*w), widget_form::make(child, sink)));
    }
    return std::unique_ptr<lumbra2::widget::Widget>(std::make_unique<W>(std::move(*w)));
  }});
}

}  // namespace lumbra2_inspect::widget_form
