/*
 * Sizes and paints a vertical strip and hands its children to the element tree as a column. The
 * widget owns the children and mounts them in display order; the element keeps the classes and
 * reads the style fields, without holding the children. The width rule sits in one helper that
 * both layout and the explicit dimensions use, so the width reported to the tree follows the same
 * rule as the stored one. Painting then works from the final bounds.
 */
#include "lumbra2/widgets/navigation/sidebar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {

std::unique_ptr<widget::Element> Sidebar::create_element() const {
  return std::make_unique<SidebarElement>(classes_);
}

bool Sidebar::can_update(const widget::Element& element) const {
  return dynamic_cast<const SidebarElement*>(&element) != nullptr;
}

void Sidebar::mount(widget::ElementTree& tree, ElementId id) const {
  for (const Widget* child : child_widgets()) containers::mount_child(tree, id, *child);
}

std::vector<const Widget*> Sidebar::child_widgets() const {
  std::vector<const Widget*> out;
  // Header and footer are null until set, and mount dereferences each pointer returned here, so an
  // unset one has to be left out.
  if (header_) out.push_back(header_.get());
  for (const containers::BoxedWidget& child : children_) out.push_back(child.get());
  if (footer_) out.push_back(footer_.get());
  return out;
}

SidebarElement::SidebarElement(std::vector<std::string> classes) { this->classes = std::move(classes); }

void SidebarElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  if (widget::downcast_widget<Sidebar>(widget)) mark_dirty(widget::kDirtyAll);
}

void SidebarElement::set_classes(std::vector<std::string> next) {
  classes = std::move(next);
  mark_dirty(widget::kDirtyAll);
}

float SidebarElement::width_within(float available) const {
  if (fields.width) return resolve_length(*fields.width, available);
  // Without a style width, 600 available gives 240 and 180 gives 180.
  return std::min(available, 240.0f);
}

Size SidebarElement::layout(const layout::Constraints& c) {
  // The tree's last call passes the measured size, tight: a percentage of
  // it would take a share again.
  const float width = c.min_width == c.max_width ? c.max_width : width_within(c.max_width);
  // An unbounded height arrives as infinity, which must not be stored as a size, hence the fixed
  // fallback.
  return store_size({width, std::isfinite(c.max_height) ? c.max_height : 400});
}

widget::ExplicitDimensions SidebarElement::explicit_dimensions(float parent_width, float /*parent_height*/) const {
  // A percentage reported as 0 would collapse the entries the tree sizes by
  // this width, so it resolves here as layout resolves it.
  return {width_within(parent_width), std::numeric_limits<float>::infinity()};
}

widget::LayoutHint SidebarElement::layout_hint() const {
  return containers::column_hint(fields.gap.value_or(0), layout::CrossAxisAlignment::Stretch,
                                 layout::MainAxisAlignment::Start, containers::style_padding(fields), false);
}

void SidebarElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (fields.background_color) list.push_rect(bounds_, *fields.background_color, {0, 0, 0, 0});
  if (fields.border_color) {
    const float t = fields.border_width.value_or(1);
    // The line lies inside the bounds: a strip 240 wide at x 0 with thickness 1 gets it at x 239.
    list.push_rect({bounds_.x + bounds_.width - t, bounds_.y, t, bounds_.height}, *fields.border_color, {0, 0, 0, 0});
  }
}

}  // namespace lumbra2::widgets::navigation
