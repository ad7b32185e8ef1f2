#pragma once
// Widgets for exercising the shared element behaviour and the containers:
// a probe with two callbacks and a selection binding that records what it
// receives, and a scroll container that translates its own drawing, as the
// scrolling widgets do.
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::testing {

using widgets::EventResult;
using widgets::SelectionBinding;
using widgets::SharedCallback;

class Probe;
class ProbeWidgetElement;
// Defined after the element classes. The widgets' virtual functions are all
// defined in their classes, so no out-of-class inline one anchors a vtable
// and a test that builds no fixture compiles none of the fixtures' code.
inline std::unique_ptr<widget::Element> make_probe_element(const Probe& probe);
inline bool is_probe_element(const widget::Element& element);
inline std::unique_ptr<widget::Element> make_scroll_fixture_element(widget::Point offset);
inline bool is_scroll_fixture_element(const widget::Element& element);

// A fixed-size clickable leaf. `on_click` runs on a release inside after a
// press inside; `on_press_at` on every press inside, with its position.
class Probe final : public widget::Widget {
 public:
  struct Props {
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<input::Point>> on_press_at;
    std::optional<SelectionBinding> binding;
    widget::Size size{20, 20};
    bool disabled = false;
  };

  Probe() = default;

  template <class F>
  Probe on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  Probe on_press_at(F f) && {
    props.on_press_at.emplace(std::move(f));
    return std::move(*this);
  }
  Probe bind(signal::RwSignal<std::size_t> signal, std::size_t value) && {
    props.binding = SelectionBinding{signal, value};
    return std::move(*this);
  }
  Probe size(float width, float height) && {
    props.size = {width, height};
    return std::move(*this);
  }
  Probe disabled(bool disabled) && {
    props.disabled = disabled;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override { return make_probe_element(*this); }
  bool can_update(const widget::Element& element) const override { return is_probe_element(element); }

  Props props;
};

class ProbeWidgetElement final : public widgets::WidgetElement {
 public:
  explicit ProbeWidgetElement(const Probe& probe) : props_(probe.props) {
    disabled = props_.disabled;
    binding = props_.binding;
  }

  void update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) override {
    const Probe* probe = widget::downcast_widget<Probe>(widget);
    if (!probe) return;
    const bool resized = probe->props.size != props_.size;
    props_ = probe->props;
    disabled = props_.disabled;
    rebind(props_.binding);
    mark_dirty(resized ? widget::kDirtyLayout | widget::kDirtyRender : widget::kDirtyRender);
  }
  widget::Size layout(const layout::Constraints& /*c*/) override { return store_size(props_.size); }
  void build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) override {
    list.push_rect(bounds_, core::Color{0, 0, 1, 1}, {0, 0, 0, 0});
  }
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::string_view element_type_name() const override { return "Probe"; }

  EventResult handle(const input::Event& event, widget::EventContext& ctx) override {
    received.push_back(event);
    if (const auto* move = std::get_if<input::MouseMove>(&event)) {
      const bool inside = hit_test(move->position.x, move->position.y);
      if (inside) ctx.cursor = core::CursorKind::Pointer;
      return change(inside, pressed, focused, ctx);
    }
    if (const auto* down = std::get_if<input::MouseDown>(&event)) {
      if (down->button != input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
        return EventResult::Ignored;
      }
      presses.push_back(down->position);
      if (props_.on_press_at) props_.on_press_at->call(down->position);
      change(hovered, true, focused, ctx);
      return EventResult::Handled;
    }
    if (const auto* up = std::get_if<input::MouseUp>(&event)) {
      if (up->button != input::MouseButton::Left || !pressed) return EventResult::Ignored;
      change(hovered, false, focused, ctx);
      if (hit_test(up->position.x, up->position.y) && props_.on_click) props_.on_click->call();
      return EventResult::Handled;
    }
    if (std::holds_alternative<input::FocusGained>(event)) return change(hovered, pressed, true, ctx);
    if (std::holds_alternative<input::FocusLost>(event)) return change(hovered, pressed, false, ctx);
    return EventResult::Ignored;
  }

  [[nodiscard]] const Probe::Props& props() const { return props_; }

  // Every event handed to `handle`, and each press inside, as received.
  std::vector<input::Event> received;
  std::vector<input::Point> presses;
  int transition_starts = 0;  // pseudo-state changes that started one

 private:
  EventResult change(bool h, bool p, bool f, widget::EventContext& ctx) {
    if (!set_pseudo_states(h, p, f, selected)) return EventResult::Ignored;
    ++transition_starts;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }

  Probe::Props props_;
};

