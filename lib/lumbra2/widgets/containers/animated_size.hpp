#pragma once
// AnimatedSize: one child whose size the element follows smoothly on one
// axis (the height when vertical) and at once on the other. The tree
// measures the child and reports its size; layout answers the size shown.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/zss/animation/animation.hpp"
#include "lumbra2/zss/animation/easing.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

class AnimatedSize final : public Widget {
 public:
  struct Props {
    BoxedWidget child;
    zss::animation::Easing easing = zss::animation::Easing::of(zss::animation::EasingKind::EaseOutCubic);
    std::uint32_t duration_ms = 250;
    bool clip = true;
    bool vertical = true;
  };

  // Ease-out cubic over 250 ms, clipped, the height animated.
  template <IntoWidget T>
  explicit AnimatedSize(T&& child) {
    props.child = containers::into_widget(std::forward<T>(child));
  }

  AnimatedSize easing(zss::animation::Easing easing) &&;
  AnimatedSize duration_ms(std::uint32_t ms) &&;
  AnimatedSize clip(bool clip) &&;
  AnimatedSize vertical(bool vertical) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return {props.child.get()}; }

  Props props;
};

class AnimatedSizeElement final : public WidgetElement {
 public:
  explicit AnimatedSizeElement(const AnimatedSize& widget);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::AnimatedSize{}; }
  void set_content_size(float width, float height) override;
  // The shown size within the constraints (the maximum wins over the
  // minimum).
  Size layout(const layout::Constraints& constraints) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return width_animation_ || height_animation_; }
  bool clip_content() const override { return clip_; }
  std::string_view element_type_name() const override { return "AnimatedSize"; }

  [[nodiscard]] Size current_size() const { return current_; }
  [[nodiscard]] Size content_size() const { return content_; }

 private:
  [[nodiscard]] zss::animation::Animation tween(float from, float to) const;

  std::optional<zss::animation::Animation> width_animation_;
  std::optional<zss::animation::Animation> height_animation_;
  Size content_;
  Size current_;
  zss::animation::Easing easing_;
  std::uint32_t duration_ms_;
  bool clip_;
  bool measured_ = false;
  bool vertical_;
};

}  // namespace lumbra2::widgets::containers
