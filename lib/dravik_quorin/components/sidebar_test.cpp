/*
 * Mounts the rail at 72 by 800 and reads it back as tooltips and as one line per button, then
 * compares these with the rights, the sidebar index, the language and the logo variant. Signals
 * are changed from outside or by clicks, and the reading helpers run a frame first so that such
 * changes are drawn. Since the admin entry is decided when the sidebar is built, tests log in
 * before show() and mount anew for each set of rights.
 */
#include "dravik_quorin/components/sidebar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/logos/logo.hpp"
#include "dravik_quorin/testing/shell_rig.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::core::ElementId;
using quorin_common::models::Permission;

class SidebarTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    open();
  }
  // Mounts a newly built sidebar, which is the point where the admin entry is decided.
  void show() {
    mount(build_sidebar());
    frame(72, 800);
  }
  // Takes the accessible label of each tooltip, so names can be checked without hovering or
  // waiting for the delay. List entries come first, settings last.
  std::vector<std::string> tooltips() {
    frame(72, 800);
    std::vector<std::string> out;
    for (ElementId id : all("Tooltip")) out.push_back(rig_->tree.get(id)->accessibility_info()->label.value_or(""));
    return out;
  }
  // Per rail button, in order: "glyph icon-class box-class".
  std::vector<std::string> buttons() {
    frame(72, 800);
    std::vector<std::string> out;
    for (ElementId id : all("Icon")) {
      // Two steps up from the icon: first its padding, then the decorated box that carries the
      // button's class.
      const ElementId box = *rig_->tree.storage.get(*rig_->tree.storage.get(id)->parent)->parent;
      out.push_back(element<lumbra2::widgets::visual::IconElement>(id).glyph + " " +
                    rig_->tree.get(id)->get_classes().at(0) + " " + rig_->tree.get(box)->get_classes().at(0));
    }
    return out;
  }
  // Gives the padding around the icon, whose centre lies inside the button, so it serves as a
  // target for clicks and pointer moves.
  ElementId row_box(std::size_t i) { return *rig_->tree.storage.get(all("Icon").at(i))->parent; }
};

TEST_F(SidebarTest, TheAdministrationEntryFollowsTheRights) {
  const std::vector<std::string> five = {context::page_label("dashboard", i18n::Lang::Ru),
                                         context::page_label("facilities", i18n::Lang::Ru), "Приборы",
                                         context::page_label("readings", i18n::Lang::Ru),
                                         context::page_label("schedules", i18n::Lang::Ru), "Настройки"};
  std::vector<std::string> six = five;
  // Position 5 is just before settings, which has to stay last. The label is the bare id "admin".
  six.insert(six.begin() + 5, "admin");
  struct Case {
    bool session;
    std::vector<Permission> rights;
    const std::vector<std::string>& tips;
    std::size_t settings;
  };
  // DevicesRead and UsersManage together still show no admin entry, while each of the three read
  // rights shows it alone.
  const Case cases[] = {
      {false, {}, five, 5},
      {true, {}, five, 5},
      {true, {Permission::DevicesRead, Permission::UsersManage}, five, 5},
      {true, {Permission::JournalRead}, six, 6},
      {true, {Permission::RolesRead}, six, 6},
      {true, {Permission::UsersRead}, six, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights.size());
    // Clears the session left by the previous case; otherwise the first kind of case, without one,
    // could not be told from a logged-in user.
    auth_->session.set(std::nullopt);
    if (c.session) log_in(c.rights);
    EXPECT_EQ(shows_admin_entry(*auth_), c.settings == 6);
    EXPECT_EQ(settings_index(shows_admin_entry(*auth_)), c.settings);
    show();
    EXPECT_EQ(tooltips(), c.tips);
    // The list holds exactly the pages before settings, so its count equals the settings index.
    EXPECT_EQ(element<lumbra2::widgets::data::ListViewElement>(all("ListView").at(0)).count(), c.settings);
  }
  EXPECT_EQ(rail_pages(true),
            (std::vector<std::string>{"dashboard", "facilities", "devices", "readings", "schedules", "admin"}));
}

