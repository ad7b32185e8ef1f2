/*
 * Builds the visible tree from the session down: build_root_view picks the login page or
 * build_frame, the frame holds build_content in its content area, and the router view there picks
 * a page by id. The session is read inside a closure, so a change of it swaps the whole tree below
 * the root box, while a route change replaces just the page. Contexts come from use_context, so
 * they must be provided first.
 */
#include "dravik_quorin/app/root_view.hpp"

#include <string>
#include <utility>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/components/header.hpp"
#include "dravik_quorin/components/sidebar.hpp"
#include "dravik_quorin/components/status_bar.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/pages/devices/devices_page.hpp"
#include "dravik_quorin/pages/login/login_page.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"

namespace dravik_quorin::app {
namespace {

using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widget::styled;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::Row;

// Gives widgets of different types the one type BoxedWidget, so that different pages can come out
// of the same function or conditional.
template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// The child may be a finished widget, as in build_frame, or a closure that returns one, as in
// build_root_view.
template <class W>
BoxedWidget in_box(std::string_view cls, W&& child) {
  return boxed(styled(DecoratedBox().child(std::forward<W>(child))).class_(cls));
}

// The nesting and class names made here are spelled out in kFrameOutline in root_view_test.cpp, so
// the two must change together.
BoxedWidget build_frame() {
  BoxedWidget sidebar = boxed(components::build_sidebar());
  BoxedWidget header = boxed(components::build_header());
  BoxedWidget content = in_box("grow", in_box("content-area", build_content()));
  BoxedWidget status_bar = boxed(components::build_status_bar());
  BoxedWidget main = in_box("grow", Column().child(std::move(header)).child(std::move(content)).child(std::move(status_bar)));
  return in_box("grow", Row().child(std::move(sidebar)).child(std::move(main)));
}

}  // namespace

std::unique_ptr<lumbra2::widget::Widget> placeholder_page(std::string_view id) {
  auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  // The closure can run after this call has returned, so it owns the id as a string instead of
  // holding the view. Reading lang inside it makes the title follow a language change.
  return boxed(lumbra2::widgets::containers::Padding::all(20).child([app, page = std::string(id)] {
    return styled(lumbra2::widget::Text(context::page_label(page, app.lang.get()))).class_("page-title");
  }));
}

namespace {

// The page of one route; a route without a page of its own shows its title.
BoxedWidget build_page(std::string_view id) {
  if (id == "devices") return pages::devices::build_devices_page();
  return placeholder_page(id);
}

}  // namespace

lumbra2::widgets::navigation::RouterView build_content() {
  auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  lumbra2::widgets::navigation::RouterView view(app.router);
  // An id outside this list has no route and leaves the content area empty. The ids are literals,
  // which live as long as the program, so the closures can keep the bare pointer.
  for (const char* id : {"dashboard", "devices", "facilities", "readings", "schedules", "settings", "admin"}) {
    // Each page is built inside a reactive element, which owns the effects
    // the page creates and ends them when the route changes.
    view = std::move(view).route(
        id, [id] { return boxed(lumbra2::widgets::containers::Reactive([id] { return build_page(id); })); });
  }
  return view;
}

std::unique_ptr<lumbra2::widget::Widget> build_root_view() {
  auto auth = lumbra2::context_provider::use_context<auth::AuthCtx>();
  // Reading the session before the closure instead would fix the choice at build time, and logging
  // in would not bring up the frame.
  return in_box("grow", [auth] { return auth.session.get() ? build_frame() : in_box("grow", pages::login::build_login_page()); });
}

}  // namespace dravik_quorin::app
