/*
 * Runs a real tray against a private session bus, with a fake host at the other end, and checks
 * what crosses between them. TrayHost has to hold the watcher name before a tray starts, because
 * start fails without one. The host then calls the item and menu objects under the tray's own bus
 * name, the tray's handlers post user events through the proxy, and the inbox shows which arrived.
 * Calls wait for their replies, so the checks after them need no sleeps. The bus is shared by the
 * suite, while host and inbox are new for each case.
 */
#include "lumbra2/app/tray/platform.hpp"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "lumbra2/testing/private_bus.hpp"
#include "lumbra2/testing/tiny_png.hpp"
#include "lumbra2/testing/memory_file.hpp"
#include "lumbra2/testing/user_event_inbox.hpp"

namespace lumbra2::app::tray {
namespace {

using namespace std::chrono_literals;
using lumbra2_testing::UserEventInbox;
using window::LumbraUserEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kItem[] = "org.kde.StatusNotifierItem";
constexpr char kMenu[] = "com.canonical.dbusmenu";
// Serves both as the bus name the host owns and as the interface of its watcher object.
constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";

using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;
using Properties = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
using MenuEvent = sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>;

// Plays the notification area's host: owns the watcher name, records
// registrations, and calls the item as a host would.
class TrayHost {
 public:
  // The loop starts last, so the watcher's method is in place before any request is dispatched.
  explicit TrayHost(const std::string& address) : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    connection_->requestName(kWatcher);
    watcher_ = sdbus::createObject(*connection_, "/StatusNotifierWatcher");
    watcher_->registerMethod("RegisterStatusNotifierItem")
        .onInterface(kWatcher)
        .withInputParamNames("service")
        .implementedAs([this](const std::string& service) {
          // Runs on the connection's loop thread while the test thread reads the list, hence the
          // lock.
          std::lock_guard lock(mutex_);
          registered_.push_back(service);
        });
    watcher_->finishRegistration();
    connection_->enterEventLoopAsync();
  }
  // Leaving the loop joins its thread, so no handler can still be using the list or the mutex when
  // the object and then the members go.
  ~TrayHost() {
    connection_->leaveEventLoop();
    watcher_.reset();
    connection_->releaseName(kWatcher);
  }

  // Hands out a copy made under the lock, which the caller can inspect while the loop thread goes
  // on appending.
  std::vector<std::string> registered() {
    std::lock_guard lock(mutex_);
    return registered_;
  }
  // The proxy borrows the host's connection, so it must be gone before the host is reset.
  std::unique_ptr<sdbus::IProxy> item(const std::string& name) {
    return sdbus::createProxy(*connection_, name, "/StatusNotifierItem");
  }
  std::unique_ptr<sdbus::IProxy> menu(const std::string& name) { return sdbus::createProxy(*connection_, name, "/MenuBar"); }
  // Asks the bus daemon rather than the tray, so it also finds items that no test holds a handle
  // to. The dash in the prefix leaves out a name that is just the interface name.
  std::vector<std::string> item_names() {
    auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::vector<std::string> names, items;
    bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
    for (auto& name : names) {
      if (name.starts_with("org.kde.StatusNotifierItem-")) items.push_back(name);
    }
    return items;
  }
  // The daemon answers this, so it works equally for a name whose owner has gone.
  bool has_owner(const std::string& name) {
    auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(name).storeResultsTo(owned);
    return owned;
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> watcher_;
  std::mutex mutex_;
  std::vector<std::string> registered_;
};

// Strings are quoted and booleans bare, so the string "true" and the boolean true read
// differently. Any other type becomes its D-Bus signature, an int32 for instance "(i)", so an
// unexpected type shows up in the comparison instead of throwing.
std::string value_text(const sdbus::Variant& value) {
  if (value.containsValueOfType<std::string>()) return "\"" + value.get<std::string>() + "\"";
  if (value.containsValueOfType<bool>()) return value.get<bool>() ? "true" : "false";
  return "(" + value.peekValueType() + ")";
}

// One line an entry: "id key=value ...", children after their parent.
void describe(const Layout& layout, std::vector<std::string>& out) {
  std::string line = std::to_string(std::get<0>(layout));
  // The map is sorted by key, which is why "enabled" comes before "label" in the expected lines
  // whatever order the tray sent them in.
  for (const auto& [key, value] : std::get<1>(layout)) line += " " + key + "=" + value_text(value);
  out.push_back(line);
  // Each child is a variant wrapping another Layout; the recursion ends at entries whose child
  // list is empty.
  for (const sdbus::Variant& child : std::get<2>(layout)) describe(child.get<Layout>(), out);
}

// Flattens the reply of GetLayout into lines. Depth -1 fetches the whole subtree and 0 the entry
// alone; an empty `names` asks for every property. An error reply comes out as sdbus::Error, which
// the tests for unknown ids rely on.
std::vector<std::string> layout_of(sdbus::IProxy& menu, std::int32_t parent, std::int32_t depth,
                                   const std::vector<std::string>& names = {}) {
  std::uint32_t revision = 0;
  Layout layout;
  menu.callMethod("GetLayout").onInterface(kMenu).withArguments(parent, depth, names).storeResultsTo(revision, layout);
  std::vector<std::string> out;
  describe(layout, out);
  return out;
}

// No result is stored, so the call goes out when the temporary is destroyed at the end of the
// statement. It still waits for the reply, and an error reply throws from here.
void click(sdbus::IProxy& menu, std::int32_t id, const std::string& event = "clicked") {
  menu.callMethod("Event").onInterface(kMenu).withArguments(id, event, sdbus::Variant(std::int32_t{0}), std::uint32_t{0});
}

// Menu ids follow the order of the entries, with 0 for the root: show is 1, the separator 2 and
// exit 3. The clicks and layouts below use these numbers, and entries appended later continue at
// 4.
TrayConfig quorin_tray() {
  return TrayConfig{}
      .menu_show("Показать окно")
      .menu_separator()
      .menu_exit("Выход")
      .with_tooltip("Dravik Quorin")
      .with_icon_png({lumbra2_testing::kTinyPng.begin(), lumbra2_testing::kTinyPng.end()});
}

// Trays are locals of the test bodies, so they are destroyed while the host and inbox they talk to
// still exist.
class TrayOnBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bus_ = new lumbra2_testing::PrivateBus(); }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    // Skipping here also keeps the test body from running, so the address is dereferenced only
    // when there is one.
    if (!bus_->address()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    host_ = std::make_unique<TrayHost>(*bus_->address());
  }
  // Records the failure and returns nothing, since a fatal gtest assertion cannot be used in a
  // function that returns a value. Callers follow with ASSERT_TRUE to stop the case.
  std::optional<TrayManager> start(TrayConfig config) {
    auto started = TrayManager::start(std::move(config), inbox_.proxy(), address());
    if (!started) {
      ADD_FAILURE() << started.error().message;
      return std::nullopt;
    }
    return std::move(*started);
  }
  const std::string& address() const { return *bus_->address(); }

