/*
 * Keeps two sizes apart: content_, as last reported, and current_, as shown. set_content_size
 * compares a report with the one before and either copies the change into current_ or starts a
 * tween for it. animate then moves current_ along the running tweens, and layout answers current_
 * within the constraints, so a glide becomes visible through repeated animate and layout passes.
 */
#include "lumbra2/widgets/containers/animated_size.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumbra2::widgets::containers {

namespace {
// Sub-pixel jitter of the content, and the re-measuring while a glide
// runs, start nothing.
constexpr float kDeadBand = 0.5f;
}  // namespace

// The options take an expiring builder, change it in place and move it into the result, so they
// can be chained on a temporary.
AnimatedSize AnimatedSize::easing(zss::animation::Easing easing) && {
  props.easing = easing;
  return std::move(*this);
}
AnimatedSize AnimatedSize::duration_ms(std::uint32_t ms) && {
  props.duration_ms = ms;
  return std::move(*this);
}
AnimatedSize AnimatedSize::clip(bool clip) && {
  props.clip = clip;
  return std::move(*this);
}
AnimatedSize AnimatedSize::vertical(bool vertical) && {
  props.vertical = vertical;
  return std::move(*this);
}

std::unique_ptr<widget::Element> AnimatedSize::create_element() const {
  return std::make_unique<AnimatedSizeElement>(*this);
}

bool AnimatedSize::can_update(const widget::Element& element) const {
  return dynamic_cast<const AnimatedSizeElement*>(&element) != nullptr;
}

void AnimatedSize::mount(widget::ElementTree& tree, ElementId id) const {
  if (props.child) mount_child(tree, id, *props.child);
}

AnimatedSizeElement::AnimatedSizeElement(const AnimatedSize& widget)
    : easing_(widget.props.easing),
      duration_ms_(widget.props.duration_ms),
      clip_(widget.props.clip),
      vertical_(widget.props.vertical) {}

void AnimatedSizeElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const AnimatedSize* next = widget::downcast_widget<AnimatedSize>(widget);
  if (!next) return;
  easing_ = next->props.easing;
  duration_ms_ = next->props.duration_ms;
  clip_ = next->props.clip;
  vertical_ = next->props.vertical;
  // The new easing and duration are read when the next tween is made; a tween already running
  // keeps those it was made with.
  mark_dirty(widget::kDirtyAll);
}

zss::animation::Animation AnimatedSizeElement::tween(float from, float to) const {
  return zss::animation::Animation::tween(from, to, std::chrono::milliseconds(duration_ms_), easing_);
}

void AnimatedSizeElement::set_content_size(float w, float h) {
  const Size previous = content_;
  content_ = {w, h};
  // The first report has nothing to glide from, so it is shown at once; otherwise new content
  // would grow from zero.
  if (!measured_) {
    current_ = content_;
    measured_ = true;
    return;
  }
  if (std::abs(w - previous.width) > kDeadBand) {
    // The gliding axis starts from the size shown, not the previous content size, so a change in
    // mid-glide continues without a jump.
    if (vertical_) current_.width = w;
    else width_animation_ = tween(current_.width, w);
  }
  if (std::abs(h - previous.height) > kDeadBand) {
    if (vertical_) height_animation_ = tween(current_.height, h);
    else current_.height = h;
  }
}

Size AnimatedSizeElement::layout(const layout::Constraints& c) {
  // The upper limit is applied last and so wins when the limits cross: 300 within 250 and 200
  // gives 200. std::clamp would be undefined there.
  const auto within = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
  return store_size({within(current_.width, c.min_width, c.max_width),
                     within(current_.height, c.min_height, c.max_height)});
}

bool AnimatedSizeElement::animate(widget::TickDuration dt) {
  // The pass that ends a glide still asks for the frame that lays its
  // final size out.
  const bool was_running = needs_repaint();
  // Read before the steps, because a step drops its finished tween and needs_repaint would then
  // already answer false.
  if (!was_running) return false;
  const auto step = [dt](std::optional<zss::animation::Animation>& a, float& shown) {
    if (!a) return;
    const bool running = a->tick(dt);
    // The value is taken before the reset, so the end value reaches the shown size.
    shown = a->current_value();
    if (!running) a.reset();
  };
  step(width_animation_, current_.width);
  step(height_animation_, current_.height);
  mark_dirty(widget::kDirtyAll);
  return true;
}

}  // namespace lumbra2::widgets::containers
