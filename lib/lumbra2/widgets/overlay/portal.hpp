#pragma once
// Portal: shows its children in a layer above the whole window, centred or
// pinned to a corner, over an optional backdrop. Modal by default: it then
// takes every event while open and closes on a left press outside its
// content; Escape closes either kind.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/overlay/overlay_element.hpp"

namespace lumbra2::widgets::overlay {

// Where the content goes: `kind` is the layout's anchor; `margin_a` is the
// distance from the top or bottom edge, `margin_b` from the left or right.
struct PortalAnchor {
  widget::PortalAnchor kind = widget::PortalAnchor::Center;
  float margin_a = 0;
  float margin_b = 0;

  [[nodiscard]] static constexpr PortalAnchor center() { return {}; }
  [[nodiscard]] static constexpr PortalAnchor bottom_right(float a, float b) {
    return {widget::PortalAnchor::BottomRight, a, b};
  }
  [[nodiscard]] static constexpr PortalAnchor top_right(float a, float b) {
    return {widget::PortalAnchor::TopRight, a, b};
  }
  [[nodiscard]] static constexpr PortalAnchor bottom_left(float a, float b) {
    return {widget::PortalAnchor::BottomLeft, a, b};
  }
  friend bool operator==(const PortalAnchor&, const PortalAnchor&) = default;
};

class Portal final : public Widget {
 public:
  struct Props {
    std::vector<containers::BoxedWidget> children;
    signal::RwSignal<bool> open = signal::use_signal(false);
    std::optional<zss::Dimension> width;  // absent: the content's width
    PortalAnchor anchor;
    bool modal = true;
    bool backdrop = true;
    core::Color backdrop_color{0, 0, 0, 0.4f};
    OnClose on_close;
  };

  Portal() = default;

  template <containers::IntoWidget T>
  Portal child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  Portal open(signal::RwSignal<bool> open) &&;
  // Pixels or a percentage of the window width; nullopt for auto.
  Portal width(std::optional<zss::Dimension> width) &&;
  Portal anchor(PortalAnchor anchor) &&;
  Portal modal(bool modal) &&;
  Portal backdrop(bool backdrop) &&;
  Portal backdrop_color(core::Color color) &&;
  template <class F>
  Portal on_close(F f) && {
    props.on_close.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return containers::borrow(props.children); }

  Props props;
};

class PortalElement final : public OverlayElement {
 public:
  explicit PortalElement(const Portal& portal);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  std::optional<widget::OverlayRequest> overlay_request() const override;
  widget::LayoutHint layout_hint() const override;
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  std::string_view element_type_name() const override { return "Portal"; }
  std::size_t active_child_count() const override { return is_open() ? widget::kAllChildren : 0; }
  void set_content_size(float width, float height) override { content_ = {width, height}; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  bool is_relayout_boundary() const override { return true; }

  // Where the content lies in the window.
  [[nodiscard]] Rect content_rect() const;
  void close(EventContext& ctx);

  [[nodiscard]] bool modal() const { return modal_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  std::optional<zss::Dimension> width_;
  PortalAnchor anchor_;
  Size content_;
  core::Color backdrop_color_;
  bool modal_;
  bool backdrop_;
};

}  // namespace lumbra2::widgets::overlay
