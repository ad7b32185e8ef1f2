/*
 * Builds the login page from reactive closures that share one Page of signals. build_login_page
 * fills the server and user name from the settings; content then draws logo and titles, and form
 * draws the switches, the server part, the fields and the button. Edits flow one way: a widget's
 * handler writes a signal, and submit hands the signals to do_auth, which reports back through the
 * loading and error signals of the auth context. Texts are read untracked and put back into the
 * fields on a rebuild, so typing does not rebuild the form and a language or mode change loses
 * nothing.
 */
#include "dravik_quorin/pages/login/login_page.hpp"

#include <string>
#include <utility>
#include <vector>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/logos/logo.hpp"
#include "dravik_quorin/pages/login/auth_flow.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/image.hpp"

namespace dravik_quorin::pages::login {
namespace {

using lumbra2::signal::RwSignal;
using lumbra2::signal::use_signal;
using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::GestureDetector;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::input::TextField;

// Dropdown value of the last item, which stands for no address: the change handler compares
// against it before it treats a value as a URL.
constexpr std::string_view kNewServer = "__new__";

// A copy of what the list shows of a saved server, so that widgets are built without the settings
// lock.
struct ServerRow {
  std::string id, name, url;
};

// The six entries of one page build, with the two contexts.
struct Page {
  // Page is captured by value in closures and handlers. The copies still refer to the same signal
  // entries, so a write in one handler is seen by the others.
  context::AppCtx app;
  auth::AuthCtx auth;
  RwSignal<std::string> username = use_signal<std::string>("");
  RwSignal<std::string> password = use_signal<std::string>("");
  RwSignal<std::string> display_name = use_signal<std::string>("");
  // The address itself, not the id of a saved server; the dropdown and the typed field both write
  // it.
  RwSignal<std::string> server = use_signal<std::string>("");
  RwSignal<bool> registration = use_signal<bool>(false);
  // True while the user types an address although saved servers exist. With none saved the field
  // is shown whatever this says.
  RwSignal<bool> manual = use_signal<bool>(false);

