/*
 * Puts the tray icon and its menu on the session bus as StatusNotifierItem and dbusmenu objects,
 * and posts the user's clicks to the application's event loop. TrayManager::start prepares the
 * shared state, connects, claims a bus name, registers the objects, announces the name to the
 * watcher and starts the bus thread last. The method handlers then read the entries without a
 * lock, since these no longer change, and reach the event loop through a proxy guarded by a mutex.
 * Destruction cuts that proxy off before it takes the service down.
 */
#include "lumbra2/app/tray/platform.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <sdbus-c++/sdbus-c++.h>

#include "lumbra2/app/tray/menu.hpp"

namespace lumbra2::app::tray {

namespace {

using namespace std::chrono_literals;

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
// A watcher that is there answers at once; one that hangs must not stall
// the start-up for the bus's default 25 s.
constexpr auto kRegisterTimeout = 3s;
constexpr std::uint32_t kMenuVersion = 3;
// The menu does not change after start, so one revision serves every layout reply.
constexpr std::uint32_t kLayoutRevision = 1;

using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;
using Properties = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
using ItemProperties = sdbus::Struct<std::int32_t, Properties>;
using MenuEvent = sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>;

// Shared by the whole process, so that two trays in it never ask for the same bus name.
std::atomic<unsigned> next_item_number{1};

// What the bus thread's handlers read. Fixed at start but for the proxy,
// which the drop takes away first.
struct HandlerState {
  std::vector<MenuEntry> entries;
  std::optional<window::LumbraUserEvent> on_activate;

  // Guards the proxy alone; the other fields are filled in before the bus thread starts.
  std::mutex mutex;
  std::optional<window::EventLoopProxy> proxy;

