#pragma once
// The panel's geometry and its frame: background, tab bar, resize grip.
#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::devtools {

enum class DevToolsTab : std::uint8_t;

inline constexpr float kTabBarHeight = 32;
inline constexpr float kContentTop = 33;
inline constexpr float kRowHeight = 18;

// Colours shared by the tabs.
inline constexpr core::Color kTextColor{0.847f, 0.847f, 0.847f, 1};
inline constexpr core::Color kDimColor{0.6f, 0.6f, 0.6f, 1};
inline constexpr core::Color kLineColor{0.25f, 0.25f, 0.25f, 1};
inline constexpr core::Color kHeaderColor{0, 0, 0, 0.9f};
inline constexpr core::Color kAccentColor{0.098f, 0.463f, 0.824f, 1};
inline constexpr core::Color kBlueText{0.337f, 0.612f, 0.839f, 1};
inline constexpr core::Color kOrangeText{0.808f, 0.596f, 0.4f, 1};
inline constexpr core::Color kGreenText{0.71f, 0.808f, 0.659f, 1};

// The panel, in a window W wide and H high.
[[nodiscard]] core::Rect panel_rect(float window_width, float window_height, float panel_width);
// The active tab's area below the tab bar.
[[nodiscard]] core::Rect content_rect(float window_width, float window_height, float panel_width);

// A square-cornered rectangle.
void fill(render::display_list::DisplayList& list, const core::Rect& rect, const core::Color& color,
          float radius = 0);
// A header bar (x, top, w, 18) with its title.
void section_header(render::display_list::DisplayList& list, float x, float top, float width, std::string_view title);

void render_panel_background(render::display_list::DisplayList& list, const core::Rect& rect);
void render_tab_bar(render::display_list::DisplayList& list, const core::Rect& rect, DevToolsTab active);
void render_resize_handle(render::display_list::DisplayList& list, const core::Rect& rect, bool active);

}  // namespace lumbra2::devtools
