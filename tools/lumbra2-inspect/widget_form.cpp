#include "widget_form.hpp"

#include <cctype>
#include <cmath>
#include <set>

#include "inspect.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/zss/parser/value.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using elements::FormError;

const std::set<std::string, std::less<>> kFields = {"widget", "name", "new", "calls", "children", "classes",
                                                    "styles"};

std::map<std::string, detail::Maker, std::less<>>& types() {
  static std::map<std::string, detail::Maker, std::less<>> t;
  return t;
}

// Classes and inline styles: the made widget wrapped in StyledWidget.
std::unique_ptr<lumbra2::widget::Widget> styled_node(const std::string& type, const json& node,
                                                     std::unique_ptr<lumbra2::widget::Widget> made) {
  auto styled = lumbra2::widget::styled(NodeWidget({}, std::move(made)));
  if (node.contains("classes")) {
    const json& classes = node["classes"];
    if (!classes.is_array()) detail::fail(type, "classes must be a list of texts");
    for (const json& c : classes) {
      if (!c.is_string()) detail::fail(type, "classes must be a list of texts");
      styled = std::move(styled).class_(c.get<std::string>());
    }
  }
  if (node.contains("styles")) {
    const json& styles = node["styles"];
    if (!styles.is_object()) detail::fail(type, "styles must be an object");
    for (const auto& [name, value] : styles.items()) {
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

std::vector<StateWords>& state_readers() {
  static std::vector<StateWords> readers;
  return readers;
}

}  // namespace

void add_state_words(StateWords words) { state_readers().push_back(std::move(words)); }

std::string state_words(const lumbra2::widget::Element& element) {
  for (const StateWords& read : state_readers()) {
    if (std::optional<std::string> words = read(element)) return *words;
  }
  return {};
}

StateWords blank_led(std::function<std::string(const lumbra2::widget::Element&)> words) {
  return [words = std::move(words)](const lumbra2::widget::Element& element) -> std::optional<std::string> {
    const std::string led = words(element);
    if (led.empty()) return std::nullopt;
    return led.substr(1);
  };
}

std::string flag_words(std::initializer_list<std::pair<std::string_view, bool>> flags) {
  std::string words;
  for (const auto& [name, set] : flags) {
    if (!set) continue;
    if (!words.empty()) words += ' ';
    words += name;
  }
  return words;
}

Session& session() {
  static Session s;
  return s;
}

SizeSignal Session::signal(std::string_view name) {
  if (const auto it = signals.find(name); it != signals.end()) return it->second;
  return signals.emplace(std::string(name), lumbra2::signal::use_signal<std::size_t>(0)).first->second;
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
  if (!name_.empty()) session().names[element.get()] = name_;
  return element;
}

NodeWidget make(const json& node, const elements::EventSink& sink) {
  if (!node.is_object()) throw FormError("a node must be an object");
  // A box names its own elements.
  if (!node.contains("widget")) return NodeWidget({}, elements::make_box(elements::read_node(node), sink));
  if (!node["widget"].is_string()) throw FormError("widget must be a text");
  const std::string type = node["widget"].get<std::string>();
  for (const auto& [key, value] : node.items()) {
    if (!kFields.contains(key)) detail::fail(type, "unknown field " + key);
  }
  const auto it = types().find(type);
  if (it == types().end()) throw FormError("unknown widget " + type);
  std::string name = type;
  if (node.contains("name")) {
    if (!node["name"].is_string()) detail::fail(type, "name must be a text");
    name = node["name"].get<std::string>();
  }
  std::unique_ptr<lumbra2::widget::Widget> made = it->second.make(type, node, sink);
  if (node.contains("classes") || node.contains("styles")) made = styled_node(type, node, std::move(made));
  return NodeWidget(std::move(name), std::move(made));
}

void read_signals(json& root) {
  if (!root.is_object() || !root.contains("signals")) return;
  const json& signals = root["signals"];
  if (!signals.is_object()) throw FormError("signals must be an object of whole numbers");
  for (const auto& [name, value] : signals.items()) {
    if (!value.is_number_unsigned()) throw FormError("signal " + name + " must be a whole number");
    session().signal(name).set(value.get<std::size_t>());
  }
  root.erase("signals");
}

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
  const std::string want = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  fail("takes " + want + (min == max && min == 1 ? " argument" : " arguments") + ", got " + std::to_string(n));
}

const json& Args::at(std::size_t i) const {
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
    if (t.size() > 1 && t.back() == '%') {
      if (const auto p = support::parse_f32_text(std::string_view(t).substr(0, t.size() - 1)); p && std::isfinite(*p)) {
        return lumbra2::zss::Dimension::percent(*p);
      }
    }
  }
  fail("expected a number of pixels or a percentage (\"50%\"), got " + v.dump());
}

NodeWidget Args::widget(std::size_t i) const { return make(at(i), sink_); }

SizeSignal Args::signal(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_object() || v.size() != 1 || !v.contains("signal") || !v["signal"].is_string()) {
    fail("expected {\"signal\": S}, got " + v.dump());
  }
  return session().signal(v["signal"].get<std::string>());
}

std::pair<SizeSignal, std::size_t> Args::signal_value(std::size_t i) const {
  const json& v = at(i);
  if (!v.is_object() || v.size() != 2 || !v.contains("signal") || !v["signal"].is_string() || !v.contains("value") ||
      !v["value"].is_number_unsigned()) {
    fail("expected {\"signal\": S, \"value\": V}, got " + v.dump());
  }
  return {session().signal(v["signal"].get<std::string>()), v["value"].get<std::size_t>()};
}

const json& Args::children() const { return detail::children_of(node_); }

void Args::fail(std::string_view reason) const { detail::fail(where_, reason); }

namespace detail {

void add_type(std::string_view name, Maker maker) { types()[std::string(name)] = std::move(maker); }

const json& calls_of(const json& node) {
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
  throw FormError(std::string(where) + ": " + std::string(reason));
}

}  // namespace detail

lumbra2::zss::animation::EasingKind easing_of(const Args& a) {
  a.count(1);
  const std::string name = a.text(0);
  for (std::size_t i = 0; i < lumbra2::zss::animation::kEasingKindCount; ++i) {
    const auto kind = static_cast<lumbra2::zss::animation::EasingKind>(i);
    if (to_string(kind) == name) return kind;
  }
  a.fail("unknown easing " + name);
}

}  // namespace lumbra2_inspect::widget_form
