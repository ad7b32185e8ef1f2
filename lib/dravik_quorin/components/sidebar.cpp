/*
 * Builds the icon rail from one table of pages whose order is also the numbering of the sidebar
 * index. build_sidebar reads the contexts, decides once whether the admin entry shows, and hands
 * that one answer to the page list and the settings button, so both count alike. Logo, list and
 * button are passed as functions that read their signals when run, which lets each be redrawn when
 * its own signals change. Clicks go back through the app context, which moves the index and so the
 * highlight.
 */
#include "dravik_quorin/components/sidebar.hpp"

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/logos/logo.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/widgets/visual/image.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::widget::styled;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::GestureDetector;
using lumbra2::widgets::containers::Padding;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::feedback::Tooltip;
using quorin_common::models::Permission;

// The page id is what navigation and the label lookup take; the glyph is drawn as it stands.
struct RailEntry {
  const char* page;
  const char* glyph;
};

// An entry's position is its sidebar index. "admin" must stay last: rail_pages hides it by
// dropping the final entry, and settings_index counts on the same rule.
constexpr std::array<RailEntry, 6> kEntries = {{
    {"dashboard", "\ue871"},
    {"facilities", "\ue7f1"},
    {"devices", "\ue1b1"},
    {"readings", "\ue6e1"},
    {"schedules", "\ue8b5"},
    {"admin", "\uea67"},
}};
// Kept out of the table because settings is a separate footer button, not a list entry.
constexpr const char* kSettingsGlyph = "\ue8b8";

// Turns any widget into the one boxed type, so that the builders below can share a return type.
template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// The round button of one page, 72 high, without its tooltip.
Row rail_row(const std::string& glyph, bool selected, bool hovered) {
  auto icon = styled(lumbra2::widgets::visual::Icon(glyph))
                  .style("icon-size", 32)
                  .class_(selected ? "t-active-icon" : "t-muted");
  // Selected wins over hovered: a selected button under the pointer stays "icon-btn-active".
  const char* box = selected ? "icon-btn-active" : hovered ? "icon-btn-hover" : "icon-btn";
  // The height equals item_height in page_list, so a row fills its slot; change both together.
  return Row()
      .height(lumbra2::zss::Dimension::px(72))
      .main_align(lumbra2::widgets::containers::MainAxisAlignment::Center)
      .child(styled(DecoratedBox().child(Padding::all(8).child(std::move(icon)))).class_(box));
}

// Opens to the right because the rail lies along the window's left edge.
template <class W>
BoxedWidget with_tooltip(W&& trigger, std::string text) {
  return boxed(styled(Tooltip(std::forward<W>(trigger), std::move(text))
                          .position(lumbra2::widgets::feedback::TooltipPosition::Right)
                          .delay_ms(500)
                          .max_width(300))
                   .class_("sidebar-tooltip"));
}

BoxedWidget logo(const context::AppCtx& app) {
  // A subscribing read, so a new variant redraws the logo.
  const std::string variant = app.logo_variant.get();
  const std::shared_ptr<const logos::RasterizedLogo> bitmap = logos::get_logo(variant);
  // The key names the variant, so two variants never share one. The pixel pointer shares ownership
  // with the whole bitmap: nothing is copied, and the bitmap lives as long as the image holds its
  // pixels.
  auto image = styled(lumbra2::widgets::visual::Image::from_rgba(
                          "sidebar-logo-" + variant, bitmap->width, bitmap->height,
                          std::shared_ptr<const std::vector<std::uint8_t>>(bitmap, &bitmap->pixels)))
                   .class_("sidebar-logo");
  return boxed(Row()
                   .main_align(lumbra2::widgets::containers::MainAxisAlignment::Center)
                   .cross_align(lumbra2::widgets::containers::CrossAxisAlignment::Start)
                   .child(std::move(image)));
}

