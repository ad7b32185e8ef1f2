// The widget form's overlay widgets: FloatingWindow, Dialog, ConfirmDialog,
// PopupMenu, PopupPanel and Portal.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/overlay/dialog.hpp"
#include "lumbra2/widgets/overlay/floating_window.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"
#include "lumbra2/widgets/overlay/portal.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

namespace ov = lumbra2::widgets::overlay;
using lumbra2::widget::PortalAnchor;

// Turns JSON nodes into floating windows, dialogs, popup menus, popup panels and portals. Each
// registration pairs a constructor with method handlers that convert their arguments and pass the
// builder on by move. Whether an overlay is open, and where a menu or panel is anchored, is given
// as a typed signal rather than a fixed value, so the widget is tied to state held outside it.
// Events flow the other way: closing, clicking and selecting run callbacks made here, several of
// which write a line to the session's log. The tables below give the spellings accepted for
// placements and anchors.
constexpr std::array<std::pair<std::string_view, ov::MenuPlacement>, 3> kMenuPlacements{{
    {"AtPoint", ov::MenuPlacement::AtPoint},
    {"BelowLeft", ov::MenuPlacement::BelowLeft},
    {"BelowRight", ov::MenuPlacement::BelowRight},
}};
// Not interchangeable with the menu's table: "AtAnchor" is accepted only here and "AtPoint" only
// there, while the two Below names appear in both but map to different enum types.
constexpr std::array<std::pair<std::string_view, ov::PanelPlacement>, 3> kPanelPlacements{{
    {"AtAnchor", ov::PanelPlacement::AtAnchor},
    {"BelowLeft", ov::PanelPlacement::BelowLeft},
    {"BelowRight", ov::PanelPlacement::BelowRight},
}};
// The array size must follow the rows. Too many rows do not compile, but a size larger than the
// rows compiles and leaves entries with an empty name.
constexpr std::array<std::pair<std::string_view, PortalAnchor>, 4> kAnchors{{
    {"Center", PortalAnchor::Center},
    {"BottomRight", PortalAnchor::BottomRight},
    {"TopRight", PortalAnchor::TopRight},
    {"BottomLeft", PortalAnchor::BottomLeft},
}};

// `NODE: method` when run.
std::function<void()> logged(const Args& a, std::string_view method) { return a.callback<>(method); }

// --- FloatingWindow ----------------------------------------------------------

const Registration<ov::FloatingWindow> kFloatingWindow =
    Registration<ov::FloatingWindow>("FloatingWindow",
                                     [](const Args& a) {
                                       // The text is the one required argument; the rest of the
                                       // window is set by the methods below.
                                       a.count(1);
                                       return ov::FloatingWindow(a.text(0));
                                     })
        .method("icon",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).icon(a.text(0));
                })
        .method("on_close",
                [](ov::FloatingWindow w, const Args& a) { return std::move(w).on_close(logged(a, "on_close")); })
        .method("open",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).open(a.typed_signal<BoolSignal>(0));
                })
        .method("position",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  // The position is a signal of a point, so this method takes no pair of numbers
                  // the way size does.
                  return std::move(w).position(a.typed_signal<PointSignal>(0));
                })
        .method("size",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(2);
                  return std::move(w).size(a.number(0), a.number(1));
                })
        .method("size_signal",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  // The counterpart of size above: that one passes two fixed numbers, this one a
                  // signal that carries the extent.
                  return std::move(w).size_signal(a.typed_signal<ExtentSignal>(0));
                })
        .method("closable",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).closable(a.boolean(0));
                })
        .method("center_on_open",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).center_on_open(a.boolean(0));
                })
        .method("drag_anywhere",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).drag_anywhere(a.boolean(0));
                })
        .method("resizable",
                [](ov::FloatingWindow w, const Args& a) {
                  a.count(1);
                  return std::move(w).resizable(a.boolean(0));
                })
        .child([](ov::FloatingWindow w, NodeWidget child) { return std::move(w).child(std::move(child)); });

// --- Dialog and ConfirmDialog ------------------------------------------------

ov::Dialog dialog_open(ov::Dialog w, const Args& a) {
  // Used by Dialog alone. ConfirmDialog takes its open signal as a constructor argument instead.
  a.count(1);
  return std::move(w).open(a.typed_signal<BoolSignal>(0));
}
// Shared by both registrations below, which is possible because ConfirmDialog also yields an
// ov::Dialog.
ov::Dialog dialog_on_close(ov::Dialog w, const Args& a) { return std::move(w).on_close(logged(a, "on_close")); }

