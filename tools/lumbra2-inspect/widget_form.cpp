/*
 * Turns JSON nodes into library widgets and holds the named signals they share. make() checks a
 * node, finds its type in a table filled through detail::add_type, runs the stored maker and wraps
 * the result in a NodeWidget. The maker reads its arguments through Args, which comes back to
 * make() for nested nodes. Signals and element names live in the one Session; read_signals has to
 * run before the nodes are made, or a widget would keep a zero signal that the root's value then
 * replaces in the map. Input that does not fit ends in a FormError.
 */
#include "widget_form.hpp"

#include <array>
#include <cctype>
#include <initializer_list>
#include <cmath>
#include <set>

#include "inspect.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/zss/parser/value.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using elements::FormError;

// The fields a widget node may have; make() refuses any other key, so a misspelt field is reported
// instead of ignored.
const std::set<std::string, std::less<>> kFields = {"widget", "name", "new", "calls", "children", "classes",
                                                    "styles"};

// A local static, because the Registration objects of other source files add to the table during
// static initialization, possibly before this file's own globals are constructed.
std::map<std::string, detail::Maker, std::less<>>& types() {
  static std::map<std::string, detail::Maker, std::less<>> t;
  return t;
}

// Classes and inline styles: the made widget wrapped in StyledWidget.
std::unique_ptr<lumbra2::widget::Widget> styled_node(const std::string& type, const json& node,
                                                     std::unique_ptr<lumbra2::widget::Widget> made) {
  // The inner wrapper has an empty name and so records nothing; make() puts the named wrapper
  // around the styled widget.
  auto styled = lumbra2::widget::styled(NodeWidget({}, std::move(made)));
  if (node.contains("classes")) {
    const json& classes = node["classes"];
    if (!classes.is_array()) detail::fail(type, "classes must be a list of texts");
    for (const json& c : classes) {
      if (!c.is_string()) detail::fail(type, "classes must be a list of texts");
      // The builder is consumed by each call, so its result has to be assigned back before the
      // next class is added.
      styled = std::move(styled).class_(c.get<std::string>());
    }
  }
  if (node.contains("styles")) {
    const json& styles = node["styles"];
    if (!styles.is_object()) detail::fail(type, "styles must be an object");
    for (const auto& [name, value] : styles.items()) {
      // A number is passed on as a float, while a text goes through the ZSS value parser, whose
      // error is reported with the style's name.
      if (value.is_number()) {
        styled = std::move(styled).style(name, value.get<float>());
        continue;
      }
      if (!value.is_string()) detail::fail(type, "style " + name + " must be a number or a text");
      const std::string text = value.get<std::string>();
      lumbra2::zss::parser::ParserCursor cursor(text);
      auto read = lumbra2::zss::parser::parse_value(cursor);
      if (!read) detail::fail(type, "style " + name + ": " + read.error().to_string());
      styled = std::move(styled).style(name, std::move(*read));
    }
  }
  return std::make_unique<decltype(styled)>(std::move(styled));
}

}  // namespace

Session& session() {
  static Session s;
  return s;
}

SizeSignal Session::signal(std::string_view name) { return typed<SizeSignal>(name); }

namespace {

// The value of JSON `v` for a signal of type T; the reason when it does not
// fit.
template <class T>
std::optional<std::string> read_value(const json& v, T& out) {
  // True only for a list of exactly n numbers. On [3,"a"] it has already written 3 when it fails,
  // so callers must not use the array after false.
  const auto numbers = [&v](std::size_t n, std::array<float, 4>& into) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return false;
      into[i] = v[i].get<float>();
    }
    return true;
  };
  std::array<float, 4> f{};
  if constexpr (std::is_same_v<T, std::size_t>) {
    // The JSON library keeps non-negative integers as unsigned, so 3 passes while -1 and 3.0 are
    // refused.
    if (!v.is_number_unsigned()) return "a whole number";
    out = v.get<std::size_t>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return "true or false";
    out = v.get<bool>();
  } else if constexpr (std::is_same_v<T, lumbra2::input::Point>) {
    if (!numbers(2, f)) return "[X,Y]";
    out = {f[0], f[1]};
  } else if constexpr (std::is_same_v<T, lumbra2::widget::Size>) {
    if (!numbers(2, f)) return "[W,H]";
    out = {f[0], f[1]};
  } else {
    // The one kind left is the rectangle; a new kind in AnySignal needs its own branch above, here
    // and in signal_text.
    if (!numbers(4, f)) return "[X,Y,W,H]";
    out = {f[0], f[1], f[2], f[3]};
  }
  return std::nullopt;
}