BoxedWidget page_list(const context::AppCtx& app, bool admin) {
  // Index and language are read subscribing, so navigating or switching language rebuilds the list
  // with the right highlight and tooltips.
  const std::size_t index = app.sidebar_index.get();
  const i18n::Lang lang = app.lang.get();
  const std::vector<std::string> pages = rail_pages(admin);
  std::vector<lumbra2::widgets::data::ListItem> items;
  std::vector<std::string> tips;
  // The pages are the leading part of kEntries in the same order, so one i serves both. Items get
  // an empty label, as the name appears in the tooltip.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    items.push_back(lumbra2::widgets::data::ListItem("").with_icon(kEntries[i].glyph));
    tips.push_back(context::page_label(pages[i], lang));
  }
  std::vector<std::size_t> selected;
  // With settings current the index lies past the pages, 5 of 5 without admin, and the list
  // selects nothing; the footer button is highlighted instead.
  if (index < pages.size()) selected.push_back(index);
  return boxed(lumbra2::widgets::data::ListView(std::move(items))
                   .item_height(72)
                   .selection_mode(lumbra2::widgets::data::ListSelectionMode::Single)
                   .selected(std::move(selected))
                   .item_widget([tips = std::move(tips)](std::size_t i, const lumbra2::widgets::data::ListItem& item,
                                                          bool is_selected, bool hovered) {
                     std::string tip = i < tips.size() ? tips[i] : std::string();
                     return with_tooltip(rail_row(item.icon.value_or(""), is_selected, hovered), std::move(tip));
                   })
                   .on_select([app, admin](std::size_t i) {
                     // Rebuilt from the same admin flag the list was drawn with, so a clicked
                     // position gives the page shown there. The context is captured by value
                     // because the handler outlives this call.
                     const std::vector<std::string> ids = rail_pages(admin);
                     if (i < ids.size()) app.navigate_to_page(ids[i], i);
                   }));
}

// Uses navigate_with_sidebar where the list uses navigate_to_page: opening settings here neither
// records a visit nor clears the selected device.
BoxedWidget settings_button(const context::AppCtx& app, bool admin) {
  const std::size_t index = settings_index(admin);
  const bool selected = app.sidebar_index.get() == index;
  std::string tip = context::page_label("settings", app.lang.get());
  // Hover is fixed to false, so this button has no hover look, unlike the list entries.
  auto detector = GestureDetector()
                      .child(rail_row(kSettingsGlyph, selected, false))
                      .on_click([app, index] { app.navigate_with_sidebar("settings", index); });
  return with_tooltip(std::move(detector), std::move(tip));
}

}  // namespace

bool shows_admin_entry(const auth::AuthCtx& auth) {
  // Without a session the answer is no before any right is asked for.
  if (!auth.session.get()) return false;
  // One of the three read rights is enough; a manage right such as UsersManage does not count by
  // itself.
  return auth.has_permission(Permission::UsersRead) || auth.has_permission(Permission::RolesRead) ||
         auth.has_permission(Permission::JournalRead);
}

std::vector<std::string> rail_pages(bool admin) {
  std::vector<std::string> pages;
  // Without admin the loop stops one short of the table: 5 of 6 entries.
  for (std::size_t i = 0; i < kEntries.size() - (admin ? 0 : 1); ++i) pages.emplace_back(kEntries[i].page);
  return pages;
}

// Settings comes right after the last page shown: 6 with the admin entry, 5 without.
std::size_t settings_index(bool admin) { return admin ? kEntries.size() : kEntries.size() - 1; }

lumbra2::widgets::navigation::Sidebar build_sidebar() {
  auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  auto auth = lumbra2::context_provider::use_context<auth::AuthCtx>();
  // Both functions below capture this value, so list and settings index cannot disagree. Rights
  // that change later show only in a newly built sidebar.
  const bool admin = shows_admin_entry(auth);
  auto header = lumbra2::widgets::containers::Column()
                    .child(Padding().top(14).bottom(10).child([app] { return logo(app); }))
                    .child(Padding().left(16).right(16).bottom(10).child(
                        styled(lumbra2::widgets::visual::Divider()).class_("sidebar-divider")));
  return lumbra2::widgets::navigation::Sidebar()
      .class_("icon-rail")
      .header(std::move(header))
      .child(styled(DecoratedBox().child([app, admin] { return page_list(app, admin); })).class_("grow"))
      .footer([app, admin] { return settings_button(app, admin); });
}

}  // namespace dravik_quorin::components