const Registration<ov::Dialog> kDialog =
    Registration<ov::Dialog>("Dialog",
                             [](const Args& a) {
                               a.count(1);
                               return ov::Dialog(a.text(0));
                             })
        .method("content",
                [](ov::Dialog w, const Args& a) {
                  a.count(1);
                  return std::move(w).content(a.text(0));
                })
        .method("icon",
                [](ov::Dialog w, const Args& a) {
                  a.count(1);
                  return std::move(w).icon(a.text(0));
                })
        .method("width",
                [](ov::Dialog w, const Args& a) {
                  a.count(1);
                  return std::move(w).width(a.dimension(0));
                })
        .method("open", dialog_open)
        .method("on_close", dialog_on_close)
        // [LABEL, PRIMARY]: `NODE: action "LABEL"` when clicked.
        .method("action", [](ov::Dialog w, const Args& a) {
          // The second argument is optional, so both counts must pass here.
          a.count(1, 2);
          const std::string label = a.text(0);
          // The size test comes first so that argument 1 is read only when it exists. With just a
          // label, primary is false.
          const bool primary = a.size() == 2 && a.boolean(1);
          // Built now because the click comes after this call has returned. The lambda captures
          // the finished text by value and keeps no reference to the arguments.
          const std::string line = a.node_name() + ": action " + arg_form(label);
          return std::move(w).action(ov::DialogAction(label, [line] { session().say(line); }, primary));
        });

// [TITLE, MESSAGE, {"signal": OPEN}]: `NODE: result true|false`.
const Registration<ov::Dialog> kConfirmDialog =
    Registration<ov::Dialog>("ConfirmDialog",
                             [](const Args& a) {
                               a.count(3);
                               // Only the front of the line can be prepared here. The answer is
                               // known when the callback runs, which then adds true or false.
                               const std::string head = a.node_name() + ": result ";
                               // The factory returns a plain ov::Dialog, hence the registration's
                               // type. Of the dialog methods only on_close is offered under this
                               // name, so content, icon, width and action are not registered for
                               // it.
                               return ov::ConfirmDialog::new_(a.text(0), a.text(1), a.typed_signal<BoolSignal>(2),
                                                              [head](bool v) { session().say(head + arg_form(v)); });
                             })
        .method("on_close", dialog_on_close);

// --- PopupMenu ---------------------------------------------------------------

ov::MenuItem menu_item(const Args& a, const json& v) {
  // Built once, on the first call, and then reused for every item.
  static const std::set<std::string, std::less<>> kKeys = {"id", "label", "icon", "shortcut", "disabled", "separator"};
  if (!v.is_object()) a.fail("an item must be an object, got " + v.dump());
  ov::MenuItem item;
  // All fields are checked before any is read. The reads below depend on that: value() and get()
  // throw on a wrong type, and here the failure can name the field instead.
  for (const auto& [key, value] : v.items()) {
    if (!kKeys.contains(key)) a.fail("unknown item field " + key);
    // Two of the six fields are flags and the other four texts, so one test covers both kinds.
    // {"disabled": "yes"} fails as not true or false, and {"label": 3} fails as not a text.
    const bool flag = key == "disabled" || key == "separator";
    if (flag ? !value.is_boolean() : !value.is_string()) {
      a.fail("item field " + key + (flag ? " must be true or false" : " must be a text"));
    }
  }
  // No field is required. {"separator": true} alone is a valid item and gets an empty id and an
  // empty label.
  item.id = v.value("id", "");
  item.label = v.value("label", "");
  // Assigned only when present, so an absent icon or shortcut keeps whatever MenuItem starts with.
  if (v.contains("icon")) item.icon = v["icon"].get<std::string>();
  if (v.contains("shortcut")) item.shortcut = v["shortcut"].get<std::string>();
  item.disabled = v.value("disabled", false);
  item.separator = v.value("separator", false);
  return item;
}

// A menu takes no child widgets here. Its entries come as data through items, each turned into a
// MenuItem by menu_item.
const Registration<ov::PopupMenu> kPopupMenu =
    Registration<ov::PopupMenu>("PopupMenu",
                                [](const Args& a) {
                                  a.count(0);
                                  return ov::PopupMenu();
                                })
        .method("items",
                [](ov::PopupMenu w, const Args& a) {
                  a.count(1);
                  if (!a.at(0).is_array()) a.fail("expected a list of items, got " + a.at(0).dump());
                  std::vector<ov::MenuItem> items;
                  // Entries keep their order in the list, and one bad entry fails the whole call.
                  // An empty list is valid and passes an empty vector.
                  for (const json& v : a.at(0)) items.push_back(menu_item(a, v));
                  return std::move(w).items(std::move(items));
                })
        .method("on_select",
                [](ov::PopupMenu w, const Args& a) {
                  // The logging callback wants a std::string while the menu hands over a
                  // string_view, so the lambda below converts between them. It holds log by value
                  // because a selection happens after this handler has returned.
                  const std::function<void(std::string)> log = a.callback<std::string>("on_select");
                  return std::move(w).on_select([log](std::string_view id) { log(std::string(id)); });
                })
        .method("open",
                [](ov::PopupMenu w, const Args& a) {
                  a.count(1);
                  return std::move(w).open(a.typed_signal<BoolSignal>(0));
                })
        .method("anchor",
                [](ov::PopupMenu w, const Args& a) {
                  a.count(1);
                  // The anchor is a signal of a rectangle, whereas position below takes a signal
                  // of a point. The two are separate calls, and neither replaces the other here.
                  return std::move(w).anchor(a.typed_signal<RectSignal>(0));
                })
        .method("position",
                [](ov::PopupMenu w, const Args& a) {
                  a.count(1);
                  return std::move(w).position(a.typed_signal<PointSignal>(0));
                })
        .method("placement",
                [](ov::PopupMenu w, const Args& a) {
                  a.count(1);
                  // The name is looked up in the menu's own table, so the panel's "AtAnchor" is
                  // not among the accepted spellings.
                  return std::move(w).placement(a.enumerator<ov::MenuPlacement>(0, kMenuPlacements));
                })
        .method("min_width", [](ov::PopupMenu w, const Args& a) {
          a.count(1);
          return std::move(w).min_width(a.number(0));
        });

