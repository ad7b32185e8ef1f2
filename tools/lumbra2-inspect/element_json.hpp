#pragma once
// The JSON element form of the groups that run a window or a focus and
// accessibility tree (app, input, focus, a11y): boxes that fill their bounds
// with a colour and stack their children in a column, and control-like
// elements that report a role. Each element tells a sink about every event
// it receives, so a subcommand can print `NAME: <event text>`.
//
//   {"type":"box","name":"root","children":[
//     {"type":"button","name":"ok","size":[80,30],"label":"OK",
//      "handles":["MouseDown"],"toggle":{"MouseDown":"#20C060"}}]}
//
// A widget node (widget_form.hpp) may stand wherever a box does, and boxes
// inside it.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/widget.hpp"

namespace lumbra2_inspect::elements {

// A malformed element tree; the text says what is wrong.
struct FormError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What an element asks of its window on an event.
enum class Request : std::uint8_t { Minimize, Maximize, Fullscreen, Hide, Show, Toggle, Close, Drag };

struct ElementDesc {
  std::string type = "box";  // box group button checkbox input combo list label
  std::string name;
  std::optional<lumbra2::widget::Size> size;  // absent: as wide as the column, 0 high (the root: the window)
  std::optional<lumbra2::core::Color> color;  // fills the bounds
  std::optional<lumbra2::widget::A11yRole> role;  // the type's role unless "role" says otherwise
  std::optional<std::string> label;
  bool disabled = false;
  bool hidden = false;     // hidden from assistive technology
  bool invisible = false;  // not drawn, hit or laid out, nor anything below
  bool consumes_tab = false;
  bool text_input = false;  // asks for text input on gaining focus, off on losing it
  std::set<std::size_t> handles;  // event variant indices answered as handled
  std::map<std::size_t, Request> requests;
  std::map<std::size_t, lumbra2::core::Color> toggles;  // swap colour with `color` on the variant
  std::vector<ElementDesc> children;
  // Set: a widget node stands here instead of a box, kept as given and made
  // by the widget form; only `name` is read from it.
  std::shared_ptr<const nlohmann::json> widget;
};

// Reads one root node (the root may carry "signals": {"S": V}), then checks
// the tree by making it once; throws FormError.
ElementDesc parse_tree(std::string_view json_text);
// Reads one node of the box form and what it holds; throws FormError.
ElementDesc read_node(const nlohmann::json& node);
// The tree a subcommand runs without --tree: one box named root.
ElementDesc default_tree();
// The tree in the file at `path`, or default_tree() without one; throws
// FormError when the file cannot be read or is malformed.
ElementDesc load_tree(std::optional<std::string_view> path);

// The event variant's name ("MouseDown") and back.
std::optional<std::size_t> event_variant(std::string_view name);
std::string_view event_variant_name(std::size_t index);

// Told about every event an element receives, with the element's name.
using EventSink = std::function<void(std::string_view name, const lumbra2::input::Event& event)>;
// "NAME: <event text>".
std::string event_line(std::string_view name, const lumbra2::input::Event& event);

// The root's widget; the sink may be empty.
std::unique_ptr<lumbra2::widget::Widget> make_widget(const ElementDesc& root, EventSink sink);
// A box below the root (as wide as its column and 0 high without a size).
std::unique_ptr<lumbra2::widget::Widget> make_box(const ElementDesc& box, EventSink sink);
// The main window's root factory for AppBuilder.
lumbra2::app::RootFactory root_factory(const ElementDesc& root, EventSink sink);
// Inserts and mounts the tree's elements without an application, and lets
// its first rebuilds and restyles (with no sheet) settle; returns the root's
// id. Lay it out with `layout_in`.
lumbra2::core::ElementId build_into(lumbra2::widget::ElementTree& tree, const ElementDesc& root,
                                      EventSink sink = {});
// Lays the tree out in a window of `window` logical pixels.
void layout_in(lumbra2::widget::ElementTree& tree, lumbra2::core::ElementId root, lumbra2::widget::Size window);

// The name of the node that made the element (a box or a widget node).
std::optional<std::string_view> element_name(const lumbra2::widget::Element& element);

}  // namespace lumbra2_inspect::elements
