#pragma once
// Stepper: the progress of a multi-step process as a row of steps. Steps
// before the current one are done, the current one active, later ones
// pending; listed steps are disabled, whatever their place. Five drawing
// variants are chosen by the element's classes. A click on a step that is
// not disabled reports its index; the stepper never moves the current step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::navigation {

struct StepInfo {
  std::string label;
  std::optional<std::string> description;
  std::optional<std::string> icon;  // a glyph; the step number without it
  std::optional<std::string> status_text;
  friend bool operator==(const StepInfo&, const StepInfo&) = default;
};

enum class StepperVariant : std::uint8_t { Pill, Radio, Numbered, Icon, Status };

// By value, in the order the class names are matched against.
inline constexpr std::array<std::pair<StepperVariant, std::string_view>, 5> kStepperVariants = {{
    {StepperVariant::Pill, "pill"},
    {StepperVariant::Radio, "radio"},
    {StepperVariant::Numbered, "numbered"},
    {StepperVariant::Icon, "icon"},
    {StepperVariant::Status, "status"},
}};
static_assert(kStepperVariants.size() == static_cast<std::size_t>(StepperVariant::Status) + 1);

// The class name of the variant.
[[nodiscard]] std::string_view to_string(StepperVariant variant);

enum class StepState : std::uint8_t { Done, Active, Pending, Disabled };
// "done", "active", "pending", "disabled".
[[nodiscard]] std::string_view to_string(StepState state);

class Stepper final : public Widget {
 public:
  struct Props {
    std::vector<StepInfo> steps;
    std::size_t current = 0;
    std::vector<std::size_t> disabled_steps;
    std::optional<SharedCallback<std::size_t>> on_step_click;
  };

  Stepper() = default;

  Stepper step(std::string label, std::optional<std::string> description = std::nullopt) && {
    props.steps.push_back({std::move(label), std::move(description), std::nullopt, std::nullopt});
    return std::move(*this);
  }
  // A step with an icon or a status text.
  Stepper step_info(StepInfo info) && {
    props.steps.push_back(std::move(info));
    return std::move(*this);
  }
  Stepper current(std::size_t index) && {
    props.current = index;
    return std::move(*this);
  }
  Stepper disabled_steps(std::vector<std::size_t> indices) && {
    props.disabled_steps = std::move(indices);
    return std::move(*this);
  }
  template <class F>
  Stepper on_step_click(F f) && {
    props.on_step_click.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class StepperElement final : public WidgetElement {
 public:
  explicit StepperElement(const Stepper& stepper) : props_(stepper.props) {}

  // The hovered index stays.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  // The variant may change with the classes.
  void set_classes(std::vector<std::string> classes) override;
  std::string_view element_type_name() const override { return "Stepper"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  // The first of the five names in class-list order; numbered without one.
  [[nodiscard]] StepperVariant detected_variant() const;
  [[nodiscard]] StepState state_of(std::size_t step) const;
  [[nodiscard]] const Stepper::Props& props() const { return props_; }
  [[nodiscard]] std::optional<std::size_t> hovered_step() const { return hovered_; }
  // Relative to the element's origin, from the last layout.
  [[nodiscard]] const std::vector<Rect>& step_rects() const { return rects_; }
  // The measured width, or characters × size × 0.6.
  [[nodiscard]] float measure_text(std::string_view text, float size, bool bold) const;

 private:
  void draw_circles(render::DisplayList& list, StepperVariant variant) const;
  void draw_pills(render::DisplayList& list) const;

  Stepper::Props props_;
  std::vector<Rect> rects_;
  std::optional<std::size_t> hovered_;
};

}  // namespace lumbra2::widgets::navigation
