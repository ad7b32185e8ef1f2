/*
 * Implements a box that wraps at most one child and gives it background, padding, borders,
 * clipping and hover styling. The widget holds the configuration and creates the element, which
 * keeps the resolved state between frames. Applying a style turns the shared fields record into
 * cached background, padding and border values, and the layout hint later reads that cached
 * padding. Mouse moves flip the hover flag and start a transition, which the per-frame tick then
 * advances until neither it nor a keyframe animation is running.
 */
#include "lumbra2/widgets/containers/decorated_box.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::widgets::containers {
namespace {

// The order fixes the meaning of each index in sides_: 0 is left, 1 top, 2 right and 3 bottom.
constexpr std::array<std::string_view, 4> kSides{"left", "top", "right", "bottom"};

// A per-side width counts only as a plain number or pixels.
std::optional<float> pixels_of(const zss::StyleValue* value) {
  // A missing property, a keyword or a length in another unit all give nullopt, which makes the
  // caller skip that side.
  if (!value) return std::nullopt;
  if (const float* n = std::get_if<float>(&value->value)) return *n;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&value->value)) {
    if (l->unit == zss::LengthUnit::Px) return l->value;
  }
  return std::nullopt;
}

// A size against a reference; a percentage of an infinite one is 0.
float against(const zss::Dimension& d, float reference) {
  if (d.unit == zss::Dimension::Unit::Px) return d.value;
  return std::isfinite(reference) ? d.value * reference / 100 : 0;
}

}  // namespace

// Callable only on an rvalue, so it fits a builder chain; the box is moved through rather than
// copied.
DecoratedBox DecoratedBox::clip(bool clip) && {
  clip_ = clip;
  return std::move(*this);
}

std::unique_ptr<widget::Element> DecoratedBox::create_element() const {
  return std::make_unique<DecoratedBoxElement>(*this);
}

bool DecoratedBox::can_update(const widget::Element& element) const {
  return dynamic_cast<const DecoratedBoxElement*>(&element) != nullptr;
}

void DecoratedBox::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_) mount_child(tree, id, *child_);
}

std::vector<const Widget*> DecoratedBox::child_widgets() const {
  if (!child_) return {};
  return {child_.get()};
}

void DecoratedBoxElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const DecoratedBox* box = widget::downcast_widget<DecoratedBox>(widget);
  // A widget of another type leaves the element untouched and marks nothing dirty.
  if (!box) return;
  clip_ = box->clips();
  mark_dirty(widget::kDirtyAll);
}

void DecoratedBoxElement::style_applied(const zss::ComputedStyle& style) {
  background_ = fields.background_color.value_or(core::Color{0, 0, 0, 0});
  padding_ = style_padding(fields);

  const float width = fields.border_width.value_or(0);
  uniform_ = {};
  // The uniform border needs both a positive width and a colour; with either one missing it stays
  // absent.
  if (width > 0 && fields.border_color) uniform_ = {true, width, *fields.border_color};

  // The computed style's own per-side values: the record keeps only the
  // four widths together.
  sides_ = {};
  for (std::size_t i = 0; i < kSides.size(); ++i) {
    const std::string prefix = "border-" + std::string(kSides[i]);
    const std::optional<float> side_width = pixels_of(style.get(prefix + "-width"));
    // Only a missing width skips the side. An explicit 0 is still recorded as present, so it stays
    // distinct from a side that was never set.
    if (!side_width) continue;
    core::Color color{0, 0, 0, 1};
    const zss::StyleValue* value = style.get(prefix + "-color");
    // The side's own colour wins, then the shared border colour, then opaque black.
    if (const auto* c = value ? std::get_if<zss::Color>(&value->value) : nullptr) {
      color = c->to_linear();
    } else if (fields.border_color) {
      color = *fields.border_color;
    }
    sides_[i] = {true, *side_width, color};
  }
  // Four sides that merely repeat the uniform border are dropped. With a uniform width of 2, four
  // sides of width 2 in the same colour clear sides_, while a left side of 4 keeps all the entries
  // alongside uniform_.
  const bool repeat_uniform = uniform_.present && std::all_of(sides_.begin(), sides_.end(), [&](const BoxBorder& s) {
                                return s.present && s.width == uniform_.width && s.color == uniform_.color;
                              });
  if (repeat_uniform) sides_ = {};
}

void DecoratedBoxElement::apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                                                  const zss::ComputedStyle* /*active*/,
                                                  const zss::ComputedStyle* /*focus*/,
                                                  const zss::ComputedStyle* /*selected*/,
                                                  const zss::ComputedStyle* /*checked*/) {
  // Only the base and hover styles take part, which matches handle(), where every transition flag
  // except hover is false.
  fields.apply_transitions(base, hover, nullptr, nullptr, nullptr);
}

