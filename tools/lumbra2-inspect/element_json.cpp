/*
 * Turns a JSON tree into ElementDesc values, and those into widgets and elements that draw, report
 * roles and react to events. Reading comes first: each node is validated into a description, and a
 * malformed one throws FormError. make_widget then copies the description into shared storage that
 * the form's boxes and their elements point into, so it outlives the caller's copy. Nodes with a
 * "widget" key pass through unread and are made by widget_form. At run time an element looks up an
 * event's variant index in its description to decide what to request, which colour to show and
 * whether the event counts as handled.
 */
#include "element_json.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cmath>
#include <typeindex>
#include <utility>
#include <variant>

#include "inspect.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::elements {
namespace {

using nlohmann::json;
using lumbra2::widget::A11yRole;
using lumbra2::core::Color;
using lumbra2::input::Event;
using namespace lumbra2::widget;

// In the order of the event variant.
constexpr std::array<std::string_view, 28> kVariantNames = {
    "Resized",    "CloseRequested", "MouseMove",  "MouseDown",  "MouseUp",    "MouseWheel", "KeyDown",
    "KeyUp",      "CharInput",      "TouchStart", "TouchMove",  "TouchEnd",   "DoubleClick", "FocusGained",
    "FocusLost",  "BackPressed",    "Custom",     "DragStart",  "DragMove",   "DragEnter",  "DragLeave",
    "Drop",       "DragEnd",        "ImePreedit", "ImeCommit",  "ImeEnabled", "ImeDisabled", "ImeReplace"};
// Only the count is checked. The position in the array is the variant index that handle_event gets
// from event.index(), so a reordered variant of the same length would still compile and attach the
// names to the wrong events.
static_assert(kVariantNames.size() == std::variant_size_v<lumbra2::input::EventVariant>);

// One accepted "type" word with what it implies. The views refer to literals, so a pointer to a
// row stays valid for the whole run.
struct TypeInfo {
  std::string_view type;
  std::string_view element_name;  // what selectors match
  std::optional<A11yRole> role;
};
// A box has no role, so it gives no accessibility info unless its node sets "role".
constexpr TypeInfo kTypes[] = {
    {"box", "Box", std::nullopt},
    {"group", "Group", A11yRole::Group},
    {"button", "Button", A11yRole::Button},
    {"checkbox", "Checkbox", A11yRole::CheckBox},
    {"input", "TextInput", A11yRole::TextInput},
    {"combo", "ComboBox", A11yRole::ComboBox},
    {"list", "List", A11yRole::List},
    {"label", "Label", A11yRole::Label},
};

// Null for a word not in the table. read_node turns that into an error, which is why
// element_type_name can dereference the result unchecked; a description filled in by hand must
// keep to these words too.
const TypeInfo* type_info(std::string_view type) {
  for (const TypeInfo& t : kTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

// The error text in read_node spells out the same words, so a new row needs a change there as
// well.
constexpr std::pair<std::string_view, Request> kRequests[] = {
    {"minimize", Request::Minimize}, {"maximize", Request::Maximize}, {"fullscreen", Request::Fullscreen},
    {"hide", Request::Hide},         {"show", Request::Show},         {"toggle", Request::Toggle},
    {"close", Request::Close},       {"drag", Request::Drag},
};

// The highest role code.
constexpr int kMaxRole = 23;

// Accepts exactly seven characters: "#20C060" passes, while "#FFF" and "#20C060FF" do not. The
// cast matters because isxdigit is undefined for negative char values, which non-ASCII bytes can
// be.
bool is_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// `what` is the field's name for the error text. The check comes before from_hex, so that only
// ever gets the #RRGGBB form from here.
Color colour(const json& value, const std::string& what) {
  if (!value.is_string() || !is_hex_colour(value.get<std::string>())) throw FormError(what + " must be #RRGGBB");
  return Color::from_hex(value.get<std::string>());
}

bool boolean(const json& value, const std::string& what) {
  if (!value.is_boolean()) throw FormError(what + " must be true or false");
  return value.get<bool>();
}

// The throwing counterpart of event_variant, for event names that come from the form; `what` says
// which field held the name.
std::size_t variant_of(const std::string& name, const std::string& what) {
  const std::optional<std::size_t> v = event_variant(name);
  if (!v) throw FormError(what + ": unknown event " + name);
  return *v;
}

// The fields the form reads; anything else is an error.
const std::set<std::string> kFields = {"type",   "name",        "size",    "color",  "children", "role",
                                       "label",  "disabled",    "hidden",  "invisible", "consumes_tab",
                                       "text_input", "handles", "request", "toggle"};

}  // namespace

// Defaults that follow from the type are set first and the node's own fields overwrite them, so
// the type has to be read before name and role. Children are read by recursion, and the first
// error anywhere abandons the whole tree.
ElementDesc read_node(const json& node) {
  if (!node.is_object()) throw FormError("a node must be an object");
  // A widget node skips the field check below, since its other keys belong to the widget form. Its
  // name falls back to the "widget" value: {"widget":"X"} is named X. A value that is not a text
  // leaves the name empty.
  if (node.contains("widget")) {
    ElementDesc desc;
    desc.widget = std::make_shared<const json>(node);
    const json& name = node.contains("name") ? node["name"] : node["widget"];
    if (name.is_string()) desc.name = name.get<std::string>();
    return desc;
  }
  // A misspelt key such as "colour" is thus reported instead of silently ignored. "signals" is not
  // an accepted field either, so a box root must not carry it any more when it gets here.
  for (const auto& [key, value] : node.items()) {
    if (!kFields.contains(key)) throw FormError("unknown field " + key);
  }
  ElementDesc desc;
  if (!node.contains("type") || !node["type"].is_string()) throw FormError("a node needs a type");
  desc.type = node["type"].get<std::string>();
  const TypeInfo* info = type_info(desc.type);
  if (!info) throw FormError("unknown type " + desc.type);
  desc.role = info->role;
  desc.name = desc.type;
  if (node.contains("name")) {
    if (!node["name"].is_string()) throw FormError("name must be a text");
    desc.name = node["name"].get<std::string>();
  }
  if (node.contains("size")) {
    const json& s = node["size"];
    // The order of the tests matters: s[0] and s[1] are touched only once s is known to be an
    // array of two. [80,30] gives 80 by 30, and [0,0] is allowed.
    if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number() || s[0].get<float>() < 0 ||
        s[1].get<float>() < 0) {
      throw FormError("size must be [W,H], two numbers not below 0");
    }
    desc.size = Size{s[0].get<float>(), s[1].get<float>()};
  }
  if (node.contains("color")) desc.color = colour(node["color"], "color");
  if (node.contains("role")) {
    const json& r = node["role"];
    // The range test is what makes the cast to A11yRole below meaningful; 0 and kMaxRole are both
    // accepted.
    if (!r.is_number_integer() || r.get<int>() < 0 || r.get<int>() > kMaxRole) {
      throw FormError("role must be a whole number from 0 to " + std::to_string(kMaxRole));
    }
    desc.role = static_cast<A11yRole>(r.get<int>());
  }
  if (node.contains("label")) {
    if (!node["label"].is_string()) throw FormError("label must be a text");
    desc.label = node["label"].get<std::string>();
  }
  // Pairs each field with its place in desc; a field that is absent leaves the default of false.
  const std::pair<const char*, bool*> flags[] = {{"disabled", &desc.disabled},
                                                 {"hidden", &desc.hidden},
                                                 {"invisible", &desc.invisible},
                                                 {"consumes_tab", &desc.consumes_tab},
                                                 {"text_input", &desc.text_input}};
  for (const auto& [field, target] : flags) {
    if (node.contains(field)) *target = boolean(node[field], field);
  }
  // Kept as a set, so naming an event twice changes nothing. An empty list is valid and handles
  // nothing.
  if (node.contains("handles")) {
    const json& h = node["handles"];
    if (!h.is_array()) throw FormError("handles must be a list of event names");
    for (const json& v : h) {
      if (!v.is_string()) throw FormError("handles must be a list of event names");
      desc.handles.insert(variant_of(v.get<std::string>(), "handles"));
    }
  }
  if (node.contains("request")) {
    const json& r = node["request"];
    if (!r.is_object()) throw FormError("request must be an object");
    for (const auto& [event, what] : r.items()) {
      const std::size_t v = variant_of(event, "request");
      std::optional<Request> request;
      // A value that is not a text matches no word and so ends in the same error as an unknown
      // word.
      for (const auto& [word, kind] : kRequests) {
        if (what.is_string() && what.get<std::string>() == word) request = kind;
      }
      if (!request) {
        throw FormError("request must be one of minimize|maximize|fullscreen|hide|show|toggle|close|drag");
      }
      desc.requests[v] = *request;
    }
  }
  if (node.contains("toggle")) {
    const json& t = node["toggle"];
    if (!t.is_object()) throw FormError("toggle must be an object");
    // One colour per event: {"MouseDown":"#20C060"} stores that colour under index 3, the place of
    // MouseDown in kVariantNames.
    for (const auto& [event, value] : t.items()) desc.toggles[variant_of(event, "toggle")] = colour(value, "toggle");
  }
  if (node.contains("children")) {
    const json& c = node["children"];
    if (!c.is_array()) throw FormError("children must be a list");
    for (const json& child : c) desc.children.push_back(read_node(child));
  }
  return desc;
}

namespace {

// Only raises flags and never clears one, so requests already made in the same WindowRequests
// stay. Maximize and Fullscreen map to the toggling flags.
void apply_request(Request request, WindowRequests& r) {
  switch (request) {
    case Request::Minimize: r.request_minimize = true; break;
    case Request::Maximize: r.request_toggle_maximize = true; break;
    case Request::Fullscreen: r.request_toggle_fullscreen = true; break;
    case Request::Hide: r.request_hide = true; break;
    case Request::Show: r.request_show = true; break;
    case Request::Toggle: r.request_toggle_visibility = true; break;
    case Request::Close: r.request_close = true; break;
    case Request::Drag: r.request_window_drag = true; break;
  }
}

// Declared early because FormElement::update takes data out of a FormWidget; its body therefore
// stands after both classes.
class FormWidget;

// One node's element. The description is shared by the widgets and elements of
// one tree, so it lives as long as any of them.
class FormElement final : public lumbra2::testing::PlainElement {
 public:
  // `desc` must lie inside `root`, since only a pointer to it is kept. The signal exists only for
  // elements with toggles and starts at the node's colour, or at a default Color without one.
  FormElement(std::shared_ptr<const ElementDesc> root, const ElementDesc& desc, bool fills, EventSink sink)
      : root_(std::move(root)), desc_(&desc), fills_(fills), sink_(std::move(sink)) {
    if (!desc_->toggles.empty()) colour_ = lumbra2::signal::use_signal(desc_->color.value_or(Color{}));
  }

