// The client's shell on the headless platform (EGL on Mesa), 1280 x 800,
// the system fonts and the icon font, the fake server in process.
//
// First frame: from prepare_app (one saved server, the fake one) to the end
// of the first frame of the login page (glFinish), each run in a fresh
// window. Floor: the same login tree from the same widgets, texts and
// classes under the same two sheets, without contexts, signals, settings or
// tasks, from making its builder (the sheets parsed, as prepare_app parses
// ours) to the end of its first frame in a fresh window. The two run in
// turns, each first in every other pair, so that the load of a shared
// machine, which swings within seconds, weighs on both alike; each side's
// median. Goal: at most 1.2 times the floor.
//
// After log-in: the login page shown, then from the closure that sets the
// session to the end of the frame of sidebar, header, placeholder page and
// status bar. Floor: that frame's tree built the same plain way, the first
// frame of a fresh window less an empty window's first frame (what opening
// the window costs, the same for both). Goal: at most 1.3 times the floor.
//
// Idle (a real window: run under xvfb-run; skipped without a display): the
// client logged in at its default intervals, after the frame after log-in,
// 5 s without input: the frames drawn (goal 0) and the process's CPU time
// beside a bare SDL_WaitEvent loop with one window (goal at most 2 times),
// neither counting the thread that measures, both taken as at least the
// resolution of the measure (idle_timer.hpp).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dravik_quorin/app/start.hpp"
#include "idle_timer.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/logos/logo.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/theme_data/base_sheet.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/navigation/sidebar.hpp"
#include "lumbra2/widgets/navigation/top_app_bar.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"
// Last: once lumbra2::widgets::input exists, the widget headers above would
// find "input::Event" there.
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"

namespace {

namespace dq = dravik_quorin;
using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::GestureDetector;
using lumbra2::widgets::containers::Padding;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::visual::Icon;
using Clock = std::chrono::steady_clock;

template <class W>
BoxedWidget boxed(W&& w) {
  return lumbra2::widget::into_widget(std::forward<W>(w));
}
BoxedWidget text(std::string s, std::string_view cls) { return boxed(styled(Text(std::move(s))).class_(cls)); }
BoxedWidget box(std::string_view cls, BoxedWidget child) {
  return boxed(styled(DecoratedBox().child(std::move(child))).class_(cls));
}
std::string t(std::string_view key) { return std::string(dq::i18n::t(key, dq::i18n::Lang::Ru)); }

dq::testing::fake_server::FakeServer& server() {
  static dq::testing::fake_server::FakeServer* s = [] {
    auto* made = new dq::testing::fake_server::FakeServer();
    if (!made->start()) std::abort();
    return made;
  }();
  return *s;
}

dq::config::Settings one_server() {
  dq::config::Settings s;
  s.servers = {dq::config::SavedServer{"s1", "Demo", server().base_url(), {}, std::nullopt}};
  s.active_server_id = "s1";
  return s;
}

// The tasks' clock: a wait that never ends, so that no ping or refresh of
// an earlier run outlives it into the next.
boost::asio::awaitable<void> never(std::chrono::nanoseconds) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::hours(24));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

// No tray: neither side has one, and the bus is not what is timed.
lumbra2::app::AppBuilder without_tray(lumbra2::app::AppBuilder b) {
  b.tray.reset();
  b.single_instance_id.reset();
  return b;
}

lumbra2::app::AppBuilder plain_builder() {
  const dq::config::Settings s = one_server();
  return without_tray(lumbra2::app::AppBuilder::new_()
                          .with_title("floor")
                          .with_width(1280)
                          .with_height(800)
                          .with_styles_str(dq::theme_data::base_sheet())
                          .with_extra_stylesheets({dq::app::theme_sheet(s)})
                          .with_icon_font(dq::app::icon_font_ttf()));
}

// --- the login page, plainly ---------------------------------------------------

