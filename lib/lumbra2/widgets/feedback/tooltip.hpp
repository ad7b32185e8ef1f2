#pragma once
// Tooltip: a trigger that shows a box beside it once the pointer has
// rested on it for a delay. The box holds lines of text the tooltip draws,
// or (rich) a widget the tree lays out and draws inside it, in an overlay
// layer above the window.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::feedback {

// The side of the trigger the box is shown on; the values are those of the
// layout's tooltip kind.
enum class TooltipPosition : std::uint8_t { Bottom = 0, Top = 1, Left = 2, Right = 3 };

class Tooltip final : public Widget {
 public:
  struct Props {
    std::string text;  // empty when rich
    containers::BoxedWidget content;  // the rich content
    containers::BoxedWidget trigger;
    std::uint32_t delay_ms = 500;
    float max_width = 300;
    TooltipPosition position = TooltipPosition::Bottom;
  };

  // A text tooltip.
  template <containers::IntoWidget T>
  Tooltip(T&& trigger, std::string text) {
    props.trigger = containers::into_widget(std::forward<T>(trigger));
    props.text = std::move(text);
  }
  // A tooltip whose box holds `content`.
  template <containers::IntoWidget T, containers::IntoWidget C>
  [[nodiscard]] static Tooltip rich(T&& trigger, C&& content) {
    Tooltip tooltip(std::forward<T>(trigger), std::string());
    tooltip.props.content = containers::into_widget(std::forward<C>(content));
    return tooltip;
  }

  Tooltip position(TooltipPosition position) &&;
  Tooltip delay_ms(std::uint32_t ms) &&;
  Tooltip max_width(float width) &&;

  [[nodiscard]] bool is_rich() const { return props.content != nullptr; }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  // The trigger first, then the rich content.
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  Props props;
};

class TooltipElement final : public WidgetElement {
 public:
  explicit TooltipElement(const Tooltip& tooltip);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  void apply_computed_style(const zss::ComputedStyle& style) override;
  // The trigger's room: the finite maximum, else the minimum and at least 40.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  // A rich tooltip gives its content the box's limits less the paddings.
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  void set_content_size(float width, float height) override { content_ = {width, height}; }
  std::size_t active_child_count() const override { return rich_ && !shown_ ? 1 : widget::kAllChildren; }
  bool is_relayout_boundary() const override { return rich_; }
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Tooltip"; }

  // Where the box is drawn now, for either kind.
  [[nodiscard]] Rect rich_box() const;
  [[nodiscard]] Rect text_box() const;
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] bool rich() const { return rich_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::chrono::nanoseconds hover_time() const { return hover_time_; }

 private:
  struct Paddings {
    float left, top, right, bottom;
  };
  [[nodiscard]] Paddings paddings() const;
  [[nodiscard]] float width_limit() const;
  [[nodiscard]] std::vector<std::string_view> lines() const;
  [[nodiscard]] float font_size() const;
  void draw_box(render::DisplayList& list, const Rect& box) const;

  std::string text_;
  std::chrono::nanoseconds hover_time_{0};
  Size content_;
  std::uint32_t delay_ms_;
  float max_width_;
  bool rich_;
  bool shown_ = false;
  bool overlay_requested_ = false;
  TooltipPosition position_;
};

}  // namespace lumbra2::widgets::feedback
