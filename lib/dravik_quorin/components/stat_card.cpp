/*
 * Nests the icon, the value and the caption, top to bottom, in a column inside one styled box.
 */
#include "dravik_quorin/components/stat_card.hpp"

#include <utility>

#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {

StatCard build_stat_card(std::string label, std::string value, std::string icon, std::string icon_class) {
  using lumbra2::widget::styled;
  using lumbra2::widget::Text;
  // The text arguments are taken by value and moved into their widgets, so a caller may change its
  // own strings after the call.
  auto column = lumbra2::widgets::containers::Column()
                    .gap(6)
                    .child(styled(lumbra2::widgets::visual::Icon(std::move(icon))).class_(icon_class))
                    .child(styled(Text(std::move(value))).class_("value"))
                    .child(styled(Text(std::move(label))).class_("label"));
  return styled(lumbra2::widgets::containers::DecoratedBox().child(std::move(column))).class_("stat-card");
}

}  // namespace dravik_quorin::components