BoxedWidget plain_login() {
  using lumbra2::widgets::input::TextField;
  const auto logo = dq::logos::get_logo("dravik");
  auto image = styled(lumbra2::widgets::visual::Image::from_rgba(
                          "login-logo-dravik", logo->width, logo->height,
                          std::shared_ptr<const std::vector<std::uint8_t>>(logo, &logo->pixels)))
                   .class_("login-brand-icon");
  const auto divider = [] {
    return styled(lumbra2::widgets::visual::Divider().vertical(true).length(24)).class_("login-divider");
  };
  auto top = Row()
                 .gap(12)
                 .child(box("grow", boxed(styled(lumbra2::widgets::buttons::SegmentedButton({t("auth.login"), t("auth.register")}))
                                              .class_("login-segmented"))))
                 .child(divider())
                 .child(styled(lumbra2::widgets::buttons::ToolButton("\ue518").size(32)).class_("login-theme-btn"))
                 .child(divider())
                 .child(GestureDetector().child(styled(Text("RU")).style("font-size", 13).class_("login-theme-btn")));
  const std::string url = server().base_url();
  auto servers = Column()
                     .gap(4)
                     .child(text(t("login.select_server"), "login-field-label"))
                     .child(lumbra2::widgets::input::Dropdown::with_items(
                                {{url, "Demo (" + url + ")", std::nullopt, false},
                                 {"__new__", t("login.new_server"), std::nullopt, false}})
                                .placeholder(t("login.select_server"))
                                .selected(url));
  const auto field = [](std::string label, TextField input) {
    return boxed(Column().gap(4).child(text(std::move(label), "login-field-label")).child(std::move(input)));
  };
  auto form = Column()
                  .gap(14)
                  .child(std::move(top))
                  .child(std::move(servers))
                  .child(field(t("auth.username"), TextField::with_text("").placeholder(t("auth.username")).prefix_icon("\ue7fd")))
                  .child(field(t("auth.password"),
                               TextField::with_text("").placeholder(t("auth.password")).password(true).prefix_icon("\ue897")))
                  .child(lumbra2::widgets::buttons::Button(t("auth.login_btn")).class_("primary"));
  auto content = lumbra2::widget::Center().child(Column()
                                                     .gap(24)
                                                     .child(std::move(image))
                                                     .child(text("Dravik Quorin", "login-title"))
                                                     .child(text(t("auth.subtitle"), "login-subtitle"))
                                                     .child(styled(DecoratedBox().child(std::move(form))).class_("login-card")));
  return box("grow", box("grow", box("login-bg", boxed(std::move(content)))));
}

// --- the frame, plainly --------------------------------------------------------

BoxedWidget rail_button(const char* glyph, bool selected, std::string tip) {
  auto row = Row()
                 .height(lumbra2::zss::Dimension::px(72))
                 .main_align(lumbra2::widgets::containers::MainAxisAlignment::Center)
                 .child(styled(DecoratedBox().child(Padding::all(8).child(
                            styled(Icon(glyph)).style("icon-size", 32).class_(selected ? "t-active-icon" : "t-muted"))))
                            .class_(selected ? "icon-btn-active" : "icon-btn"));
  return boxed(styled(lumbra2::widgets::feedback::Tooltip(std::move(row), std::move(tip))
                          .position(lumbra2::widgets::feedback::TooltipPosition::Right))
                   .class_("sidebar-tooltip"));
}

BoxedWidget plain_sidebar() {
  static const std::vector<std::pair<const char*, const char*>> pages = {
      {"dashboard", "\ue871"}, {"facilities", "\ue7f1"}, {"devices", "\ue1b1"}, {"readings", "\ue6e1"}, {"schedules", "\ue8b5"}};
  std::vector<lumbra2::widgets::data::ListItem> items;
  for (const auto& [page, glyph] : pages) items.push_back(lumbra2::widgets::data::ListItem("").with_icon(glyph));
  const auto logo = dq::logos::get_logo("dravik");
  auto list = lumbra2::widgets::data::ListView(std::move(items))
                  .item_height(72)
                  .selected({0})
                  .item_widget([](std::size_t i, const lumbra2::widgets::data::ListItem&, bool selected, bool) {
                    return rail_button(pages[i].second, selected, dq::context::page_label(pages[i].first, dq::i18n::Lang::Ru));
                  });
  return boxed(lumbra2::widgets::navigation::Sidebar()
                   .class_("icon-rail")
                   .header(Column()
                               .child(Padding().top(14).bottom(10).child(Row().child(
                                   styled(lumbra2::widgets::visual::Image::from_rgba(
                                              "sidebar-logo-dravik", logo->width, logo->height,
                                              std::shared_ptr<const std::vector<std::uint8_t>>(logo, &logo->pixels)))
                                       .class_("sidebar-logo"))))
                               .child(Padding().left(16).right(16).bottom(10).child(
                                   styled(lumbra2::widgets::visual::Divider()).class_("sidebar-divider"))))
                   .child(box("grow", boxed(std::move(list))))
                   .footer(rail_button("\ue8b8", false, "Настройки")));
}