  void post(const window::LumbraUserEvent& event) {
    // Held during the send as well, so stop() waits for an event on its way out.
    std::lock_guard lock(mutex);
    // A loop that has ended drops the event; nobody is told.
    if (proxy) (void)proxy->send_event(event);
  }
  // Once this returns no handler can send: a post under way has finished, and a later one finds no
  // proxy.
  void stop() {
    std::lock_guard lock(mutex);
    proxy.reset();
  }
  const MenuEntry* find(std::int32_t id) const {
    // Valid ids run from 1 to the number of entries: with six entries, id 6 gives index 5, while 0
    // and 7 give nullptr. The test for id < 1 comes first, so the cast never sees a negative
    // number.
    if (id < 1 || static_cast<std::size_t>(id) > entries.size()) return nullptr;
    return &entries[static_cast<std::size_t>(id) - 1];
  }
};

// Thrown inside a method handler, the error goes back to the caller as the D-Bus reply.
[[noreturn]] void unknown_id(std::int32_t id) {
  throw sdbus::Error(kInvalidArgs, fmt::format("unknown menu item {}", id));
}

// A separator has a type and nothing else, so GetProperty fails when asked for its label.
Properties all_properties(const MenuEntry* entry) {
  if (entry == nullptr) return {{"children-display", sdbus::Variant(std::string("submenu"))}};
  if (entry->separator) return {{"type", sdbus::Variant(std::string("separator"))}};
  return {{"label", sdbus::Variant(entry->label)}, {"enabled", sdbus::Variant(true)}};
}

// The properties of the root (nullptr) or an entry, only the named ones when
// names are given.
Properties properties_of(const MenuEntry* entry, const std::vector<std::string>& names) {
  Properties all = all_properties(entry);
  if (names.empty()) return all;
  Properties some;
  for (const std::string& name : names) {
    // Names the entry does not have are left out without an error, unlike in GetProperty.
    if (auto it = all.find(name); it != all.end()) some.insert(*it);
  }
  return some;
}

// The handlers hold their own shared_ptr to the state, so it lives as long as they do. Where a
// call names a single id, an unknown one is an error reply; the group calls carry on with the
// remaining ids.
void register_menu(sdbus::IObject& menu, const std::shared_ptr<HandlerState>& state) {
  // Here nullptr means the root and not a failure; an unknown id throws instead.
  auto entry_or_root = [state](std::int32_t id) -> const MenuEntry* {
    if (id == 0) return nullptr;
    const MenuEntry* entry = state->find(id);
    if (entry == nullptr) unknown_id(id);
    return entry;
  };
  // Returns whether the id exists, not whether anything was posted. The root, separators and
  // events other than "clicked" are accepted and do nothing.
  auto click = [state](std::int32_t id, const std::string& event_id) -> bool {
    const MenuEntry* entry = state->find(id);
    if (entry == nullptr) return id == 0;
    if (event_id == "clicked" && entry->on_click) state->post(*entry->on_click);
    return true;
  };

  menu.registerMethod("GetLayout")
      .onInterface(kMenuInterface)
      .withInputParamNames("parentId", "recursionDepth", "propertyNames")
      .withOutputParamNames("revision", "layout")
      .implementedAs([state, entry_or_root](std::int32_t parent, std::int32_t depth,
                                            const std::vector<std::string>& names) {
        const MenuEntry* top = entry_or_root(parent);
        Layout layout{parent, properties_of(top, names), {}};
        // The menu is one level deep, so any depth but 0, including -1 for no limit, yields the
        // same children. An entry asked for as the parent comes back without any.
        if (top == nullptr && depth != 0) {
          auto& children = std::get<2>(layout);
          children.reserve(state->entries.size());
          for (const MenuEntry& entry : state->entries) {
            // Each child is wrapped in a variant, because the layout type cannot contain itself.
            children.emplace_back(Layout{entry.id, properties_of(&entry, names), {}});
          }
        }
        return std::tuple<std::uint32_t, Layout>(kLayoutRevision, std::move(layout));
      });
  menu.registerMethod("GetGroupProperties")
      .onInterface(kMenuInterface)
      .withInputParamNames("ids", "propertyNames")
      .withOutputParamNames("properties")
      .implementedAs([state](const std::vector<std::int32_t>& ids, const std::vector<std::string>& names) {
        std::vector<ItemProperties> out;
        // An empty list asks for everything: the root and then each entry. The loop below has
        // nothing to do in that case.
        if (ids.empty()) {
          out.emplace_back(0, properties_of(nullptr, names));
          for (const MenuEntry& entry : state->entries) out.emplace_back(entry.id, properties_of(&entry, names));
        }
        for (std::int32_t id : ids) {
          if (id == 0) {
            out.emplace_back(0, properties_of(nullptr, names));
          } else if (const MenuEntry* entry = state->find(id)) {
            out.emplace_back(id, properties_of(entry, names));
          }
        }
        return out;
      });
  menu.registerMethod("GetProperty")
      .onInterface(kMenuInterface)
      .withInputParamNames("id", "name")
      .withOutputParamNames("value")
      .implementedAs([entry_or_root](std::int32_t id, const std::string& name) {
        Properties all = all_properties(entry_or_root(id));
        auto it = all.find(name);
        // An unknown id has already thrown in entry_or_root, so this concerns only the name.
        if (it == all.end()) throw sdbus::Error(kInvalidArgs, "unknown property " + name);
        return it->second;
      });
  menu.registerMethod("Event")
      .onInterface(kMenuInterface)
      .withInputParamNames("id", "eventId", "data", "timestamp")
      .implementedAs([click](std::int32_t id, const std::string& event_id, const sdbus::Variant&, std::uint32_t) {
        if (!click(id, event_id)) unknown_id(id);
      });
  menu.registerMethod("EventGroup")
      .onInterface(kMenuInterface)
      .withInputParamNames("events")
      .withOutputParamNames("idErrors")
      .implementedAs([click](const std::vector<MenuEvent>& events) {
        // Unknown ids are collected rather than thrown, so one bad event does not keep the others
        // from being posted.
        std::vector<std::int32_t> errors;
        for (const MenuEvent& event : events) {
          if (!click(std::get<0>(event), std::get<1>(event))) errors.push_back(std::get<0>(event));
        }
        return errors;
      });
  menu.registerMethod("AboutToShow")
      .onInterface(kMenuInterface)
      .withInputParamNames("id")
      .withOutputParamNames("needUpdate")
      .implementedAs([entry_or_root](std::int32_t id) {
        (void)entry_or_root(id);
        // The menu never changes on opening, so the host can show the layout it already has.
        return false;
      });
  menu.registerMethod("AboutToShowGroup")
      .onInterface(kMenuInterface)
      .withInputParamNames("ids")
      .withOutputParamNames("updatesNeeded", "idErrors")
      .implementedAs([state](const std::vector<std::int32_t>& ids)
                         -> std::tuple<std::vector<std::int32_t>, std::vector<std::int32_t>> {
        std::vector<std::int32_t> errors;
        for (std::int32_t id : ids) {
          if (id != 0 && state->find(id) == nullptr) errors.push_back(id);
        }
        return {std::vector<std::int32_t>{}, std::move(errors)};
      });
  menu.registerSignal("LayoutUpdated")
      .onInterface(kMenuInterface)
      .withParameters<std::uint32_t, std::int32_t>("revision", "parent");
  menu.registerProperty("Version").onInterface(kMenuInterface).withGetter([] { return kMenuVersion; });
  // This publishes the object, so everything it offers has to be registered before.
  menu.finishRegistration();
}

// The getters capture copies of the values, so the configuration need not outlive this call.
void register_item(sdbus::IObject& item, const std::shared_ptr<HandlerState>& state, const TrayConfig& config,
                   std::vector<Pixmap> pixmaps, bool has_menu) {
  const std::string id = program_invocation_short_name;
  const std::string tooltip = config.tooltip.value_or("");
  // Without a tooltip the title falls back to the program's name, while the tooltip itself stays
  // empty.
  const std::string title = config.tooltip.value_or(id);
  // Tells the host that the icon is only a menu, so that a left click should open it instead of
  // calling Activate.
  const bool item_is_menu = !config.left_click_toggles;

  item.registerProperty("Category").onInterface(kItemInterface).withGetter([] {
    return std::string("ApplicationStatus");
  });
  item.registerProperty("Id").onInterface(kItemInterface).withGetter([id] { return id; });
  item.registerProperty("Title").onInterface(kItemInterface).withGetter([title] { return title; });
  item.registerProperty("Status").onInterface(kItemInterface).withGetter([] { return std::string("Active"); });
  item.registerProperty("IconPixmap").onInterface(kItemInterface).withGetter([pixmaps] { return pixmaps; });
  item.registerProperty("ToolTip").onInterface(kItemInterface).withGetter([tooltip] {
    // The fields are icon name, icon pixmaps, title and text; the configured tooltip goes in as
    // the title.
    return ToolTip{std::string(), std::vector<Pixmap>{}, tooltip, std::string()};
  });
  item.registerProperty("ItemIsMenu").onInterface(kItemInterface).withGetter([item_is_menu] {
    return item_is_menu;
  });
  // With no entries there is no object at the menu path, so the property must not point to it.
  if (has_menu) {
    item.registerProperty("Menu").onInterface(kItemInterface).withGetter([] {
      return sdbus::ObjectPath(kMenuPath);
    });
  }
  item.registerMethod("Activate")
      .onInterface(kItemInterface)
      .withInputParamNames("x", "y")
      .implementedAs([state](std::int32_t, std::int32_t) {
        // Empty when left clicks do not toggle the window; the call then succeeds and does
        // nothing.
        if (state->on_activate) state->post(*state->on_activate);
      });
  // The host opens the menu itself; the other gestures mean nothing here.
  for (const char* name : {"ContextMenu", "SecondaryActivate"}) {
    item.registerMethod(name)
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([](std::int32_t, std::int32_t) {});
  }
  item.registerMethod("Scroll")
      .onInterface(kItemInterface)
      .withInputParamNames("delta", "orientation")
      .implementedAs([](std::int32_t, const std::string&) {});
  item.finishRegistration();
}

// An error may come without a message; its name then still tells what failed.
std::string bus_error_text(const sdbus::Error& error) {
  return error.getMessage().empty() ? error.getName() : error.getMessage();
}

}  // namespace

// Owns what a tray holds on the bus. The objects are declared after the connection they are
// attached to, so they are destroyed before it even if the destructor's clean-up is cut short by
// an error.
struct TrayManager::Live {
  std::shared_ptr<HandlerState> state = std::make_shared<HandlerState>();
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IObject> menu;
  std::unique_ptr<sdbus::IObject> item;
  std::string name;
  // This flag and the next record how far start got, so that the destructor undoes only steps that
  // succeeded.
  bool name_owned = false;
  bool serving = false;