TEST_F(SidebarTest, TheCurrentIndexIsHighlighted) {
  struct Case {
    bool admin;
    std::size_t index;
    std::vector<std::string> expected;
  };
  // Icon class and box class change together; a button is either fully highlighted or fully plain.
  const std::string off = " t-muted icon-btn", on = " t-active-icon icon-btn-active";
  // Index 5 means settings without the admin entry but the admin page with it, where settings
  // moves to 6. With admin, 7 is past both and highlights nothing.
  const Case cases[] = {
      {false, 0, {"\ue871" + on, "\ue7f1" + off, "\ue1b1" + off, "\ue6e1" + off, "\ue8b5" + off, "\ue8b8" + off}},
      {false, 5, {"\ue871" + off, "\ue7f1" + off, "\ue1b1" + off, "\ue6e1" + off, "\ue8b5" + off, "\ue8b8" + on}},
      {true, 5,
       {"\ue871" + off, "\ue7f1" + off, "\ue1b1" + off, "\ue6e1" + off, "\ue8b5" + off, "\uea67" + on, "\ue8b8" + off}},
      {true, 6,
       {"\ue871" + off, "\ue7f1" + off, "\ue1b1" + off, "\ue6e1" + off, "\ue8b5" + off, "\uea67" + off, "\ue8b8" + on}},
      {true, 7,
       {"\ue871" + off, "\ue7f1" + off, "\ue1b1" + off, "\ue6e1" + off, "\ue8b5" + off, "\uea67" + off, "\ue8b8" + off}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // JournalRead stands in for any of the rights that show the admin entry.
    log_in(c.admin ? std::vector<Permission>{Permission::JournalRead} : std::vector<Permission>{});
    app_->sidebar_index.set(c.index);
    show();
    EXPECT_EQ(buttons(), c.expected);
    const auto selected = element<lumbra2::widgets::data::ListViewElement>(all("ListView").at(0)).effective_selected();
    // From the settings index upwards the list must select nothing, so it never shows a second
    // highlight beside the settings button.
    EXPECT_EQ(selected.empty(), c.index >= settings_index(c.admin));
  }
}

TEST_F(SidebarTest, HoverMarksListEntriesOnly) {
  log_in();
  show();
  // Entry 2 is not the current page, so the hover look is not hidden by the selected one.
  const lumbra2::core::Rect entry = bounds(row_box(2));
  rig_->move(entry.x + entry.width / 2, entry.y + entry.height / 2);
  EXPECT_EQ(buttons().at(2), "\ue1b1 t-muted icon-btn-hover");
  const lumbra2::core::Rect settings = bounds(row_box(5));
  // One move checks two things: the entry left behind loses its hover look, and the settings
  // button does not gain one.
  rig_->move(settings.x + settings.width / 2, settings.y + settings.height / 2);
  EXPECT_EQ(buttons().at(2), "\ue1b1 t-muted icon-btn");
  EXPECT_EQ(buttons().at(5), "\ue8b8 t-muted icon-btn");
}

TEST_F(SidebarTest, EntriesNavigateTheSettingsButtonOnlySwitches) {
  log_in();
  show();
  const auto device = quorin_common::wire::Uuid::new_v4();
  // A device is selected first so that the two kinds of click can be told apart: settings keeps
  // it, a list entry clears it.
  app_->selected_device.set(device);
  // Index 5 is the settings button, as this user has no admin entry. It is clicked before any list
  // entry so that an empty history proves it recorded nothing.
  click(row_box(5));
  EXPECT_EQ(app_->current_page.get_untracked(), "settings");
  EXPECT_EQ(app_->sidebar_index.get_untracked(), 5u);
  EXPECT_EQ(app_->selected_device.get_untracked(), device);
  EXPECT_TRUE(app_->breadcrumbs.get_untracked().empty());
  EXPECT_EQ(buttons().at(5), "\ue8b8 t-active-icon icon-btn-active");

  // The list entry records exactly one visit, and the frame inside buttons() then shows the
  // highlight moved to it.
  click(row_box(2));
  EXPECT_EQ(app_->current_page.get_untracked(), "devices");
  EXPECT_EQ(app_->sidebar_index.get_untracked(), 2u);
  EXPECT_EQ(app_->selected_device.get_untracked(), std::nullopt);
  ASSERT_EQ(app_->breadcrumbs.get_untracked().size(), 1u);
  EXPECT_EQ(app_->breadcrumbs.get_untracked()[0].page, "devices");
  EXPECT_EQ(buttons().at(2), "\ue1b1 t-active-icon icon-btn-active");
}

TEST_F(SidebarTest, TooltipsFollowTheLanguage) {
  // UsersRead puts the admin entry at 5, needed for the check that its label stays the same in
  // Kazakh.
  log_in({Permission::UsersRead});
  show();
  EXPECT_EQ(tooltips().at(2), "Приборы");
  // Both signals change before the next frame; the list is rebuilt for the language and must still
  // highlight index 2.
  app_->sidebar_index.set(2);
  app_->lang.set(i18n::Lang::Kz);
  EXPECT_EQ(tooltips().at(2), "Аспаптар");
  EXPECT_EQ(tooltips().at(5), "admin");
  EXPECT_EQ(buttons().at(2), "\ue1b1 t-active-icon icon-btn-active") << "the selection stays";
}

TEST_F(SidebarTest, TheLogoFollowsItsVariant) {
  // Shown without logging in: the rail needs the auth context but no session.
  show();
  for (const char* variant : {"dravik", "pellia", "", "other"}) {
    SCOPED_TRACE(variant);
    app_->logo_variant.set(variant);
    frame(72, 800);
    const auto& image = element<lumbra2::widgets::visual::ImageElement>(all("Image").at(0));
    const auto* rgba = std::get_if<lumbra2::gpu::image_source::Rgba>(&image.props.source);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->key, std::string("sidebar-logo-") + variant);
    // Any variant but "dravik" falls back to the "pellia" bitmap, though the image key still
    // carries the name that was asked for.
    const auto logo = logos::get_logo(std::string_view(variant) == "dravik" ? "dravik" : "pellia");
    EXPECT_EQ(rgba->width, logo->width);
    // Compares addresses, not contents: the image must use the logo's own pixels without a copy,
    // and get_logo must hand out the same bitmap each time.
    EXPECT_EQ(rgba->pixels.get(), &logo->pixels);
  }
  // The two logos differ in width, without which the width check in the loop could not tell them
  // apart.
  EXPECT_NE(logos::get_logo("dravik")->width, logos::get_logo("pellia")->width);
}

}  // namespace
}  // namespace dravik_quorin::components
