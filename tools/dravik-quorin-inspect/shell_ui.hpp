#pragma once
// The shell's laid-out tree as `shell run`'s `dump` prints it, and the
// elements its pointer steps aim at.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/app/handler/handler.hpp"

namespace dravik_quorin_inspect {

// `window WxH fullscreen=B`, then one line per element, two spaces a level:
// `TYPE CLASSES[ X,Y,W,H] WORDS`, WORDS the state words `widget replay
// --dump` prints for the widget or, where it prints none, its content
// (`text=`, `label=`, `items=` …); a closed overlay's content is left out.
[[nodiscard]] std::vector<std::string> dump_lines(const lumbra2::app::handler::AppHandler& handler, bool rects);

// The `n`-th (from 1) element in dump order matching `selector`: `.c` by
// class, anything else by type.
[[nodiscard]] std::optional<lumbra2::core::ElementId> find_element(const lumbra2::app::handler::AppHandler& handler,
                                                                   std::string_view selector, std::size_t n);

}  // namespace dravik_quorin_inspect
