// tree: reconciliation, rebuild passes, event routing and the display-list
// walk of an element tree given as JSON nodes on stdin.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/tree/event_position.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {
namespace {

using nlohmann::json;
using lumbra2::input::Event;
using lumbra2::testing::RebuildingElement;
using lumbra2::testing::RebuildingWidget;
using lumbra2::testing::ScriptedElement;
using lumbra2::testing::TestWidget;
using namespace lumbra2::widget;
using support::format_f32;

// A malformed tool input; its text follows "error: ".
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An empty tag whose number makes TestWidget<Kind<0>> and TestWidget<Kind<1>> different C++ types.
// The letters A to H need this, because an element is stored with the type of the widget that made
// it.
template <int N>
struct Kind {};

// The fields a node may have, whatever its type; a misspelt one is an error instead of being
// ignored. A new field must be added here as well as where it is read. On an R node, classes and
// styles are accepted but not read.
const std::set<std::string> kNodeFields = {"type",  "name",   "children", "classes", "styles", "rect", "scroll",
                                           "flags", "active", "top_inset", "on",     "clip",   "hint", "translate"};

// Takes whole and fractional JSON numbers alike, but not a number written as a text. The caller's
// name for the value starts the message.
float number(const json& value, const std::string& what) {
  if (!value.is_number()) throw BadInput(what + " must be a number");
  return value.get<float>();
}

// The count must match exactly, so callers can index the result without checking its size.
std::vector<float> numbers(const json& value, std::size_t count, const std::string& what) {
  if (!value.is_array() || value.size() != count) {
    throw BadInput(what + " must be a list of " + std::to_string(count) + " numbers");
  }
  std::vector<float> out;
  for (const json& v : value) out.push_back(number(v, what));
  return out;
}

std::string fmt_point(Point p) { return "(" + format_f32(p.x) + ", " + format_f32(p.y) + ")"; }

// The ten cursor shapes style text names.
constexpr std::pair<std::string_view, CursorKind> kCursorNames[] = {
    {"default", CursorKind::Default},      {"pointer", CursorKind::Pointer},     {"text", CursorKind::Text},
    {"grab", CursorKind::Grab},            {"grabbing", CursorKind::Grabbing},   {"move", CursorKind::Move},
    {"not-allowed", CursorKind::NotAllowed}, {"crosshair", CursorKind::Crosshair}, {"col-resize", CursorKind::ColResize},
    {"row-resize", CursorKind::RowResize},
};

// A shape missing from the table prints as its enum number, so the state line still tells it
// apart.
std::string cursor_name(CursorKind kind) {
  for (const auto& [name, k] : kCursorNames) {
    if (k == kind) return std::string(name);
  }
  return std::to_string(static_cast<int>(kind));
}

std::vector<std::string> read_classes(const json& node) {
  std::vector<std::string> classes;
  if (!node.contains("classes")) return classes;
  if (!node["classes"].is_array()) throw BadInput("classes must be a list of texts");
  for (const json& c : node["classes"]) {
    if (!c.is_string()) throw BadInput("classes must be a list of texts");
    classes.push_back(c.get<std::string>());
  }
  return classes;
}

InlineStyles read_styles(const json& node) {
  InlineStyles styles;
  if (!node.contains("styles")) return styles;
  if (!node["styles"].is_object()) throw BadInput("styles must be an object");
  // The JSON library keeps an object's keys sorted, so the styles arrive in name order and not in
  // the order they were typed.
  for (const auto& [name, value] : node["styles"].items()) {
    if (value.is_number()) {
      styles.emplace_back(name, lumbra2::zss::StyleValue{value.get<float>()});
    } else if (value.is_string()) {
      styles.emplace_back(name, lumbra2::zss::StyleValue{value.get<std::string>()});
    } else {
      throw BadInput("a style value must be a number or a text");
    }
  }
  return styles;
}

using Action = std::function<void(const Event&, EventContext&, bool& handled)>;

// Splits the text into words and checks them now, then returns a closure that does the work when
// an event arrives. Bad actions therefore fail while the node is read. The self pointer is only
// stored here; it must stay valid as long as the closure and is read when the action runs.
Action parse_action(const std::string& text, ElementId* self) {
  std::vector<std::string> words;
  for (std::size_t pos = 0; pos < text.size();) {
    // With no further space, find gives npos and min turns it into the end of the text. Runs of
    // spaces give empty pieces, which are skipped: "cursor  text" is still two words.
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  if (words.empty()) throw BadInput("empty action");
  const std::string& verb = words[0];
  const auto arg = [&](std::size_t i) {
    float value = 0;
    const std::string& w = words.at(i);
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    // The whole word must be a number, so "12px" is refused although its start would parse.
    if (ec != std::errc() || end != w.data() + w.size()) throw BadInput("not a number in action: " + text);
    return value;
  };
  // The only action that marks the event as handled; the others leave the flag as they find it.
  if (verb == "handle" && words.size() == 1) return [](const Event&, EventContext&, bool& handled) { handled = true; };
  // For "open_overlay 10 20 100 50 modal" there are six words: the position is (10, 20), the size
  // 100 by 50, and the sixth word makes it modal. With five words it is not modal.
  if (verb == "open_overlay" && (words.size() == 5 || (words.size() == 6 && words[5] == "modal"))) {
    const Point position{arg(1), arg(2)};
    const Size size{arg(3), arg(4)};
    const bool modal = words.size() == 6;
    // Captures by value, since the parsed words are gone by the time the event comes.
    return [=](const Event&, EventContext& ctx, bool&) {
      ctx.open_overlay = modal;
      ctx.overlay_position = position;
      ctx.overlay_size = size;
    };
  }
  if (verb == "close_overlay" && words.size() == 1) {
    return [](const Event&, EventContext& ctx, bool&) { ctx.close_overlay = true; };
  }
  if (verb == "scroll_into_view" && words.size() == 1) {
    return [](const Event&, EventContext& ctx, bool&) { ctx.scroll_into_view = true; };
  }
  if (verb == "cursor" && words.size() == 2) {
    for (const auto& [name, kind] : kCursorNames) {
      // The name is resolved once here, so the closure carries only the shape.
      if (name == words[1]) return [kind](const Event&, EventContext& ctx, bool&) { ctx.cursor = kind; };
    }
    throw BadInput("unknown cursor " + words[1]);
  }
  if (verb == "drag" && words.size() == 2) {
    const std::string payload = words[1];
    return [payload, self](const Event& e, EventContext& ctx, bool&) {
      // The id is read through self at this moment: it did not exist when the action was parsed,
      // and the element's event closure stores it just before it runs the actions.
      ctx.start_drag(lumbra2::input::DragData{"text", payload, *self, std::nullopt});
      // An event without a position starts the drag at the origin.
      ctx.pointer = lumbra2::widget::tree::event_position(e).value_or(Point{0, 0});
    };
  }
  if (verb == "close" && words.size() == 1) {
    return [](const Event&, EventContext& ctx, bool&) { ctx.window_requests.request_close = true; };
  }
  throw BadInput("unknown action: " + text);
}

// Maps the names used under "on" to the place of each event type in the Event variant. The indexes
// are taken from real values, so they stay right if the variant's order changes. A kind missing
// here cannot be given actions.
const std::map<std::string, std::size_t> kEventKinds = {
    {"MouseMove", Event(lumbra2::input::MouseMove{}).index()},
    {"MouseDown", Event(lumbra2::input::MouseDown{}).index()},
    {"MouseUp", Event(lumbra2::input::MouseUp{}).index()},
    {"MouseWheel", Event(lumbra2::input::MouseWheel{}).index()},
    {"DoubleClick", Event(lumbra2::input::DoubleClick{}).index()},
    {"KeyDown", Event(lumbra2::input::KeyDown{}).index()},
    {"DragMove", Event(lumbra2::input::DragMove{}).index()},
};

// The way back, from the variant index to the word printed for it. These are the words the route
// subcommand takes, so the output reads like its arguments; an event without an entry prints as
// "event".
const std::map<std::size_t, std::string> kEventWords = {
    {Event(lumbra2::input::MouseMove{}).index(), "move"},   {Event(lumbra2::input::MouseDown{}).index(), "down"},
    {Event(lumbra2::input::MouseUp{}).index(), "up"},       {Event(lumbra2::input::MouseWheel{}).index(), "wheel"},
    {Event(lumbra2::input::DoubleClick{}).index(), "dbl"},  {Event(lumbra2::input::KeyDown{}).index(), "key"},
    {Event(lumbra2::input::DragMove{}).index(), "drag-move"},
};

// Reads nodes into widgets. Element answers come from the node's fields;
// `out` receives what the route subcommand prints.
class NodeReader {
 public:
  // May be null where no events are sent, as in reconcile, rebuild and draw. The pointer is used
  // without a check in the closures that answer events and ensure-visible calls. When it is given,
  // the vector must outlive the elements.
  explicit NodeReader(std::vector<std::string>* out) : out_(out) {}

  // Checks a node and builds its widget, going down into the children through fill. Field names
  // come first, then the type, then the element's answers, so the first problem in that order is
  // the one reported.
  std::unique_ptr<Widget> widget(const json& node) {
    if (!node.is_object()) throw BadInput("a node must be an object");
    for (const auto& [key, value] : node.items()) {
      if (!kNodeFields.contains(key)) throw BadInput("unknown field " + key);
    }
    if (!node.contains("type") || !node["type"].is_string()) throw BadInput("a node needs a type");
    const std::string type = node["type"];
    std::function<void(ScriptedElement&)> setup = element_setup(node);
    // A copy, because the node may belong to a temporary document while an R widget still needs
    // its children later.
    const json children = node.value("children", json::array());
    if (!children.is_array()) throw BadInput("children must be a list");

    if (type == "R") {
      // Builds its children on its first rebuild, from a copy of the nodes.
      auto w = std::make_unique<RebuildingWidget>(
          [this, children] {
            // Runs at rebuild time and calls back into this reader, so the reader must outlive the
            // tree. A bad node below an R is found only here, since reading the R itself checks no
            // more than that its children are a list.
            std::vector<std::unique_ptr<Widget>> built;
            for (const json& child : children) built.push_back(widget(child));
            return built;
          },
          "R");
      w->setup = std::move(setup);
      return w;
    }
    // One letter from A to H; "C" gives 2 and so a TestWidget<Kind<2>>. This check is what keeps
    // the index within the switch of letter_widget.
    if (type.size() != 1 || type[0] < 'A' || type[0] > 'H') throw BadInput("unknown type " + type);
    std::unique_ptr<Widget> w = letter_widget(type[0] - 'A');
    with_fields(*w, node, std::move(setup), children);
    return w;
  }

 private:
  template <int N>
  static std::unique_ptr<Widget> make_letter(std::string name) {
    return std::make_unique<TestWidget<Kind<N>>>(std::move(name));
  }
  // The template argument must be known when compiling, so the switch spells out one case for each
  // letter. The default stands for 7, as the caller has already limited the index to 0 through 7.
  static std::unique_ptr<Widget> letter_widget(int index) {
    const std::string name(1, static_cast<char>('A' + index));
    switch (index) {
      case 0: return make_letter<0>(name);
      case 1: return make_letter<1>(name);
      case 2: return make_letter<2>(name);
      case 3: return make_letter<3>(name);
      case 4: return make_letter<4>(name);
      case 5: return make_letter<5>(name);
      case 6: return make_letter<6>(name);
      default: return make_letter<7>(name);
    }
  }

  // Fills the widget if it is the one for N and returns false otherwise. The setup is a reference
  // and is moved from only after the cast succeeds, so the failed tries before it leave it whole
  // for the right one.
  template <int N>
  bool fill(Widget& w, const json& node, std::function<void(ScriptedElement&)>& setup, const json& children) {
    auto* test = dynamic_cast<TestWidget<Kind<N>>*>(&w);
    if (!test) return false;
    test->setup = std::move(setup);
    test->classes = read_classes(node);
    test->styles = read_styles(node);
    // Recursion to the next level; unlike the children of an R, these are built at once, so their
    // errors come up while the root is read.
    for (const json& child : children) test->children.push_back(widget(child));
    return true;
  }

  // Finds the widget's concrete type by trying each number in turn. The || chain stops at the
  // first fill that returns true, so the children are built once. A new letter needs an entry
  // here, in the switch and in the type check.
  void with_fields(Widget& w, const json& node, std::function<void(ScriptedElement&)> setup, const json& children) {
    (fill<0>(w, node, setup, children) || fill<1>(w, node, setup, children) || fill<2>(w, node, setup, children) ||
     fill<3>(w, node, setup, children) || fill<4>(w, node, setup, children) || fill<5>(w, node, setup, children) ||
     fill<6>(w, node, setup, children) || fill<7>(w, node, setup, children));
  }

  // The element's answers, read now so that bad input fails before any
  // element exists.
  std::function<void(ScriptedElement&)> element_setup(const json& node) {
    struct Answers {
      Rect rect;
      Point scroll;
      std::optional<LayoutHint> hint;
      std::optional<std::array<float, 4>> clip;
      std::optional<Point> translate;
      std::size_t active = kAllChildren;
      bool intercept = false, passthrough = false, hidden = false, scroll_container = false, drop_target = false;
      std::map<std::size_t, std::vector<Action>> on;
    };
    // Shared, because both the setup closure and the event closure it installs read the answers,
    // and the elements outlive this call.
    auto answers = std::make_shared<Answers>();
    // Zero until the first event. The drag action holds a plain pointer to this number, and the
    // closures below hold the shared pointer that keeps it alive.
    auto self = std::make_shared<ElementId>(0);
    if (node.contains("rect")) {
      const auto r = numbers(node["rect"], 4, "rect");
      answers->rect = {r[0], r[1], r[2], r[3]};
    }
    if (node.contains("scroll")) {
      const auto s = numbers(node["scroll"], 2, "scroll");
      answers->scroll = {s[0], s[1]};
    }
    if (node.contains("clip")) {
      const auto c = numbers(node["clip"], 4, "clip");
      answers->clip = std::array<float, 4>{c[0], c[1], c[2], c[3]};
    }
    if (node.contains("translate")) {
      const auto t = numbers(node["translate"], 2, "translate");
      answers->translate = Point{t[0], t[1]};
    }
    // Without the field all children are active. A fraction is cut off, so 1.7 picks 1; negative
    // values are refused because the result is unsigned.
    if (node.contains("active")) {
      const float a = number(node["active"], "active");
      if (a < 0) throw BadInput("active must not be negative");
      answers->active = static_cast<std::size_t>(a);
    }
    if (node.contains("top_inset")) {
      // Only the second of the four inset values is set. A "hint" field on the same node is read
      // after this and replaces it.
      answers->hint = LayoutHint::Scroll{{0, number(node["top_inset"], "top_inset"), 0, 0}, false, true};
    }
    if (node.contains("hint")) {
      const json& h = node["hint"];
      // Comparing JSON with a text is false for any other kind of value, so a number or a list
      // ends in the error below without a separate type check.
      if (h == "Stack") {
        answers->hint = LayoutHint::Stack{};
      } else if (h == "Portal") {
        answers->hint = LayoutHint::Portal{};
      } else if (h == "Tooltip") {
        answers->hint = LayoutHint::Tooltip{};
      } else {
        throw BadInput("hint must be Stack, Portal or Tooltip");
      }
    }
    if (node.contains("flags")) {
      if (!node["flags"].is_array()) throw BadInput("flags must be a list of texts");
      for (const json& f : node["flags"]) {
        if (f == "intercept") {
          answers->intercept = true;
        } else if (f == "passthrough") {
          answers->passthrough = true;
        } else if (f == "hidden") {
          answers->hidden = true;
        } else if (f == "scroll_container") {
          answers->scroll_container = true;
        } else if (f == "drop_target") {
          answers->drop_target = true;
        } else {
          throw BadInput("unknown flag " + f.dump());
        }
      }
    }
    if (node.contains("on")) {
      if (!node["on"].is_object()) throw BadInput("on must be an object");
      for (const auto& [kind, actions] : node["on"].items()) {
        const auto k = kEventKinds.find(kind);
        if (k == kEventKinds.end()) throw BadInput("unknown event kind " + kind);
        if (!actions.is_array()) throw BadInput("the actions of " + kind + " must be a list of texts");
        for (const json& a : actions) {
          if (!a.is_string()) throw BadInput("the actions of " + kind + " must be a list of texts");
          // Actions keep the order of the list, and the event closure runs them in that order.
          answers->on[k->second].push_back(parse_action(a, self.get()));
        }
      }
    }
    // Copied to a local so that the closures hold the output pointer itself and not this reader.
    std::vector<std::string>* out = out_;
    // Copies the answers into each element it is given. Optional ones are written only when the
    // node had them, so the element otherwise keeps its own default; rect, scroll, active and the
    // flags are always written.
    return [answers, self, out](ScriptedElement& e) {
      e.rect = answers->rect;
      e.scroll = answers->scroll;
      if (answers->hint) e.hint = *answers->hint;
      if (answers->clip) {
        // The clip field does two things: its presence turns clipping on, and its four numbers
        // become the radii.
        e.clips = true;
        e.radii = *answers->clip;
      }
      e.active = answers->active;
      if (answers->translate) e.fields = lumbra2::testing::translated_fields(answers->translate->x, answers->translate->y);
      e.intercept = answers->intercept;
      e.passthrough = answers->passthrough;
      e.visible = !answers->hidden;
      e.scroll_container = answers->scroll_container;
      e.drop_target = answers->drop_target;
      e.draws = true;
      // Points at the element that owns the closure, so it lasts as long as the closure stays in
      // that element.
      ScriptedElement* element = &e;
      e.on_event = [answers, self, out, element](const Event& event, EventContext& ctx) {
        *self = element->id();
        bool handled = false;
        // Looks up the actions by the event's variant index. An event without actions is still
        // logged below, as unhandled, so the output shows each element the routing reached.
        if (const auto actions = answers->on.find(event.index()); actions != answers->on.end()) {
          for (const Action& action : actions->second) action(event, ctx, handled);
        }
        const auto word = kEventWords.find(event.index());
        std::string line = (word != kEventWords.end() ? word->second : std::string("event")) + " -> " +
                           std::to_string(element->id());
        if (const std::optional<Point> p = lumbra2::widget::tree::event_position(event)) line += " " + fmt_point(*p);
        // Pushed after the actions have run, because only then is the handled flag final. A line
        // has the form "down -> 3", the position if the event has one, and the outcome.
        out->push_back(line + (handled ? " handled" : " unhandled"));
        return handled;
      };
      e.on_ensure_visible = [out, element](const Rect& r) {
        out->push_back("ensure_visible " + std::to_string(element->id()) + " y=" + format_f32(r.y) +
                       " h=" + format_f32(r.height));
      };
    };
  }

  std::vector<std::string>* out_;
};

// Turns a parse error into BadInput, so that its message says the text was not JSON.
json read_json() {
  try {
    return json::parse(read_stdin());
  } catch (const json::parse_error& e) {
    throw BadInput(std::string("not JSON: ") + e.what());
  }
}

// Inserts the root node's element and mounts it.
ElementId insert_root(ElementTree& tree, const Widget& widget) {
  // The type is taken from the object that as_any returns: typeid through a reference to a
  // polymorphic class gives the concrete class, not Widget.
  const Widget& concrete = widget.as_any();
  const ElementId id =
      tree.insert_with_type_id(widget.create_element(), std::nullopt, std::type_index(typeid(concrete)));
  // Mounting comes second because it needs the id that the insertion hands out.
  widget.mount(tree, id);
  return id;
}

// Rebuilds until nothing is left to rebuild (bounded, for closures that
// never settle).
void settle(ElementTree& tree, ElementId root) {
  // The condition does the work: each call is one rebuild pass, and the first that returns false
  // ends the loop. After 100 passes it goes on with the tree as it is.
  for (int i = 0; i < 100 && tree.rebuild_if_needed(root); ++i) {
  }
}

// Prints parents before children, two spaces deeper for each level. The extra callback adds the
// caller's own text to each line, and an id no longer in storage prints nothing.
void print_tree(ElementTree& tree, ElementId id, int depth, const std::function<std::string(ElementId)>& extra) {
  const ElementNode* node = tree.storage.get(id);
  if (!node) return;
  out(std::string(2 * depth, ' ') + std::string(node->element->element_type_name()) + " " + std::to_string(id) +
      extra(id));
  for (ElementId child : node->children()) print_tree(tree, child, depth + 1, extra);
}

// Builds a tree from the "before" nodes, swaps in the "after" nodes under the same root and
// rebuilds, then prints which elements were kept, which are new and which are gone.
int reconcile(std::span<const std::string_view> args) {
  if (!args.empty()) return usage_error("tree");
  const json input = read_json();
  // The size test refuses any key besides the two.
  if (!input.is_object() || !input.contains("before") || !input.contains("after") || input.size() != 2) {
    throw BadInput("expected {\"before\": [...], \"after\": [...]}");
  }
  for (const char* side : {"before", "after"}) {
    if (!input[side].is_array()) throw BadInput(std::string(side) + " must be a list of nodes");
  }
  NodeReader reader(nullptr);
  // Read both sides once up front so that bad nodes fail before anything runs.
  for (const char* side : {"before", "after"}) {
    for (const json& node : input[side]) (void)reader.widget(node);
  }
  // The root's build closure refers to this variable, so assigning "after" to it later changes
  // what the next rebuild of the root produces.
  json current = input["before"];
  const RebuildingWidget root_widget(
      [&] {
        std::vector<std::unique_ptr<Widget>> built;
        for (const json& node : current) built.push_back(reader.widget(node));
        return built;
      },
      "R");
  ElementTree tree;
  const ElementId root = insert_root(tree, root_widget);
  settle(tree, root);

  // Copied out of the tree, since the second pass changes the storage whose keys these are.
  const std::vector<ElementId> before_ids(tree.storage.keys().begin(), tree.storage.keys().end());
  // Wipes the marks left by the first build, so that the dirty words and restyle notes printed at
  // the end come from the second pass alone.
  for (ElementNode& node : tree.storage) {
    node.element->clear_dirty(kDirtyAll);
    node.needs_restyle = false;
  }
  current = input["after"];
  // The element is told to rebuild and the root is put in the pending set before settle runs. The
  // new value of current must already be in place, as the build closure reads it then.
  lumbra2::testing::element_of<RebuildingElement>(tree, root)->force_rebuild();
  tree.rebuild_pending.insert(root);
  settle(tree, root);

  const std::set<ElementId> before(before_ids.begin(), before_ids.end());
  print_tree(tree, root, 0, [&](ElementId id) {
    const auto* e = lumbra2::testing::element_of<ScriptedElement>(tree, id);
    std::string text = before.contains(id) ? " kept" : " new";
    // An element that is not a ScriptedElement prints 0 here, as it has no dirty word to read
    // through this type.
    text += " dirty=" + std::to_string(e ? e->dirty_word() : 0);
    if (tree.storage.get(id)->needs_restyle) text += " restyle";
    return text;
  });
  std::string removed;
  // The ids come from a set, so they are listed in ascending order; a dash stands for none
  // removed.
  for (ElementId id : before) {
    if (!tree.storage.get(id)) removed += (removed.empty() ? "" : " ") + std::to_string(id);
  }
  out("removed " + (removed.empty() ? std::string("-") : removed));
  return 0;
}

// A missing option means one call, while an empty result means a bad value. The whole text must be
// a number of at least 1, so "0", "3x" and an empty text are refused.
std::optional<int> calls_option(const ParsedArgs& parsed) {
  const std::optional<std::string_view> text = parsed.value("--calls");
  if (!text) return 1;
  int n = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size() || n < 1) return std::nullopt;
  return n;
}

// Makes a fixed number of rebuild calls and prints the tree's counts after each. It does not
// settle the tree first, so the passes that the other subcommands run silently can be seen one by
// one.
int rebuild(std::span<const std::string_view> args) {
  constexpr OptionSpec kSpecs[] = {{"--calls", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("tree", error);
  if (!parsed->positional().empty()) return usage_error("tree");
  const std::optional<int> calls = calls_option(*parsed);
  if (!calls) return usage_error("tree", "--calls takes a positive whole number");

  NodeReader reader(nullptr);
  // The parsed document is a temporary that ends with this statement, so the widgets may keep only
  // copies of what they read from it.
  const std::unique_ptr<Widget> root_widget = reader.widget(read_json());
  ElementTree tree;
  const ElementId root = insert_root(tree, *root_widget);
  // Goes on after a call that rebuilt nothing, so --calls 3 always gives three lines.
  for (int k = 1; k <= *calls; ++k) {
    const bool rebuilt = tree.rebuild_if_needed(root);
    out("call " + std::to_string(k) + " rebuilt=" + (rebuilt ? "true" : "false") +
        " elements=" + std::to_string(tree.storage.size()) + " pending=" + std::to_string(tree.rebuild_pending.size()));
  }
  return 0;
}

// Tries each key by its printed name, so the names accepted are exactly those to_string gives. The
// loop stops one short of the variant count, and the last variant cannot be named this way.
std::optional<lumbra2::input::Key> key_named(std::string_view name) {
  for (std::size_t i = 0; i + 1 < lumbra2::input::kKeyVariantCount; ++i) {
    const lumbra2::input::Key key(static_cast<lumbra2::input::Key::Name>(i));
    if (lumbra2::input::to_string(key) == name) return key;
  }
  return std::nullopt;
}

std::string id_or_dash(const std::optional<ElementId>& id) { return id ? std::to_string(*id) : "-"; }

// Puts the tree's state after one event on a single line. The leading "=" tells it from the lines
// the elements logged for the same event, and a dash or empty brackets stand for what is not set.
std::string state_line(const ElementTree& tree, bool handled) {
  std::string hover;
  for (ElementId id : tree.hover_path) hover += (hover.empty() ? "" : " ") + std::to_string(id);
  std::string overlays;
  for (const OverlayEntry& e : tree.overlay_stack) {
    if (!overlays.empty()) overlays += ", ";
    overlays += std::to_string(e.element) + "@(" + format_f32(e.position.x) + "," + format_f32(e.position.y) + ") " +
                format_f32(e.size.width) + "x" + format_f32(e.size.height) + (e.modal ? " modal" : " -") +
                (e.requested ? " requested" : " -");
  }
  const WindowRequests& r = tree.window_requests;
  // Pairs each request flag with its printed word. The order here is the order in the output, and
  // a flag without a row would never show.
  const std::pair<bool, const char*> requests[] = {
      {r.request_window_drag, "window_drag"},   {r.request_close, "close"},
      {r.request_minimize, "minimize"},         {r.request_toggle_maximize, "toggle_maximize"},
      {r.request_toggle_fullscreen, "toggle_fullscreen"}, {r.request_hide, "hide"},
      {r.request_show, "show"},                 {r.request_toggle_visibility, "toggle_visibility"},
  };
  std::string asked;
  for (const auto& [set, name] : requests) {
    if (set) asked += (asked.empty() ? "" : " ") + std::string(name);
  }
  return std::string("= handled=") + (handled ? "true" : "false") + " pressed=" + id_or_dash(tree.pressed) +
         " last_click=" + id_or_dash(tree.last_click) + " hover=[" + hover + "] overlays=[" + overlays +
         "] cursor=" + (tree.cursor ? cursor_name(*tree.cursor) : "-") + " requests=[" + asked + "]";
}

// Reads the events from the arguments and the tree from stdin, then sends the events one after
// another, printing what the elements logged and the state after each.
int route(std::span<const std::string_view> args) {
  std::vector<std::string> lines;
  NodeReader reader(&lines);
  // The events first: a usage error needs no input.
  struct Step {
    Event event;
    // Marks the events that go through the tree's drag dispatch instead of handle_event.
    bool drag = false;
  };
  std::vector<Step> steps;
  // Gives nothing both past the end of the arguments and for a word that is not wholly a number,
  // so it can be called ahead without checking how many words are left.
  const auto coordinate = [&](std::size_t i) -> std::optional<float> {
    if (i >= args.size()) return std::nullopt;
    float value = 0;
    const auto [end, ec] = std::from_chars(args[i].data(), args[i].data() + args[i].size(), value);
    if (ec != std::errc() || end != args[i].data() + args[i].size()) return std::nullopt;
    return value;
  };
  using namespace lumbra2::input;
  for (std::size_t i = 0; i < args.size();) {
    const std::string_view word = args[i];
    const auto x = coordinate(i + 1);
    const auto y = coordinate(i + 2);
    // Must come before the test of x and y, because the word after it is a name and would fail as
    // a coordinate. It uses two words, not three.
    if (word == "key") {
      const auto key = i + 1 < args.size() ? key_named(args[i + 1]) : std::nullopt;
      if (!key) return usage_error("tree", "key takes a key name");
      steps.push_back({KeyDown{*key}});
      i += 2;
      continue;
    }
    // Tested before the event word itself, so an unknown word without two numbers after it gets
    // this message.
    if (!x || !y) return usage_error("tree", std::string(word) + " takes X Y");
    const Point p{*x, *y};
    if (word == "down") {
      steps.push_back({MouseDown{MouseButton::Left, p}});
    } else if (word == "up") {
      steps.push_back({MouseUp{MouseButton::Left, p}});
    } else if (word == "move") {
      steps.push_back({MouseMove{p}});
    } else if (word == "dbl") {
      steps.push_back({DoubleClick{MouseButton::Left, p}});
    } else if (word == "drag-move") {
      // The drag data stays empty here; it is filled in from the running drag when the step is
      // sent.
      steps.push_back({DragMove{p, {}}, true});
    } else if (word == "wheel") {
      const auto dy = coordinate(i + 3);
      if (!dy) return usage_error("tree", "wheel takes X Y DY");
      steps.push_back({MouseWheel{*dy, 0, p}});
      // The wheel has one word more than the others. "wheel 10 20 5" puts the pointer at (10, 20)
      // with a delta of 5 and moves i on by four: one here and three below.
      ++i;
    } else {
      return usage_error("tree", "unknown event " + std::string(word));
    }
    i += 3;
  }
  if (steps.empty()) return usage_error("tree", "no events");

  const std::unique_ptr<Widget> root_widget = reader.widget(read_json());
  ElementTree tree;
  const ElementId root = insert_root(tree, *root_widget);
  settle(tree, root);
  // All steps act on the same tree, so what one event leaves behind, such as the pressed element,
  // the hover path or a drag, is there for the next.
  for (Step& step : steps) {
    bool handled = false;
    if (step.drag) {
      // As the window does during a drag: move it, then tell the drop targets.
      DragMove moved = std::get<DragMove>(step.event);
      // With no drag under way the event is still sent, with its empty data.
      if (tree.drag) {
        tree.drag->current = moved.position;
        moved.data = tree.drag->data;
      }
      handled = tree.dispatch_drag_event(moved);
    } else {
      handled = tree.handle_event(root, step.event);
    }
    for (const std::string& line : lines) out(line);
    // Emptied for the next event, so that each state line follows only the lines of its own event.
    lines.clear();
    out(state_line(tree, handled));
  }
  return 0;
}

// Splits at the first "x": "800x600" gives a width of 800 and a height of 600. Without the option
// the size is 1280 by 720; an empty result means the text was malformed.
std::optional<Size> viewport_option(const ParsedArgs& parsed) {
  const std::optional<std::string_view> text = parsed.value("--viewport");
  if (!text) return Size{1280, 720};
  const std::size_t x = text->find('x');
  if (x == std::string_view::npos) return std::nullopt;
  float w = 0, h = 0;
  const std::string_view a = text->substr(0, x), b = text->substr(x + 1);
  const auto r1 = std::from_chars(a.data(), a.data() + a.size(), w);
  const auto r2 = std::from_chars(b.data(), b.data() + b.size(), h);
  // Both halves must be read to their end, which also refuses an empty half such as in "800x".
  if (r1.ec != std::errc() || r1.ptr != a.data() + a.size() || r2.ec != std::errc() || r2.ptr != b.data() + b.size()) {
    return std::nullopt;
  }
  return Size{w, h};
}

// Builds the display list of a settled tree and prints its commands, followed by how many elements
// the walk visited, culled and found invisible.
int draw(std::span<const std::string_view> args) {
  constexpr OptionSpec kSpecs[] = {{"--viewport", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error("tree", error);
  if (!parsed->positional().empty()) return usage_error("tree");
  const std::optional<Size> viewport = viewport_option(*parsed);
  if (!viewport) return usage_error("tree", "--viewport takes WxH");

  // The walk's counters are kept only while profiling.
  setenv("LUMBRA_PROFILE", "1", 1);
  NodeReader reader(nullptr);
  const std::unique_ptr<Widget> root_widget = reader.widget(read_json());
  ElementTree tree;
  const ElementId root = insert_root(tree, *root_widget);
  settle(tree, root);

  lumbra2::perf::PerfCounters& counters = lumbra2::perf::thread_counters();
  using lumbra2::perf::PerfCounter;
  // The counters are running totals for the thread, so they are read just before the walk and
  // subtracted afterwards: 5 before and 12 after print as 7. Settling comes first to keep its work
  // out of the difference.
  const auto visits = counters[PerfCounter::DlVisits];
  const auto culled = counters[PerfCounter::DlCulled];
  const auto invisible = counters[PerfCounter::DlInvisible];
  lumbra2::render::DisplayList list;
  // The viewport starts at the origin and is passed to the walk as its visible area.
  tree.build_display_list(root, list, Rect{0, 0, viewport->width, viewport->height});
  for (const std::string& line : lumbra2::testing::describe_commands(list)) out(line);
  out("visits=" + std::to_string(counters[PerfCounter::DlVisits] - visits) +
      " culled=" + std::to_string(counters[PerfCounter::DlCulled] - culled) +
      " invisible=" + std::to_string(counters[PerfCounter::DlInvisible] - invisible));
  return 0;
}

int tree_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("tree");
  const std::string_view sub = args[0];
  const auto rest = args.subspan(1);
  // The subcommands throw for bad input from deep within the node reader, and the handlers here
  // turn that into an error message and a failing status. JSON errors other than parse errors,
  // such as a failed conversion, have their own handler.
  try {
    if (sub == "reconcile") return reconcile(rest);
    if (sub == "rebuild") return rebuild(rest);
    if (sub == "route") return route(rest);
    if (sub == "draw") return draw(rest);
  } catch (const BadInput& e) {
    return fail(e.what());
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  // Reached when the first word is none of the four subcommands.
  return usage_error("tree");
}

// Defining this object is what makes the group known under its name; tree_main is referred to
// nowhere else here. The usage text must be kept in step with the subcommands by hand.
const GroupRegistration kTree("tree",
                              "tree reconcile < {\"before\": [NODES], \"after\": [NODES]}\n"
                              "tree rebuild [--calls N] < NODE\n"
                              "tree route EVENT... < NODE  (down|up|move|dbl|drag-move X Y, wheel X Y DY, key NAME)\n"
                              "tree draw [--viewport WxH] < NODE",
                              tree_main);

}  // namespace
}  // namespace lumbra2_inspect