std::string floats_list(std::initializer_list<float> values) {
  std::string s = "[";
  // The text is longer than "[" once a value is in it, so each value but the first gets a comma:
  // -30 and 40 give [-30,40].
  for (const float v : values) s += (s.size() > 1 ? "," : "") + support::format_f32(v);
  return s + "]";
}

}  // namespace

std::string signal_text(const AnySignal& signal) {
  return std::visit(
      [](const auto& s) -> std::string {
        const auto v = s.get_untracked();
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::size_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, lumbra2::input::Point>) {
          return floats_list({v.x, v.y});
        } else if constexpr (std::is_same_v<T, lumbra2::widget::Size>) {
          return floats_list({v.width, v.height});
        } else {
          return floats_list({v.x, v.y, v.width, v.height});
        }
      },
      signal);
}

std::optional<std::string> set_signal(const AnySignal& signal, std::string_view value, bool apply) {
  // With exceptions turned off, malformed text gives a discarded value, which becomes a returned
  // reason rather than a thrown parse error.
  const json v = json::parse(value, nullptr, false);
  if (v.is_discarded()) return "expected a JSON value, got " + std::string(value);
  return std::visit(
      [&v, apply](const auto& s) -> std::optional<std::string> {
        // The signal's current kind decides what is accepted. The value is read into a local
        // first, so a signal keeps its old value when the new one does not fit.
        typename std::decay_t<decltype(s)>::value_type read{};
        if (const std::optional<std::string> want = read_value(v, read)) return "expected " + *want + ", got " + v.dump();
        if (apply) s.set(read);
        return std::nullopt;
      },
      signal);
}

void Session::say(std::string_view line) const {
  if (log) {
    log(line);
  } else {
    out(line);
  }
}

std::unique_ptr<lumbra2::widget::Element> NodeWidget::create_element() const {
  std::unique_ptr<lumbra2::widget::Element> element = inner_->create_element();
  // The key is the element's address. Plain assignment lets a new element at a reused address
  // replace the name of the one that was there before.
  if (!name_.empty()) session().names[element.get()] = name_;
  return element;
}

NodeWidget make(const json& node, const elements::EventSink& sink) {
  if (!node.is_object()) throw FormError("a node must be an object");
  // A box names its own elements.
  if (!node.contains("widget")) return NodeWidget({}, elements::make_box(elements::read_node(node), sink));
  if (!node["widget"].is_string()) throw FormError("widget must be a text");
  const std::string type = node["widget"].get<std::string>();
  // Runs before the type lookup, so a node with both an unknown field and an unknown type reports
  // the field.
  for (const auto& [key, value] : node.items()) {
    if (!kFields.contains(key)) detail::fail(type, "unknown field " + key);
  }
  const auto it = types().find(type);
  if (it == types().end()) throw FormError("unknown widget " + type);
  // Without a "name" the type serves as one: {"widget": "Row"} names its element Row.
  std::string name = type;
  if (node.contains("name")) {
    if (!node["name"].is_string()) detail::fail(type, "name must be a text");
    name = node["name"].get<std::string>();
  }
  // The constructor arguments, calls and children are handled in here, so their errors come before
  // those of classes and styles.
  std::unique_ptr<lumbra2::widget::Widget> made = it->second.make(type, node, sink);
  if (node.contains("classes") || node.contains("styles")) made = styled_node(type, node, std::move(made));
  return NodeWidget(std::move(name), std::move(made));
}