  // Only one request at a time: Enter pressed again or the button clicked
  // while one runs sends nothing.
  void submit(bool as_registration) const {
    // Works because do_auth has set loading by the time it returns, so a second event already
    // finds it true. The read is untracked since this runs in event handlers.
    if (auth.loading.get_untracked()) return;
    do_auth(auth, app.settings, username, password, display_name, server, as_registration);
  }
};

// Gives builders of different types one return type, so the helpers below can be mixed freely as
// children.
template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

BoxedWidget classed(std::string text, std::string_view cls) { return boxed(styled(Text(std::move(text))).class_(cls)); }

// Copies the servers under the lock and lets go of it on return. A poisoned lock yields an empty
// list, and the page then falls back to the typed address.
std::vector<ServerRow> server_rows(const context::AppCtx& app) {
  std::vector<ServerRow> rows;
  auto guard = app.settings->lock();
  if (guard.poisoned()) return rows;
  for (const config::SavedServer& s : guard->servers) rows.push_back({s.id, s.name, s.url});
  return rows;
}

// The label goes above the input, and a placeholder inside the input repeats it at some callers.
BoxedWidget field(std::string label, TextField input) {
  return boxed(Column().gap(4).child(classed(std::move(label), "login-field-label")).child(std::move(input)));
}

BoxedWidget divider() { return boxed(styled(lumbra2::widgets::visual::Divider().vertical(true).length(24)).class_("login-divider")); }

// The old mode is read once, before any write, because all three writes derive from it. From dark:
// the light theme's style is set, is_dark becomes false and "light" is saved.
void switch_theme(const context::AppCtx& app) {
  const bool was_dark = app.is_dark.get_untracked();
  const theme_data::AppTheme& next = was_dark ? theme_data::kLightTheme : theme_data::kDarkTheme;
  app.theme_css.set(next.to_zss());
  app.is_dark.set(!was_dark);
  config::mutate_settings(app.settings, [was_dark](config::Settings& s) { s.theme = was_dark ? "light" : "dark"; });
}

// Takes lang and registration as values already read by form, whose tracked reads cause the
// rebuild that moves the selection. Segment 0 is login and 1 is registration, both when drawn and
// in the handler.
BoxedWidget top_row(const Page& p, i18n::Lang lang, bool registration) {
  auto segments = styled(lumbra2::widgets::buttons::SegmentedButton({std::string(i18n::t("auth.login", lang)),
                                                                      std::string(i18n::t("auth.register", lang))})
                             .selected_index(registration ? 1 : 0)
                             .on_change([mode = p.registration](std::size_t i) { mode.set(i == 1); }))
                      .class_("login-segmented");
  // Its own reactive scope: is_dark is read in here, so a theme switch redraws this button and not
  // the fields around it.
  auto theme = lumbra2::widgets::containers::Reactive([app = p.app] {
    return styled(lumbra2::widgets::buttons::ToolButton(app.is_dark.get() ? "\ue518" : "\ue51c")
                      .size(32)
                      .on_click([app] { switch_theme(app); }))
        .class_("login-theme-btn");
  });
  // Shows the current language and steps to the next on a click. The handler reads the signal at
  // click time, not the lang of this build.
  auto language = GestureDetector()
                      .child(styled(Text(std::string(i18n::label(lang)))).style("font-size", 13).class_("login-theme-btn"))
                      .on_click([l = p.app.lang] { l.set(i18n::next(l.get_untracked())); });
  return boxed(Row()
                   .gap(12)
                   .child(styled(DecoratedBox().child(std::move(segments))).class_("grow"))
                   .child(divider())
                   .child(std::move(theme))
                   .child(divider())
                   .child(std::move(language)));
}

// Two shapes: a text field when nothing is saved or manual is set, else a dropdown of the saved
// servers. Both edit the same server signal, so an address survives the change from one to the
// other.
BoxedWidget server_section(const Page& p, i18n::Lang lang, const std::vector<ServerRow>& rows) {
  // Untracked, because the field below writes this signal on each change: a tracked read would
  // rebuild the field under the user's hands.
  const std::string address = p.server.get_untracked();
  if (rows.empty() || p.manual.get()) {
    auto label_row = Row().gap(8).child(classed(std::string(i18n::t("auth.server_url", lang)), "login-field-label"));
    // The way back is offered when there is a list to go back to.
    if (!rows.empty()) {
      label_row = std::move(label_row).child(
          GestureDetector()
              .child(styled(Text(std::string(i18n::t("login.back_to_list", lang)))).style("font-size", 12).class_("t-link"))
              .on_click([manual = p.manual] { manual.set(false); }));
    }
    // Starts from the current address, so a rebuild for another reason, such as a language change,
    // keeps what was typed.
    auto input = styled(TextField::with_text(address)
                            .placeholder(config::default_server_url())
                            .prefix_icon("\ue157")
                            .on_change([server = p.server](std::string_view text) { server.set(std::string(text)); }))
                     .class_("server-url-field");
    return boxed(Column().gap(4).child(std::move(label_row)).child(std::move(input)));
  }
  std::vector<lumbra2::widgets::input::DropdownItem> items;
  for (const ServerRow& row : rows) items.push_back({row.url, row.name + " (" + row.url + ")", std::nullopt, false});
  items.push_back({std::string(kNewServer), std::string(i18n::t("login.new_server", lang)), std::nullopt, false});
  auto dropdown = lumbra2::widgets::input::Dropdown::with_items(std::move(items))
                      .placeholder(std::string(i18n::t("login.select_server", lang)))
                      .on_change([server = p.server, manual = p.manual](std::string_view value) {
                        // The server is cleared along with the switch, so the field opens empty
                        // and not with the address chosen before.
                        if (value == kNewServer) {
                          manual.set(true);
                          server.set("");
                        } else {
                          server.set(std::string(value));
                        }
                      });
  // Matched by URL. An address that is not among the saved ones leaves nothing selected, and the
  // placeholder shows.
  if (!address.empty()) dropdown = std::move(dropdown).selected(address);
  return boxed(Column()
                   .gap(4)
                   .child(classed(std::string(i18n::t("login.select_server", lang)), "login-field-label"))
                   .child(std::move(dropdown)));
}

// Tracked reads of language, mode, error and loading rebuild the form; the field texts come from
// untracked reads. The closures below capture registration by value, which stays right because a
// mode change builds new ones.
BoxedWidget form(const Page& p) {
  const i18n::Lang lang = p.app.lang.get();
  const bool registration = p.registration.get();
  const std::vector<ServerRow> rows = server_rows(p.app);
  // Makes the change handler of a text signal. The view is copied into a string before it is
  // stored.
  auto writer = [](RwSignal<std::string> s) { return [s](std::string_view text) { s.set(std::string(text)); }; };

  auto column = Column().gap(14).child(top_row(p, lang, registration)).child(server_section(p, lang, rows));
  column = std::move(column).child(field(std::string(i18n::t("auth.username", lang)),
                                         TextField::with_text(p.username.get_untracked())
                                             .placeholder(std::string(i18n::t("auth.username", lang)))
                                             .prefix_icon("\ue7fd")
                                             .on_change(writer(p.username))));
  // Losing focus must not submit, or a click elsewhere would log in. Enter logs in in login mode;
  // in registration it does nothing, since the display name still follows.
  column = std::move(column).child(field(std::string(i18n::t("auth.password", lang)),
                                         TextField::with_text(p.password.get_untracked())
                                             .placeholder(std::string(i18n::t("auth.password", lang)))
                                             .password(true)
                                             .prefix_icon("\ue897")
                                             .submit_on_focus_loss(false)
                                             .on_change(writer(p.password))
                                             .on_submit([p, registration](std::string_view) {
                                               if (!registration) p.submit(false);
                                             })));
  // The display name is the last field, so Enter here submits the registration. Its text stays in
  // the signal when the user goes to login mode and back.
  if (registration) {
    column = std::move(column).child(field(std::string(i18n::t("auth.display_name", lang)),
                                           TextField::with_text(p.display_name.get_untracked())
                                               .placeholder(std::string(i18n::t("auth.display_name", lang)))
                                               .prefix_icon("\uea67")
                                               .submit_on_focus_loss(false)
                                               .on_change(writer(p.display_name))
                                               .on_submit([p](std::string_view) { p.submit(true); })));
  }
  // The error is a translation key, not a finished text, so a language change translates a message
  // already on show.
  if (const std::optional<std::string> error = p.auth.error.get()) {
    column = std::move(column).child(classed(std::string(i18n::t(std::string_view(*error), lang)), "auth-error"));
  }
  // Disabled while a request runs; submit checks the same signal again for the Enter key, which
  // does not pass through the button.
  auto button = lumbra2::widgets::buttons::Button(
                    std::string(i18n::t(registration ? "auth.register_btn" : "auth.login_btn", lang)))
                    .class_("primary")
                    .disabled(p.auth.loading.get())
                    .on_click([p, registration] { p.submit(registration); });
  return boxed(std::move(column).child(std::move(button)));
}

// The reads at the top are made for their subscriptions alone: a change of any of them rebuilds
// everything from the logo down, form included.
BoxedWidget content(const Page& p) {
  (void)p.app.lang.get();
  (void)p.registration.get();
  (void)p.auth.loading.get();
  (void)p.auth.error.get();
  (void)p.manual.get();
  const std::string variant = p.app.logo_variant.get();
  const std::shared_ptr<const logos::RasterizedLogo> logo = logos::get_logo(variant);
  // The pixel pointer shares ownership with the logo it points into, so the pixels are not copied
  // and the logo lives as long as the image holds them. The variant in the key keeps different
  // logos apart.
  auto image = styled(lumbra2::widgets::visual::Image::from_rgba(
                          "login-logo-" + variant, logo->width, logo->height,
                          std::shared_ptr<const std::vector<std::uint8_t>>(logo, &logo->pixels)))
                   .class_("login-brand-icon");
  // Untracked is enough, as the language was already subscribed to above.
  const i18n::Lang lang = p.app.lang.get_untracked();
  return boxed(lumbra2::widget::Center().child(
      Column()
          .gap(24)
          .child(std::move(image))
          .child(classed("Dravik Quorin", "login-title"))
          .child(classed(std::string(i18n::t("auth.subtitle", lang)), "login-subtitle"))
          .child(styled(DecoratedBox().child([p] { return form(p); })).class_("login-card"))));
}

}  // namespace

// The signals are created here, outside the closures, so rebuilds inside the page reuse them and
// the user's input stays.
std::unique_ptr<lumbra2::widget::Widget> build_login_page() {
  Page p{lumbra2::context_provider::use_context<context::AppCtx>(),
         lumbra2::context_provider::use_context<auth::AuthCtx>()};
  {
    // The block ends the lock before the tree is built: server_rows takes the same lock while the
    // form is drawn.
    auto guard = p.app.settings->lock();
    if (!guard.poisoned()) {
      // The address of the active connection, which is the default one when no server is saved.
      p.server.set(guard->active_connection().first);
      for (const config::SavedServer& s : guard->servers) {
        // The user name is filled in when this is the active server and it has an active account;
        // otherwise it stays empty.
        if (!guard->active_server_id || s.id != *guard->active_server_id || !s.active_account_id) continue;
        for (const config::SavedAccount& a : s.accounts) {
          if (a.id == *s.active_account_id) p.username.set(a.username);
        }
      }
    }
  }
  return boxed(styled(DecoratedBox().child([p] { return content(p); })).class_("login-bg"));
}

}  // namespace dravik_quorin::pages::login