BoxedWidget icon_button(std::string_view cls, BoxedWidget content) {
  return boxed(GestureDetector().child(
      styled(DecoratedBox().child(Padding().left(8).right(8).top(4).bottom(4).child(std::move(content)))).class_(cls)));
}

BoxedWidget plain_theme_panel() {
  auto column = Column().gap(2);
  const auto heading = [](const char* glyph, const char* title) {
    return boxed(Padding().left(12).right(12).top(8).bottom(4).child(
        Row()
            .gap(8)
            .child(styled(Icon(glyph)).style("icon-size", 16).class_("t-muted"))
            .child(styled(Text(title).weight(600)).style("font-size", 11).class_("t-muted"))));
  };
  const auto entry = [](const dq::theme_data::NamedTheme& theme) {
    const auto swatch = [&](const char* key) {
      return styled(DecoratedBox().child(styled(Text("")).style("font-size", 0.1f)))
          .style("background", lumbra2::core::Color::from_hex(theme.theme.get(key).value_or("#000000")))
          .style("min-width", 14)
          .style("min-height", 14)
          .style("border-radius", 3);
    };
    return boxed(GestureDetector().child(
        styled(DecoratedBox().child(Padding().left(8).right(8).top(5).bottom(5).child(
                   Row()
                       .gap(10)
                       .child(Row().gap(3).child(swatch("bg")).child(swatch("primary")))
                       .child(box("grow", boxed(styled(Text(theme.name)).style("font-size", 13).class_("t-text"))))
                       .child(styled(Icon("")).style("icon-size", 16).style("opacity", 0.0f)))))
            .class_("theme-item")));
  };
  const std::vector<dq::theme_data::NamedTheme> themes = dq::theme_data::builtin_themes();
  column = std::move(column).child(heading("\ue51c", "Тёмные"));
  for (const auto& th : themes)
    if (th.theme.base == "dark") column = std::move(column).child(entry(th));
  column = std::move(column).child(styled(lumbra2::widgets::visual::Divider()).class_("theme-menu-divider"));
  column = std::move(column).child(heading("\ue518", "Светлые"));
  for (const auto& th : themes)
    if (th.theme.base == "light") column = std::move(column).child(entry(th));
  return boxed(lumbra2::widgets::overlay::PopupPanel()
                   .min_width(240)
                   .max_height(500)
                   .class_("theme-menu-panel")
                   .child(Padding().left(4).right(4).top(6).bottom(6).child(
                       lumbra2::widgets::scroll::ScrollView().child(std::move(column)))));
}

