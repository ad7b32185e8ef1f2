#pragma once
// A display list as `widget replay --draw` prints it: `main COMMAND` lines,
// then `overlayK COMMAND` lines per overlay layer.
#include <string>

#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2_inspect {

std::string rect_form(const lumbra2::core::Rect& r);
// One command of a list, as its line reads after the `main ` or `overlayK ` head.
std::string command_form(const lumbra2::render::display_list::DisplayList::Commands& list, std::size_t index);
void print_list(const lumbra2::render::display_list::DisplayList& list);
// Only the `main` lines, or only the `overlayK` ones.
void print_main(const lumbra2::render::display_list::DisplayList& list);
void print_overlays(const lumbra2::render::display_list::DisplayList& list);

}  // namespace lumbra2_inspect
