#pragma once
// FloatingWindow: a movable, optionally resizable window drawn above the
// page, with a title bar (icon, title, close button) over its content
// column. It does not capture input: the page around it stays usable.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/overlay/overlay_element.hpp"

namespace lumbra2::widgets::overlay {

// The part of the frame under the pointer.
enum class ResizeEdge : std::uint8_t { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
inline constexpr std::size_t kResizeEdgeCount = 8;

// "Top", …, "BottomRight".
[[nodiscard]] std::string_view to_string(ResizeEdge edge);
[[nodiscard]] core::CursorKind cursor_of(ResizeEdge edge);

class FloatingWindow final : public Widget {
 public:
  struct Props {
    std::string title;
    std::vector<containers::BoxedWidget> children;
    std::optional<std::string> icon;
    signal::RwSignal<bool> open = signal::use_signal(false);
    signal::RwSignal<::lumbra2::input::Point> position = signal::use_signal(::lumbra2::input::Point{100, 100});
    Size size{300, 200};  // a height of 0 or less follows the content
    std::optional<signal::RwSignal<Size>> size_signal;
    OnClose on_close;
    bool closable = true;
    bool center_on_open = false;
    bool drag_anywhere = false;
    bool resizable = false;
  };

  explicit FloatingWindow(std::string title) { props.title = std::move(title); }

  FloatingWindow icon(std::string_view icon) &&;
  template <class F>
  FloatingWindow on_close(F f) && {
    props.on_close.emplace(std::move(f));
    return std::move(*this);
  }
  template <containers::IntoWidget T>
  FloatingWindow child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  FloatingWindow open(signal::RwSignal<bool> open) &&;
  FloatingWindow position(signal::RwSignal<::lumbra2::input::Point> position) &&;
  FloatingWindow size(float width, float height) &&;
  FloatingWindow size_signal(signal::RwSignal<Size> size) &&;
  FloatingWindow closable(bool closable) &&;
  FloatingWindow center_on_open(bool center) &&;
  FloatingWindow drag_anywhere(bool anywhere) &&;
  FloatingWindow resizable(bool resizable) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return containers::borrow(props.children); }

  Props props;
};

class FloatingWindowElement final : public OverlayElement {
 public:
  // Height of the title bar; the frame band reaches this far on both sides
  // of each edge.
  static constexpr float kTitleHeight = 36;
  static constexpr float kFrameBand = 5;

  explicit FloatingWindowElement(const FloatingWindow& window);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  // On a hit path only through a child: the title bar, frame and content
  // are reached through the overlay entry, and a press beside the window
  // reaches the page.
  bool passthrough_hit_test() const override { return true; }
  std::optional<widget::OverlayRequest> overlay_request() const override;
  widget::LayoutHint layout_hint() const override;
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  widget::LayoutHint placement() const override;
  std::string_view element_type_name() const override { return "FloatingWindow"; }
  bool is_visible() const override { return is_open(); }
  void set_content_size(float width, float height) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  bool is_relayout_boundary() const override { return true; }

  [[nodiscard]] Rect window_rect() const;
  [[nodiscard]] Rect title_bar_rect() const;
  [[nodiscard]] Rect close_button_rect() const;
  [[nodiscard]] float resolved_width() const;
  [[nodiscard]] float resolved_height() const;
  [[nodiscard]] std::optional<ResizeEdge> hit_test_resize_edge(::lumbra2::input::Point p) const;
  void apply_resize(ResizeEdge edge, ::lumbra2::input::Point p);
  void close_window(EventContext& ctx);

  [[nodiscard]] bool moving() const { return moving_; }
  [[nodiscard]] std::optional<ResizeEdge> resize_edge() const { return resize_edge_; }
  [[nodiscard]] bool user_sized() const { return user_sized_; }
  [[nodiscard]] bool close_hovered() const { return close_hovered_; }
  [[nodiscard]] bool title_hovered() const { return title_hovered_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] Size stored_size() const { return stored_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float pad() const;
  // The window rectangle, grown by the outer half of the frame band when the
  // window is resizable: presses and moves there belong to the window.
  [[nodiscard]] Rect overlay_rect() const;
  [[nodiscard]] ::lumbra2::input::Point position() const { return position_.get_untracked(); }
  void centre(float width, float height);
  // The move or resize step shared by mouse and touch.
  bool drag_step(::lumbra2::input::Point p, EventContext& ctx, bool with_cursor);

  std::string title_;
  std::optional<std::string> icon_;
  std::optional<float> font_size_;
  signal::RwSignal<::lumbra2::input::Point> position_;
  std::optional<signal::RwSignal<Size>> size_signal_;
  Size stored_;
  Size content_;
  ::lumbra2::input::Point drag_offset_;
  ::lumbra2::input::Point resize_pointer_;
  Size resize_size_;
  ::lumbra2::input::Point resize_position_;
  std::optional<ResizeEdge> resize_edge_;
  bool closable_;
  bool drag_anywhere_;
  bool resizable_;
  bool center_on_open_;
  bool center_pending_;
  bool was_open_ = false;
  bool moving_ = false;
  bool user_sized_ = false;
  bool close_hovered_ = false;
  bool title_hovered_ = false;
};

}  // namespace lumbra2::widgets::overlay