void DecoratedBoxElement::setup_keyframe_animation(const zss::ComputedStyle& base, const zss::StyleEngine& engine) {
  fields.setup_keyframe_animation(base, engine);
}

bool DecoratedBoxElement::keyframe_running() const {
  return fields.keyframe_animation.has_value() && fields.keyframe_animation->is_running();
}

bool DecoratedBoxElement::animate(widget::TickDuration dt) {
  const float seconds = std::chrono::duration<float>(dt).count();
  // Both animations are ticked before their results are combined; ticking inside the || would
  // stall the keyframes while a transition runs.
  const bool transitions = fields.transitions.tick(seconds);
  if (fields.keyframe_animation.has_value()) (void)fields.keyframe_animation->tick(seconds);
  return transitions || keyframe_running();
}

bool DecoratedBoxElement::needs_repaint() const { return fields.transitions.is_running() || keyframe_running(); }

widget::LayoutHint DecoratedBoxElement::layout_hint() const {
  const bool padded = padding_.left > 0 || padding_.top > 0 || padding_.right > 0 || padding_.bottom > 0;
  const bool sized = fields.width || fields.height || fields.min_width || fields.max_width || fields.min_height ||
                     fields.max_height;
  // Padding alone gets the simpler Padding hint; any explicit, minimum or maximum size calls for a
  // Container hint.
  if (!sized) {
    widget::LayoutHint::Padding hint;
    if (padded) static_cast<widget::LayoutHint::Insets&>(hint) = padding_;
    return hint;
  }
  widget::LayoutHint::Container hint;
  static_cast<widget::LayoutHint::Insets&>(hint) = padding_;
  return hint;
}

Size DecoratedBoxElement::layout(const layout::Constraints& c) {
  // Without an explicit size the box starts from the constraint's minimum. Percentages use the
  // parent's size, so 50% of 400 gives 200.
  float width = fields.width ? against(*fields.width, c.parent_width) : c.min_width;
  float height = fields.height ? against(*fields.height, c.parent_height) : c.min_height;
  if (fields.min_width) width = std::max(width, against(*fields.min_width, c.parent_width));
  // The maximum is applied after the minimum and so wins a conflict: width 50, minimum 200 and
  // maximum 100 end at 100.
  if (fields.max_width) width = std::min(width, against(*fields.max_width, c.parent_width));
  if (fields.min_height) height = std::max(height, against(*fields.min_height, c.parent_height));
  if (fields.max_height) height = std::min(height, against(*fields.max_height, c.parent_height));
  return store_size({width, height});
}

widget::ExplicitDimensions DecoratedBoxElement::explicit_dimensions(float width, float height) const {
  return {resolve_size(fields.width, width), resolve_size(fields.height, height)};
}

widget::MinMaxDimensions DecoratedBoxElement::min_max_dimensions(float width, float height) const {
  return {resolve_size(fields.min_width, width), resolve_size(fields.max_width, width),
          resolve_size(fields.min_height, height), resolve_size(fields.max_height, height)};
}

bool DecoratedBoxElement::clip_content() const {
  return clip_ || fields.overflow == zss::Overflow::Hidden || fields.overflow == zss::Overflow::Scroll;
}

std::array<float, 4> DecoratedBoxElement::radii() const {
  // Radii are resolved against the shorter side of the current bounds, so they must be asked for
  // again after a resize.
  return fields.border_radius_resolved(std::min(bounds_.width, bounds_.height), 0);
}

std::array<float, 4> DecoratedBoxElement::clip_corner_radius() const {
  if (!clip_content()) return {0, 0, 0, 0};
  return radii();
}

EventResult DecoratedBoxElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const auto* move = std::get_if<lumbra2::input::MouseMove>(&event);
  if (!move) return EventResult::Ignored;
  const bool inside = hit_test(move->position.x, move->position.y);
  // The cursor is set on every move inside the box, even when the hover state is unchanged and the
  // event is reported as ignored.
  if (fields.cursor && inside) ctx.cursor = *fields.cursor;
  // Only a change of hover state goes further, so repeated moves inside don't restart the
  // transition. Boxes without state visuals never update hovered here.
  if (!fields.has_state_visuals || inside == hovered) return EventResult::Ignored;
  hovered = inside;
  fields.start_transition_to(hovered, false, false, false);
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

}  // namespace lumbra2::widgets::containers
