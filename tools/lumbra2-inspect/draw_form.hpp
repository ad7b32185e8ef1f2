#pragma once
// The `--draw` form of a display list: "main COMMAND" a line, then each
// overlay layer's as "overlayK COMMAND".
namespace lumbra2::render::display_list {
class DisplayList;
}

namespace lumbra2_inspect {

void print_display_list(const lumbra2::render::display_list::DisplayList& list);

}  // namespace lumbra2_inspect