  static lumbra2_testing::PrivateBus* bus_;
  std::unique_ptr<TrayHost> host_;
  UserEventInbox inbox_;
};

lumbra2_testing::PrivateBus* TrayOnBus::bus_ = nullptr;

TEST_F(TrayOnBus, RegistersAnItemWhosePropertiesTheHostReads) {
  auto tray = start(quorin_tray());
  ASSERT_TRUE(tray);
  EXPECT_THAT(tray->bus_name(), StartsWith("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-"));
  // Registration is complete by the time start returns, so the host's list is read without
  // waiting.
  EXPECT_THAT(host_->registered(), ElementsAre(tray->bus_name()));

  auto item = host_->item(tray->bus_name());
  auto property = [&](const char* name) { return item->getProperty(name).onInterface(kItem); };
  EXPECT_EQ(property("Category").get<std::string>(), "ApplicationStatus");
  EXPECT_EQ(property("Status").get<std::string>(), "Active");
  EXPECT_EQ(property("Title").get<std::string>(), "Dravik Quorin");
  EXPECT_FALSE(property("Id").get<std::string>().empty());
  EXPECT_FALSE(property("ItemIsMenu").get<bool>());
  EXPECT_EQ(property("Menu").get<sdbus::ObjectPath>(), "/MenuBar");
  const ToolTip tooltip = property("ToolTip").get<ToolTip>();
  EXPECT_EQ(std::get<0>(tooltip), "");
  EXPECT_THAT(std::get<1>(tooltip), IsEmpty());
  EXPECT_EQ(std::get<2>(tooltip), "Dravik Quorin");
  EXPECT_EQ(std::get<3>(tooltip), "");
  // Opaque red, then half-transparent blue: alpha first, in byte order.
  const auto pixmaps = property("IconPixmap").get<std::vector<Pixmap>>();
  ASSERT_EQ(pixmaps.size(), 1u);
  EXPECT_EQ(std::get<0>(pixmaps[0]), 2);
  EXPECT_EQ(std::get<1>(pixmaps[0]), 1);
  // Eight bytes are 4 × 2 × 1. The first pixel is ff ff 00 00 and the second 80 00 00 ff; left in
  // RGBA order the buffer would have begun ff 00 00 ff.
  EXPECT_EQ(std::get<2>(pixmaps[0]), (std::vector<std::uint8_t>{0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff}));

  auto menu = host_->menu(tray->bus_name());
  EXPECT_EQ(menu->getProperty("Version").onInterface(kMenu).get<std::uint32_t>(), 3u);
  EXPECT_THAT(layout_of(*menu, 0, -1), ElementsAre("0 children-display=\"submenu\"",
                                                   "1 enabled=true label=\"Показать окно\"",
                                                   "2 type=\"separator\"",
                                                   "3 enabled=true label=\"Выход\""));
  EXPECT_THAT(layout_of(*menu, 0, 0), ElementsAre("0 children-display=\"submenu\""));
  // The filter drops "enabled" from the entry, and asking for 3 makes the exit entry the root of
  // the reply.
  EXPECT_THAT(layout_of(*menu, 3, -1, {"label"}), ElementsAre("3 label=\"Выход\""));
  // The ids run from 0 to 3, so 9 has to be answered with an error, not with an empty layout.
  EXPECT_THROW(layout_of(*menu, 9, -1), sdbus::Error);
}

