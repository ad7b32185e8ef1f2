/*
 * Declares the panel in two halves: a widget that carries settings and children, and an element
 * that holds the live state. The widget is filled by chained setters, creates the element, and can
 * later hand it new settings through update(). The content's size comes in through
 * set_content_size(), and panel_rect() derives the frame from it. The open state comes from the
 * base class and steers input, drawing and the routing of child events alike.
 */
#pragma once
// PopupPanel: a framed drop-down holding child widgets, opened next to an
// anchor rectangle, below it or above it when only there it fits. It
// captures input while open; presses inside belong to its children, and
// Escape or a press outside closes it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/overlay/overlay_element.hpp"

namespace lumbra2::widgets::overlay {

// AtAnchor puts the panel's top left corner on the anchor's; BelowLeft lines up the left edges
// under it, BelowRight the right edges.
enum class PanelPlacement : std::uint8_t { AtAnchor, BelowLeft, BelowRight };

class PopupPanel final : public Widget {
 public:
  struct Props {
    std::vector<containers::BoxedWidget> children;
    std::vector<std::string> classes;
    // These defaults run for each new Props: closed, with an empty anchor, until the setters put
    // the caller's signals in their place.
    signal::RwSignal<bool> open = signal::use_signal(false);
    signal::RwSignal<Rect> anchor = signal::use_signal(Rect{});
    OnClose on_close;
    // NaN is accepted too and leaves the width to the content.
    float min_width = 180;
    float max_height = 600;
    PanelPlacement placement = PanelPlacement::BelowRight;
  };

  PopupPanel() = default;

  PopupPanel class_(std::string_view name) &&;
  template <containers::IntoWidget T>
  PopupPanel child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  PopupPanel open(signal::RwSignal<bool> open) &&;
  PopupPanel anchor(signal::RwSignal<Rect> anchor) &&;
  template <class F>
  PopupPanel on_close(F f) && {
    props.on_close.emplace(std::move(f));
    return std::move(*this);
  }
  PopupPanel min_width(float width) &&;
  PopupPanel max_height(float height) &&;
  PopupPanel placement(PanelPlacement placement) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return containers::borrow(props.children); }
  std::vector<std::string> widget_classes() const override { return props.classes; }

  Props props;
};

class PopupPanelElement final : public OverlayElement {
 public:
  explicit PopupPanelElement(const PopupPanel& panel);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  std::optional<widget::OverlayRequest> overlay_request() const override;
  widget::LayoutHint layout_hint() const override;
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  widget::LayoutHint placement() const override;
  std::string_view element_type_name() const override { return "PopupPanel"; }
  // The children are mounted whether or not the panel is open, so a closed panel steps in front of
  // them to keep events away.
  bool intercepts_child_events() const override { return !is_open(); }
  // panel_rect() reads this size, so the frame is right once the content has been measured.
  void set_content_size(float width, float height) override { content_ = {width, height}; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  bool is_relayout_boundary() const override { return true; }

  // Recomputed on each call, so a moved anchor or a new content size shows in the next result.
  [[nodiscard]] Rect panel_rect() const;
  void close(EventContext& ctx);

 private:
  signal::RwSignal<Rect> anchor_;
  Size content_;
  float min_width_;
  // Upper bound for the height; the room between the panel's top and the window's bottom can cut
  // it further.
  float max_height_;
  PanelPlacement placement_;
};

}  // namespace lumbra2::widgets::overlay
