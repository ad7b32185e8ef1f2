#pragma once
// Texts of the layout trace (LUMBRA_LAYOUT_LOG).
#include <string>
#include <string_view>

#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget::tree {

// A hint in structure form: "Center", "Padding { left: 10.0, top: 0.0, ... }";
// floats with the fewest digits of the f32 and ".0" when whole, booleans as
// true/false, alignments by enumerator name.
[[nodiscard]] std::string describe_hint(const widget::LayoutHint& hint);
// The kind's name: "Center", "Column", ... "TabBar".
[[nodiscard]] std::string_view kind_name(const widget::LayoutHint& hint);
// A float with one decimal ("12.5", "inf", "NaN").
[[nodiscard]] std::string one_decimal(float value);

}  // namespace lumbra2::widget::tree
