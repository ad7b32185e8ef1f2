#pragma once
// PieChart: one series of labelled values as a pie or a donut, with an
// optional title, slice labels, a one-row legend whose entries hide and
// show slices, a tooltip for the hovered slice (which moves outwards) and
// an entrance in which the slices sweep open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/charts/animation.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::charts {

struct PieSlice {
  std::string label;
  double value = 0;  // a negative value counts as 0
  std::optional<core::Color> color;  // absent: the palette's entry of its index
};

enum class PieLabelPosition : std::uint8_t { Inside = 0, Outside = 1, None = 2 };
// Left and Right reserve no legend height: the legend is centred on the
// bottom padding line.
enum class LegendPosition : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3, None = 4 };

class PieChart final : public Widget {
 public:
  struct Props {
    std::vector<PieSlice> slices;
    std::vector<std::string> classes;
    std::optional<std::string> title;
    std::optional<zss::Dimension> width;  // absent: automatic
    std::optional<zss::Dimension> height;
    float donut = 0;
    float start_angle = 90;  // degrees
    bool show_tooltip = true;
    bool show_percentages = false;
    bool animated = false;
    PieLabelPosition label_position = PieLabelPosition::None;
    LegendPosition legend_position = LegendPosition::None;
  };

  // No slices, no title, automatic size, a full pie from 90 degrees with a
  // tooltip, without percentages, labels, legend or entrance.
  PieChart() = default;

  PieChart slice(PieSlice slice) && {
    props.slices.push_back(std::move(slice));
    return std::move(*this);
  }
  // Held within 0..0.95.
  PieChart donut(float ratio) &&;
  PieChart title(std::string title) && { return set(&Props::title, std::optional(std::move(title))); }
  PieChart width(std::optional<zss::Dimension> width) && { return set(&Props::width, width); }
  PieChart height(std::optional<zss::Dimension> height) && { return set(&Props::height, height); }
  PieChart start_angle(float degrees) && { return set(&Props::start_angle, degrees); }
  PieChart show_tooltip(bool on) && { return set(&Props::show_tooltip, on); }
  PieChart show_percentages(bool on) && { return set(&Props::show_percentages, on); }
  PieChart animated(bool on) && { return set(&Props::animated, on); }
  PieChart label_position(PieLabelPosition position) && { return set(&Props::label_position, position); }
  PieChart legend_position(LegendPosition position) && { return set(&Props::legend_position, position); }
  PieChart class_(std::string_view names) && {
    widget::append_classes(props.classes, names);
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  std::vector<std::string> widget_classes() const override { return props.classes; }

  Props props;

 private:
  template <class T, class V>
  PieChart set(T Props::*field, V value) {
    props.*field = std::move(value);
    return std::move(*this);
  }
};

// Where the chart draws, from its bounds, paddings and settings.
struct PieGeometry {
  float pl = 16, pt = 16, pr = 16, pb = 16;
  float font_size = 11;  // labels and legend
  float title_height = 0;
  float legend_height = 0;
  float plot_width = 0;
  float plot_height = 0;
  core::Point centre;
  float radius = 0;
  float inner_radius = 0;
};

class PieChartElement final : public WidgetElement {
 public:
  explicit PieChartElement(const PieChart& chart);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(lumbra2::render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  std::string_view element_type_name() const override { return "PieChart"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // Start and end angle per slice, radians, counter-clockwise on screen.
  void compute_angles();
  [[nodiscard]] PieGeometry geometry() const;
  // The sum of max(value, 0) over the slices whose target is on.
  [[nodiscard]] double visible_total() const;
  // The slice under a point of the ring, if any.
  [[nodiscard]] std::optional<std::size_t> slice_at(core::Point point) const;

  std::optional<std::size_t> hovered;
  ChartAnimationState animation;
  std::vector<PieSlice> slices;
  std::vector<core::Color> colors;
  std::vector<std::pair<float, float>> angles;
  std::vector<float> slice_hover;
  std::vector<Rect> legend_rects;
  std::optional<std::string> title;
  std::optional<zss::Dimension> width;
  std::optional<zss::Dimension> height;
  std::optional<core::Point> pointer;
  std::optional<float> label_font_size;
  std::optional<core::Color> label_color;
  float donut = 0;
  float start_angle = 0;  // radians
  bool show_tooltip = true;
  bool show_percentages = false;
  bool animated = false;
  PieLabelPosition label_position = PieLabelPosition::None;
  LegendPosition legend_position = LegendPosition::None;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take(const PieChart::Props& props);
  [[nodiscard]] core::Color resolved_label_color() const;
  void draw_slices(lumbra2::render::DisplayList& list, const PieGeometry& g) const;
  void draw_labels(lumbra2::render::DisplayList& list, const PieGeometry& g) const;
  void draw_tooltip(lumbra2::render::DisplayList& list) const;
};

}  // namespace lumbra2::widgets::charts