BoxedWidget plain_header() {
  using lumbra2::widgets::overlay::MenuItem;
  auto trail = Row()
                   .gap(6)
                   .child(styled(lumbra2::widgets::navigation::Breadcrumb().separator_icon("\ue5cc").icon_item("\ue88a", "Dashboard"))
                              .class_("app-breadcrumb"))
                   .child(GestureDetector().child(box(
                       "breadcrumb-history-btn",
                       boxed(Padding::all(4).child(styled(Icon("\ue8b3")).class_("breadcrumb-history-icon disabled"))))));
  auto chip = Row()
                  .gap(6)
                  .child(styled(Icon("\ue7fd")).style("icon-size", 16).class_("t-secondary"))
                  .child(Column()
                             .child(styled(Text("admin").weight(500)).style("font-size", 11).class_("account-chip-text"))
                             .child(styled(Text("Demo")).style("font-size", 9).class_("t-muted")))
                  .child(styled(Icon("\ue5cf")).style("icon-size", 16).class_("t-secondary"));
  std::vector<MenuItem> accounts = {{"__srv__s1", "\u2b21 Demo", std::nullopt, std::nullopt, true, false},
                                    {"s1:a1", "\u25cf admin", "\ue7fd", std::nullopt, false, false},
                                    {"", "", std::nullopt, std::nullopt, false, true},
                                    {"manage", t("header.manage_accounts"), "\ue8b8", std::nullopt, false, false},
                                    {"logout", t("auth.logout"), "\ue9ba", std::nullopt, false, false}};
  auto bar = lumbra2::widgets::navigation::TopAppBar()
                 .spacing(12)
                 .leading(std::move(trail))
                 .action(lumbra2::widgets::overlay::PopupMenu()
                             .items({{"empty", t("breadcrumb.history_empty"), std::nullopt, std::nullopt, true, false}})
                             .min_width(240))
                 .action(styled(lumbra2::widgets::input::TextField::with_text("")
                                    .prefix_icon("\ue8b6")
                                    .placeholder(t("search.placeholder")))
                             .class_("search-field"))
                 .action(GestureDetector().child(box(
                     "account-chip", boxed(Padding().left(10).right(8).top(3).bottom(3).child(std::move(chip))))))
                 .action(lumbra2::widgets::overlay::PopupMenu().items(std::move(accounts)).min_width(220))
                 .action(icon_button("lang-btn", boxed(Row()
                                                           .gap(6)
                                                           .child(styled(Icon("\ue894")).class_("t-secondary"))
                                                           .child(styled(Text("RU")).style("font-size", 12).class_("t-secondary")))))
                 .action(icon_button("fullscreen-btn", boxed(styled(Icon("\ue5d0")).class_("t-secondary"))))
                 .action(icon_button("theme-menu-btn", boxed(styled(Icon("\ue40a")).class_("t-secondary"))))
                 .action(plain_theme_panel());
  return boxed(styled(std::move(bar)).class_("app-header"));
}

BoxedWidget plain_status_bar() {
  const auto state = [](const char* dot, const char* glyph, std::string label) {
    return Row()
        .gap(6)
        .child(styled(DecoratedBox()).class_(dot))
        .child(styled(Icon(glyph)).style("icon-size", 16).class_("status-bar-icon"))
        .child(styled(Text(std::move(label))).class_("status-bar-text"));
  };
  const auto divider = [] { return styled(lumbra2::widgets::visual::Divider().vertical(true)).class_("status-bar-divider"); };
  return box("status-bar",
             boxed(Row()
                       .gap(8)
                       .child(styled(DecoratedBox()).class_("grow"))
                       .child(GestureDetector().child(box(
                           "scheduler-status-btn",
                           boxed(state("scheduler-dot-stopped", "\ue8b5", t("scheduler.control") + ": " + t("scheduler.stopped"))))))
                       .child(divider())
                       .child(state("status-dot-online", "\ue63e", t("status.online")))
                       .child(divider())
                       .child(text("Версия 0.1.2", "status-bar-version"))));
}

BoxedWidget plain_frame() {
  auto page = Padding::all(20).child(styled(Text("Dashboard")).class_("page-title"));
  auto main = Column()
                  .child(plain_header())
                  .child(box("grow", box("content-area", boxed(std::move(page)))))
                  .child(plain_status_bar());
  return box("grow", box("grow", boxed(Row().child(plain_sidebar()).child(box("grow", boxed(std::move(main)))))));
}

// The login page or the frame after log-in, as one flag says.
BoxedWidget plain_switch(lumbra2::signal::RwSignal<bool> logged_in) {
  return boxed(styled(DecoratedBox().child([logged_in] { return logged_in.get() ? plain_frame() : plain_login(); }))
                   .class_("grow"));
}

// --- runs ------------------------------------------------------------------------

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A fresh window of `root`, from making its builder to the end of its
// first frame.
double first_frame(lumbra2::app::AppBuilder (*make_builder)(), std::function<BoxedWidget()> root) {
  lumbra2::testing::reset_ui_thread();
  const Clock::time_point start = Clock::now();
  lumbra2::testing::HeadlessApp app(make_builder(), lumbra2::testing::root_factory(std::move(root)),
                                    lumbra2::window::Monitor{{1280, 800}, 1.0});
  app.resume();
  app.handler->render_main_frame();
  glFinish();
  return seconds_since(start);
}

