/*
 * Sorts the built-in and saved themes into dark, light and custom sections and lays them out as a
 * scrolling pop-up. Each entry carries its own copy of the theme and of the signals to change, so
 * a click can apply the theme after the build has returned. Applying closes the menu, updates the
 * live signals, and then changes the settings.
 */
#include "dravik_quorin/components/theme_menu.hpp"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/zss/color.hpp"
#include "lumbra2/zss/style_value.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::Padding;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::visual::Icon;
using theme_data::NamedTheme;

// Turns widgets of different types into one boxed type, so they can share a vector, a return type
// or both arms of a conditional.
template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// "#" and six or eight hex digits: the only colours a swatch can show.
bool is_hex_colour(std::string_view text) {
  // The length includes the "#": "#102030" has 7 characters and "#10203040" has 9, while "#1020"
  // stops here.
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can be.
  for (char c : text.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A value a hand-edited file got wrong leaves the swatch without a fill.
BoxedWidget swatch(const theme_data::CustomTheme& theme, std::string_view key) {
  // A missing key gives no value and ends like a malformed one: the box keeps its size but gets no
  // background.
  const std::optional<std::string_view> value = theme.get(key);
  auto box = styled(DecoratedBox().child(styled(Text("")).style("font-size", 0.1f)));
  // The theme's own bytes: a linear colour would be stored unencoded and
  // show darker than the theme.
  if (value && is_hex_colour(*value)) {
    if (const auto colour = lumbra2::zss::Color::parse(*value)) {
      box = std::move(box).style("background", lumbra2::zss::StyleValue{*colour});
    }
  }
  return boxed(std::move(box).style("min-width", 14).style("min-height", 14).style("border-radius", 3));
}

// Filled by position, so the order must match the fields of ThemeTargets. The menu flag and the
// dark flag have the same type, and swapping them would still compile.
ThemeTargets targets_of(const context::AppCtx& app, lumbra2::signal::RwSignal<bool> open) {
  return {open, app.active_theme_id, app.custom_theme, app.zss_overrides, app.is_dark, app.theme_css, app.settings};
}

}  // namespace

lumbra2::widgets::overlay::PopupPanel build_theme_menu(const context::AppCtx& app,
                                                       lumbra2::signal::RwSignal<bool> open,
                                                       lumbra2::signal::RwSignal<lumbra2::core::Rect> anchor) {
  (void)open.get();
  (void)app.is_dark.get();
  // Built-in themes come first and saved ones after them; each section keeps that order.
  std::vector<NamedTheme> candidates = theme_data::builtin_themes();
  for (const NamedTheme& saved : app.saved_themes.get()) candidates.push_back(saved);
  const std::optional<std::string> active = app.active_theme_id.get();
  const ThemeTargets targets = targets_of(app, open);

  std::vector<BoxedWidget> dark, light, custom;
  for (const NamedTheme& theme : candidates) {
    // Stays null for a theme marked built-in whose base is neither "dark" nor "light"; such a
    // theme is left out of the menu.
    std::vector<BoxedWidget>* section = nullptr;
    // The built-in flag is tested before the base, so a user's dark theme goes to the custom
    // section, not among the dark ones.
    if (!theme.builtin) section = &custom;
    else if (theme.theme.base == "dark") section = &dark;
    else if (theme.theme.base == "light") section = &light;
    if (section) section->push_back(build_theme_item(theme, active, targets));
  }
  const auto divider = [] { return styled(lumbra2::widgets::visual::Divider()).class_("theme-menu-divider"); };
  auto column = Column().gap(2).child(build_theme_section_header("\ue51c", "Тёмные")).children(std::move(dark));
  column = std::move(column).child(divider()).child(build_theme_section_header("\ue518", "Светлые")).children(std::move(light));
  // The divider and heading appear only if there is a custom theme; the other two headings are
  // always there. The test has to come before the vector is moved from.
  if (!custom.empty()) {
    column = std::move(column)
                 .child(divider())
                 .child(build_theme_section_header("\ue7fd", "Пользовательские"))
                 .children(std::move(custom));
  }
  // The height is capped at 500, and the scroll view inside lets a longer list be reached.
  return lumbra2::widgets::overlay::PopupPanel()
      .open(open)
      .anchor(anchor)
      .min_width(240)
      .max_height(500)
      .class_("theme-menu-panel")
      .child(Padding().left(4).right(4).top(6).bottom(6).child(
          lumbra2::widgets::scroll::ScrollView().child(std::move(column))));
}

BoxedWidget build_theme_section_header(std::string glyph, std::string title) {
  return boxed(Padding().left(12).right(12).top(8).bottom(4).child(
      Row()
          .gap(8)
          .child(styled(Icon(std::move(glyph))).style("icon-size", 16).class_("t-muted"))
          .child(styled(Text(std::move(title)).weight(600)).style("font-size", 11).class_("t-muted"))));
}

BoxedWidget build_theme_item(const NamedTheme& theme, const std::optional<std::string>& active_id,
                             const ThemeTargets& targets) {
  // Without an active id no entry matches. Two themes with the same id would both be marked.
  const bool active = active_id && *active_id == theme.id;
  auto swatches = Row().gap(3).child(swatch(theme.theme, "bg")).child(swatch(theme.theme, "primary"));
  auto name = styled(DecoratedBox().child(styled(Text(theme.name)).style("font-size", 13).class_(active ? "t-primary" : "t-text")))
                  .class_("grow");
  // An inactive entry gets an empty, fully transparent icon of the same size instead of none, so
  // each row has the same three parts.
  BoxedWidget mark = active ? boxed(styled(Icon("\ue5ca")).style("icon-size", 16).class_("t-primary"))
                            : boxed(styled(Icon("")).style("icon-size", 16).style("opacity", 0.0f));
  auto row = Row().gap(10).child(std::move(swatches)).child(std::move(name)).child(std::move(mark));
  // Captures copies, since the theme passed in lives in a vector local to build_theme_menu and is
  // gone by the time of a click.
  return boxed(lumbra2::widgets::containers::GestureDetector()
                   .child(styled(DecoratedBox().child(Padding().left(8).right(8).top(5).bottom(5).child(std::move(row))))
                              .class_(active ? "theme-item-active" : "theme-item"))
                   .on_click([theme, targets] { apply_theme(theme, targets); }));
}

void apply_theme(const NamedTheme& theme, const ThemeTargets& targets) {
  targets.menu_open.set(false);
  targets.active_theme_id.set(theme.id);
  targets.custom_theme.set(theme.theme);
  targets.zss_overrides.set(theme.overrides);
  // Any base other than "light" counts as dark here, so "sepia" would set the flag to true.
  targets.is_dark.set(theme.theme.base != "light");
  // The style sheet is built from the theme and its overrides together, matching the two signals
  // set above.
  targets.theme_css.set(theme_data::build_full_zss(theme.theme, theme.overrides));
  // The qualified call is a different function from this one: it writes the theme into the
  // settings object.
  config::mutate_settings(targets.settings, [theme](config::Settings& s) { config::apply_theme(s, theme); });
}

}  // namespace dravik_quorin::components
