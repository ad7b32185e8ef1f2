#pragma once
// The text measurers a subcommand can be given with --measurer: none,
// fixed:PX (every character PX wide at any size), font (the system's fonts
// through a glyph atlas) or font:PATH (that font file alone).
#include <memory>
#include <string>
#include <string_view>

#include "lumbra2/widget/context.hpp"

namespace lumbra2_inspect {

// The measurer `spec` names. A null result with an empty `error` means none.
std::shared_ptr<lumbra2::text::TextMeasure> make_measure(std::string_view spec, std::string& error);

}  // namespace lumbra2_inspect
