// The widget form's navigation widgets: RouterView (with the routers the
// nodes share by name), Tab, TabBar, Breadcrumb, Sidebar, TopAppBar and
// Stepper.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/widgets/navigation/sidebar.hpp"
#include "lumbra2/widgets/navigation/stepper.hpp"
#include "lumbra2/widgets/navigation/tab.hpp"
#include "lumbra2/widgets/navigation/tab_bar.hpp"
#include "lumbra2/widgets/navigation/top_app_bar.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::navigation;

// Turns JSON nodes into routers' views, tabs, breadcrumbs, sidebars, app bars and steppers. Each
// constant pairs a widget's constructor with handlers for its methods; a handler receives the
// builder by value, reads its arguments through the small helpers here, and returns the builder by
// move. Input of the wrong shape ends in a.fail, and the code after such a check relies on that
// call not returning. Two things outlive a single node: the session's table of routers, through
// which RouterViews share one router by name, and the session's log, to which a route's page
// writes when it is built.
std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// Leaves the argument count to the caller, because the index may be one of several arguments. 2
// passes; 2.5 fails since its floor is 2, and -1 fails the sign test. NaN is refused too, as it
// never equals its own floor.
std::size_t index_at(const Args& a, std::size_t i) {
  const float v = a.number(i);
  if (v < 0 || v != std::floor(v)) a.fail("an index must be a whole number, not negative");
  return static_cast<std::size_t>(v);
}
// Takes the list itself rather than an argument position, so it also serves lists nested in an
// object, such as a router's names. The what text only names the field in the failure message. An
// empty list is accepted and gives an empty vector.
std::vector<std::string> texts_of(const Args& a, const json& list, std::string_view what) {
  if (!list.is_array()) a.fail(std::string(what) + " must be a list of texts");
  std::vector<std::string> out;
  for (const json& item : list) {
    if (!item.is_string()) a.fail(std::string(what) + " must be a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// {"router": NAME, "initial": PATH, "names": [...]}: the router of that
// name, made at its first mention from the initial path and the names.
std::shared_ptr<SharedRouter> router_of(const Args& a, std::size_t i) {
  const json& v = a.at(i);
  // The key must be known to exist before v["router"] is read, because indexing a const json
  // object with a missing key is undefined. The || order guarantees that.
  if (!v.is_object() || !v.contains("router") || !v["router"].is_string()) {
    a.fail("expected {\"router\": NAME, \"initial\": PATH, \"names\": [...]}, got " + v.dump());
  }
  for (const auto& [key, value] : v.items()) {
    if (key != "router" && key != "initial" && key != "names") a.fail("unknown router field " + key);
  }
  // Stays empty when no initial path is given, and make_router then receives the empty text.
  std::string initial;
  if (v.contains("initial")) {
    if (!v["initial"].is_string()) a.fail("initial must be a text");
    initial = v["initial"].get<std::string>();
  }
  std::vector<std::string> names;
  if (v.contains("names")) names = texts_of(a, v["names"], "names");
  auto& routers = session().routers;
  const std::string name = v["router"].get<std::string>();
  // A known name wins over the other fields: they are still checked above but then dropped. If the
  // first mention says "initial": "/a" and a later one "/b", both get the router made with "/a".
  if (const auto it = routers.find(name); it != routers.end()) return it->second;
  // The session keeps its own shared_ptr beside the one returned, so the router lives on between
  // the nodes that mention it.
  return routers.emplace(name, make_router(std::move(names), std::move(initial))).first->second;
}

const Registration<RouterView> kRouterView =
    Registration<RouterView>("RouterView",
                             [](const Args& a) {
                               a.count(1);
                               return RouterView(router_of(a, 0));
                             })
        .method("route", [](RouterView w, const Args& a) {
          a.count(2);
          std::string path = a.text(0);
          // The page is otherwise built only when the route's function runs, so a mistake in its
          // node would stay hidden until then. In checking mode it is built once here and thrown
          // away, just to bring such mistakes out.
          if (session().checking) (void)a.widget(1);
          // The number of routes already added, which is this route's position from 0: the third
          // route gets 2. It has to be read before w is moved from below.
          const std::size_t k = w.routes.size();
          // The page function outlives this call, so it needs its own copy of the node. Holding it
          // by shared_ptr lets copies of the function share that one copy.
          auto node = std::make_shared<const json>(a.at(1));
          // The log line is put together now, while the arguments are at hand and before path is
          // moved away below. The function therefore captures finished text and no reference to a.
          // For the first route the line ends in 0.
          auto page = [node, sink = a.sink(), line = a.node_name() + ": route " + arg_form(path) + " " +
                                                       std::to_string(k)]() -> std::unique_ptr<lumbra2::widget::Widget> {
            // Written every time the page is built, not once per route, so the log shows each
            // rebuild. Each run makes a fresh widget from the stored node.
            session().say(line);
            return std::make_unique<NodeWidget>(make(*node, sink));
          };
          return std::move(w).route(std::move(path),
                                    std::make_shared<const std::function<std::unique_ptr<lumbra2::widget::Widget>()>>(
                                        std::move(page)));
        });

// [LABEL, INDEX, {"signal": S}].
const Registration<Tab> kTab =
    Registration<Tab>("Tab",
                      [](const Args& a) {
                        a.count(3);
                        // The label and the index are plain values, while the third argument is a
                        // signal.
                        return Tab(a.text(0), index_at(a, 1), a.signal(2));
                      })
        .method("icon", [](Tab w, const Args& a) { return std::move(w).icon(text_of(a)); })
        .method("badge", [](Tab w, const Args& a) { return std::move(w).badge(text_of(a)); })
        .method("badge_color",
                [](Tab w, const Args& a) {
                  a.count(1);
                  return std::move(w).badge_color(a.color(0));
                })
        .method("disabled", [](Tab w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("closable", [](Tab w, const Args& a) { return std::move(w).closable(flag_of(a)); })
        .method("on_close", [](Tab w, const Args& a) { return std::move(w).on_close(a.callback<std::size_t>("on_close")); });

// Tabs by `tab` calls or as children, in order.
const Registration<TabBar> kTabBar =
    Registration<TabBar>("TabBar",
                         [](const Args& a) {
                           a.count(0);
                           return TabBar();
                         })
        .method("tab",
                [](TabBar w, const Args& a) {
                  // Here the tab is an argument and a.widget makes it; the child handler below is
                  // given a NodeWidget already made. Both end in the same tab call, so the two
                  // ways can be mixed.
                  a.count(1);
                  return std::move(w).tab(a.widget(0));
                })
        .child([](TabBar w, NodeWidget tab) { return std::move(w).tab(std::move(tab)); });

const Registration<Breadcrumb> kBreadcrumb =
    Registration<Breadcrumb>("Breadcrumb",
                             [](const Args& a) {
                               a.count(0);
                               return Breadcrumb();
                             })
        .method("item", [](Breadcrumb w, const Args& a) { return std::move(w).item(text_of(a)); })
        .method("icon_item",
                [](Breadcrumb w, const Args& a) {
                  a.count(2);
                  return std::move(w).icon_item(a.text(0), a.text(1));
                })
        .method("separator_icon", [](Breadcrumb w, const Args& a) { return std::move(w).separator_icon(text_of(a)); })
        .method("on_click",
                [](Breadcrumb w, const Args& a) { return std::move(w).on_click(a.callback<std::size_t>("on_click")); });

// Header and footer arrive as method arguments, while the body is filled through the child
// handler.
const Registration<Sidebar> kSidebar =
    Registration<Sidebar>("Sidebar",
                          [](const Args& a) {
                            a.count(0);
                            return Sidebar();
                          })
        .method("header",
                [](Sidebar w, const Args& a) {
                  a.count(1);
                  return std::move(w).header(a.widget(0));
                })
        .method("footer",
                [](Sidebar w, const Args& a) {
                  a.count(1);
                  return std::move(w).footer(a.widget(0));
                })
        .method("class", [](Sidebar w, const Args& a) { return std::move(w).class_(text_of(a)); })
        .child([](Sidebar w, NodeWidget child) { return std::move(w).child(std::move(child)); });

// No child handler is given here: widgets reach the bar only through leading and action.
const Registration<TopAppBar> kTopAppBar =
    Registration<TopAppBar>("TopAppBar",
                            [](const Args& a) {
                              a.count(0);
                              return TopAppBar();
                            })
        .method("title", [](TopAppBar w, const Args& a) { return std::move(w).title(text_of(a)); })
        .method("leading",
                [](TopAppBar w, const Args& a) {
                  a.count(1);
                  return std::move(w).leading(a.widget(0));
                })
        .method("action",
                [](TopAppBar w, const Args& a) {
                  a.count(1);
                  return std::move(w).action(a.widget(0));
                })
        .method("height",
                [](TopAppBar w, const Args& a) {
                  a.count(1);
                  // Read as a dimension, unlike spacing below, which is read as a plain number.
                  return std::move(w).height(a.dimension(0));
                })
        .method("spacing", [](TopAppBar w, const Args& a) {
          a.count(1);
          return std::move(w).spacing(a.number(0));
        });

// {"label": L, "description": D, "icon": I, "status_text": S}, all but
// the label optional.
StepInfo step_info_of(const Args& a) {
  a.count(1);
  const json& v = a.at(0);
  if (!v.is_object() || !v.contains("label") || !v["label"].is_string()) {
    a.fail("expected {\"label\": L, ...}, got " + v.dump());
  }
  // The three optional fields start as nullopt and stay so when their key is absent, which keeps
  // "not given" apart from an empty text.
  StepInfo info{v["label"].get<std::string>(), std::nullopt, std::nullopt, std::nullopt};
  for (const auto& [key, value] : v.items()) {
    // Points at the member the key belongs to, so one type check and one assignment serve all
    // three optional fields. It stays null for a key that matches none.
    std::optional<std::string>* field = nullptr;
    if (key == "description") field = &info.description;
    if (key == "icon") field = &info.icon;
    if (key == "status_text") field = &info.status_text;
    // The label was checked and stored above. Without this skip it would reach the next line with
    // a null field and be reported as unknown.
    if (key == "label") continue;
    if (!field) a.fail("unknown step field " + key);
    // A null value is not a text either, so an optional field is left out by omitting its key, not
    // by giving it null.
    if (!value.is_string()) a.fail(key + " must be a text");
    *field = value.get<std::string>();
  }
  return info;
}

const Registration<Stepper> kStepper =
    Registration<Stepper>("Stepper",
                          [](const Args& a) {
                            a.count(0);
                            return Stepper();
                          })
        .method("step",
                [](Stepper w, const Args& a) {
                  a.count(1, 2);
                  // With one argument the second value is nullopt, which differs from passing an
                  // empty text.
                  return std::move(w).step(a.text(0), a.size() == 2 ? std::optional(a.text(1)) : std::nullopt);
                })
        .method("step_info", [](Stepper w, const Args& a) { return std::move(w).step_info(step_info_of(a)); })
        .method("current",
                [](Stepper w, const Args& a) {
                  a.count(1);
                  return std::move(w).current(index_at(a, 0));
                })
        .method("disabled_steps",
                [](Stepper w, const Args& a) {
                  // There is no count check because any number of arguments is valid. None gives
                  // an empty list, and repeated indices are passed on as they stand.
                  std::vector<std::size_t> steps;
                  for (std::size_t i = 0; i < a.size(); ++i) steps.push_back(index_at(a, i));
                  return std::move(w).disabled_steps(std::move(steps));
                })
        .method("on_step_click", [](Stepper w, const Args& a) {
          return std::move(w).on_step_click(a.callback<std::size_t>("on_step_click"));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
