// The widget form's feedback widgets: Tooltip.
// GCC 12 at -O2 warns that the form's optional builder "may be used
// uninitialized" when it is moved between calls; it never is.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <array>
#include <string>
#include <utility>

#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::feedback::Tooltip;
using lumbra2::widgets::feedback::TooltipPosition;

constexpr std::array<std::pair<std::string_view, TooltipPosition>, 4> kPositions{{
    {"Bottom", TooltipPosition::Bottom},
    {"Top", TooltipPosition::Top},
    {"Left", TooltipPosition::Left},
    {"Right", TooltipPosition::Right},
}};

// [TRIGGER, "text"] is a text tooltip, [TRIGGER, CONTENT] a rich one.
const Registration<Tooltip> kTooltip =
    Registration<Tooltip>("Tooltip",
                          [](const Args& a) {
                            a.count(2);
                            if (a.at(1).is_string()) return Tooltip(a.widget(0), a.text(1));
                            return Tooltip::rich(a.widget(0), a.widget(1));
                          })
        .method("position",
                [](Tooltip w, const Args& a) {
                  a.count(1);
                  return std::move(w).position(a.enumerator<TooltipPosition>(0, kPositions));
                })
        .method("delay_ms",
                [](Tooltip w, const Args& a) {
                  a.count(1);
                  return std::move(w).delay_ms(static_cast<std::uint32_t>(a.number(0)));
                })
        .method("max_width", [](Tooltip w, const Args& a) {
          a.count(1);
          return std::move(w).max_width(a.number(0));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