  std::string_view name() const { return desc_->name; }

  // A box made afresh (by a rebuild) describes the element from now on.
  void update(const Widget& widget, UpdateContext& ctx) override;

  Size layout(const lumbra2::layout::Constraints& c) override {
    if (desc_->size) return *desc_->size;
    // Without a size a box takes what it is offered where that is bounded.
    return {std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0};
  }
  // An explicit size wins over filling. In an 800 by 600 parent a root without a size reports 800
  // by 600, while a box below it reports nothing and leaves its size to layout().
  ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override {
    if (desc_->size) return {desc_->size->width, desc_->size->height};
    if (fills_) return {parent_width, parent_height};
    return {};
  }
  LayoutHint layout_hint() const override { return LayoutHint::Column{}; }
  // The placing pass hands over the measured size.
  void set_content_size(float width, float height) override { size_ = {width, height}; }
  // The position comes from the base class and the size from set_content_size, so hit tests and
  // drawing are right only after a layout has placed the element.
  Rect bounds() const override {
    const Rect at = PlainElement::bounds();
    return {at.x, at.y, size_.width, size_.height};
  }
  bool hit_test(float x, float y) const override { return bounds().contains(x, y); }
  bool is_visible() const override { return !desc_->invisible; }
  bool consumes_tab_key() const override { return desc_->consumes_tab; }

