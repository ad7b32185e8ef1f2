/*
 * Checks the header in two ways. The trail and menu functions are called directly and their
 * results compared as short text lines, while a mounted header is driven by clicks and key events
 * and then judged by the element tree, the signals and the saved settings text. Where a header is
 * mounted, the order is fixed: settings are opened, a session is logged in, then show() builds it
 * from both contexts. A frame has to run after a click or signal change before new geometry, icons
 * or text are read.
 */
#include "dravik_quorin/components/header.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/testing/shell_rig.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

using config::SavedAccount;
using config::SavedServer;
using context::BreadcrumbCrumb;
using lumbra2::core::ElementId;
using lumbra2::widgets::overlay::MenuItem;
using quorin_common::models::Device;
using quorin_common::models::Permission;
using ::testing::HasSubstr;
namespace ev = lumbra2::input;

// A new random id on each call, so two devices both called "Name" stay distinct and a selection
// can only match by id.
Device device(const char* name, std::optional<std::string> serial) {
  Device d;
  d.id = quorin_common::wire::Uuid::new_v4();
  d.name = name;
  d.serial_number = std::move(serial);
  return d;
}

// id, label, disabled or a separator, as one line.
std::vector<std::string> lines(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& m : items) {
    // The separator test comes first, so such an item gives just "|" whatever its other fields
    // hold. A disabled item without an icon gives "-empty История пуста"; an icon is appended
    // after one more space.
    if (m.separator) out.push_back("|");
    else out.push_back((m.disabled ? "-" : "") + m.id + " " + m.label + (m.icon ? " " + *m.icon : ""));
  }
  return out;
}

// SetUp opens plain settings for each test; a test that needs stored servers or flags calls open()
// again with a function that edits them, before it mounts anything.
class HeaderTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    open();
  }
  // The frame after mounting lays the header out at 1280 by 56; clicks and bounds need that
  // layout.
  void show() {
    mount(build_header());
    frame(1280, 56);
  }
  std::string glyph(ElementId id) { return element<lumbra2::widgets::visual::IconElement>(id).glyph; }
  // The class sits on the decorated box but the click handler on the detector around it, hence the
  // step to the parent. A class that matches nothing makes at(0) throw, which fails the test.
  ElementId detector_of(std::string_view box_class) {
    const ElementId box = with_class("DecoratedBox", box_class).at(0);
    return rig_->tree.storage.get(box)->parent.value();
  }
};