TEST_F(TrayOnBus, ClicksAndActivationPostTheirEvents) {
  TrayConfig config = quorin_tray();
  // This id is special: clicked as entry 4 it posts an exit event. The "logs" entry, number 5,
  // posts a menu_item event carrying its own id.
  config.menu_items.push_back(TrayCustomItem{"__lumbra2_tray_exit", "Quit"});
  config.menu_items.push_back(TrayCustomItem{"logs", "Logs"});
  auto tray = start(config);
  ASSERT_TRUE(tray);
  auto menu = host_->menu(tray->bus_name());
  auto item = host_->item(tray->bus_name());

  click(*menu, 1);
  click(*menu, 2);               // a separator
  click(*menu, 3, "hovered");    // not a click
  click(*menu, 4);
  click(*menu, 5);
  click(*menu, 3);
  EXPECT_THROW(click(*menu, 42), sdbus::Error);
  std::vector<std::int32_t> errors;
  // One unknown id does not spoil the group: entry 1 is still handled, and only 77 comes back as
  // an error.
  menu->callMethod("EventGroup")
      .onInterface(kMenu)
      .withArguments(std::vector<MenuEvent>{{1, "clicked", sdbus::Variant(0), 0u}, {77, "clicked", sdbus::Variant(0), 0u}})
      .storeResultsTo(errors);
  EXPECT_THAT(errors, ElementsAre(77));
  // Handlers post before they answer, so every event is in by now.
  EXPECT_THAT(inbox_.take(), ElementsAre(LumbraUserEvent::show(), LumbraUserEvent::exit(),
                                         LumbraUserEvent::menu_item("logs"), LumbraUserEvent::exit(),
                                         LumbraUserEvent::show()));

  item->callMethod("Activate").onInterface(kItem).withArguments(10, 20);
  item->callMethod("SecondaryActivate").onInterface(kItem).withArguments(10, 20);
  item->callMethod("ContextMenu").onInterface(kItem).withArguments(10, 20);
  item->callMethod("Scroll").onInterface(kItem).withArguments(1, std::string("vertical"));
  // Of the four calls only Activate posts; the others must be answered without an error but leave
  // no event.
  EXPECT_THAT(inbox_.take(), ElementsAre(LumbraUserEvent::toggle_visibility()));

  // After the loop has ended a click is dropped quietly.
  inbox_.close();
  click(*menu, 1);
  EXPECT_THAT(inbox_.take(), IsEmpty());
}

TEST_F(TrayOnBus, WithoutTogglingTheIconIsAMenuAndActivationPostsNothing) {
  TrayConfig config = quorin_tray();
  config.left_click_toggles = false;
  auto tray = start(config);
  ASSERT_TRUE(tray);
  auto item = host_->item(tray->bus_name());
  EXPECT_TRUE(item->getProperty("ItemIsMenu").onInterface(kItem).get<bool>());
  item->callMethod("Activate").onInterface(kItem).withArguments(0, 0);
  // The click proves that events still get through, so the missing toggle is not just a silent
  // inbox. The temporary proxy lives until the end of this statement, long enough for the call.
  click(*host_->menu(tray->bus_name()), 1);
  EXPECT_THAT(inbox_.take(), ElementsAre(LumbraUserEvent::show()));
}