  void mount(ElementTree&) override {
    // Subscribed, so a colour swap marks the element for the next frame.
    if (!colour_) return;
    // The read between the two calls is what subscribes this element; its value is not needed.
    // Reading with get_untracked here would leave the element unsubscribed.
    lumbra2::signal::begin_tracking(id());
    (void)colour_->get();
    lumbra2::signal::end_tracking();
  }

  void build_display_list(lumbra2::render::DisplayList& list, const Rect&) override {
    // Untracked, because the subscription was already made in mount. Without a signal or a colour
    // nothing is pushed, though the element still takes its space.
    const std::optional<Color> fill = colour_ ? std::optional(colour_->get_untracked()) : desc_->color;
    if (fill) list.push_rect(bounds(), *fill, {0, 0, 0, 0});
  }

  // The sink hears of the event first, whatever follows. Requests, text input and toggles then act
  // independently of each other, and of whether the event is listed in `handles`.
  bool handle_event(const Event& event, EventContext& ctx) override {
    const std::size_t v = event.index();
    if (sink_) sink_(desc_->name, event);
    if (const auto r = desc_->requests.find(v); r != desc_->requests.end()) {
      apply_request(r->second, ctx.window_requests);
    }
    if (desc_->text_input && std::holds_alternative<lumbra2::input::FocusGained>(event)) ctx.ime_allowed = true;
    if (desc_->text_input && std::holds_alternative<lumbra2::input::FocusLost>(event)) ctx.ime_allowed = false;
    // With color #FF0000 and a MouseDown toggle of #20C060, the first press shows #20C060 and the
    // second goes back to #FF0000. With toggles on two events, each moves to its own colour unless
    // that one is already showing.
    if (const auto t = desc_->toggles.find(v); t != desc_->toggles.end() && colour_) {
      const Color base = desc_->color.value_or(Color{});
      colour_->set(colour_->get_untracked() == t->second ? base : t->second);
      ctx.dirty |= kDirtyRender;
    }
    // The answer depends on `handles` alone: an event that fired a request or a toggle still
    // counts as unhandled if it is not listed.
    return desc_->handles.contains(v);
  }