// The client from prepare_app to the end of its first frame.
std::unique_ptr<lumbra2::testing::HeadlessApp> start_client() {
  dq::app::PreparedApp prepared = dq::app::prepare_app(one_server, dq::app::BackgroundOptions{never});
  auto app = std::make_unique<lumbra2::testing::HeadlessApp>(without_tray(std::move(prepared.builder)),
                                                             std::move(prepared.root),
                                                             lumbra2::window::Monitor{{1280, 800}, 1.0});
  app->resume();
  app->handler->render_main_frame();
  glFinish();
  return app;
}

// The process's first headless window pays once for what every later one
// reuses (the GL driver, the display, the fonts): some 300 to 400 ms, and
// the client's first start pays once for its own (logging, the task
// runtime, the HTTP client): either would land on whichever side runs
// first. Both are paid here, untimed, before the first of them, so that
// neither side runs on a process the other has warmed.
void warm_up_headless() {
  static const bool warmed = [] {
    (void)first_frame(plain_builder, [] { return box("grow", boxed(DecoratedBox())); });
    (void)first_frame(plain_builder, plain_login);
    lumbra2::testing::reset_ui_thread();
    (void)start_client();
    return true;
  }();
  (void)warmed;
}

double ours_first_frame() {
  lumbra2::testing::reset_ui_thread();
  const Clock::time_point start = Clock::now();
  const auto app = start_client();
  return seconds_since(start);
}

double median_ms(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  return n == 0 ? 0.0 : (n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2) * 1e3;
}

// One iteration is a pair, ours and the floor in either order; its time is
// the two together.
void BM_FirstFrame(benchmark::State& state) {
  warm_up_headless();
  std::vector<double> ours, floor;
  for (auto _ : state) {
    const bool ours_first = ours.size() % 2 == 0;
    if (ours_first) ours.push_back(ours_first_frame());
    floor.push_back(first_frame(plain_builder, plain_login));
    if (!ours_first) ours.push_back(ours_first_frame());
    state.SetIterationTime(ours.back() + floor.back());
  }
  state.counters["ours_ms"] = median_ms(ours);
  state.counters["floor_ms"] = median_ms(floor);
}

void BM_AfterLoginOurs(benchmark::State& state) {
  warm_up_headless();
  for (auto _ : state) {
    lumbra2::testing::reset_ui_thread();
    const auto app = start_client();
    auto auth = lumbra2::context_provider::use_context<dq::auth::AuthCtx>();
    quorin_common::protocol::auth::UserInfo user;
    user.username = "admin";
    const std::size_t login_elements = app->handler->tree.storage.size();
    const Clock::time_point start = Clock::now();
    auth.session.set(dq::auth::revalidated_session("t", user));
    app->handler->render_main_frame();
    glFinish();
    state.SetIterationTime(seconds_since(start));
    // The login page alone holds more than 100 elements: the frame must
    // have replaced it.
    const std::size_t frame_elements = app->handler->tree.storage.size();
    if (frame_elements <= login_elements) state.SkipWithError("the frame is not built");
    state.counters["login_elements"] = static_cast<double>(login_elements);
    state.counters["frame_elements"] = static_cast<double>(frame_elements);
  }
}

void BM_AfterLoginFloor(benchmark::State& state) {
  warm_up_headless();
  for (auto _ : state) state.SetIterationTime(first_frame(plain_builder, plain_frame));
}

// The same plain frame after the plain login page in the same window, as
// ours runs: the window's text and image caches hold what the login page
// drew, which a fresh window's first frame pays for again.
void BM_AfterLoginFloorWarm(benchmark::State& state) {
  warm_up_headless();
  for (auto _ : state) {
    lumbra2::testing::reset_ui_thread();
    const auto logged_in = lumbra2::signal::use_signal(false);
    lumbra2::testing::HeadlessApp app(plain_builder(),
                                      lumbra2::testing::root_factory([logged_in] { return plain_switch(logged_in); }),
                                      lumbra2::window::Monitor{{1280, 800}, 1.0});
    app.resume();
    app.handler->render_main_frame();
    glFinish();
    const Clock::time_point start = Clock::now();
    logged_in.set(true);
    app.handler->render_main_frame();
    glFinish();
    state.SetIterationTime(seconds_since(start));
  }
}

