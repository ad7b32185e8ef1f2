#include "lumbra2/widget/element.hpp"

#include "lumbra2/widget/widget.hpp"

namespace lumbra2::widget {

std::vector<std::unique_ptr<Widget>> Element::build_children() { return {}; }

}  // namespace lumbra2::widget