TEST_F(HeaderTest, TheTrailFollowsPageDeviceAndRights) {
  // One device with a serial number and one without: the first is labelled "Name #17", the second
  // plain "Name".
  const Device named = device("Name", "17");
  const Device bare = device("Name", std::nullopt);
  app_->devices.set(lumbra2::signal::SharedValue<std::vector<Device>>({named, bare}));
  struct Case {
    const char* page;
    std::optional<quorin_common::wire::Uuid> selected;
    std::vector<Permission> rights;
    std::vector<std::string> crumbs;  // "label icon index"
  };
  const std::string home = "Dashboard \ue88a 0";
  // The device crumb repeats the icon and index of its page, and an id that matches no device adds
  // no crumb. Settings sits at 5, or at 6 once a right such as JournalRead puts the admin entry
  // before it. An unknown page keeps its id as label and gets index 0.
  const Case cases[] = {
      {"dashboard", std::nullopt, {}, {home}},
      {"readings", std::nullopt, {}, {home, context::page_label("readings", i18n::Lang::Ru) + " \ue6e1 3"}},
      {"devices", named.id, {}, {home, "Приборы \ue1b1 2", "Name #17 \ue1b1 2"}},
      {"devices", bare.id, {}, {home, "Приборы \ue1b1 2", "Name \ue1b1 2"}},
      {"devices", quorin_common::wire::Uuid::new_v4(), {}, {home, "Приборы \ue1b1 2"}},
      {"settings", std::nullopt, {}, {home, "Настройки " + context::page_icon("settings") + " 5"}},
      {"settings", std::nullopt, {Permission::JournalRead}, {home, "Настройки " + context::page_icon("settings") + " 6"}},
      {"admin", std::nullopt, {Permission::UsersRead}, {home, "admin " + context::page_icon("admin") + " 5"}},
      {"elsewhere", std::nullopt, {}, {home, "elsewhere " + context::page_icon("elsewhere") + " 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Rights are set anew for each case, because the settings index in the trail depends on them.
    log_in(c.rights);
    app_->current_page.set(c.page);
    app_->selected_device.set(c.selected);
    std::vector<std::string> got;
    for (const BreadcrumbCrumb& crumb : build_trail(*app_, *auth_))
      got.push_back(crumb.label + " " + crumb.icon + " " + std::to_string(crumb.sidebar_index));
    EXPECT_EQ(got, c.crumbs);
  }
  // The loop ended on "elsewhere" with no device selected, so the last crumb is a page crumb and
  // has no entity. With a device selected, the last crumb carries that device's id.
  EXPECT_EQ(build_trail(*app_, *auth_).back().entity, std::nullopt);
  app_->current_page.set("devices");
  app_->selected_device.set(named.id);
  EXPECT_EQ(build_trail(*app_, *auth_).back().entity, named.id);
}

// The breadcrumb shows the trail; a click on home goes back without a new
// history entry.
TEST_F(HeaderTest, TheBreadcrumbShowsAndFollowsTheTrail) {
  log_in();
  show();
  // Navigation happens after mounting, so the two crumbs found below prove that the breadcrumb
  // follows the signals and not just the state it was built from.
  app_->navigate_to_page("readings", 3);
  frame(1280, 56);
  const ElementId crumb_id = all("Breadcrumb").at(0);
  const auto& crumb = element<lumbra2::widgets::navigation::BreadcrumbElement>(crumb_id);
  ASSERT_EQ(crumb.props().items.size(), 2u);
  EXPECT_EQ(crumb.props().items[1].label, context::page_label("readings", i18n::Lang::Ru));
  EXPECT_EQ(crumb.props().separator_icon, "\ue5cc");
  // item_rects() is relative to the breadcrumb, so the click point adds the breadcrumb's own
  // bounds and half the size of the home item.
  const lumbra2::core::Rect home = crumb.item_rects().at(0);
  const lumbra2::core::Rect at = bounds(crumb_id);
  rig_->move(at.x + home.x + home.width / 2, at.y + home.y + home.height / 2);
  rig_->press(at.x + home.x + home.width / 2, at.y + home.y + home.height / 2);
  rig_->release(at.x + home.x + home.width / 2, at.y + home.y + home.height / 2);
  EXPECT_EQ(app_->current_page.get_untracked(), "dashboard");
  EXPECT_EQ(app_->sidebar_index.get_untracked(), 0u);
  // The one entry left is "readings" from navigate_to_page above; had the click on home recorded a
  // visit, there would be two.
  EXPECT_EQ(app_->breadcrumbs.get_untracked().size(), 1u);
}

TEST_F(HeaderTest, TheHistoryMenu) {
  EXPECT_EQ(lines(history_menu_items({}, i18n::Lang::Ru)), std::vector<std::string>{"-empty История пуста"});
  // History is stored oldest first. The menu reverses the order but each id keeps the stored
  // position, so C, the newest at index 2, comes first as "hist:2".
  const std::vector<BreadcrumbCrumb> three = {{"devices", "A", "\ue1b1", 2, std::nullopt},
                                              {"readings", "B", "\ue6e1", 3, std::nullopt},
                                              {"schedules", "C", "\ue8b5", 4, std::nullopt}};
  EXPECT_EQ(lines(history_menu_items(three, i18n::Lang::En)),
            (std::vector<std::string>{"hist:2 C \ue8b5", "hist:1 B \ue6e1", "hist:0 A \ue1b1", "|",
                                      "clear Clear history \ue872"}));

  // An empty history looks disabled and opens all the same; a second
  // click closes.
  log_in();
  show();
  const ElementId icon = with_class("Icon", "breadcrumb-history-icon").at(0);
  EXPECT_EQ(rig_->tree.get(icon)->get_classes(), (std::vector<std::string>{"breadcrumb-history-icon", "disabled"}));
  const ElementId button = detector_of("breadcrumb-history-btn");
  // Looks the menu up again on each call, so no element reference is held across a frame. Position
  // 0 is the history menu; the account menu follows it at 1.
  const auto menu = [&]() -> lumbra2::widgets::overlay::PopupMenuElement& {
    return element<lumbra2::widgets::overlay::PopupMenuElement>(all("PopupMenu").at(0));
  };
  click(button);
  // The menu's rectangle is read only after this frame has laid out the opened menu.
  frame(1280, 56);
  EXPECT_TRUE(menu().open.get_untracked());
  EXPECT_EQ(menu().menu_rect().x, bounds(button).x) << "below the button, left edges aligned";
  EXPECT_EQ(menu().menu_rect().y, bounds(button).y + bounds(button).height);
  EXPECT_EQ(menu().menu_rect().width, 240);
  click(button);
  EXPECT_FALSE(menu().open.get_untracked());
  // Filling the history after mounting must drop the "disabled" class at the next frame, without a
  // new header.
  app_->breadcrumbs.set(three);
  frame(1280, 56);
  EXPECT_EQ(rig_->tree.get(with_class("Icon", "breadcrumb-history-icon").at(0))->get_classes(),
            std::vector<std::string>{"breadcrumb-history-icon"});
}

TEST_F(HeaderTest, ChoosingFromTheHistory) {
  const std::vector<BreadcrumbCrumb> three = {{"devices", "A", "\ue1b1", 2, std::nullopt},
                                              {"readings", "B", "\ue6e1", 3, std::nullopt},
                                              {"schedules", "C", "\ue8b5", 4, std::nullopt}};
  struct Case {
    const char* id;
    const char* page;  // where it leads; "dashboard": nowhere
  };
  // The number must be all digits, with one leading plus allowed, and below the history's size of
  // 3. The long one is 2^64 + 1: wrapped to 64 bits it would become 1 and wrongly open "readings",
  // so it checks that overflow is refused.
  const Case cases[] = {
      {"hist:1", "readings"}, {"hist:+2", "schedules"}, {"hist:0", "devices"},
      {"hist:3", "dashboard"}, {"hist:-1", "dashboard"}, {"hist:", "dashboard"},
      {"hist:+", "dashboard"}, {"hist:1x", "dashboard"}, {"hist:18446744073709551617", "dashboard"},
      {"hist: 1", "dashboard"}, {"empty", "dashboard"}, {"hist1", "dashboard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // History and page are reset for each case. navigate_with_sidebar records no visit, so the
    // history still equals the three entries when it is compared after the choice.
    app_->breadcrumbs.set(three);
    app_->navigate_with_sidebar("dashboard", 0);
    select_history(*app_, c.id);
    EXPECT_EQ(app_->current_page.get_untracked(), c.page);
    EXPECT_EQ(app_->breadcrumbs.get_untracked(), three) << "going back records nothing";
  }
  select_history(*app_, "clear");
  EXPECT_TRUE(app_->breadcrumbs.get_untracked().empty());
}

TEST_F(HeaderTest, TheAccountMenuListsServersAndAccounts) {
  // Both servers name an active account, but s2 is the active server. That lets the list below
  // show that the dot marks b2 alone, while a1, active on the other server, stays unmarked.
  open([](config::Settings& s) {
    s.servers = {SavedServer{"s1", "One", "http://one.invalid", {SavedAccount{"a1", "ann", {}, {}}, SavedAccount{"a2", "bob", {}, {}}}, "a1"},
                 SavedServer{"s2", "Two", "http://two.invalid", {SavedAccount{"b1", "cid", {}, {}}, SavedAccount{"b2", "dan", {}, {}}}, "b2"}};
    s.active_server_id = "s2";
  });
  // A server is a disabled heading with the id "__srv__" plus its own; an account's id joins
  // server and account with a colon, the form select_account takes.
  EXPECT_EQ(lines(account_menu_items(*app_, i18n::Lang::Ru)),
            (std::vector<std::string>{"-__srv__s1 \u2b21 One", "s1:a1 ann \ue7fd", "s1:a2 bob \ue7fd",
                                      "-__srv__s2 \u2b21 Two", "s2:b1 cid \ue7fd", "s2:b2 \u25cf dan \ue7fd", "|",
                                      "manage Управление аккаунтами \ue8b8", "logout Выйти \ue9ba"}));

  // The chip: the user and the active server's name; two clicks open and
  // close the menu, which anchors at the chip.
  log_in({}, "dan");
  show();
  // The match includes the line break and the indentation, so the server name must directly follow
  // the user name in the tree dump.
  EXPECT_THAT(frame(1280, 56), HasSubstr("Text .account-chip-text \"dan\"\n              Text .t-muted \"Two\"\n"));
  const ElementId chip = detector_of("account-chip");
  const std::vector<ElementId> menus = all("PopupMenu");
  // Checked before the menu is taken by position: with another number of popups, index 1 might not
  // be the account menu.
  ASSERT_EQ(menus.size(), 2u);
  const auto menu = [&]() -> lumbra2::widgets::overlay::PopupMenuElement& {
    return element<lumbra2::widgets::overlay::PopupMenuElement>(all("PopupMenu").at(1));
  };
  click(chip);
  frame(1280, 56);
  EXPECT_TRUE(menu().open.get_untracked());
  const lumbra2::core::Rect at = menu().menu_rect();
  EXPECT_EQ(at.x + at.width, bounds(chip).x + bounds(chip).width) << "below the chip, right edges aligned";
  EXPECT_EQ(at.y, bounds(chip).y + bounds(chip).height);
  click(chip);
  EXPECT_FALSE(menu().open.get_untracked());
}

// A holder that failed midway leaves the lock poisoned: nothing is read
// from the record.
TEST_F(HeaderTest, APoisonedLockShowsNoAccounts) {
  // Full screen is stored as true on purpose. The windowed icon expected later can then only come
  // from the setting not being read.
  open([](config::Settings& s) {
    s.servers = {SavedServer{"s1", "One", "http://one.invalid", {SavedAccount{"a1", "ann", {}, {}}}, "a1"},
                 SavedServer{"s2", "Two", "http://two.invalid", {SavedAccount{"b1", "cid", {}, {}}}, std::nullopt}};
    s.active_server_id = "s1";
    s.fullscreen = true;
  });
  try {
    // The guard is still held when the exception is thrown, so it is released during unwinding,
    // and that is what poisons the lock. Catching the exception here lets the test go on.
    auto guard = app_->settings->lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  // The entries that need no record remain: the separator, "manage" and "logout".
  EXPECT_EQ(lines(account_menu_items(*app_, i18n::Lang::En)),
            (std::vector<std::string>{"|", "manage Manage accounts \ue8b8", "logout Logout \ue9ba"}));
  log_in({}, "ann");
  show();
  const std::string tree = frame(1280, 56);
  // The user name comes from the session and still shows; the server name comes from the settings
  // and is blank.
  EXPECT_THAT(tree, HasSubstr("Text .account-chip-text \"ann\"\n              Text .t-muted \"\"\n"));
  EXPECT_THAT(tree, HasSubstr("DecoratedBox .fullscreen-btn"));
  std::vector<ElementId> icons;
  // Searches below the full-screen button alone, since the header holds other icons too.
  testing::find_all(rig_->tree, with_class("DecoratedBox", "fullscreen-btn").at(0), "Icon", icons);
  EXPECT_EQ(glyph(icons.at(0)), "\ue5d0") << "no setting read: windowed";
  // This account does exist in the stored servers, so an unchanged active server and session show
  // that the lock stopped the choice, not an unknown id.
  select_account(*app_, *auth_, "s2:b1");
  EXPECT_EQ(app_->active_server_id.get_untracked(), "s1") << "choosing an account does nothing";
  EXPECT_TRUE(auth_->session.get_untracked().has_value());
}

TEST_F(HeaderTest, ManageAndLogOut) {
  struct Case {
    std::vector<Permission> rights;
    std::size_t index;
  };
  // Without admin rights settings has index 5; RolesRead adds the admin entry and moves it to 6.
  for (const Case& c : {Case{{}, 5}, Case{{Permission::RolesRead}, 6}}) {
    log_in(c.rights);
    app_->selected_device.set(quorin_common::wire::Uuid::new_v4());
    // "manage" is a full navigation: it clears the selected device and records the visit, unlike
    // the settings button of the icon rail, which does neither.
    select_account(*app_, *auth_, "manage");
    EXPECT_EQ(app_->current_page.get_untracked(), "settings");
    EXPECT_EQ(app_->sidebar_index.get_untracked(), c.index);
    EXPECT_EQ(app_->selected_device.get_untracked(), std::nullopt);
    EXPECT_EQ(app_->breadcrumbs.get_untracked().back().page, "settings");
  }
  // An id that is neither a command nor a SERVER:ACCOUNT pair must leave the session alone.
  // Logging out comes last because it ends the session the other checks need.
  select_account(*app_, *auth_, "nothing-here");
  EXPECT_TRUE(auth_->session.get_untracked().has_value());
  select_account(*app_, *auth_, "logout");
  EXPECT_FALSE(auth_->session.get_untracked().has_value());
}

TEST_F(HeaderTest, TheLanguageButtonCyclesAndSaves) {
  log_in();
  show();
  // Created before the first click so that it catches the line logged by each of the three.
  testing::LogCapture log;
  const ElementId button = detector_of("lang-btn");
  // The language starts at Russian, so three clicks go through Kazakh and English and back to it.
  for (const char* code : {"KZ", "EN", "RU"}) {
    SCOPED_TRACE(code);
    click(button);
    EXPECT_THAT(frame(1280, 56), HasSubstr(std::string("Text .t-secondary \"") + code + "\""));
    std::string lower = code;
    // Shifts an ASCII capital to lower case: 'K' is 75, and 75 - 65 + 97 = 107, which is 'k'. The
    // codes here are capitals only, so no other character needs care.
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_THAT(file(), HasSubstr("\"language\": \"" + lower + "\""));
  }
  EXPECT_EQ(app_->lang.get_untracked(), i18n::Lang::Ru);
  std::vector<std::string> said;
  // Keeps the lines about the language and ignores other log output; comparing the whole list also
  // proves one line per click, in click order.
  for (const std::string& line : log.lines())
    if (line.find("Язык") != std::string::npos) said.push_back(line);
  EXPECT_EQ(said, (std::vector<std::string>{"info dravik_quorin::components::header: Язык: KZ",
                                            "info dravik_quorin::components::header: Язык: EN",
                                            "info dravik_quorin::components::header: Язык: RU"}));
}

TEST_F(HeaderTest, EverySearchEditSaves) {
  log_in();
  show();
  const ElementId id = all("TextField").at(0);
  const auto& field = element<lumbra2::widgets::input::TextFieldElement>(id);
  EXPECT_EQ(field.placeholder, "Поиск по имени, адресу, потребителю…");
  lumbra2::widget::EventContext ctx;
  // Events go straight to the element rather than through the rig's pointer, so focus is given by
  // hand before the first character.
  rig_->tree.get(id)->handle_event(ev::FocusGained{}, ctx);
  for (const char* typed : {"a", "ab"}) {
    // Each string is the text expected after the key, and the key sent is its last character: for
    // "ab" that is index 1, 'b'. Query and file are checked after each key, without a frame in
    // between.
    rig_->tree.get(id)->handle_event(ev::CharInput{static_cast<char32_t>(typed[std::string_view(typed).size() - 1])}, ctx);
    EXPECT_EQ(app_->search_query.get_untracked(), typed);
    EXPECT_THAT(file(), HasSubstr(std::string("\"search_query\": \"") + typed + "\""));
  }
  frame(1280, 56);
  // The field is looked up afresh after the frame, to show that redrawing keeps the typed text.
  EXPECT_EQ(element<lumbra2::widgets::input::TextFieldElement>(all("TextField").at(0)).text, "ab");
}

class FullscreenTest : public HeaderTest {
 protected:
  std::string shown() { return glyph(with_class("DecoratedBox", "fullscreen-btn").empty() ? 0 : fullscreen_icon()); }
  ElementId fullscreen_icon() {
    std::vector<ElementId> icons;
    testing::find_all(rig_->tree, with_class("DecoratedBox", "fullscreen-btn").at(0), "Icon", icons);
    return icons.at(0);
  }
  // The frame after the click lets the icon catch up before shown() reads it.
  void press_button() {
    click(detector_of("fullscreen-btn"));
    frame(1280, 56);
  }
};

// Without a window the button goes by the setting.
TEST_F(FullscreenTest, WithoutAWindowTheSettingDecides) {
  open([](config::Settings& s) { s.fullscreen = true; });
  log_in();
  show();
  EXPECT_EQ(shown(), "\ue5d1");
  // Two presses, to see the setting flip both ways; icon and file must agree after each.
  press_button();
  EXPECT_EQ(shown(), "\ue5d0");
  EXPECT_THAT(file(), HasSubstr("\"fullscreen\": false"));
  press_button();
  EXPECT_EQ(shown(), "\ue5d1");
  EXPECT_THAT(file(), HasSubstr("\"fullscreen\": true"));
}

// Full screen entered by F11 behind the button's back: the click leaves it,
// and the button and the file say so.
TEST_F(FullscreenTest, TheWindowsOwnStateWins) {
  auto window = std::make_shared<lumbra2::testing::CountingWindow>();
  // Set before the header is built, since a new header takes its first state from the window.
  lumbra2::signal::set_window(window);
  log_in();
  show();
  EXPECT_EQ(shown(), "\ue5d0");
  // Changed on the window directly, so the button still shows windowed. Toggling from what the
  // button shows would ask for full screen again; the click must negate the window's own state
  // instead.
  window->fullscreen = true;  // F11
  press_button();
  EXPECT_FALSE(window->fullscreen);
  EXPECT_EQ(shown(), "\ue5d0");
  EXPECT_THAT(file(), HasSubstr("\"fullscreen\": false"));

  // A header built while the window is in full screen starts there, whatever
  // the file says.
  window->fullscreen = true;
  // The file says false after the press above while the window is in full screen, so the icon
  // tells which of the two a new header follows.
  show();
  EXPECT_EQ(shown(), "\ue5d1");
  press_button();
  EXPECT_FALSE(window->fullscreen);
  EXPECT_EQ(shown(), "\ue5d0");
}

}  // namespace
}  // namespace dravik_quorin::components
