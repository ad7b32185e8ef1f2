/*
 * Implements how a styled element takes its style, keeps its pseudo-state flags and follows a
 * bound signal. Flag changes made here go through set_pseudo_states, which starts the style
 * transition. A changed signal makes needs_rebuild true; clear_rebuild or the next animation step
 * then reads it again and updates `selected`. Mounting, rebuilding and rebinding each renew the
 * subscription where it is needed.
 */
#include "lumbra2/widgets/element_base.hpp"

#include <chrono>
#include <utility>

#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widgets {

void SelectionBinding::subscribe(ElementId element) const {
  // Tracking starts the element's subscriptions afresh, so the one read below is all it listens
  // to; its value is not needed.
  signal::begin_tracking(element);
  (void)signal.get();
  signal::end_tracking();
}

void WidgetElement::apply_computed_style(const zss::ComputedStyle& style) {
  fields.apply(style);
  style_applied(style);
  mark_dirty(widget::kDirtyAll);
}

void WidgetElement::apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                                            const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                                            const zss::ComputedStyle* selected_style,
                                            const zss::ComputedStyle* /*checked*/) {
  fields.apply_transitions(base, hover, active, focus, selected_style);
  // The selected style may just have changed, so the flag is brought up to date after the
  // transitions know it.
  recheck_binding();
}

void WidgetElement::mount(widget::ElementTree& tree) {
  text_measure = tree.text_measure;
  if (binding) {
    binding->subscribe(id());
    recheck_binding();
  }
}

bool WidgetElement::handle_event(const lumbra2::input::Event& event, EventContext& ctx) {
  if (disabled) return false;
  return handle(event, ctx) != EventResult::Ignored;
}

bool WidgetElement::needs_rebuild() const { return binding && signal::is_element_dirty(id()); }

void WidgetElement::clear_rebuild() {
  signal::clear_element_dirty(id());
  if (!binding) return;
  if (recheck_binding()) mark_dirty(widget::kDirtyRender);
  binding->subscribe(id());
}

bool WidgetElement::set_pseudo_states(bool h, bool p, bool f, bool s) {
  // Equal flags return before a transition is started, so repeated pointer moves do not restart a
  // running one.
  if (h == hovered && p == pressed && f == focused && s == selected) return false;
  hovered = h;
  pressed = p;
  focused = f;
  selected = s;
  fields.start_transition_to(hovered, pressed, focused, selected);
  return true;
}

bool WidgetElement::recheck_binding() {
  if (!binding) return false;
  return set_pseudo_states(hovered, pressed, focused, binding->holds());
}

bool WidgetElement::animate_style(widget::TickDuration dt) {
  // Comes before the tick, so a transition started by a signal change advances in the same step.
  recheck_binding();
  return fields.transitions.tick(std::chrono::duration<float>(dt).count());
}

void WidgetElement::rebind(std::optional<SelectionBinding> next) {
  // Compared before the old binding is overwritten; an equal one keeps its subscription.
  if (next != binding) {
    if (next) {
      next->subscribe(id());
    } else {
      // Drops the old signal's subscription.
      signal::begin_tracking(id());
      signal::end_tracking();
    }
  }
  binding = std::move(next);
  recheck_binding();
}

}  // namespace lumbra2::widgets