TEST_F(TrayOnBus, WithoutItemsTheIconHasItsTooltipAndNoMenu) {
  auto tray = start(TrayConfig{}.with_tooltip("Dravik Quorin"));
  ASSERT_TRUE(tray);
  auto item = host_->item(tray->bus_name());
  EXPECT_EQ(std::get<2>(item->getProperty("ToolTip").onInterface(kItem).get<ToolTip>()), "Dravik Quorin");
  // A missing icon is an empty list, whereas a missing menu is an error for both the property and
  // the menu object.
  EXPECT_TRUE(item->getProperty("IconPixmap").onInterface(kItem).get<std::vector<Pixmap>>().empty());
  EXPECT_THROW(item->getProperty("Menu").onInterface(kItem), sdbus::Error);
  EXPECT_THROW(layout_of(*host_->menu(tray->bus_name()), 0, -1), sdbus::Error);
}

TEST_F(TrayOnBus, DropTakesTheNameOffTheBus) {
  std::string name;
  {
    auto tray = start(quorin_tray());
  ASSERT_TRUE(tray);
    // Copied out because the manager that owns the string is destroyed at the end of the block.
    name = tray->bus_name();
    EXPECT_TRUE(host_->has_owner(name));
  }
  // Asked straight after the destructor, so the name must be released before that returns, not
  // some time later on the bus thread.
  EXPECT_FALSE(host_->has_owner(name));
}

TEST_F(TrayOnBus, WithoutAWatcherOrABusStartFailsAndLeavesNothing) {
  // Destroying the host gives up the watcher name, which leaves a working bus with no watcher on
  // it.
  host_.reset();
  auto no_watcher = TrayManager::start(quorin_tray(), inbox_.proxy(), address());
  ASSERT_FALSE(no_watcher);
  EXPECT_THAT(no_watcher.error().message, StartsWith("StatusNotifierWatcher: "));
  // A new host is needed to look at the bus; it must find no item name left by the failed start.
  host_ = std::make_unique<TrayHost>(address());
  EXPECT_THAT(host_->item_names(), IsEmpty());

  // The session bus the application would use, here one that is not there.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied into a string because the pointer from getenv may not survive the setenv that follows.
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  auto no_bus = TrayManager::start(quorin_tray(), inbox_.proxy());
  // Put back before the assertions, so a failing one cannot leave the unusable address to later
  // cases.
  if (restore) ::setenv("DBUS_SESSION_BUS_ADDRESS", restore->c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_FALSE(no_bus);
  EXPECT_THAT(no_bus.error().message, StartsWith("session bus: "));
}

TEST_F(TrayOnBus, StartUpStartsOneTrayAndReportsWhatFails) {
  const std::optional<TrayConfig> config = quorin_tray();
  std::optional<TrayManager> tray;
  lumbra2_testing::MemoryFile diagnostics;
  // Without a proxy nothing is started, and nothing is reported either, as the empty diagnostics
  // below confirm.
  start_tray(tray, config, std::nullopt, diagnostics.file(), address());
  EXPECT_FALSE(tray.has_value());

  start_tray(tray, config, inbox_.proxy(), diagnostics.file(), address());
  ASSERT_TRUE(tray.has_value());
  const std::string first = tray->bus_name();
  // With a tray already present this call changes nothing: the name stays the same and the host
  // sees no second registration.
  start_tray(tray, config, inbox_.proxy(), diagnostics.file(), address());
  EXPECT_EQ(tray->bus_name(), first);
  EXPECT_EQ(host_->registered().size(), 1u);
  EXPECT_EQ(diagnostics.str(), "");

  std::optional<TrayManager> broken;
  // Three bytes that are no image make the start fail before a tray exists, and the error text
  // follows the fixed prefix.
  TrayConfig bad_icon = quorin_tray().with_icon_png({1, 2, 3});
  start_tray(broken, bad_icon, inbox_.proxy(), diagnostics.file(), address());
  EXPECT_FALSE(broken.has_value());
  EXPECT_EQ(diagnostics.str(), "[lumbra2] system tray unavailable: unknown image format\n");
}

TEST(TrayIcon, PixelBuffersOfTheWrongLengthAreRefused) {
  // A 2 × 1 image needs 8 bytes, so 7 is too short and 12 too long; a 0 × 0 image needs none, so 4
  // are too many.
  const window::RgbaImage cases[] = {
      {2, 1, std::vector<std::uint8_t>(7)},
      {2, 1, std::vector<std::uint8_t>(12)},
      {0, 0, std::vector<std::uint8_t>(4)},
  };
  for (const auto& image : cases) EXPECT_FALSE(icon_pixmap(image)) << image.pixels.size();
  EXPECT_EQ(icon_pixmap({2, 1, std::vector<std::uint8_t>(7)}).error().message,
            "icon pixel buffer of 7 bytes does not hold 2 × 1 pixels");
}

}  // namespace
}  // namespace lumbra2::app::tray
