#pragma once
// ToolButton: the compact square icon button of headers, toolbars and
// cards, optionally with a short label after the icon; no frame until the
// pointer rests on it. The active one of a group shows its icon in the
// accent colour. Classes come through StyledWidget.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::buttons {

class ToolButton final : public Widget {
 public:
  struct Props {
    std::string icon;
    std::optional<std::string> accessible_label;  // reported, not drawn
    std::optional<std::string> label;             // drawn right of the icon
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<::lumbra2::input::Point>> on_click_at;
    float size = 32;  // side of the icon box
    bool disabled = false;
    bool active = false;
  };

  explicit ToolButton(std::string icon) { props.icon = std::move(icon); }

  template <class F>
  ToolButton on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  ToolButton on_click_at(F f) && {
    props.on_click_at.emplace(std::move(f));
    return std::move(*this);
  }
  ToolButton accessible_label(std::string text) && {
    props.accessible_label = std::move(text);
    return std::move(*this);
  }
  ToolButton label(std::string text) && {
    props.label = std::move(text);
    return std::move(*this);
  }
  ToolButton size(float size) && {
    props.size = size;
    return std::move(*this);
  }
  ToolButton disabled(bool disabled) && {
    props.disabled = disabled;
    return std::move(*this);
  }
  ToolButton active(bool active) && {
    props.active = active;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ToolButtonElement final : public WidgetElement {
 public:
  explicit ToolButtonElement(const ToolButton& button);

  // Marks RENDER only, also when the label or the size changed.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "ToolButton"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  [[nodiscard]] const ToolButton::Props& props() const { return props_; }
  // Flipped by Enter and Space, reset by each update.
  [[nodiscard]] bool active() const { return props_.active; }
  // The fill and the ink of icon and label now.
  [[nodiscard]] std::pair<core::Color, core::Color> colors() const;

 private:
  // Only hovered and pressed steer the transition.
  EventResult change(bool hovered, bool pressed, EventContext& ctx);
  [[nodiscard]] float label_font_size() const { return fields.font_size.value_or(12); }

  ToolButton::Props props_;
};

}  // namespace lumbra2::widgets::buttons
