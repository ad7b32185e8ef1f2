#pragma once
// DecoratedBox: the styled box around at most one child. Its whole look
// comes from style: background or gradient, uniform and per-side borders,
// radii, shadows, glow, outline, opacity, filters, backdrop blur, tint,
// noise, vignette, padding, size limits, clipping and the cursor. It draws
// in two halves around the child (decorated_box_draw.cpp).
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::widgets::containers {

class DecoratedBox final : public Widget {
 public:
  // No child, no clip.
  DecoratedBox() = default;

  // Replaces an earlier child.
  template <IntoWidget T>
  DecoratedBox child(T&& child) && {
    child_ = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  // Clips the child to the box (with its radii) whatever "overflow" says.
  DecoratedBox clip(bool clip) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  [[nodiscard]] bool clips() const { return clip_; }

 private:
  BoxedWidget child_;
  bool clip_ = false;
};

// One resolved border: the uniform one or one side.
struct BoxBorder {
  bool present = false;
  float width = 0;
  core::Color color{0, 0, 0, 0};
  friend bool operator==(const BoxBorder&, const BoxBorder&) = default;
};

class DecoratedBoxElement final : public WidgetElement {
 public:
  explicit DecoratedBoxElement(const DecoratedBox& box) : clip_(box.clips()) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // Only the base and hover styles: the box has no other pseudo-state.
  void apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* checked) override;
  void setup_keyframe_animation(const zss::ComputedStyle& base, const zss::StyleEngine& engine) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override;
  widget::LayoutHint layout_hint() const override;
  Size layout(const layout::Constraints& constraints) override;
  widget::ExplicitDimensions explicit_dimensions(float width, float height) const override;
  widget::MinMaxDimensions min_max_dimensions(float width, float height) const override;
  bool clip_content() const override;
  std::array<float, 4> clip_corner_radius() const override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::string_view element_type_name() const override { return "DecoratedBox"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  // The four corners (tl, tr, br, bl), percentages of the shorter side.
  [[nodiscard]] std::array<float, 4> radii() const;
  [[nodiscard]] const BoxBorder& uniform_border() const { return uniform_; }
  // Left, top, right, bottom; all absent when the uniform border draws them.
  [[nodiscard]] const std::array<BoxBorder, 4>& side_borders() const { return sides_; }
  [[nodiscard]] const widget::LayoutHint::Insets& padding() const { return padding_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  // The layers the first half opened, closed by the second.
  struct OpenLayers {
    bool opacity = false;
    bool backdrop = false;
    bool filter = false;
  };

  [[nodiscard]] bool keyframe_running() const;
  [[nodiscard]] const zss::animation::AnimatedPropertyMap& state_values() const;
  [[nodiscard]] std::optional<std::vector<effects::FilterEffect>> active_filter(
      const zss::animation::AnimatedPropertyMap& state) const;
  [[nodiscard]] bool plain() const;

  BoxBorder uniform_;
  std::array<BoxBorder, 4> sides_{};
  core::Color background_{0, 0, 0, 0};
  widget::LayoutHint::Insets padding_;
  OpenLayers open_;
  bool clip_;
};

}  // namespace lumbra2::widgets::containers
