#pragma once
// One figure tile: an icon, the value and its caption. The caller computes,
// formats and translates; the card shows the texts as given.
#include <string>

#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"

namespace dravik_quorin::components {

using StatCard = lumbra2::widget::StyledWidget<lumbra2::widgets::containers::DecoratedBox>;

[[nodiscard]] StatCard build_stat_card(std::string label, std::string value, std::string icon,
                                       std::string icon_class);

}  // namespace dravik_quorin::components