void read_signals(json& root) {
  if (!root.is_object() || !root.contains("signals")) return;
  const json& signals = root["signals"];
  if (!signals.is_object()) throw FormError("signals must be an object of values");
  Session& s = session();
  for (const auto& [name, value] : signals.items()) {
    // By the value's form; a widget taking the signal as a size turns a
    // two-number point into one.
    std::optional<AnySignal> made;
    // A two-number list always starts as a point, since [W,H] looks the same; Session::typed can
    // turn it into a size later.
    if (value.is_number_unsigned()) {
      made = lumbra2::signal::use_signal(value.get<std::size_t>());
    } else if (value.is_boolean()) {
      made = lumbra2::signal::use_signal(value.get<bool>());
    } else if (value.is_array() && value.size() == 2) {
      made = lumbra2::signal::use_signal(lumbra2::input::Point{});
    } else if (value.is_array() && value.size() == 4) {
      made = lumbra2::signal::use_signal(lumbra2::core::Rect{});
    }
    if (made) {
      // Goes through the same check as later changes. It also fills the zero point or rectangle
      // made above and catches lists such as [1,"a"], which pass the length test.
      if (const std::optional<std::string> bad = set_signal(*made, value.dump())) made.reset();
    }
    if (!made) {
      throw FormError("signal " + name + " must be a whole number, true or false, [X,Y], [W,H] or [X,Y,W,H]");
    }
    s.signals.insert_or_assign(name, *made);
    // Lets the first widget that asks for this signal still take a point as a size; typed()
    // removes the mark on that first request.
    s.unclaimed.insert(name);
  }
  // make() would refuse "signals" as an unknown field of a widget node. The erase comes last
  // because the loop reads through a reference into root.
  root.erase("signals");
}

// Keeps references to the node, the list and the sink, so an Args must not outlive them; closures
// copy what they need. `first` skips the method name of a call: for ["gap", 4] it is 1, size() is
// 1 and at(0) is 4. The list must hold at least `first` entries, or size() would wrap around.
Args::Args(std::string where, const json& node, const json& list, std::size_t first,
           const elements::EventSink& sink)
    : where_(std::move(where)), node_(node), list_(list), first_(first), sink_(sink) {
  if (!list_.is_array()) fail("arguments must be a list");
  name_ = node_.contains("name") && node_["name"].is_string() ? node_["name"].get<std::string>()
                                                               : node_["widget"].get<std::string>();
}

void Args::count(std::size_t min, std::size_t max) const {
  const std::size_t n = size();
  if (n >= min && n <= max) return;
  // One number when both bounds agree, otherwise a range: count(0, 1) with three arguments gives
  // "takes 0 to 1 arguments, got 3".
  const std::string want = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  fail("takes " + want + (min == max && min == 1 ? " argument" : " arguments") + ", got " + std::to_string(n));
}

const json& Args::at(std::size_t i) const {
  // Indices count from 0 in code but from 1 in the message.
  if (i >= size()) fail("argument " + std::to_string(i + 1) + " is missing");
  return list_[first_ + i];
}

float Args::number(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_number()) fail("expected a number, got " + v.dump());
  return v.get<float>();
}

bool Args::boolean(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_boolean()) fail("expected true or false, got " + v.dump());
  return v.get<bool>();
}

std::string Args::text(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_string()) fail("expected a text, got " + v.dump());
  return v.get<std::string>();
}

std::optional<lumbra2::core::Color> hex_colour(const json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  // Exactly # and six hex digits, so "#1a2B3c" passes and "#fff" does not. The cast is needed
  // because isxdigit is undefined for negative char values.
  const bool hex = s.size() == 7 && s[0] == '#' &&
                   std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  if (!hex) return std::nullopt;
  return lumbra2::core::Color::from_hex(s);
}

