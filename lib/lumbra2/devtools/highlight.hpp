#pragma once
// The outlines over the application: the hovered or picked-over element in
// orange, the selected one in blue with its margins, each with a label of
// its type and size.
#include <optional>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widget {
class Element;
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::devtools {

// The label box beside an element drawn at `bounds` (window coordinates),
// kept inside the display list's logical width and moved below the element
// near the top.
void render_element_label(render::display_list::DisplayList& list, const widget::Element& element,
                          const core::Rect& bounds, const core::Color& color);

// The orange outline of `hover` unless it is the selected element, then the
// blue one of `selected`; elements not in the tree or of no area are skipped.
void render_highlights(render::display_list::DisplayList& list, const widget::ElementTree& tree,
                       std::optional<core::ElementId> hover, std::optional<core::ElementId> selected);

}  // namespace lumbra2::devtools
