// The widget form's charts: PieChart with its slices and settings.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/charts/pie_chart.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::charts;

// Pairs the text used in the form with the value it selects, and is handed to enumerator by
// label_position. A new label position needs an entry here before a form can name it.
constexpr std::pair<std::string_view, PieLabelPosition> kLabels[] = {
    {"Inside", PieLabelPosition::Inside}, {"Outside", PieLabelPosition::Outside}, {"None", PieLabelPosition::None}};
// Kept apart from kLabels because "None" occurs in both tables and stands for a value of a
// different enum in each.
constexpr std::pair<std::string_view, LegendPosition> kLegends[] = {{"Top", LegendPosition::Top},
                                                                    {"Bottom", LegendPosition::Bottom},
                                                                    {"Left", LegendPosition::Left},
                                                                    {"Right", LegendPosition::Right},
                                                                    {"None", LegendPosition::None}};

// Used by show_tooltip, show_percentages and animated, which therefore expect an explicit true or
// false. Calling them with no argument does not mean true.
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}

// A number of pixels, "50%" or "auto".
std::optional<lumbra2::zss::Dimension> size_of(const Args& a) {
  // Shared by width and height, so both accept the same forms.
  a.count(1);
  // "auto" has to be caught before dimension, since it is expressed as the absence of a size. The
  // is_string test comes first so that a plain number such as 200 skips text and goes straight to
  // the dimension below.
  if (a.at(0).is_string() && a.text(0) == "auto") return std::nullopt;
  return a.dimension(0);
}

// The constructor takes nothing. The data arrives through "slice" calls, one per slice, and the
// remaining methods set how the chart looks.
const Registration<PieChart> kPieChart =
    Registration<PieChart>("PieChart",
                           [](const Args& a) {
                             a.count(0);
                             return PieChart();
                           })
        .method("slice",
                [](PieChart w, const Args& a) {
                  // The arguments are label, value and an optional color, in that order.
                  a.count(2, 3);
                  // Checked by hand because the value is then read from the JSON directly as a
                  // double, not through number, which the other numeric settings use. The check
                  // must stay ahead of the get below, which throws the JSON library's own error on
                  // a text.
                  if (!a.at(1).is_number()) a.fail("a slice's value is a number");
                  PieSlice slice{a.text(0), a.at(1).get<double>(), std::nullopt};
                  // With two arguments the color stays nullopt, as set in the line above, so an
                  // unspecified color remains distinguishable from a given one.
                  if (a.size() == 3) slice.color = a.color(2);
                  // The inner slice is the local PieSlice and the outer one the setter. The local
                  // is not used again, so its label can be moved.
                  return std::move(w).slice(std::move(slice));
                })
        .method("donut",
                [](PieChart w, const Args& a) {
                  a.count(1);
                  return std::move(w).donut(a.number(0));
                })
        .method("start_angle",
                [](PieChart w, const Args& a) {
                  a.count(1);
                  return std::move(w).start_angle(a.number(0));
                })
        .method("title",
                [](PieChart w, const Args& a) {
                  a.count(1);
                  return std::move(w).title(a.text(0));
                })
        .method("width", [](PieChart w, const Args& a) { return std::move(w).width(size_of(a)); })
        .method("height", [](PieChart w, const Args& a) { return std::move(w).height(size_of(a)); })
        .method("show_tooltip", [](PieChart w, const Args& a) { return std::move(w).show_tooltip(flag_of(a)); })
        .method("show_percentages",
                [](PieChart w, const Args& a) { return std::move(w).show_percentages(flag_of(a)); })
        .method("animated", [](PieChart w, const Args& a) { return std::move(w).animated(flag_of(a)); })
        .method("label_position",
                [](PieChart w, const Args& a) {
                  // The table fixes the accepted spellings, capital letter included: "Outside" is
                  // listed, "outside" is not.
                  a.count(1);
                  return std::move(w).label_position(a.enumerator<PieLabelPosition>(0, kLabels));
                })
        .method("legend_position",
                [](PieChart w, const Args& a) {
                  a.count(1);
                  return std::move(w).legend_position(a.enumerator<LegendPosition>(0, kLegends));
                })
        .method("class_", [](PieChart w, const Args& a) {
          // This method is registered with the trailing underscore, so a form has to write
          // "class_" for a PieChart.
          a.count(1);
          return std::move(w).class_(a.text(0));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
