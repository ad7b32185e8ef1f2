// The devices page of the client on the headless platform (EGL on Mesa),
// 1280 x 800, the fake server in process with generated devices; the client
// signed in by a saved token, so that its start-up loads the whole list.
//
// Navigation: from the dashboard, AppCtx::navigate_to_page("devices", 2) (what
// the sidebar's entry runs) to the end of the frame that shows the page
// (glFinish), with 10,000 devices. Floor: the same toolbar, filter bar, count
// and card grid from the same widgets, texts and classes (the texts worked
// out beforehand, in the order the page shows them), without contexts,
// signals, settings or filters, shown by one flag in a window of its own, to
// the end of its frame. Both sides' windows have shown their page once
// before, so that neither pays for the glyphs of the first visit; the two
// run in turns, each first in every other pair, and each side's median is
// its figure. Goal: at most 1.3 times the floor. A third figure, the client
// going from the dashboard to a placeholder page, is what any navigation of
// the shell costs besides the page.
//
// Search: on the devices page with "№" in the header's search, one character
// ("5", which one device in nine keeps) typed into the focused field, to the
// end of the display list of the frame it leads to (the event, the rebuild,
// the layout and the display list; the GPU pass is left out), with 10,000
// devices beside 1,000. Goal: at most 1.3 times.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/app/start.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/pages/devices/card_view.hpp"
#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "dravik_quorin/pages/devices/filters.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/theme_data/base_sheet.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/runtime.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/visual/card.hpp"
#include "lumbra2/widgets/visual/chip.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "support/log.hpp"
// Last: once lumbra2::widgets::input exists, the widget headers above would
// find "input::Event" there.
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/text_field.hpp"

namespace {

namespace dq = dravik_quorin;
namespace devices = dravik_quorin::pages::devices;
using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::CrossAxisAlignment;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::visual::Icon;
using quorin_common::models::Device;
using Clock = std::chrono::steady_clock;

// Goals::Finalize spells these two counts out as "10000" and "1000" inside the benchmark names it
// looks up. Changing a value here without changing those strings makes the lookups give 0.0, and
// the search rows vanish from the goal table.
constexpr std::size_t kManyDevices = 10'000;
constexpr std::size_t kFewDevices = 1'000;

// Ends the process on the spot with status 1, for set-up failures after which no figure would mean
// anything. Being [[noreturn]], it also lets Client::search_field end in a call to it without a
// return value.
[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "devices_page_bench: %s\n", why.c_str());
  std::exit(1);
}