  std::string_view element_type_name() const override { return type_info(desc_->type)->element_name; }

  std::optional<lumbra2::widget::AccessibilityInfo> accessibility_info() const override {
    if (!desc_->role) return std::nullopt;
    lumbra2::widget::AccessibilityInfo info;
    info.role = *desc_->role;
    info.label = desc_->label;
    info.disabled = desc_->disabled;
    info.hidden = desc_->hidden;
    // A checkbox reports unchecked at all times, as the form has no checked state; other types
    // leave the field as it is.
    if (desc_->type == "checkbox") info.checked = false;
    return info;
  }

  Element* as_any_mut() override { return this; }

 private:
  std::shared_ptr<const ElementDesc> root_;
  // Must change together with root_, which keeps the target alive.
  const ElementDesc* desc_;  // in root_
  bool fills_;
  EventSink sink_;
  // Set exactly when the description has toggles; the constructor and update both keep to this.
  std::optional<lumbra2::signal::RwSignal<Color>> colour_;
  Size size_;
};

// The widget side of a box. It makes the widgets of its whole subtree when constructed, while
// elements come into being only through create_element and mount.
class FormWidget final : public Widget {
 public:
  FormWidget(std::shared_ptr<const ElementDesc> root, const ElementDesc& desc, bool fills, EventSink sink)
      : root_(std::move(root)), desc_(desc), fills_(fills), sink_(std::move(sink)) {
    for (const ElementDesc& child : desc_.children) {
      if (child.widget) {
        children_.push_back(std::make_unique<widget_form::NodeWidget>(widget_form::make(*child.widget, sink_)));
      } else {
        // Uses the members, because the parameters root and sink have been moved from by now.
        // Children never fill: that is for the root alone.
        children_.push_back(std::make_unique<FormWidget>(root_, child, false, sink_));
      }
    }
  }

  std::unique_ptr<Element> create_element() const override {
    return std::make_unique<FormElement>(root_, desc_, fills_, sink_);
  }
  // Any form element will do, whatever its type or name, because update replaces the entire
  // description.
  bool can_update(const Element& element) const override {
    return dynamic_cast<const FormElement*>(&element) != nullptr;
  }
  // Each child's element goes into the tree before the child mounts its own children, since they
  // need its id as their parent.
  void mount(ElementTree& tree, ElementId id) const override {
    for (const auto& child : children_) {
      const Widget& concrete = child->as_any();
      const ElementId c = tree.insert_with_type_id(child->create_element(), id, std::type_index(typeid(concrete)));
      child->mount(tree, c);
    }
  }
  // The pointers are borrowed and hold only as long as this widget does.
  std::vector<const Widget*> child_widgets() const override {
    std::vector<const Widget*> out;
    for (const auto& child : children_) out.push_back(child.get());
    return out;
  }