inline std::unique_ptr<widget::Element> make_probe_element(const Probe& probe) {
  return std::make_unique<ProbeWidgetElement>(probe);
}
inline bool is_probe_element(const widget::Element& element) {
  return dynamic_cast<const ProbeWidgetElement*>(&element) != nullptr;
}

// A scroll container over one child that draws its content moved by the
// offset itself (a translation pushed before the children and popped after
// them) and clips it to its bounds; the tree adds the offset only to hit
// tests, event positions and culling.
class ScrollFixture final : public widget::Widget {
 public:
  explicit ScrollFixture(widget::Point offset) : offset(offset) {}

  template <widgets::containers::IntoWidget T>
  ScrollFixture child(T&& child) && {
    content = widgets::containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override {
    return make_scroll_fixture_element(offset);
  }
  bool can_update(const widget::Element& element) const override { return is_scroll_fixture_element(element); }
  void mount(widget::ElementTree& tree, core::ElementId id) const override {
    if (content) widgets::containers::mount_child(tree, id, *content);
  }
  std::vector<const widget::Widget*> child_widgets() const override {
    if (!content) return {};
    return {content.get()};
  }

  widget::Point offset;
  widgets::containers::BoxedWidget content;
};

class ScrollFixtureElement final : public widgets::ElementCore {
 public:
  explicit ScrollFixtureElement(widget::Point offset) : offset(offset) {}

  void update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) override {
    if (const auto* scroll = widget::downcast_widget<ScrollFixture>(widget)) offset = scroll->offset;
  }
  widget::Size layout(const layout::Constraints& c) override {
    return store_size({std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0});
  }
  void build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) override {
    list.push_clip(bounds_);
    list.push_transform(core::Transform::translate(-offset.x, -offset.y));
  }
  void post_build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) override {
    list.pop_transform();
    list.pop_clip();
  }
  widget::LayoutHint layout_hint() const override {
    widget::LayoutHint::Scroll hint;
    hint.unbounded_height = true;
    return hint;
  }
  widget::Point scroll_offset() const override { return offset; }
  bool is_scroll_container() const override { return true; }
  void set_classes(std::vector<std::string> /*classes*/) override {}
  std::vector<std::string> get_classes() const override { return {}; }
  void apply_computed_style(const zss::ComputedStyle& /*style*/) override {}
  std::string_view element_type_name() const override { return "ScrollFixture"; }

  widget::Point offset;
};

inline std::unique_ptr<widget::Element> make_scroll_fixture_element(widget::Point offset) {
  return std::make_unique<ScrollFixtureElement>(offset);
}
inline bool is_scroll_fixture_element(const widget::Element& element) {
  return dynamic_cast<const ScrollFixtureElement*>(&element) != nullptr;
}

// A window's tree built from one root widget: rebuilt, styled by a sheet
// and laid out per frame, fed events and drawn.
struct WidgetRig {
  explicit WidgetRig(const widget::Widget& root_widget, std::string_view sheet = "") {
    auto parsed = zss::parse_stylesheet_str(sheet);
    if (parsed) engine = zss::StyleEngine(std::move(*parsed));
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt,
                                               root_widget.type_id(), root_widget.widget_inline_styles());
    if (std::vector<std::string> classes = root_widget.widget_classes(); !classes.empty()) {
      tree.get(root)->set_classes(std::move(classes));
    }
    root_widget.mount(tree, root);
  }

  // Rebuild, restyle and layout under at most width x height.
  widget::Size frame(float width = 400, float height = 300) {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    return tree.layout(root, {width, height, 0, width, 0, height});
  }
  render::DisplayList draw() {
    render::DisplayList list;
    tree.build_display_list(root, list, {0, 0, tree.window_size.width, tree.window_size.height});
    return list;
  }
  bool move(float x, float y) { return tree.handle_event(root, input::MouseMove{{x, y}}); }
  bool press(float x, float y) { return tree.handle_event(root, input::MouseDown{input::MouseButton::Left, {x, y}}); }
  bool release(float x, float y) { return tree.handle_event(root, input::MouseUp{input::MouseButton::Left, {x, y}}); }

  // The element at `path` of child indices below the root.
  core::ElementId at(std::initializer_list<std::size_t> path) const {
    core::ElementId id = root;
    for (std::size_t i : path) id = tree.storage.get(id)->children()[i];
    return id;
  }
  template <class T>
  T& element(core::ElementId id) {
    return dynamic_cast<T&>(*tree.get(id));
  }

  widget::ElementTree tree;
  zss::StyleEngine engine;
  core::ElementId root = 0;
};

}  // namespace lumbra2::testing