  Live() = default;
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

  ~Live() {
    // Comes first because the bus thread may still be running handlers, and none may post once the
    // manager is being destroyed.
    state->stop();
    try {
      // The loop ends before the objects go, so no handler runs while its object is being
      // destroyed.
      if (serving) connection->leaveEventLoop();
      item.reset();
      menu.reset();
      if (name_owned) connection->releaseName(name);
    } catch (const sdbus::Error&) {
      // The bus went away: the name and the objects went with it.
    }
  }
};

// Converts RGBA pixels to the ARGB byte order that the item's icon property uses, and refuses a
// buffer whose size does not match the dimensions: 2 × 2 pixels need exactly 16 bytes.
std::expected<IconPixmap, TrayError> icon_pixmap(const window::RgbaImage& image) {
  // The cast on the first factor makes the whole product a size_t.
  const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 4;
  if (image.pixels.size() % 4 != 0 || image.pixels.size() != expected) {
    return std::unexpected(TrayError{fmt::format("icon pixel buffer of {} bytes does not hold {} × {} pixels",
                                                 image.pixels.size(), image.width, image.height)});
  }
  IconPixmap pixmap;
  pixmap.width = static_cast<std::int32_t>(image.width);
  pixmap.height = static_cast<std::int32_t>(image.height);
  pixmap.argb.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    // Alpha moves from last to first and the colours shift up by one: bytes 10, 20, 30, 255 become
    // 255, 10, 20, 30.
    pixmap.argb[i] = image.pixels[i + 3];
    pixmap.argb[i + 1] = image.pixels[i];
    pixmap.argb[i + 2] = image.pixels[i + 1];
    pixmap.argb[i + 3] = image.pixels[i + 2];
  }
  return pixmap;
}

