/*
 * Receives drag events, answers whether a drag is welcome and hands a drop to one receiver. mount
 * registers the element with the tree; DragMove and DragEnter then set hovering, and DragMove,
 * DragLeave or Drop clear it, running the enter and leave callbacks and asking for a repaint on
 * the way. An accepted drop goes to on_drop_info, else to on_drop, else into dropped, which is
 * drawn as rows in the element's own box when it has no child.
 */
#include "lumbra2/widgets/overlay/drop_area.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widgets::overlay {

std::unique_ptr<widget::Element> DropArea::create_element() const { return std::make_unique<DropAreaElement>(*this); }

bool DropArea::can_update(const widget::Element& element) const {
  return dynamic_cast<const DropAreaElement*>(&element) != nullptr;
}

void DropArea::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_) containers::mount_child(tree, id, *child_);
}

std::vector<const Widget*> DropArea::child_widgets() const {
  if (!child_) return {};
  return {child_.get()};
}

// Hovering and the payloads already dropped survive the new props.
void DropAreaElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const DropArea* area = widget::downcast_widget<DropArea>(widget);
  if (!area) return;
  props = area->props;
  mark_dirty(widget::kDirtyRender);
}

void DropAreaElement::mount(widget::ElementTree& tree) {
  WidgetElement::mount(tree);
  tree.register_drop_target(id());
}

// An unbounded width falls back to 200, while an unbounded height needs no test because the
// minimum with 80 already makes it finite.
Size DropAreaElement::layout(const layout::Constraints& c) {
  const float width = std::isfinite(c.max_width) ? c.max_width : 200.0f;
  const float height = has_child ? 0.0f : std::min(c.max_height, 80.0f);
  return store_size({width, height});
}

bool DropAreaElement::accepts(const lumbra2::input::DragData& data) const {
  return props.accept_types.empty() ||
         std::find(props.accept_types.begin(), props.accept_types.end(), data.drag_type) != props.accept_types.end();
}

void DropAreaElement::enter(EventContext& ctx) {
  hovering = true;
  call_if_set(props.on_drag_enter);
  ctx.dirty |= widget::kDirtyRender;
}

bool DropAreaElement::leave(EventContext& ctx) {
  if (!hovering) return false;
  hovering = false;
  call_if_set(props.on_drag_leave);
  ctx.dirty |= widget::kDirtyRender;
  return true;
}

// Exactly one receiver gets the drop. For a box at (100, 200), a drop at (150, 230) has the local
// point (50, 30).
void DropAreaElement::take_drop(const lumbra2::input::Drop& drop) {
  if (props.on_drop_info) {
    const lumbra2::input::Point local{drop.position.x - bounds_.x, drop.position.y - bounds_.y};
    props.on_drop_info->call(DropInfo{drop.data, drop.position, local});
  } else if (props.on_drop) {
    props.on_drop->call(drop.data);
  } else {
    dropped.push_back(drop.data.payload);
  }
}

EventResult DropAreaElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::DragMove>(&event)) {
    if (hit_test(move->position.x, move->position.y) && accepts(move->data)) {
      // Every accepted move inside the area comes through here, so on_drag_enter has to be limited
      // to the change into hovering.
      if (!hovering) enter(ctx);
      return EventResult::Handled;
    }
    leave(ctx);
    return EventResult::Ignored;
  }
  // Entering is judged by type alone, without a hit test, so several areas can be hovering
  // together.
  if (const auto* in = std::get_if<lumbra2::input::DragEnter>(&event)) {
    if (!accepts(in->data)) return EventResult::Ignored;
    enter(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::DragLeave>(event)) {
    return leave(ctx) ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* drop = std::get_if<lumbra2::input::Drop>(&event)) {
    // A drop always ends hovering: an outside file enters every accepting
    // area at once, and the areas it is not dropped on must let go too.
    if (!hit_test(drop->position.x, drop->position.y) || !accepts(drop->data)) {
      leave(ctx);
      return EventResult::Ignored;
    }
    // Does not go through leave(), which would skip the callback when hovering is false:
    // on_drag_leave runs before the receiver even if no enter or move came first.
    hovering = false;
    call_if_set(props.on_drag_leave);
    take_drop(*drop);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

void DropAreaElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (has_child) return;
  const core::Color text = fields.color.value_or(core::Color::from_hex("#9CA3AF"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  core::Color item_text = core::Color::from_hex("#374151");
  // A styled text colour is scaled by 0.9 for the rows with its alpha kept; without one the fixed
  // colour above stays.
  if (fields.color) item_text = {text.r * 0.9f, text.g * 0.9f, text.b * 0.9f, text.a};
  const Rect& b = bounds_;
  const render::display_list::Radii box_radii{8, 8, 8, 8};
  if (hovering) {
    list.push_rect_bordered(b, fields.background_color.value_or(core::Color::from_hex("#EFF6FF")), box_radii,
                            {accent, 2});
  } else {
    list.push_rect_bordered(b, {0, 0, 0, 0}, box_radii,
                            {fields.border_color.value_or(core::Color::from_hex("#D1D5DB")), 1});
  }
  if (dropped.empty()) {
    list.push_text_centered(props.placeholder, b, text, 14);
    return;
  }
  const core::Color item_fill{accent.r, accent.g, accent.b, 0.1f};
  for (std::size_t k = 0; k < dropped.size(); ++k) {
    // Rows are 28 high and 32 apart, leaving gaps of 4: in a box at y 0 the second row starts at 8
    // + 32 = 40.
    const float top = b.y + 8 + 32 * static_cast<float>(k);
    list.push_rect({b.x + 8, top, b.width - 16, 28}, item_fill, {4, 4, 4, 4});
    list.push_text(dropped[k], {b.x + 16, top, b.width - 32, 28}, item_text, 13);
  }
}

}  // namespace lumbra2::widgets::overlay