// --- PopupPanel --------------------------------------------------------------

const Registration<ov::PopupPanel> kPopupPanel =
    Registration<ov::PopupPanel>("PopupPanel",
                                 [](const Args& a) {
                                   // Starts empty like PopupMenu, but its content comes from child
                                   // nodes rather than a list of items.
                                   a.count(0);
                                   return ov::PopupPanel();
                                 })
        .method("class",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  // The node's method is spelled "class", which is a C++ keyword, so the builder's
                  // method carries a trailing underscore.
                  return std::move(w).class_(a.text(0));
                })
        .method("open",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  return std::move(w).open(a.typed_signal<BoolSignal>(0));
                })
        .method("anchor",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  return std::move(w).anchor(a.typed_signal<RectSignal>(0));
                })
        .method("on_close", [](ov::PopupPanel w, const Args& a) { return std::move(w).on_close(logged(a, "on_close")); })
        .method("min_width",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  return std::move(w).min_width(a.number(0));
                })
        .method("max_height",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  // Read as a plain number, as min_width is, and not as a dimension like Portal's
                  // width.
                  return std::move(w).max_height(a.number(0));
                })
        .method("placement",
                [](ov::PopupPanel w, const Args& a) {
                  a.count(1);
                  return std::move(w).placement(a.enumerator<ov::PanelPlacement>(0, kPanelPlacements));
                })
        .child([](ov::PopupPanel w, NodeWidget child) { return std::move(w).child(std::move(child)); });

// --- Portal ------------------------------------------------------------------

const Registration<ov::Portal> kPortal =
    Registration<ov::Portal>("Portal",
                             [](const Args& a) {
                               a.count(0);
                               return ov::Portal();
                             })
        .method("open",
                [](ov::Portal w, const Args& a) {
                  a.count(1);
                  return std::move(w).open(a.typed_signal<BoolSignal>(0));
                })
        // Pixels, "N%" or "auto".
        .method("width",
                [](ov::Portal w, const Args& a) {
                  a.count(1);
                  // Has to come before the dimension is read, as "auto" is expressed by nullopt
                  // and not by a dimension. Comparing json values needs no type check first: a
                  // number is simply unequal to the text and falls through.
                  if (a.at(0) == json("auto")) return std::move(w).width(std::nullopt);
                  return std::move(w).width(a.dimension(0));
                })
        // [NAME] for Center, [NAME, MARGIN_A, MARGIN_B] for a corner.
        .method("anchor",
                [](ov::Portal w, const Args& a) {
                  // This first check only ensures that a name is there to read. The exact count
                  // depends on that name and is checked again below.
                  a.count(1, 3);
                  // Two types share this name. The unqualified one is the kind from
                  // lumbra2::widget, brought in by the using line; ov::PortalAnchor below is the
                  // value that joins a kind with two margins.
                  const PortalAnchor kind = a.enumerator<PortalAnchor>(0, kAnchors);
                  if (kind == PortalAnchor::Center) {
                    // Center has no margins, so ["Center", 8, 8] passes the first check and fails
                    // here.
                    a.count(1);
                    return std::move(w).anchor(ov::PortalAnchor::center());
                  }
                  // A corner needs both margins: ["TopRight", 8] has two arguments, passes the
                  // first check and fails here, while ["TopRight", 8, 12] goes through with the
                  // margins in that order.
                  a.count(3);
                  return std::move(w).anchor(ov::PortalAnchor{kind, a.number(1), a.number(2)});
                })
        .method("modal",
                [](ov::Portal w, const Args& a) {
                  a.count(1);
                  return std::move(w).modal(a.boolean(0));
                })
        .method("backdrop",
                [](ov::Portal w, const Args& a) {
                  a.count(1);
                  // Set apart from modal and backdrop_color: none of these three handlers touches
                  // what another sets, so a node has to state each one it wants.
                  return std::move(w).backdrop(a.boolean(0));
                })
        .method("backdrop_color",
                [](ov::Portal w, const Args& a) {
                  a.count(1);
                  return std::move(w).backdrop_color(a.color(0));
                })
        .method("on_close", [](ov::Portal w, const Args& a) { return std::move(w).on_close(logged(a, "on_close")); })
        .child([](ov::Portal w, NodeWidget child) { return std::move(w).child(std::move(child)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