 private:
  friend class FormElement;
  std::shared_ptr<const ElementDesc> root_;
  const ElementDesc& desc_;
  bool fills_;
  EventSink sink_;
  std::vector<std::unique_ptr<Widget>> children_;
};

// Takes over the new widget's description, flag and sink, and leaves the element untouched if the
// widget is of another kind. root_ and desc_ are replaced as a pair, since letting go of the old
// root may free what desc_ pointed to.
void FormElement::update(const Widget& widget, UpdateContext& ctx) {
  const auto* made = dynamic_cast<const FormWidget*>(&widget.as_any());
  if (!made) return;
  root_ = made->root_;
  desc_ = &made->desc_;
  fills_ = made->fills_;
  sink_ = made->sink_;
  // A signal that already exists is kept, so a toggled colour survives a rebuild.
  if (desc_->toggles.empty()) {
    colour_.reset();
  } else if (!colour_) {
    colour_ = lumbra2::signal::use_signal(desc_->color.value_or(Color{}));
  }
  ctx.needs_layout = true;
  ctx.needs_paint = true;
}

}  // namespace

ElementDesc parse_tree(std::string_view json_text) {
  json root;
  try {
    root = json::parse(json_text);
  } catch (const json::parse_error& e) {
    throw FormError(std::string("not JSON: ") + e.what());
  }
  // Has to run before read_node, which knows no "signals" field.
  widget_form::read_signals(root);
  ElementDesc desc = read_node(root);
  // Must be declared before the trial make so that it is in force during it. The widget made is
  // dropped at once; the call matters only for the errors it may throw.
  const widget_form::Checking checking;
  (void)make_widget(desc, {});
  return desc;
}

// The type stays "box" by default. Having no size, the root fills the window, and having no
// colour, it draws nothing.
ElementDesc default_tree() {
  ElementDesc root;
  root.name = "root";
  return root;
}

// A missing path and an empty file differ: the first gives the default tree, the second fails as
// not JSON.
ElementDesc load_tree(std::optional<std::string_view> path) {
  if (!path) return default_tree();
  const std::optional<std::string> text = read_file(std::string(*path));
  if (!text) throw FormError("cannot read " + std::string(*path));
  return parse_tree(*text);
}

// The match is exact, including case: "MouseDown" gives 3, "mousedown" gives nothing.
std::optional<std::size_t> event_variant(std::string_view name) {
  for (std::size_t i = 0; i < kVariantNames.size(); ++i) {
    if (kVariantNames[i] == name) return i;
  }
  return std::nullopt;
}

// An index past the end gives an empty view instead of reading outside the array.
std::string_view event_variant_name(std::size_t index) {
  return index < kVariantNames.size() ? kVariantNames[index] : std::string_view{};
}

std::string event_line(std::string_view name, const Event& event) {
  return std::string(name) + ": " + lumbra2::input::to_string(event);
}

// The copy lets the caller's description go away while widgets and elements live on. `shared` is
// passed by copy and not moved, because *shared is evaluated in the same call, in no fixed order.
std::unique_ptr<Widget> make_widget(const ElementDesc& root, EventSink sink) {
  if (root.widget) return std::make_unique<widget_form::NodeWidget>(widget_form::make(*root.widget, sink));
  auto shared = std::make_shared<const ElementDesc>(root);
  return std::make_unique<FormWidget>(shared, *shared, true, std::move(sink));
}

// Does not look at box.widget, so it is meant for box nodes; a widget node needs make_widget.
std::unique_ptr<Widget> make_box(const ElementDesc& box, EventSink sink) {
  auto shared = std::make_shared<const ElementDesc>(box);
  return std::make_unique<FormWidget>(shared, *shared, false, std::move(sink));
}

lumbra2::app::RootFactory root_factory(const ElementDesc& root, EventSink sink) {
  // Captures the description and sink by value, so the factory can outlive its caller's objects,
  // and each call makes a fresh widget tree.
  return std::make_shared<const lumbra2::app::WidgetFactory>(
      [root, sink](BuildContext&) { return make_widget(root, sink); });
}

// Classes are set and children mounted before styles are first applied, so that pass sees the
// complete tree. The root widget is destroyed on return; the form's elements live on because they
// share the description.
ElementId build_into(ElementTree& tree, const ElementDesc& root, EventSink sink) {
  const std::unique_ptr<Widget> widget = make_widget(root, std::move(sink));
  // As a window's start-up inserts its root.
  const ElementId id = tree.insert_with_type_id_and_inline(widget->create_element(), std::nullopt,
                                                           widget->type_id(), widget->widget_inline_styles());
  if (std::vector<std::string> classes = widget->widget_classes(); !classes.empty()) {
    tree.get(id)->set_classes(std::move(classes));
  }
  widget->mount(tree, id);
  const lumbra2::zss::StyleEngine engine;
  std::array<float, 4> clear{};
  lumbra2::app::handler::settle_first_build([&] { (void)lumbra2::app::handler::apply_styles(tree, engine, clear); },
                                            [&] { return tree.rebuild_if_needed(id); });
  return id;
}

void layout_in(ElementTree& tree, ElementId root, Size window) {
  (void)tree.layout(root, {window.width, window.height, 0, window.width, 0, window.height});
}

// Form elements carry their own name; others are looked up by address in the widget form's
// session, and one found in neither has no name. The view is borrowed, so copy it if it must
// outlast the element, an update or a change to the session.
std::optional<std::string_view> element_name(const Element& element) {
  if (const auto* e = dynamic_cast<const FormElement*>(&element)) return e->name();
  const auto& names = widget_form::session().names;
  if (const auto it = names.find(&element); it != names.end()) return it->second;
  return std::nullopt;
}

}  // namespace lumbra2_inspect::elements