lumbra2::core::Color Args::color(std::size_t i) const {
  const json& v = at(i);
  const auto colour = hex_colour(v);
  if (!colour) fail("expected #RRGGBB, got " + v.dump());
  return *colour;
}

lumbra2::zss::Dimension Args::dimension(std::size_t i) const {
  const json& v = at(i);
  if (v.is_number()) return lumbra2::zss::Dimension::px(v.get<float>());
  if (v.is_string()) {
    const std::string t = v.get<std::string>();
    // A lone "%" is too short and falls through to the failure below, as does text before the sign
    // that is no finite number. "50%" is parsed as 50 and gives percent(50).
    if (t.size() > 1 && t.back() == '%') {
      if (const auto p = support::parse_f32_text(std::string_view(t).substr(0, t.size() - 1)); p && std::isfinite(*p)) {
        return lumbra2::zss::Dimension::percent(*p);
      }
    }
  }
  fail("expected a number of pixels or a percentage (\"50%\"), got " + v.dump());
}

// The recursion of the form: a nested node gets the same checks as the root and reports to the
// same sink.
NodeWidget Args::widget(std::size_t i) const { return make(at(i), sink_); }

std::string Args::signal_name(std::size_t i) const {
  const json& v = at(i);
  // Exactly one member is allowed, so an object that also has "value" is refused here and belongs
  // to signal_value().
  if (!v.is_object() || v.size() != 1 || !v.contains("signal") || !v["signal"].is_string()) {
    fail("expected {\"signal\": S}, got " + v.dump());
  }
  return v["signal"].get<std::string>();
}

SizeSignal Args::signal(std::size_t i) const { return session().signal(signal_name(i)); }

std::pair<SizeSignal, std::size_t> Args::signal_value(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_object() || v.size() != 2 || !v.contains("signal") || !v["signal"].is_string() || !v.contains("value") ||
      !v["value"].is_number_unsigned()) {
    fail("expected {\"signal\": S, \"value\": V}, got " + v.dump());
  }
  // Only looks the signal up, creating it with 0 when it is new; V is handed back for the caller
  // to set when its callback runs.
  return {session().signal(v["signal"].get<std::string>()), v["value"].get<std::size_t>()};
}

const json& Args::children() const { return detail::children_of(node_); }

void Args::fail(std::string_view reason) const { detail::fail(where_, reason); }

namespace detail {

// Registering a name again replaces the earlier maker.
void add_type(std::string_view name, Maker maker) { types()[std::string(name)] = std::move(maker); }

const json& calls_of(const json& node) {
  // Static because the function returns a reference, which must stay valid after the call. The
  // contains() test comes first since operator[] on a const object may not be used with a missing
  // key.
  static const json kNone = json::array();
  if (!node.contains("calls")) return kNone;
  if (!node["calls"].is_array()) fail(node["widget"].get<std::string>(), "calls must be a list");
  return node["calls"];
}

const json& children_of(const json& node) {
  static const json kNone = json::array();
  if (!node.contains("children")) return kNone;
  if (!node["children"].is_array()) fail(node["widget"].get<std::string>(), "children must be a list");
  return node["children"];
}

void fail(std::string_view where, std::string_view reason) {
  // Since `where` may already hold a type and a method, a message can read "Row: gap: takes 1
  // argument, got 2".
  throw FormError(std::string(where) + ": " + std::string(reason));
}

}  // namespace detail

lumbra2::zss::animation::EasingKind easing_of(const Args& a) {
  a.count(1);
  const std::string name = a.text(0);
  // Goes through the enumerators by number and compares the library's own names, so there is no
  // second list to keep in step. The match is exact, including case.
  for (std::size_t i = 0; i < lumbra2::zss::animation::kEasingKindCount; ++i) {
    const auto kind = static_cast<lumbra2::zss::animation::EasingKind>(i);
    if (to_string(kind) == name) return kind;
  }
  a.fail("unknown easing " + name);
}

}  // namespace lumbra2_inspect::widget_form
