#pragma once
// The page's live element: offset, momentum, spring, glide and bars.
#include <cstdint>
#include <optional>
#include <string_view>

#include "lumbra2/zss/animation/animation.hpp"
#include "lumbra2/widgets/containers/page.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/scroll/scroller.hpp"

namespace lumbra2::widgets::containers::page {

using zss::ScrollbarPolicy;
using zss::ScrollDirection;

class PageElement final : public WidgetElement {
 public:
  explicit PageElement(const Page& page);

  // Takes the settings, then glides toward the widget's scroll target.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // Fills the space it is given.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  void set_content_size(float width, float height) override {
    scroller.set_content_size(width, height, viewport());
  }
  widget::Point scroll_offset() const override { return scroller.offset; }
  bool is_scroll_container() const override { return true; }
  bool needs_repaint() const override;
  bool ensure_visible(const Rect& area) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Page"; }
  void apply_transition_styles(const zss::ComputedStyle& /*base*/, const zss::ComputedStyle* /*hover*/,
                               const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                               const zss::ComputedStyle* /*selected*/, const zss::ComputedStyle* /*checked*/) override {}

  // Glides the vertical offset to v (within 0..MY) over 300 ms, unless it
  // is within half a pixel already.
  void scroll_to_animated(float v);

  // The padded viewport and the largest offsets.
  [[nodiscard]] Rect viewport() const;
  [[nodiscard]] float max_x() const { return scroller.max_x(viewport()); }
  [[nodiscard]] float max_y() const { return scroller.max_y(viewport()); }
  // The own thumbs that react to the pointer.
  [[nodiscard]] Rect vertical_scrollbar_thumb() const { return scroller.vertical_thumb(viewport()); }
  [[nodiscard]] Rect horizontal_scrollbar_thumb() const { return scroller.horizontal_thumb(viewport()); }
  [[nodiscard]] bool gliding() const { return scroll_animation.has_value(); }

  // Offsets, momentum, touch, hover and drag state, and the bars' fade; its
  // width, direction and policy are the settings'.
  scroll::Scroller scroller;
  std::optional<zss::animation::Animation> scroll_animation;
  widget::LayoutHint::Insets padding;
  std::optional<core::Color> background;
  PageSettings settings;  // the widget's; its scroll target acts in update
  widget::Point displacement;
  widget::Point spring_velocity;
  widget::Point rest;
  float animation_from = 0;
  float animation_to = 0;
  bool bouncing = false;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take(const PageSettings& settings);
  EventResult key(::lumbra2::input::Key key, EventContext& ctx);
  EventResult touch_end(EventContext& ctx);
  bool step_momentum(float dt);
  bool step_spring(float dt);
  bool step_glide(widget::TickDuration dt);
};

}  // namespace lumbra2::widgets::containers::page
