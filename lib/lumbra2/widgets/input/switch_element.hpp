#pragma once
// What the checkbox and the toggle share: a boolean flipped by a left press
// or, while focused, Enter or Space; a hover drawn at once; the colours of
// the checked state taken from the checked (else hover) style; and a
// callback told of user flips only.
#include <optional>

#include "lumbra2/zss/animation/transition.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::input {

// This namespace hides the one of the input events.
namespace ev = ::lumbra2::input;

class SwitchElement : public WidgetElement {
 public:
  void apply_computed_style(const zss::ComputedStyle& style) override;
  void apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* checked) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) final;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // Starts the colour transitions toward the look of the current value.
  virtual void start_transition_to_current_state() = 0;

  [[nodiscard]] bool checked() const { return checked_; }
  [[nodiscard]] const std::optional<zss::animation::AnimatedPropertyMap>& checked_colours() const {
    return checked_colours_;
  }

 protected:
  SwitchElement(bool checked, bool disabled, std::optional<SharedCallback<bool>> on_change);

  // What `update` shares: the value (a change animates without calling
  // back), the flag and the callback; marks RENDER.
  void take(bool checked, bool disabled, std::optional<SharedCallback<bool>> on_change);
  // Only the accent gives the checkbox its checked colours when no state
  // style does.
  virtual bool accent_fallback() const { return false; }

  std::optional<zss::animation::AnimatedPropertyMap> checked_colours_;
  std::optional<SharedCallback<bool>> on_change_;
  bool checked_;

 private:
  EventResult toggle(EventContext& ctx);
};

}  // namespace lumbra2::widgets::input