// Every failure returns a TrayError, and the destructor of live then undoes whatever was already
// set up.
std::expected<TrayManager, TrayError> TrayManager::start(TrayConfig config, window::EventLoopProxy proxy,
                                                         const std::optional<std::string>& bus_address) {
  std::vector<Pixmap> pixmaps;
  // The icon is decoded before the bus is touched, so a bad image fails without claiming a name.
  // No icon at all is allowed and leaves the pixmap list empty.
  if (config.icon_png) {
    auto image = window::decode_icon(*config.icon_png);
    if (!image) return std::unexpected(TrayError{image.error().to_string()});
    auto pixmap = icon_pixmap(*image);
    if (!pixmap) return std::unexpected(std::move(pixmap.error()));
    pixmaps.emplace_back(pixmap->width, pixmap->height, std::move(pixmap->argb));
  }

  auto live = std::make_unique<Live>();
  // The state must be complete before the bus thread starts, because the handlers read the entries
  // without a lock.
  live->state->entries = menu_entries(config);
  live->state->on_activate = activate_event(config);
  live->state->proxy = std::move(proxy);
  const bool has_menu = !live->state->entries.empty();
  try {
    live->connection = bus_address ? sdbus::createSessionBusConnectionWithAddress(*bus_address)
                                   : sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& e) {
    return std::unexpected(TrayError{"session bus: " + bus_error_text(e)});
  }
  try {
    // Process 4321 gets org.kde.StatusNotifierItem-4321-1 for its first tray and -2 for the next.
    // A number is used up even if the start fails afterwards.
    live->name = fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), next_item_number.fetch_add(1));
    live->connection->requestName(live->name);
    // Set only after the request succeeded, so a name that was refused is not released later.
    live->name_owned = true;
    if (has_menu) {
      live->menu = sdbus::createObject(*live->connection, kMenuPath);
      register_menu(*live->menu, live->state);
    }
    live->item = sdbus::createObject(*live->connection, kItemPath);
    register_item(*live->item, live->state, config, std::move(pixmaps), has_menu);
  } catch (const sdbus::Error& e) {
    return std::unexpected(TrayError{"session bus: " + bus_error_text(e)});
  }
  try {
    // The watcher gets only the bus name; the item's path is the fixed one from the protocol. The
    // call waits for the reply, so a desktop without a watcher makes the start fail here, under a
    // prefix of its own.
    auto watcher = sdbus::createProxy(*live->connection, kWatcherName, kWatcherPath);
    watcher->callMethod("RegisterStatusNotifierItem")
        .onInterface(kWatcherInterface)
        .withTimeout(kRegisterTimeout)
        .withArguments(live->name);
  } catch (const sdbus::Error& e) {
    return std::unexpected(TrayError{"StatusNotifierWatcher: " + bus_error_text(e)});
  }
  try {
    // Starts the thread that runs the handlers. Requests that came in earlier wait on the
    // connection until now.
    live->connection->enterEventLoopAsync();
    live->serving = true;
  } catch (const sdbus::Error& e) {
    return std::unexpected(TrayError{"session bus: " + bus_error_text(e)});
  }
  return TrayManager(std::move(live));
}

TrayManager::TrayManager(std::unique_ptr<Live> live) : live_(std::move(live)) {}
TrayManager::TrayManager(TrayManager&&) noexcept = default;
TrayManager& TrayManager::operator=(TrayManager&&) noexcept = default;
// Defaulted here, where Live is a complete type, because unique_ptr needs that to delete it.
TrayManager::~TrayManager() = default;

// Must not be called on a moved-from manager, whose live_ is null. The reference is valid as long
// as the tray runs.
const std::string& TrayManager::bus_name() const { return live_->name; }

// Starts the tray at most once: a call does nothing if one is running or if the configuration or
// proxy is absent. Failure is not fatal; it writes one line to diagnostics, which must not be
// null, and leaves tray empty, so a later call tries again.
void start_tray(std::optional<TrayManager>& tray, const std::optional<TrayConfig>& config,
                const std::optional<window::EventLoopProxy>& proxy, std::FILE* diagnostics,
                const std::optional<std::string>& bus_address) {
  if (tray || !config || !proxy) return;
  // Works on copies, so the caller's configuration and proxy remain usable for another attempt.
  auto started = TrayManager::start(*config, *proxy, bus_address);
  if (started) {
    tray.emplace(std::move(*started));
    return;
  }
  const std::string line = "[lumbra2] system tray unavailable: " + started.error().to_string() + "\n";
  std::fwrite(line.data(), 1, line.size(), diagnostics);
  std::fflush(diagnostics);
}

}  // namespace lumbra2::app::tray
