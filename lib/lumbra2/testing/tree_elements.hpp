#pragma once
// Elements and widgets for exercising the tree's dynamics: an element whose
// answers the test sets, a widget type family that creates it (one type per
// tag), and a rebuilding element that builds its children from a closure
// under signal tracking, as the reactive element of a closure child does.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/fields.hpp"
#include "support/number_text.hpp"

namespace lumbra2::testing {

using namespace widget;

// Answers what the test sets; records the events and updates it receives.
class ScriptedElement : public PlainElement {
 public:
  explicit ScriptedElement(std::string name = "Scripted") : name_(std::move(name)) {}

  void update(const Widget&, UpdateContext& ctx) override {
    ++updates;
    ctx.needs_layout = update_layout;
    ctx.needs_paint = update_paint;
  }
  bool unchanged_by(const Widget&) const override { return unchanged; }
  Rect bounds() const override { return rect; }
  void set_position(float x, float y) override {
    rect.x = x;
    rect.y = y;
  }
  bool hit_test(float x, float y) const override { return rect.contains(x, y); }
  std::string_view element_type_name() const override { return name_; }

  bool handle_event(const input::Event& event, EventContext& ctx) override {
    received.push_back(event);
    return on_event ? on_event(event, ctx) : false;
  }
  // The rect's red channel carries the element's id, so a listing can name
  // who drew it (describe_commands).
  void build_display_list(render::DisplayList& list, const Rect&) override {
    if (draws) list.push_rect(rect, core::Color{static_cast<float>(id()), 0, 0, 1}, {0, 0, 0, 0});
  }
  bool animate(TickDuration) override {
    ++steps;
    if (on_animate) on_animate();
    return animates;
  }
  bool needs_repaint() const override { return repaints; }
  bool reports_animation() const override { return reports; }

  bool passthrough_hit_test() const override { return passthrough; }
  std::optional<OverlayRequest> overlay_request() const override { return overlay; }
  LayoutHint layout_hint() const override { return hint; }
  bool is_visible() const override { return visible; }
  std::size_t active_child_count() const override { return active; }
  bool intercepts_child_events() const override { return intercept; }
  bool clip_content() const override { return clips; }
  std::array<float, 4> clip_corner_radius() const override { return radii; }
  Point scroll_offset() const override { return scroll; }
  bool is_scroll_container() const override { return scroll_container; }
  bool ensure_visible(const Rect& r) override {
    asked_visible.push_back(r);
    if (on_ensure_visible) on_ensure_visible(r);
    return false;
  }
  void mount(ElementTree& tree) override {
    if (drop_target) tree.register_drop_target(id());
  }
  ChildHit child_at_position(float, float) const override { return child_hit; }
  zss::ZssFields* zss() override { return fields.get(); }
  bool visible_child_indices(const Rect& cull, std::vector<std::size_t>& out) override {
    if (!visible_children) return false;
    out = visible_children(cull);
    return true;
  }

  // Answers.
  Rect rect;
  LayoutHint hint;
  Point scroll;
  std::optional<OverlayRequest> overlay;
  std::array<float, 4> radii{0, 0, 0, 0};
  std::size_t active = kAllChildren;
  ChildHit child_hit;
  std::function<bool(const input::Event&, EventContext&)> on_event;
  std::function<std::vector<std::size_t>(const Rect&)> visible_children;
  std::function<void(const Rect&)> on_ensure_visible;
  std::function<void()> on_animate;
  // The typed style record, when set; boxed, as it is large and most test
  // elements have none.
  std::unique_ptr<zss::ZssFields> fields;
  bool visible = true;
  bool passthrough = false;
  bool intercept = false;
  bool clips = false;
  bool scroll_container = false;
  bool draws = false;
  bool drop_target = false;  // registers itself when mounted
  bool animates = false;
  bool repaints = false;
  bool reports = false;  // read once, at insertion
  bool update_layout = false;
  bool update_paint = false;
  bool unchanged = false;  // unchanged_by's answer for every widget

  // Records.
  std::vector<input::Event> received;
  std::vector<Rect> asked_visible;
  int updates = 0;
  int steps = 0;  // animate calls

 private:
  std::string name_;
};

// A description whose element is a ScriptedElement named `name`; each Tag
// is its own widget type. Children are mounted as a container's are.
template <class Tag>
class TestWidget : public Widget {
 public:
  explicit TestWidget(std::string name = "Scripted") : name(std::move(name)) {}

  std::unique_ptr<Element> create_element() const override {
    auto element = std::make_unique<ScriptedElement>(name);
    if (setup) setup(*element);
    return element;
  }
  bool can_update(const Element& element) const override {
    return dynamic_cast<const ScriptedElement*>(&element) != nullptr;
  }
  // Like a styled container: its own styles and classes first, then the
  // children's elements.
  void mount(ElementTree& tree, ElementId id) const override {
    if (!styles.empty()) tree.set_node_inline_styles(id, styles);
    if (!classes.empty()) tree.get(id)->set_classes(classes);
    for (const auto& child : children) {
      const Widget& concrete = child->as_any();
      const ElementId c = tree.insert_with_type_id(child->create_element(), id, std::type_index(typeid(concrete)));
      child->mount(tree, c);
    }
  }
  std::vector<const Widget*> child_widgets() const override {
    std::vector<const Widget*> out;
    for (const auto& child : children) out.push_back(child.get());
    return out;
  }
  std::vector<std::string> widget_classes() const override { return classes; }
  InlineStyles widget_inline_styles() const override { return styles; }

