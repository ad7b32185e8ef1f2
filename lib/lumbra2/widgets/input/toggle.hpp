#pragma once
// Toggle: an on/off switch, a rounded track with a round knob at its left
// (off) or right (on) end. The knob jumps; colours glide only after a
// value change, with a transition and state-dependent styles.
#include <memory>
#include <optional>
#include <string_view>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/input/switch_element.hpp"

namespace lumbra2::widgets::input {

class Toggle final : public Widget {
 public:
  struct Props {
    std::optional<SharedCallback<bool>> on_change;
    bool checked = false;
    bool disabled = false;
  };

  // No callback, enabled.
  explicit Toggle(bool checked) { props.checked = checked; }

  Toggle disabled(bool disabled) &&;
  template <class F>
  Toggle on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ToggleElement final : public SwitchElement {
 public:
  explicit ToggleElement(const Toggle& toggle)
      : SwitchElement(toggle.props.checked, toggle.props.disabled, toggle.props.on_change) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // 44 x 24, shrinking to the maxima.
  Size layout(const layout::Constraints& constraints) override;
  void mount(widget::ElementTree& /*tree*/) override {}
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::string_view element_type_name() const override { return "Toggle"; }
  void start_transition_to_current_state() override;

  [[nodiscard]] core::Color track_colour() const;
  [[nodiscard]] core::Color knob_colour() const;
  [[nodiscard]] Rect knob_rect() const;
};

}  // namespace lumbra2::widgets::input