// Reads a steady clock, so a change of the system time during a run can't bend the figure. The
// result is wall time and includes time spent waiting for a core or for the GPU.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The calling thread's CPU time in seconds: on a loaded machine it leaves
// out the time the thread waited for a core.
double thread_cpu_seconds() {
  // The clock counts the calling thread alone, so work on other threads doesn't appear in it. Two
  // readings are subtracted to get a span; 2 s and 500,000,000 ns read as 2.5.
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median_ms(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  return n == 0 ? 0.0 : (n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2) * 1e3;
}

// Starts a server the first time a count is asked for and hands out the same one afterwards, so
// several clients with equal counts share its address. `s` refers to the map's own slot, so
// assigning to it is what stores the server. It lives until the process ends, outlasting any
// client that talks to it.
dq::testing::fake_server::FakeServer& server(std::size_t count) {
  static std::map<std::size_t, dq::testing::fake_server::FakeServer*> servers;
  auto& s = servers[count];
  if (!s) {
    s = new dq::testing::fake_server::FakeServer();
    dq::testing::fake_server::FakeServerOptions options;
    options.devices = count;
    if (auto port = s->start(options); !port) die(port.error());
  }
  return *s;
}

// A saved account with the fake server's token: start-up checks it and
// loads the lists.
dq::config::Settings signed_in(std::size_t count) {
  // The active ids must repeat the ids given to the saved server and account, "s1" and "a1"; they
  // are what ties the settings to the one account holding the token.
  dq::config::Settings s = dq::config::Settings::default_();
  dq::config::SavedServer saved;
  saved.id = "s1";
  saved.name = "Bench";
  // Asking for the address starts the server if it isn't running yet, so it already listens by the
  // time the client receives these settings.
  saved.url = server(count).base_url();
  dq::config::SavedAccount account;
  account.id = "a1";
  account.username = "admin";
  account.auth_token = "test-token";
  saved.accounts.push_back(account);
  saved.active_account_id = "a1";
  s.servers.push_back(std::move(saved));
  s.active_server_id = "s1";
  return s;
}

// The tasks' clock: a wait that never ends, so that no ping or refresh
// runs during a measure.
boost::asio::awaitable<void> never(std::chrono::nanoseconds) {
  // The requested duration is ignored in favour of 24 hours, far beyond the length of a run. As a
  // coroutine it suspends on the timer instead of blocking a thread of the runtime.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::hours(24));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

// Both the client's and the floor's builder pass through here, so neither window carries a tray
// icon or a single-instance id that the other lacks.
lumbra2::app::AppBuilder without_tray(lumbra2::app::AppBuilder b) {
  b.tray.reset();
  b.single_instance_id.reset();
  return b;
}

// glFinish blocks until the GL commands issued so far are complete. Without it a measure would
// stop once the frame was submitted, and the rest of the GPU work would leak into the next one.
void finish_frame(lumbra2::testing::HeadlessApp& app) {
  app.handler->render_main_frame();
  glFinish();
}

// The phases of the last frame, in seconds, for the report: rebuild,
// layout, display list, GPU pass.
struct Phases {
  // The four vectors grow together, one sample per add(), so equal indexes belong to the same
  // frame.
  std::vector<double> rebuild, layout, display_list, render;
  void add(const lumbra2::testing::HeadlessApp& app) {
    const auto s = [](auto d) { return std::chrono::duration<double>(d).count(); };
    // The handler keeps the times of its latest frame, so add() has to run before another frame is
    // drawn in the same window.
    const auto& t = app.handler->last_frame_times;
    rebuild.push_back(s(t.rebuild));
    layout.push_back(s(t.layout));
    display_list.push_back(s(t.display_list));
    render.push_back(s(t.render));
  }
};

double median_ms(std::vector<double> seconds);

// Counter names are the side plus the phase, such as "ours_rebuild_ms". Each median is taken on
// its own, possibly from different frames, so the four need not add up to the median of the whole.
void report(benchmark::State& state, const std::string& side, const Phases& p) {
  state.counters[side + "_rebuild_ms"] = median_ms(p.rebuild);
  state.counters[side + "_layout_ms"] = median_ms(p.layout);
  state.counters[side + "_display_list_ms"] = median_ms(p.display_list);
  state.counters[side + "_render_ms"] = median_ms(p.render);
}

// --- the client -------------------------------------------------------------------

struct Client {
  // Brings the client up to a loaded, drawn state before anything is timed. The order matters: the
  // UI thread's state is reset before the app is prepared, and the context is fetched after the
  // first frame. On return the device list holds `count` entries and has been drawn.
  explicit Client(std::size_t count) {
    lumbra2::testing::reset_ui_thread();
    dq::app::PreparedApp prepared =
        dq::app::prepare_app([count] { return signed_in(count); }, dq::app::BackgroundOptions{never});
    // The floor's window uses the same monitor size and scale, so both sides lay out and paint the
    // same area.
    app = std::make_unique<lumbra2::testing::HeadlessApp>(without_tray(std::move(prepared.builder)),
                                                          std::move(prepared.root),
                                                          lumbra2::window::Monitor{{1280, 800}, 1.0});
    app->resume();
    finish_frame(*app);
    ctx.emplace(lumbra2::context_provider::use_context<dq::context::AppCtx>());
    // Start-up's info lines (one per settings write) would land in the measures.
    support::log::install(support::log::Filter(support::log::Level::Off), false);
    // Loading is asynchronous, so the constructor plays the event loop itself until the list is
    // complete. The limit turns a failed sign-in or load into an error message instead of an
    // endless wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    // The untracked read takes the current list without subscribing to it, as there is no reactive
    // closure here to rerun.
    while (ctx->devices.get_untracked()->size() != count) {
      if (Clock::now() > deadline) die("the devices did not load");
      // Pending work gets its turn first, and then a frame is drawn if one was asked for. The
      // short sleep keeps the loop from taking a whole core while the server and the runtime's
      // threads work.
      app->before_wait();
      (void)app->frame_if_asked();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Draws the loaded list now, so that this cost doesn't fall into the first measure.
    finish_frame(*app);
  }
  // The app goes first, so its widgets are gone when the listener stops. Polling last runs the
  // callbacks still queued for the main thread, which would otherwise be left for the next Client
  // in this process.
  ~Client() {
    app.reset();
    dq::stop_ws_listener();
    lumbra2::async_runtime::poll_main_thread_callbacks();
  }
  // The destructor stops a listener that belongs to the process rather than to this object, so a
  // second owner would stop it twice.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Wall seconds to the end of the frame; `cpu` gets the UI thread's.
  double navigate(std::string_view page, std::size_t index, double* cpu = nullptr) {
    // Both clocks start before the page changes, so the state change, the pending work and the
    // frame up to glFinish all count. The page name and index go together; this benchmark uses
    // "dashboard" with 0, "facilities" with 1 and "devices" with 2.
    const double cpu_start = thread_cpu_seconds();
    const Clock::time_point start = Clock::now();
    ctx->navigate_to_page(page, index);
    // Work queued by the page change runs before the frame, inside the measured span.
    app->before_wait();
    finish_frame(*app);
    if (cpu) *cpu = thread_cpu_seconds() - cpu_start;
    return seconds_since(start);
  }
  // Dereferences an optional, so the main window must exist; the constructor's resume() comes
  // before any use.
  lumbra2::window::WindowId window() const { return *app->handler->main_window_id; }
  void send(const lumbra2::window::WindowEvent& event) { app->handler->on_window_event(app->active(), window(), event); }
  // The button events carry no position, so the cursor has to be moved first; the press and
  // release then land at that point.
  void click(float x, float y) {
    send(lumbra2::window::CursorMoved{x, y});
    send(lumbra2::window::MouseInput{lumbra2::window::ElementState::Pressed, lumbra2::input::MouseButton::Left});
    send(lumbra2::window::MouseInput{lumbra2::window::ElementState::Released, lumbra2::input::MouseButton::Left});
  }
  // The header's search field, by its class.
  lumbra2::core::Rect search_field() const {
    // Scans the element storage, where a slot may be null, and returns the first match. The bounds
    // come from the last layout, so a frame of the page must have been drawn beforehand.
    for (const lumbra2::widget::Element* e : app->handler->tree.storage.elements()) {
      if (!e) continue;
      const std::vector<std::string> classes = e->get_classes();
      if (std::find(classes.begin(), classes.end(), "search-field") != classes.end()) return e->bounds();
    }
    die("no search field");
  }

  std::unique_ptr<lumbra2::testing::HeadlessApp> app;
  // Optional because the context can't be had at construction; the constructor fills it after the
  // first frame, and later calls dereference it unchecked.
  std::optional<dq::context::AppCtx> ctx;
};

// --- the floor --------------------------------------------------------------------

// What one card shows, worked out beforehand.
struct CardTexts {
  // floor_data fills the members up to `colour` by position, so reordering the strings would swap
  // texts on the cards without a compile error. The glyph and colour are views, so the table they
  // come from must outlive the cards.
  std::string name, resource, serial, location, address, status;
  std::string_view glyph, colour;
  std::uint32_t hourly = 0, hourly_expected = 0, daily = 0, daily_expected = 0, monthly = 0, errors = 0;
  bool has_record = false;
};

// Built once and then shared as const by the floor's closures, so none of this preparation falls
// into the floor's time.
struct FloorData {
  std::vector<CardTexts> cards;  // in the page's order
  std::vector<std::string> hosts;
  std::vector<std::string> ports;
};

std::string dash_if_empty(std::string text) { return text.empty() ? "\u2014" : text; }

// Reads the client's loaded data, so it must run after the Client constructor has finished. The
// result is a copy of the texts and doesn't follow later changes of the signals.
FloorData floor_data(const dq::context::AppCtx& app) {
  const auto list = app.devices.get_untracked();
  const auto statuses = app.reading_statuses.get_untracked();
  std::vector<std::size_t> order(list->size());
  // Sorting works on indexes: the order starts as 0, 1, 2 and so on, and the page's own sort
  // function rearranges it without moving a device.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Name ascending matches the sort entry that plain_page shows as selected.
  devices::sort_device_indices(order, *list, devices::DeviceSortOrder::NameAsc, statuses);
  FloorData out;
  for (std::size_t i : order) {
    const Device& d = (*list)[i];
    const devices::ResourceLook& look = devices::resource_look(d.resource_type);
    CardTexts c{d.name,
                std::string(dq::i18n::t(look.label_key, dq::i18n::Lang::Ru)),
                dash_if_empty(devices::device_serial(d)),
                dash_if_empty(devices::device_location(d)),
                dash_if_empty(devices::device_ip(d)),
                dash_if_empty(devices::get_meta(d, "device_status")),
                look.glyph,
                look.colour_class};
    // A device without a status keeps its zero counts and has_record false, so its three reading
    // badges show "0/0" in the "not applicable" class.
    if (const auto it = statuses.find(d.id); it != statuses.end()) {
      c.has_record = true;
      c.hourly = it->second.hourly_count;
      c.hourly_expected = it->second.hourly_expected;
      c.daily = it->second.daily_count;
      c.daily_expected = it->second.daily_expected;
      c.monthly = it->second.monthly_count;
      c.errors = it->second.error_count;
    }
    out.cards.push_back(std::move(c));
  }
  out.hosts = devices::collect_unique_ips(*list);
  for (std::uint16_t p : devices::collect_unique_ports(*list)) out.ports.push_back(std::to_string(p));
  return out;
}

template <class W>
BoxedWidget boxed(W&& w) {
  return lumbra2::widget::into_widget(std::forward<W>(w));
}
// The language is fixed here and in floor_data, so the floor looks up its texts without reading
// the settings.
std::string t(std::string_view key) { return std::string(dq::i18n::t(key, dq::i18n::Lang::Ru)); }
Row centred(float gap) { return Row().gap(gap).cross_align(CrossAxisAlignment::Center); }

BoxedWidget plain_badge(std::string_view cls, std::string_view glyph, std::string text) {
  return boxed(styled(DecoratedBox().child(centred(4)
                                               .child(styled(Icon(std::string(glyph))).class_("badge-reading-icon"))
                                               .child(styled(Text(std::move(text))).class_("badge-reading-text"))))
                   .class_(cls));
}
// Zero expected has to be tested first: an unsigned count can't be below it, so 0 of 0 would
// otherwise come out as complete. With 24 expected, 0 is empty, 10 is partial, and 24 or more is
// ok.
std::string_view reading_class(std::uint32_t count, std::uint32_t expected) {
  if (expected == 0) return "badge-reading-na";
  if (count < expected) return count == 0 ? "badge-reading-empty" : "badge-reading-partial";
  return "badge-reading-ok";
}
BoxedWidget plain_reading(std::uint32_t count, std::uint32_t expected, std::string_view glyph) {
  return plain_badge(reading_class(count, expected), glyph, std::to_string(count) + "/" + std::to_string(expected));
}
BoxedWidget plain_line(std::string_view glyph, const std::string& text, std::string_view cls) {
  return boxed(centred(6)
                   .child(styled(Icon(std::string(glyph))).style("icon-size", 16.0f).class_("t-secondary"))
                   .child(styled(Text(text)).style("font-size", 12.0f).class_(cls)));
}

// Called by the grid with one card's prepared texts, so what remains to be timed is building the
// widgets.
BoxedWidget plain_card(const CardTexts& c) {
  // A monthly reading is expected once if the device has a record. A monthly count of 0 then shows
  // "0/1" as empty, while a device without a record shows "0/0". The error badge chooses its class
  // from the count alone.
  auto badges = styled(centred(4)
                           .child(plain_reading(c.hourly, c.hourly_expected, "\ue8b5"))
                           .child(plain_reading(c.daily, c.daily_expected, "\ue8df"))
                           .child(plain_reading(c.monthly, c.has_record ? 1 : 0, "\ue935"))
                           .child(plain_badge(c.errors == 0 ? "badge-reading-empty" : "badge-reading-error", "\ue002",
                                              std::to_string(c.errors))))
                    .class_("reading-indicators");
  auto body = Column()
                  .gap(8)
                  .child(centred(8)
                             .child(styled(Icon(std::string(c.glyph))).class_("device-card-resource-icon").class_(c.colour))
                             .child(styled(Text(c.name)).class_("device-card-name")))
                  .child(plain_line("\ue1b1", c.resource, "device-card-info"))
                  .child(plain_line("\uea67", c.serial, "device-card-info"))
                  .child(plain_line("\ue1b3", c.location, "device-card-info"))
                  .child(plain_line("\ue894", c.address, "device-card-info"))
                  .child(plain_line("\ue88e", c.status, "device-card-status"))
                  .child(std::move(badges));
  // The detector has no handler; it is there so that the card has the same wrapping element as a
  // clickable one.
  return boxed(lumbra2::widgets::containers::GestureDetector().child(
      styled(lumbra2::widgets::visual::Card().child(std::move(body))).class_("device-card")));
}

std::vector<lumbra2::widgets::input::DropdownItem> simple_items(const std::vector<std::string>& texts) {
  std::vector<lumbra2::widgets::input::DropdownItem> items;
  for (const std::string& s : texts) items.push_back(lumbra2::widgets::input::DropdownItem::simple(s));
  return items;
}

// Runs inside the floor's reactive closure whenever the flag turns on, so building the toolbar,
// the filter items and the grid belongs to the floor's time.
BoxedWidget plain_page(const std::shared_ptr<const FloorData>& data) {
  using lumbra2::widgets::buttons::Button;
  using lumbra2::widgets::input::Combobox;
  using lumbra2::widgets::input::Dropdown;
  using lumbra2::widgets::visual::Chip;
  auto toolbar = centred(8).child(Chip(t("filter.all")).selected(true));
  // The parsed type is dereferenced at once, so a name added here must be one that
  // parse_resource_type accepts.
  for (const char* r : {"heating", "cold_water", "hot_water", "electricity", "automation"}) {
    const devices::ResourceLook& look =
        devices::resource_look(*quorin_common::models::parse_resource_type(r));
    toolbar = std::move(toolbar).child(Chip(t(look.label_key)).icon(std::string(look.glyph)));
  }
  toolbar = std::move(toolbar)
                .child(styled(DecoratedBox()).class_("grow"))
                .child(Button(t("btn.import_xls")).icon("\ue9fc").class_("secondary"))
                .child(Button(t("btn.add_device")).icon("\ue145").class_("primary"));
  std::vector<lumbra2::widgets::input::DropdownItem> types;
  for (const devices::DeviceTypeRow& row : devices::kDeviceTypes)
    types.push_back({std::string(row.key), std::string(row.label), std::nullopt, false});
  const auto labels = [](std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (const char* k : keys) out.push_back(t(k));
    return simple_items(out);
  };
  auto filters =
      centred(8)
          .child(Combobox().items(std::move(types)).placeholder(t("filter.device_type")).width(lumbra2::zss::Dimension::px(200)))
          .child(Dropdown::with_items(labels({"filter.client", "filter.server"})))
          .child(Combobox().items(simple_items(data->hosts)).placeholder(t("filter.ip_host")).width(lumbra2::zss::Dimension::px(180)))
          .child(Combobox().items(simple_items(data->ports)).placeholder(t("filter.port")).width(lumbra2::zss::Dimension::px(120)))
          .child(Dropdown::with_items(
              labels({"filter.no_data", "filter.partial_data", "filter.complete_data", "filter.with_errors"})))
          .child(styled(DecoratedBox()).class_("grow"))
          .child(Dropdown::with_items(labels({"sort.name_asc", "sort.reading_complete", "sort.reading_incomplete",
                                              "sort.errors_desc"}))
                     .selected(t("sort.name_asc")))
          .child(lumbra2::widgets::buttons::SegmentedButton(
              {lumbra2::widgets::buttons::Segment(t("devices.view.cards"), "\ue9b0"),
               lumbra2::widgets::buttons::Segment(t("devices.view.table"), "\uf101")}));
  // The grid gets a count and a function from index to card, not 10,000 finished cards. The
  // function holds its own share of the data, which keeps the texts alive as long as the grid may
  // ask for them.
  auto grid = lumbra2::widgets::containers::VirtualFlex::flex(300, data->cards.size(),
                                                               [data](std::size_t i) { return plain_card(data->cards[i]); })
                  .gap(16)
                  .row_height(230);
  auto column = Column()
                    .gap(8)
                    .child(std::move(toolbar))
                    .child(centred(12).child(std::move(filters)).child(
                        styled(Text(t("devices.count") + ": " + std::to_string(data->cards.size())))
                            .style("font-size", 12.0f)
                            .class_("devices-count")))
                    .child(styled(DecoratedBox().child(std::move(grid))).class_("grow"));
  return boxed(lumbra2::widgets::containers::Padding::all(24).child(
      styled(DecoratedBox().child(std::move(column))).class_("grow")));
}

// A window that shows the plain page while a flag is on, an empty box else.
struct Floor {
  // Default settings supply the theme sheet, and the base sheet and icon font are loaded too, so
  // the class names used by the plain widgets find their styles.
  explicit Floor(std::shared_ptr<const FloorData> data) {
    const dq::config::Settings s = dq::config::Settings::default_();
    auto builder = without_tray(lumbra2::app::AppBuilder::new_()
                                    .with_title("floor")
                                    .with_width(1280)
                                    .with_height(800)
                                    .with_styles_str(dq::theme_data::base_sheet())
                                    .with_extra_stylesheets({dq::app::theme_sheet(s)})
                                    .with_icon_font(dq::app::icon_font_ttf()));
    // The outer closure copies the signal's handle, so it refers to the same flag that show()
    // sets. The inner closure reads it with get(), which subscribes it: a change reruns that
    // closure and swaps the page for an empty box or back.
    app = std::make_unique<lumbra2::testing::HeadlessApp>(
        std::move(builder), lumbra2::testing::root_factory([shown = shown, data = std::move(data)] {
          return boxed(styled(DecoratedBox().child([shown, data]() -> BoxedWidget {
                                return shown.get() ? plain_page(data) : boxed(DecoratedBox());
                              }))
                           .class_("grow"));
        }),
        lumbra2::window::Monitor{{1280, 800}, 1.0});
    app->resume();
    finish_frame(*app);
  }
  // Times the same span as Client::navigate, from before the state change to after glFinish, so
  // the two figures can be divided.
  double show(bool on, double* cpu = nullptr) {
    const double cpu_start = thread_cpu_seconds();
    const Clock::time_point start = Clock::now();
    shown.set(on);
    finish_frame(*app);
    if (cpu) *cpu = thread_cpu_seconds() - cpu_start;
    return seconds_since(start);
  }

  // Starts false, so the frame drawn by the constructor shows the empty box. Declared before
  // `app`, the handle outlives the window whose closures use it.
  lumbra2::signal::RwSignal<bool> shown = lumbra2::signal::use_signal(false);
  std::unique_ptr<lumbra2::testing::HeadlessApp> app;
};

// --- runs ---------------------------------------------------------------------------

void BM_NavigateToDevices(benchmark::State& state) {
  // The client must come first: its constructor resets the UI thread's state, which would pull the
  // ground from under an existing Floor, and the floor's data is read from its context.
  Client client(kManyDevices);
  Floor floor(std::make_shared<const FloorData>(floor_data(*client.ctx)));
  // Each side's window shows its page once, untimed.
  (void)client.navigate("devices", 2);
  (void)client.navigate("dashboard", 0);
  (void)floor.show(true);
  (void)floor.show(false);
  std::vector<double> ours, plain, placeholder, ours_cpu, floor_cpu;
  Phases ours_phases, floor_phases;
  for (auto _ : state) {
    // Decided once per pair, before `ours` grows, so the two tests below agree. Pair 0 runs the
    // client first, pair 1 the floor first; over 15 pairs that makes 8 and 7, which evens out
    // effects of order.
    const bool ours_first = ours.size() % 2 == 0;
    double a = 0, b = 0;
    if (ours_first) ours.push_back(client.navigate("devices", 2, &a));
    plain.push_back(floor.show(true, &b));
    if (!ours_first) ours.push_back(client.navigate("devices", 2, &a));
    ours_cpu.push_back(a);
    floor_cpu.push_back(b);
    // Each handler remembers its own last frame, so these still describe the two page frames
    // whichever side ran first. They must be read before the resets below draw over them.
    ours_phases.add(*client.app);
    floor_phases.add(*floor.app);
    // The usual table's time is therefore the sum of both sides; the goal uses the separate
    // medians in the counters.
    state.SetIterationTime(ours.back() + plain.back());
    // Both windows go back to their starting state here, outside the reported time.
    state.PauseTiming();
    (void)floor.show(false);
    (void)client.navigate("dashboard", 0);
    // Measured by navigate's own clocks, so it is valid although the benchmark's timing is paused.
    // It starts from the dashboard, like the devices navigation it is compared with.
    placeholder.push_back(client.navigate("facilities", 1));
    (void)client.navigate("dashboard", 0);
    state.ResumeTiming();
  }
  // Goals::Finalize finds these counters by their exact names, so renaming one here means renaming
  // it there.
  state.counters["ours_ms"] = median_ms(ours);
  state.counters["floor_ms"] = median_ms(plain);
  state.counters["placeholder_ms"] = median_ms(placeholder);
  state.counters["ours_cpu_ms"] = median_ms(ours_cpu);
  state.counters["floor_cpu_ms"] = median_ms(floor_cpu);
  report(state, "ours", ours_phases);
  report(state, "floor", floor_phases);
}

// Typing into the focused search field; the time to the end of the display
// list, its GPU pass left out.
void BM_SearchTyped(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Client client(count);
  // Set before the page is shown, so the list is already filtered by the first character, and
  // typing "5" extends the query to "№5".
  client.ctx->search_query.set("№");
  (void)client.navigate("devices", 2);
  // Valid because navigate has just laid out and drawn the page.
  const lumbra2::core::Rect field = client.search_field();
  // A click in the middle gives the field the focus, without which the key events would not reach
  // it. The frame after it keeps the cost of focusing out of the first sample.
  client.click(field.x + field.width / 2, field.y + field.height / 2);
  finish_frame(*client.app);
  // The typed character is sent as text alone, while Backspace is sent by its codes without text.
  lumbra2::window::KeyboardInput five;
  five.text = "5";
  lumbra2::window::KeyboardInput back;
  back.scancode = lumbra2::input::scancode::kBackspace;
  back.keycode = lumbra2::input::keycode::kBackspace;
  std::vector<double> times, cpu;
  for (auto _ : state) {
    const double cpu_start = thread_cpu_seconds();
    const Clock::time_point start = Clock::now();
    client.send(five);
    client.app->before_wait();
    client.app->handler->render_main_frame();
    // One call runs all phases, so the GPU pass is taken off afterwards: 14 ms elapsed with 9 ms
    // of rendering counts as 5 ms.
    const double took =
        seconds_since(start) - std::chrono::duration<double>(client.app->handler->last_frame_times.render).count();
    // Nothing is subtracted here, so this figure includes the UI thread's own work in the GPU pass
    // and can exceed the wall figure beside it.
    cpu.push_back(thread_cpu_seconds() - cpu_start);
    // Waits for the GPU after the sample is taken, so that leftover work doesn't slow the next
    // character.
    glFinish();
    state.SetIterationTime(took);
    times.push_back(took);
    state.PauseTiming();
    // If the focus were lost, the loop would time frames in which nothing is searched; the check
    // stops the run instead.
    if (client.ctx->search_query.get_untracked() != "№5") die("the search did not take the character");
    // Backspace brings the query back to "№", so each sample begins from the same filtered list.
    client.send(back);
    client.app->before_wait();
    finish_frame(*client.app);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = median_ms(times);
  state.counters["cpu_ms"] = median_ms(cpu);
}

// The fixed iterations and manual time become part of the benchmark's name,
// "/iterations:15/manual_time", which Finalize spells out. Changing either here needs the same
// change there, as it does for the 20 iterations of the search.
BENCHMARK(BM_NavigateToDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_SearchTyped)->Arg(kManyDevices)->Arg(kFewDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each goal's ratio after the usual table.
class Goals : public benchmark::ConsoleReporter {
 public:
  // Prints through the base class first, then keeps the counters under "benchmark name.counter
  // name" for Finalize. Runs that ended in an error are passed over.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      for (const auto& [name, counter] : run.counters) counters_[run.benchmark_name() + "." + name] = counter.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A missing name gives 0.0, as when a filter left the benchmark out. The count() test comes
    // first because operator[] alone would insert an entry.
    const auto get = [&](const std::string& name) { return counters_.count(name) ? counters_[name] : 0.0; };
    std::printf("\n%-52s %10s %10s %7s %6s\n", "goal", "ours ms", "floor ms", "ratio", "limit");
    const double ours = get("BM_NavigateToDevices/iterations:15/manual_time.ours_ms");
    const double plain = get("BM_NavigateToDevices/iterations:15/manual_time.floor_ms");
    // Without a floor figure the whole section is left out, which also avoids dividing by zero.
    // The limit is printed for the reader and not compared: 13 ms over 10 ms shows 1.30x beside
    // 1.3, and the exit status stays the same.
    if (plain > 0) {
      std::printf("%-52s %10.2f %10.2f %6.2fx %6s\n", "nav devices, 10,000 devices (medians)", ours, plain,
                  ours / plain, "1.3");
      const double oc = get("BM_NavigateToDevices/iterations:15/manual_time.ours_cpu_ms");
      const double fc = get("BM_NavigateToDevices/iterations:15/manual_time.floor_cpu_ms");
      std::printf("%-52s %10.2f %10.2f %6.2fx %6s\n", "  UI thread CPU (medians)", oc, fc, fc > 0 ? oc / fc : 0.0,
                  "-");
      std::printf("%-52s %10.2f %10s %7s %6s\n", "  the shell's nav to a placeholder page (median)",
                  get("BM_NavigateToDevices/iterations:15/manual_time.placeholder_ms"), "-", "-", "-");
    }
    // In these rows the "ours" column holds the 10,000-device figure and the "floor" column the
    // 1,000-device one, so the ratio tells how the cost grows with ten times the devices.
    const double many = get("BM_SearchTyped/10000/iterations:20/manual_time.median_ms");
    const double few = get("BM_SearchTyped/1000/iterations:20/manual_time.median_ms");
    if (few > 0) {
      std::printf("%-52s %10.2f %10.2f %6.2fx %6s\n", "search character, 10,000 beside 1,000 devices (medians)",
                  many, few, many / few, "1.3");
      const double many_cpu = get("BM_SearchTyped/10000/iterations:20/manual_time.cpu_ms");
      const double few_cpu = get("BM_SearchTyped/1000/iterations:20/manual_time.cpu_ms");
      std::printf("%-52s %10.2f %10.2f %6.2fx %6s\n", "  UI thread CPU, GPU pass's share included (medians)",
                  many_cpu, few_cpu, few_cpu > 0 ? many_cpu / few_cpu : 0.0, "-");
    }
  }

 private:
  // Filled across the calls of ReportRuns, since one goal needs figures from two separate runs.
  std::map<std::string, double> counters_;
};

}  // namespace

// The environment is set before the benchmarks run, because the servers and clients that depend on
// it are created inside them.
int main(int argc, char** argv) {
  // No desktop bus: the tokens stay in memory and nothing waits for one.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  // The settings the page writes go to a folder of their own.
  char home[] = "/tmp/devices_page_bench.XXXXXX";
  // mkdtemp writes the unique name over the X's, so `home` must be a writable array, and the path
  // is usable only after this call.
  if (!::mkdtemp(home)) die("no temporary folder");
  ::setenv("XDG_CONFIG_HOME", home, 1);
  benchmark::Initialize(&argc, argv);
  // A mistyped option ends the run with status 1 instead of being ignored.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Goals reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // With an error code remove_all doesn't throw, so a failed clean-up can't turn a finished run
  // into a crash.
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return 0;
}
