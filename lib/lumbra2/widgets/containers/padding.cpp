/*
 * Turns a uniform distance and optional sides into four insets, and keeps them in an element that
 * a style can adjust. resolved() is the one place where the sides are worked out; the constructor,
 * update() and unchanged_by() all use it. A style writes over the element's copy only, so an
 * update starts again from the widget's values.
 */
#include "lumbra2/widgets/containers/padding.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace lumbra2::widgets::containers {

Padding Padding::all(float distance) {
  // The sides stay unset, so a later left() or top() still overrides the uniform distance.
  Padding padding;
  padding.props.uniform = distance;
  return padding;
}
// Returns a reference to this same object, not a new one. When the chain starts from a temporary,
// the result must be used or moved from within the same statement.
Padding&& Padding::left(float distance) && {
  props.left = distance;
  return std::move(*this);
}
Padding&& Padding::right(float distance) && {
  props.right = distance;
  return std::move(*this);
}
Padding&& Padding::top(float distance) && {
  props.top = distance;
  return std::move(*this);
}
Padding&& Padding::bottom(float distance) && {
  props.bottom = distance;
  return std::move(*this);
}
Padding&& Padding::clip(bool clip) && {
  props.clip = clip;
  return std::move(*this);
}

widget::LayoutHint::Insets Padding::resolved() const {
  const float u = props.uniform;
  // A side set to 0 still counts as set: uniform 8 with left 0 gives 0, 8, 8, 8.
  return {props.left.value_or(u), props.top.value_or(u), props.right.value_or(u), props.bottom.value_or(u)};
}

std::unique_ptr<widget::Element> Padding::create_element() const { return std::make_unique<PaddingElement>(*this); }

bool Padding::can_update(const widget::Element& element) const {
  return dynamic_cast<const PaddingElement*>(&element) != nullptr;
}

void Padding::mount(widget::ElementTree& tree, ElementId id) const {
  if (props.child) mount_child(tree, id, *props.child);
}

std::vector<const Widget*> Padding::child_widgets() const {
  if (!props.child) return {};
  return {props.child.get()};
}

void PaddingElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Padding* padding = widget::downcast_widget<Padding>(widget);
  if (!padding) return;
  const widget::LayoutHint::Insets before = insets_;
  // With a uniform 8 and a style's left of 12, `before` has 12 and the new value 8, so the size
  // must be measured again.
  insets_ = padding->resolved();
  clip_ = padding->props.clip;
  // The same insets keep the measured size (a style's padding that the
  // update drops changes them).
  mark_dirty(insets_ == before ? widget::kDirtyRender : widget::kDirtyAll);
}

// True only if update() would make no difference. It marks at least kDirtyRender, so an element
// without that mark must answer false even when its values match.
bool PaddingElement::unchanged_by(const Widget& widget) const {
  // The exact type has to be known before the static_cast below.
  if (typeid(widget) != typeid(Padding)) return false;
  const Padding& padding = static_cast<const Padding&>(widget);
  // The widget has no classes: an update would clear any the element has.
  return is_dirty(widget::kDirtyRender) && classes.empty() && insets_ == padding.resolved() &&
         clip_ == padding.props.clip;
}

Size PaddingElement::layout(const layout::Constraints& c) {
  const float width = std::isfinite(c.max_width) ? c.max_width : insets_.left + insets_.right + 40;
  const float v = insets_.top + insets_.bottom;
  const float limit = std::isfinite(c.max_height) ? c.max_height : v + 40;
  // Insets of 10 above and below give v = 20 and a height of 40. A maximum of 30 cuts that to 30,
  // as the limit wins over the minimum too.
  return store_size({width, std::min(limit, std::max(c.min_height, v + 20))});
}

widget::LayoutHint PaddingElement::layout_hint() const {
  widget::LayoutHint::Padding hint;
  // Assigns only the Insets base of the hint and leaves its other parts at their defaults.
  static_cast<widget::LayoutHint::Insets&>(hint) = insets_;
  return hint;
}

void PaddingElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // A side the style doesn't mention keeps the widget's distance.
  if (fields.padding_left) insets_.left = *fields.padding_left;
  if (fields.padding_right) insets_.right = *fields.padding_right;
  if (fields.padding_top) insets_.top = *fields.padding_top;
  if (fields.padding_bottom) insets_.bottom = *fields.padding_bottom;
}

}  // namespace lumbra2::widgets::containers
