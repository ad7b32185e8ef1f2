#pragma once
// Chip: a compact pill-shaped token with an optional leading icon glyph, a
// label and, when deletable, a trailing close icon. A release on the body
// clicks it, a release on the close icon deletes it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::visual {

class Chip final : public Widget {
 public:
  struct Props {
    std::string label;
    std::optional<std::string> icon;
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<>> on_delete;
    bool deletable = false;
    bool selected = false;
    bool disabled = false;
  };

  explicit Chip(std::string label) { props.label = std::move(label); }

  Chip icon(std::string glyph) && {
    props.icon = std::move(glyph);
    return std::move(*this);
  }
  template <class F>
  Chip on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  Chip on_delete(F f) && {
    props.on_delete.emplace(std::move(f));
    return std::move(*this);
  }
  Chip deletable(bool on) && {
    props.deletable = on;
    return std::move(*this);
  }
  Chip selected(bool on) && {
    props.selected = on;
    return std::move(*this);
  }
  Chip disabled(bool on) && {
    props.disabled = on;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ChipElement final : public WidgetElement {
 public:
  explicit ChipElement(const Chip& chip);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  // The chip reports no style record of its own.
  zss::ZssFields* zss() override { return nullptr; }
  void apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* checked) override;
  std::string_view element_type_name() const override { return "Chip"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // The label's width at the label size: measured, else 0.65 of the size a
  // character.
  [[nodiscard]] float label_width() const;

  // `disabled` of the props, not of the base: a disabled chip still
  // follows the pointer.
  Chip::Props props;
  bool close_hovered = false;

 private:
  [[nodiscard]] float height() const;
  [[nodiscard]] float side_padding() const { return fields.padding_left.value_or(10.0f); }
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(13.0f); }
  [[nodiscard]] bool over_close(float x) const;
  // Sets hovered and pressed, starting the style transition on a change.
  void set_state(bool hovered, bool pressed) { set_pseudo_states(hovered, pressed, false, props.selected); }
};

}  // namespace lumbra2::widgets::visual
