#pragma once
// DropArea: a drop target for drags of chosen types. It highlights itself
// while an accepted drag is over it and hands a drop to the page, as the
// payload alone or with the drop point; with neither callback it lists the
// dropped payloads itself.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::overlay {

// An accepted drop: the drag data, the point as the event carries it and
// the point relative to the area's top-left corner.
struct DropInfo {
  ::lumbra2::input::DragData data;
  ::lumbra2::input::Point position;
  ::lumbra2::input::Point local_position;
  friend bool operator==(const DropInfo&, const DropInfo&) = default;
};

class DropArea final : public Widget {
 public:
  struct Props {
    std::vector<std::string> accept_types;  // empty accepts every type
    std::string placeholder = "Drop here";
    std::optional<SharedCallback<const ::lumbra2::input::DragData&>> on_drop;
    std::optional<SharedCallback<const DropInfo&>> on_drop_info;  // wins over on_drop
    std::optional<SharedCallback<>> on_drag_enter;
    std::optional<SharedCallback<>> on_drag_leave;
  };

  DropArea() = default;

  DropArea accept_types(std::vector<std::string> types) && {
    props.accept_types = std::move(types);
    return std::move(*this);
  }
  // A widget, or a closure rebuilt when a signal it read changes.
  template <containers::IntoWidget T>
  DropArea child(T&& child) && {
    child_ = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  template <class F>
  DropArea on_drop(F f) && {
    props.on_drop.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  DropArea on_drop_info(F f) && {
    props.on_drop_info.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  DropArea on_drag_enter(F f) && {
    props.on_drag_enter.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  DropArea on_drag_leave(F f) && {
    props.on_drag_leave.emplace(std::move(f));
    return std::move(*this);
  }

  [[nodiscard]] bool has_child() const { return child_ != nullptr; }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  Props props;

 private:
  containers::BoxedWidget child_;
};

class DropAreaElement final : public WidgetElement {
 public:
  explicit DropAreaElement(const DropArea& area) : props(area.props), has_child(area.has_child()) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // 200 wide on an unbounded axis; 80 high at most without a child, 0 with
  // one (its size arrives through set_content_size).
  Size layout(const layout::Constraints& constraints) override;
  // The area's own box, only without a child.
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  // Registers the area as a drop target of the tree.
  void mount(widget::ElementTree& tree) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Padding{}; }
  void set_content_size(float width, float height) override {
    bounds_.width = width;
    bounds_.height = height;
  }
  std::string_view element_type_name() const override { return "DropArea"; }

  // Byte for byte; an empty list accepts every type.
  [[nodiscard]] bool accepts(const ::lumbra2::input::DragData& data) const;

  DropArea::Props props;
  std::vector<std::string> dropped;  // payloads kept while no drop callback is set
  bool hovering = false;
  bool has_child;

 private:
  // Ends hovering with on_drag_leave; false when it was not hovering.
  bool leave(EventContext& ctx);
  void enter(EventContext& ctx);
  void take_drop(const ::lumbra2::input::Drop& drop);
};

}  // namespace lumbra2::widgets::overlay
