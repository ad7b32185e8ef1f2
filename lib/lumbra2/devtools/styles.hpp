#pragma once
// The Styles tab: the selected element's facts and every style rule that
// matches it, written out with each value formatted and coloured by kind.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget
namespace lumbra2::zss {
class StyleEngine;
}  // namespace lumbra2::zss

namespace lumbra2::devtools {

// "#3B82F6", "12px", "\"a\"", "var(--x)", "10px, 20px", "linear-gradient(90deg, 2 stops)", "none" …
[[nodiscard]] std::string format_style_value(const zss::StyleValue& value);
// The colour a value is written in, by its kind.
[[nodiscard]] core::Color style_value_color(const zss::StyleValue& value);

// Characters a rule head line may hold in a tab `width` wide: (w - 12) / 7.2,
// at least 10.
[[nodiscard]] std::size_t line_budget(float width);
// The head broken into lines of at most `budget` characters, after the
// last "," or " " of each window where there is one.
[[nodiscard]] std::vector<std::string> break_head(std::string_view text, std::size_t budget);

void render_styles(render::display_list::DisplayList& list, const core::Rect& content, const widget::ElementTree& tree,
                   const zss::StyleEngine& engine, std::optional<core::ElementId> selected, float scroll);

}  // namespace lumbra2::devtools
