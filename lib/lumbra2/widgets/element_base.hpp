#pragma once
// What the elements of the widget library share: identity, bounds and dirty
// bits (ElementCore), and for styled elements the class list, the typed
// style record, the text measure, the pseudo-state flags with the style
// transitions they start, and a pseudo-state bound to a signal
// (WidgetElement). A widget element answers events through `handle`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/core/element_id.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::widgets {

using widget::DirtyFlags;
using core::ElementId;
using widget::EventContext;
using widget::Rect;
using widget::Size;
using widget::Widget;

// What a handler did with an event. Only the scrolling containers capture.
enum class EventResult : std::uint8_t { Ignored, Handled, Captured };

// Identity, bounds and dirty bits. The id is drawn from the process-wide
// counter at creation; the tree gives its own when it inserts the element.
class ElementCore : public widget::Element {
 public:
  Rect bounds() const final { return bounds_; }
  void set_position(float x, float y) override {
    bounds_.x = x;
    bounds_.y = y;
  }
  void mark_dirty(DirtyFlags flags) override {
    dirty_ |= flags;
    note_dirty(flags, true);
  }
  void clear_dirty(DirtyFlags flags) override {
    dirty_ &= ~flags;
    note_dirty(flags, false);
  }
  bool is_dirty(DirtyFlags flags) const override { return (dirty_ & flags) == flags; }
  ElementId id() const override { return id_; }
  void set_id(ElementId id) override { id_ = id; }
  // The half-open bounds: the right and bottom edges are outside.
  bool hit_test(float x, float y) const override { return bounds_.contains(x, y); }
  bool hit_test_within_bounds() const override { return true; }
  bool handle_event(const lumbra2::input::Event& event, EventContext& ctx) override {
    return handle(event, ctx) != EventResult::Ignored;
  }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override { return std::nullopt; }
  bool reports_layout_bit() const override { return true; }
  bool reports_animation() const override { return true; }

  // Handled events are redrawn: a handler that changes what is seen sets
  // ctx.dirty (kDirtyRender, with kDirtyLayout when the size may change).
  virtual EventResult handle(const lumbra2::input::Event& /*event*/, EventContext& /*ctx*/) { return EventResult::Ignored; }

  [[nodiscard]] DirtyFlags dirty_word() const { return dirty_; }

 protected:
  ElementCore() : id_(core::next_element_id()) { keep_bounds_in_base(); }

  // Stores the size at the origin, as layout does before the position pass.
  Size store_size(Size size) {
    bounds_ = {0, 0, size.width, size.height};
    return size;
  }

 private:
  ElementId id_;
  DirtyFlags dirty_ = widget::kDirtyAll;
};

class WidgetElement;

// A pseudo-state bound to a signal: `selected` while the signal holds
// `value`. The element reads the signal tracked to subscribe and untracked
// to decide.
struct SelectionBinding {
  signal::RwSignal<std::size_t> signal;
  std::size_t value = 0;

  [[nodiscard]] bool holds() const { return signal.get_untracked() == value; }
  // Leaves `element` subscribed to the signal alone.
  void subscribe(ElementId element) const;
  friend bool operator==(const SelectionBinding&, const SelectionBinding&) = default;
};

// A styled widget element. Subclasses add their configuration and read the
// style record in `style_applied`.
class WidgetElement : public ElementCore {
 public:
  void set_classes(std::vector<std::string> classes) override {
    this->classes = std::move(classes);
    mark_dirty(widget::kDirtyRender);
  }
  std::vector<std::string> get_classes() const override { return classes; }
  zss::ZssFields* zss() override { return &fields; }
  void reset_zss_styles() override { fields.reset(); }
  // Applies the style, lets the widget read it, and marks LAYOUT | RENDER.
  void apply_computed_style(const zss::ComputedStyle& style) override;
  void apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                               const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                               const zss::ComputedStyle* selected, const zss::ComputedStyle* checked) override;
  // Takes the tree's text measure, then subscribes a bound pseudo-state.
  void mount(widget::ElementTree& tree) override;
  // A disabled element ignores every event.
  bool handle_event(const lumbra2::input::Event& event, EventContext& ctx) final;
  // Only while the bound signal changed since the last rebuild.
  bool needs_rebuild() const override;
  void clear_rebuild() override;

  // Sets the four flags; when any of them changes, starts the style
  // transition toward the new state once. True when one changed.
  bool set_pseudo_states(bool hovered, bool pressed, bool focused, bool selected);

  // The style record is aligned to a line: the members before it fill the
  // gap up to it, and the binding after it shares the line of a derived
  // element's own state, the one line past the first that a rebuild
  // repeating the widget reads (needs_rebuild, unchanged_by).
  std::vector<std::string> classes;
  std::shared_ptr<text::TextMeasure> text_measure;  // the tree's, from mount
  bool disabled = false;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  bool selected = false;
  zss::ZssFields fields;
  std::optional<SelectionBinding> binding;

 protected:
  // The widget's own reads of a computed style, after the record took it.
  virtual void style_applied(const zss::ComputedStyle& /*style*/) {}
  // Recomputes `selected` from the binding (untracked), starting the
  // transition on a change; true when it changed.
  bool recheck_binding();
  // The style half of `animate`: rechecks the binding, advances the running
  // transitions by dt and drops the finished ones; true while one runs.
  bool animate_style(widget::TickDuration dt);
  // Replaces the binding, as `update` does with the new widget's, and
  // rechecks it.
  void rebind(std::optional<SelectionBinding> binding);
};

}  // namespace lumbra2::widgets