  TestWidget&& with_child(std::unique_ptr<Widget> child) && {
    children.push_back(std::move(child));
    return std::move(*this);
  }

  std::string name;
  std::vector<std::string> classes;
  InlineStyles styles;
  std::vector<std::unique_ptr<Widget>> children;
  std::function<void(ScriptedElement&)> setup;
};

using Builder = std::function<std::vector<std::unique_ptr<Widget>>()>;

// Builds its children from a closure, with itself as the tracked reader and
// the owner of effects created meanwhile. Needs a rebuild before its first
// build, when forced, and while the signal runtime holds it dirty.
class RebuildingElement : public ScriptedElement {
 public:
  explicit RebuildingElement(Builder builder, std::string name = "Rebuilding")
      : ScriptedElement(std::move(name)), builder_(std::move(builder)) {}
  ~RebuildingElement() override {
    if (id() != 0) signal::cleanup_element(id());
  }

  bool needs_rebuild() const override { return !built_ || forced_ || signal::is_element_dirty(id()); }
  std::vector<std::unique_ptr<Widget>> build_children() override {
    signal::begin_element_scope(id());
    signal::begin_tracking(id());
    std::vector<std::unique_ptr<Widget>> widgets = builder_ ? builder_() : std::vector<std::unique_ptr<Widget>>{};
    signal::end_tracking();
    signal::end_element_scope();
    built_ = true;
    ++builds;
    return widgets;
  }
  void clear_rebuild() override {
    forced_ = false;
    signal::clear_element_dirty(id());
  }

  void force_rebuild() { forced_ = true; }
  void set_builder(Builder builder) { builder_ = std::move(builder); }

  int builds = 0;

 private:
  Builder builder_;
  bool built_ = false;
  bool forced_ = false;
};

class RebuildingWidget : public Widget {
 public:
  explicit RebuildingWidget(Builder builder, std::string name = "Rebuilding")
      : builder_(std::move(builder)), name_(std::move(name)) {}
  std::unique_ptr<Element> create_element() const override {
    auto element = std::make_unique<RebuildingElement>(builder_, name_);
    if (setup) setup(*element);
    return element;
  }
  bool can_update(const Element& element) const override {
    return dynamic_cast<const RebuildingElement*>(&element) != nullptr;
  }

  std::function<void(ScriptedElement&)> setup;

 private:
  Builder builder_;
  std::string name_;
};

// A style record whose resting transform moves by (dx, dy).
inline std::unique_ptr<zss::ZssFields> translated_fields(float dx, float dy) {
  auto fields = std::make_unique<zss::ZssFields>();
  zss::animation::AnimatedPropertyMap target;
  target.set_float("translate-x", dx);
  target.set_float("translate-y", dy);
  fields->set_transition_target(std::move(target));
  return fields;
}

// One line per command of the main list: "rect ID X Y W H" (the id from a
// ScriptedElement's rect), "push_clip X Y W H", "push_clip_rounded X Y W H
// R R R R", "pop_clip", "z_barrier", "push_transform", "pop_transform";
// other commands by their kind name.
inline std::vector<std::string> describe_commands(const render::DisplayList& list) {
  namespace dl = render::display_list;
  const auto rect_text = [](const core::Rect& r) {
    return support::format_f32(r.x) + " " + support::format_f32(r.y) + " " + support::format_f32(r.width) + " " +
           support::format_f32(r.height);
  };
  // A push records only its rectangle; a rounded one shows in the clip of
  // the first command drawn inside it.
  const auto rounding = [&](std::size_t push) -> std::optional<std::array<float, 4>> {
    int depth = 0;
    for (std::size_t i = push + 1; i < list.commands().size(); ++i) {
      const dl::DrawCommand& command = list.commands()[i];
      if (std::holds_alternative<dl::PushClip>(command)) ++depth;
      if (std::holds_alternative<dl::PopClip>(command) && depth-- == 0) return std::nullopt;
      if (const render::ClipRect* clip = dl::command_clip(command)) {
        const auto& r = clip->corner_radii;
        if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) return std::nullopt;
        return r;
      }
    }
    return std::nullopt;
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.commands().size(); ++i) {
    const dl::DrawCommand& command = list.commands()[i];
    if (const auto* r = std::get_if<dl::RoundedRect>(&command)) {
      out.push_back("rect " + std::to_string(static_cast<std::uint64_t>(r->color.r)) + " " + rect_text(r->rect));
    } else if (const auto* c = std::get_if<dl::PushClip>(&command)) {
      if (const std::optional<std::array<float, 4>> r = rounding(i)) {
        out.push_back("push_clip_rounded " + rect_text(c->rect) + " " + rect_text({(*r)[0], (*r)[1], (*r)[2], (*r)[3]}));
      } else {
        out.push_back("push_clip " + rect_text(c->rect));
      }
    } else if (std::holds_alternative<dl::PopClip>(command)) {
      out.push_back("pop_clip");
    } else if (std::holds_alternative<dl::ZBarrier>(command)) {
      out.push_back("z_barrier");
    } else if (std::holds_alternative<dl::PushTransform>(command)) {
      out.push_back("push_transform");
    } else if (std::holds_alternative<dl::PopTransform>(command)) {
      out.push_back("pop_transform");
    } else {
      out.emplace_back(dl::command_name(command));
    }
  }
  return out;
}

// The tree's element of `id` as its concrete type; null when it is not one.
template <class T>
T* element_of(ElementTree& tree, ElementId id) {
  return dynamic_cast<T*>(tree.get(id));
}

}  // namespace lumbra2::testing