void BM_EmptyWindow(benchmark::State& state) {
  warm_up_headless();
  for (auto _ : state) state.SetIterationTime(first_frame(plain_builder, [] { return box("grow", boxed(DecoratedBox())); }));
}


// --- idle in a real window --------------------------------------------------------

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kSettle = 300ms;
constexpr std::chrono::milliseconds kIdle = 5000ms;

bool skipped_without_display(benchmark::State& state) {
  const std::string error = imgui_peer::display_error();
  if (!error.empty()) state.SkipWithError(error.c_str());
  return !error.empty();
}

void report_idle(benchmark::State& state, const idle_timer::IdleFigures& f) {
  state.counters["cpu_ms"] = f.cpu_ms;
  state.counters["wakes"] = static_cast<double>(f.wakes);
  state.counters["frames"] = static_cast<double>(f.frames);
}

// The client's own handler; once the login page is on screen it sets the
// session, and once that frame is drawn the idle span starts.
class IdleDriver final : public lumbra2::window::ApplicationHandler {
 public:
  explicit IdleDriver(lumbra2::app::handler::AppHandler& app) : app_(app) {}

  void on_resume(lumbra2::window::ActiveEventLoop& loop) override { app_.on_resume(loop); }
  void on_window_event(lumbra2::window::ActiveEventLoop& loop, lumbra2::window::WindowId id,
                       const lumbra2::window::WindowEvent& event) override {
    if (std::holds_alternative<lumbra2::window::RedrawRequested>(event)) ++frames_;
    app_.on_window_event(loop, id, event);
  }
  void on_user_event(lumbra2::window::ActiveEventLoop& loop, lumbra2::window::LumbraUserEvent event) override {
    if (timer_ && timer_->done) {
      loop.exit();
      return;
    }
    app_.on_user_event(loop, std::move(event));
  }
  void before_wait(lumbra2::window::ActiveEventLoop& loop) override {
    app_.before_wait(loop);
    if (!logged_in_ && frames_.load() > 0) {
      quorin_common::protocol::auth::UserInfo user;
      user.username = "admin";
      lumbra2::context_provider::use_context<dq::auth::AuthCtx>().session.set(dq::auth::revalidated_session("t", user));
      logged_in_ = true;
      frames_at_login_ = frames_.load();
    } else if (logged_in_ && !timer_ && frames_.load() > frames_at_login_) {
      timer_ = std::make_unique<idle_timer::IdleTimer>(
          frames_, [proxy = loop.create_proxy()] { (void)proxy.send_event(lumbra2::window::ExitEvent{}); }, kSettle,
          kIdle);
    }
  }

  idle_timer::IdleFigures idle() const { return timer_ ? timer_->figures : idle_timer::IdleFigures{}; }
  bool framed() const { return app_.tree.storage.size() > 100; }

 private:
  lumbra2::app::handler::AppHandler& app_;
  std::atomic<long> frames_{0};  // before the timer that reads it
  std::unique_ptr<idle_timer::IdleTimer> timer_;
  bool logged_in_ = false;
  long frames_at_login_ = 0;
};

void BM_IdleOurs(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  static const bool claimed = (lumbra2::signal::claim_main_thread(), true);
  (void)claimed;
  for (auto _ : state) {
    dq::app::PreparedApp prepared = dq::app::prepare_app(one_server);
    lumbra2::app::AppBuilder config = without_tray(std::move(prepared.builder));
    lumbra2::app::InitialStyle style = lumbra2::app::initial_style(config);
    lumbra2::window::EventLoop loop = lumbra2::app::create_event_loop_or_stop();
    auto handler = lumbra2::app::handler::AppHandler::new_(std::move(config), std::move(prepared.root),
                                                            std::move(style.engine), style.dark, loop.active().now());
    handler->proxy = loop.create_proxy();
    IdleDriver driver(*handler);
    lumbra2::app::run_event_loop_or_stop(loop, driver);
    if (!driver.framed()) state.SkipWithError("the frame is not built");
    report_idle(state, driver.idle());
  }
}

