/*
 * Runs the login page in a widget rig against a fake server, with real contexts made from edited
 * settings. A test opens the page, sends events to elements, draws a frame so that signal changes
 * reach the tree, and then looks at the outline, the element properties, the contexts or the
 * server's request log. Requests finish on the UI loop, so a test must run the loop before it can
 * see their result.
 */
#include "dravik_quorin/pages/login/login_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/element_outline.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/testing/ui_loop.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"

namespace dravik_quorin::pages::login {
namespace {

using config::SavedAccount;
using config::SavedServer;
using config::Settings;
using dravik_quorin::testing::fake_server::FakeServer;
using lumbra2::core::ElementId;
using lumbra2::signal::use_signal;
using lumbra2::widgets::input::TextFieldElement;
using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::milliseconds;
namespace ev = lumbra2::input;

// Upper limit for a request to finish. run_until is given the condition too, so a passing test
// need not wait this long.
constexpr milliseconds kBound{5000};

// Holds all that the page depends on. A test calls open or open_with_servers first, as the helpers
// below use the rig made there.
class LoginPageTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    loop_.emplace();
    ASSERT_TRUE(server_.start());
  }
  // The rig goes first, while the signals its elements use still exist; the listener is stopped
  // while there is still a loop, and the reactive base comes down last.
  void TearDown() override {
    rig_.reset();
    stop_ws_listener();
    loop_.reset();
    ReactiveTest::TearDown();
  }
  // The order counts: the edit comes before the contexts are made from the settings, and both
  // contexts are provided before the build, which looks them up. The closing frame gives elements
  // the bounds that click needs.
  void open(const std::function<void(Settings&)>& edit = {}) {
    Settings s = Settings::load(store_);
    if (edit) edit(s);
    app_.emplace(context::AppCtx::make(s, use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(auth::AuthCtx::make(s));
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
    page_ = build_login_page();
    rig_.emplace(*page_);
    frame();
  }
  // Saved servers "One" and "Two", the second on the fake server.
  void open_with_servers(bool active) {
    // "s1" has no account and "s2" has "admin" as its active one. Without an active server even
    // that account must not fill in the user name.
    open([&](Settings& s) {
      s.servers = {SavedServer{"s1", "One", "http://one.invalid", {}, std::nullopt},
                   SavedServer{"s2", "Two", server_.base_url(), {SavedAccount{"a1", "admin", {}, {}}}, "a1"}};
      if (active) s.active_server_id = "s2";
    });
  }
  // Draws at a fixed size and returns the tree as text. Call it after a signal change and before
  // looking elements up again.
  std::string frame() {
    rig_->frame(1280, 800);
    std::string out;
    testing::outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  // Tests pick from the result by position. A rebuild can replace elements, so ids are fetched
  // anew and not kept across it.
  std::vector<ElementId> all(std::string_view type) {
    std::vector<ElementId> ids;
    testing::find_all(rig_->tree, rig_->root, type, ids);
    return ids;
  }
  // Counts the text fields now shown: with the dropdown, 0 is the user name and 1 the password;
  // with a typed address, 0 is the address and the others move up by one.
  TextFieldElement& field(std::size_t i) { return rig_->element<TextFieldElement>(all("TextField").at(i)); }
  // Goes straight to the element's handler, with no hit test and no focus handling in between,
  // which is why the callers send FocusGained themselves.
  bool send(ElementId id, const ev::Event& event) {
    lumbra2::widget::EventContext ctx;
    return rig_->tree.get(id)->handle_event(event, ctx);
  }
  // One event per code point, so the change handler runs as it would for real typing.
  void type_into(std::size_t i, std::u32string_view text) {
    const ElementId id = all("TextField").at(i);
    send(id, ev::FocusGained{});
    for (char32_t c : text) send(id, ev::CharInput{c});
  }
  // Draws no frame afterwards, so a test can look at the state right after the key.
  void enter(std::size_t i) {
    const ElementId id = all("TextField").at(i);
    send(id, ev::FocusGained{});
    send(id, ev::KeyDown{ev::Key::Enter});
  }
  // A press and release at the element's centre.
  void click(ElementId id) {
    const auto b = rig_->tree.get(id)->bounds();
    rig_->press(b.x + b.width / 2, b.y + b.height / 2);
    rig_->release(b.x + b.width / 2, b.y + b.height / 2);
  }
  void click_button() { click(all("Button").at(0)); }
  std::string button_label() {
    return rig_->element<lumbra2::widgets::buttons::ButtonElement>(all("Button").at(0)).props().label;
  }
  // Counts log lines that contain the target, so a path is enough and the method need not be
  // given.
  std::size_t requests_to(std::string_view target) {
    std::size_t n = 0;
    for (const auto& line : server_.requests())
      if (line.find(target) != std::string::npos) ++n;
    return n;
  }
  // Nothing wakes the UI loop for what only the server sees.
  void let_requests_arrive() { loop_->run_for(milliseconds(300)); }

  testing::ConfigHome home_;
  std::shared_ptr<config::MemoryTokenStore> store_ = std::make_shared<config::MemoryTokenStore>();
  FakeServer server_;
  // Optional, so that SetUp and TearDown decide when the loop starts and ends in relation to the
  // reactive base.
  std::optional<testing::UiLoop> loop_;
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
  // Declared before the rig that is built from it, so it also outlives the rig.
  std::unique_ptr<lumbra2::widget::Widget> page_;
  std::optional<lumbra2::testing::WidgetRig> rig_;
};

// Nothing saved: the address field takes the place of the list and has no link back.
TEST_F(LoginPageTest, WithoutSavedServersTheAddressIsTyped) {
  open();
  const std::string tree = frame();
  EXPECT_THAT(tree, HasSubstr("DecoratedBox .login-bg"));
  EXPECT_THAT(tree, HasSubstr("Text .login-title \"Dravik Quorin\""));
  EXPECT_THAT(tree, HasSubstr("Text .login-subtitle \"Система мониторинга\""));
  EXPECT_THAT(tree, HasSubstr("Text .login-field-label \"Адрес сервера\""));
  EXPECT_THAT(tree, Not(HasSubstr("← К списку")));
  EXPECT_TRUE(all("Dropdown").empty());
  // Address, user name and password, in this order.
  ASSERT_EQ(all("TextField").size(), 3u);
  // Text and placeholder are checked apart: the default address is really filled in, not just
  // hinted at.
  EXPECT_EQ(field(0).text, config::default_server_url());
  EXPECT_EQ(field(0).placeholder, config::default_server_url());
  EXPECT_EQ(field(1).text, "");
  EXPECT_TRUE(field(2).password);
  EXPECT_EQ(button_label(), "Войти");
}

// Goes from the list to the typed address and back, without an active server.
TEST_F(LoginPageTest, SavedServersAreChosenFromTheList) {
  open_with_servers(false);
  ASSERT_EQ(all("Dropdown").size(), 1u);
  auto& dropdown = rig_->element<lumbra2::widgets::input::DropdownElement>(all("Dropdown").at(0));
  EXPECT_EQ(dropdown.get_selected_label(), std::nullopt) << "the default address is no saved one";
  EXPECT_EQ(field(0).text, "") << "no active account, no user name";

  // "__new__": the typed address, empty, with the way back.
  const ElementId list = all("Dropdown").at(0);
  send(list, ev::FocusGained{});
  send(list, ev::KeyDown{ev::Key::Up});  // opens on the last item
  send(list, ev::KeyDown{ev::Key::Enter});
  EXPECT_THAT(frame(), HasSubstr("\"← К списку\""));
  ASSERT_TRUE(all("Dropdown").empty());
  EXPECT_EQ(field(0).text, "");
  // Equals the first saved URL, so the list can select it on return. The link clicked next is the
  // second GestureDetector; the first is the language switch in the row above.
  type_into(0, U"http://one.invalid");
  // Back to the list: the typed address is the saved one selected.
  click(all("GestureDetector").at(1));
  frame();
  ASSERT_EQ(all("Dropdown").size(), 1u);
  EXPECT_EQ(rig_->element<lumbra2::widgets::input::DropdownElement>(all("Dropdown").at(0)).get_selected_label(),
            "One (http://one.invalid)");
}

// Field 0 is the user name here, since the address is in the dropdown.
TEST_F(LoginPageTest, TheActiveServerAndAccountPrefill) {
  open_with_servers(true);
  auto& dropdown = rig_->element<lumbra2::widgets::input::DropdownElement>(all("Dropdown").at(0));
  EXPECT_EQ(dropdown.get_selected_label(), "Two (" + server_.base_url() + ")");
  EXPECT_EQ(field(0).text, "admin");
}

TEST_F(LoginPageTest, RegistrationAddsTheDisplayName) {
  open_with_servers(true);
  // The label must follow the signal on the same page, without a new build.
  app_->lang.set(i18n::Lang::En);
  frame();
  EXPECT_EQ(button_label(), "Sign in");
  app_->lang.set(i18n::Lang::Ru);
  frame();
  // Arrow keys on the segments: Right goes to registration and Left back to login. The frame puts
  // the new form in the tree.
  const auto mode = [&](ev::Key::Name key) {
    const ElementId segments = all("SegmentedButton").at(0);
    send(segments, ev::FocusGained{});
    send(segments, ev::KeyDown{key});
    frame();
  };
  mode(ev::Key::Right);
  // User name, password and display name; the server is still in the dropdown.
  ASSERT_EQ(all("TextField").size(), 3u);
  EXPECT_EQ(button_label(), "Зарегистрироваться");
  type_into(1, U"secret1");
  type_into(2, U"Ann");

  // Enter in the password field sends nothing here; in the display name, a
  // registration.
  enter(1);
  EXPECT_FALSE(auth_->loading.get_untracked());
  // loading is true as soon as the key is handled, before the loop runs; the guard against a
  // second request depends on that.
  enter(2);
  EXPECT_TRUE(auth_->loading.get_untracked());
  ASSERT_TRUE(loop_->run_until([&] { return !auth_->loading.get_untracked(); }, kBound));
  // Gives a stray extra request time to reach the log, so the counts below mean something.
  let_requests_arrive();
  EXPECT_EQ(requests_to("/api/auth/register"), 1u);
  EXPECT_EQ(requests_to("/api/auth/login"), 0u);

  mode(ev::Key::Left);
  EXPECT_EQ(all("TextField").size(), 2u);
  EXPECT_EQ(button_label(), "Войти");
}

// The theme switch saves and shows its glyph at once; the language cycle
// changes the signal only.
TEST_F(LoginPageTest, ThemeAndLanguageSwitches) {
  open();
  const auto glyph = [&] {
    return rig_->element<lumbra2::widgets::buttons::ToolButtonElement>(all("ToolButton").at(0)).props().icon;
  };
  // The glyph checks that follow start from the dark theme.
  ASSERT_TRUE(app_->is_dark.get_untracked());
  EXPECT_EQ(glyph(), "\ue518");
  click(all("ToolButton").at(0));
  frame();
  EXPECT_FALSE(app_->is_dark.get_untracked());
  EXPECT_EQ(glyph(), "\ue51c");
  EXPECT_EQ(app_->theme_css.get_untracked(), theme_data::kLightTheme.to_zss());
  // Loaded afresh from the store, so this checks what was saved and not the signal.
  EXPECT_EQ(Settings::load(store_).theme, "light");
  click(all("ToolButton").at(0));
  frame();
  EXPECT_EQ(glyph(), "\ue518");
  EXPECT_EQ(Settings::load(store_).theme, "dark");

  // Starting from Russian, three clicks go once round the cycle and end where they began.
  for (const char* code : {"KZ", "EN", "RU"}) {
    // With no saved servers there is no link back, so the last GestureDetector is the language
    // switch. It is looked up anew because each click rebuilds the row.
    click(all("GestureDetector").back());
    EXPECT_THAT(frame(), HasSubstr(std::string(".login-theme-btn \"") + code + "\"")) << code;
  }
  EXPECT_EQ(app_->lang.get_untracked(), i18n::Lang::Ru);
  EXPECT_EQ(Settings::load(store_).language, config::Settings{}.language) << "not saved";
}

// Leaving a filled password field sends nothing; a submit while a request
// runs sends no second one.
TEST_F(LoginPageTest, OnlyEnterOrTheButtonSubmitsAndOnlyOnce) {
  // One active server with an account, so the user name is filled in and the password is all that
  // is missing.
  open([&](Settings& s) {
    s.servers = {SavedServer{"s2", "Two", server_.base_url(), {SavedAccount{"a1", "admin", {}, {}}}, "a1"}};
    s.active_server_id = "s2";
  });
  testing::LogCapture log;
  // Counts attempts by their log line, which is there as soon as a submit is let through, while
  // the server sees the request later.
  const auto attempts = [&] {
    const std::vector<std::string> lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("Авторизация: action=login") != std::string::npos; });
  };
  type_into(1, U"admin123");
  // The wait after this gives a wrongly sent request time to show before zero is checked.
  send(all("TextField").at(1), ev::FocusLost{});
  let_requests_arrive();
  EXPECT_EQ(requests_to("/api/auth/login"), 0u);
  EXPECT_EQ(attempts(), 0);

  enter(1);
  EXPECT_EQ(attempts(), 1);
  // The loop has not run since the first Enter, so this one and the click both come while the
  // request is pending.
  enter(1);
  click_button();
  EXPECT_EQ(attempts(), 1);
  // Waits for the session, which shows that the one request also succeeded.
  ASSERT_TRUE(loop_->run_until([&] { return auth_->session.get_untracked().has_value(); }, kBound));
  let_requests_arrive();
  EXPECT_EQ(requests_to("/api/auth/login"), 1u);
}

}  // namespace
}  // namespace dravik_quorin::pages::login