void BM_IdleBareWaitLoop(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  imgui_peer::SdlWindow w(1280, 800, false);
  idle_timer::IdleFigures figures;
  for (auto _ : state) {
    std::atomic<long> frames{0};
    idle_timer::IdleTimer timer(
        frames,
        [] {
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
        },
        kSettle, kIdle);
    SDL_Event e;
    while (SDL_WaitEvent(&e) != 0) {
      if (e.type == SDL_QUIT && timer.done) break;
    }
    while (!timer.done) std::this_thread::yield();
    std::this_thread::sleep_for(1ms);  // the figures are final once it has posted
    figures = timer.figures;
  }
  report_idle(state, figures);
}

// The bare loop before ours: the client's tasks may outlive its window
// and would run in the other's span.
BENCHMARK(BM_IdleBareWaitLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleOurs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// The real windows first: a GLX context made after the headless EGL ones
// is refused.
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AfterLoginOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AfterLoginFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AfterLoginFloorWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The wall times, and each goal's ratio.
class Goals : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      ms_[run.run_name.function_name] = run.GetAdjustedRealTime();
      for (const char* counter : {"cpu_ms", "wakes", "frames", "ours_ms", "floor_ms"}) {
        if (const auto it = run.counters.find(counter); it != run.counters.end())
          counters_[run.run_name.function_name + "." + counter] = it->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto get = [&](const char* name) { return ms_.count(name) ? ms_[name] : 0.0; };
    std::printf("\n%-44s %10s %10s %7s %6s\n", "goal", "ours ms", "floor ms", "ratio", "limit");
    if (counters_.count("BM_FirstFrame.floor_ms") && counters_["BM_FirstFrame.floor_ms"] > 0) {
      const double ours = counters_["BM_FirstFrame.ours_ms"], first = counters_["BM_FirstFrame.floor_ms"];
      std::printf("%-44s %10.2f %10.2f %6.2fx %6s\n", "first frame of the login page (medians)", ours, first,
                  ours / first, "1.2");
    }
    const double frame = get("BM_AfterLoginFloor") - get("BM_EmptyWindow");
    if (frame > 0) {
      std::printf("%-44s %10.2f %10.2f %6.2fx %6s\n", "frame after log-in (floor less an empty window)",
                  get("BM_AfterLoginOurs"), frame, get("BM_AfterLoginOurs") / frame, "1.3");
    }
    if (const double warm = get("BM_AfterLoginFloorWarm"); warm > 0) {
      std::printf("%-44s %10.2f %10.2f %6.2fx %6s\n", "frame after log-in (floor after its login page)",
                  get("BM_AfterLoginOurs"), warm, get("BM_AfterLoginOurs") / warm, "-");
    }
    if (counters_.count("BM_IdleOurs.cpu_ms") && counters_.count("BM_IdleBareWaitLoop.cpu_ms")) {
      const double ours = counters_["BM_IdleOurs.cpu_ms"], bare = counters_["BM_IdleBareWaitLoop.cpu_ms"];
      std::printf("%-44s %10.3f %10.3f %6.2fx %6s\n", "idle 5 s, process CPU ms (bare SDL_WaitEvent)", ours, bare,
                  idle_timer::cpu_ratio(ours, bare), "2.0");
      std::printf("%-44s %10.0f %10.0f %7s %6s\n", "idle 5 s, context switches", counters_["BM_IdleOurs.wakes"],
                  counters_["BM_IdleBareWaitLoop.wakes"], "-", "-");
      std::printf("%-44s %10.0f %10s %7s %6s\n", "idle 5 s, frames drawn", counters_["BM_IdleOurs.frames"], "-", "-",
                  "0");
    }
  }

 private:
  std::map<std::string, double> ms_;
  std::map<std::string, double> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  // No desktop bus: the tokens stay in memory and nothing waits for one.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Goals reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
