/*
 * Describes a horizontal bar as a row of children and paints the frame around them. The widget
 * owns the children and hands them to the tree, while its element keeps only the height, the gap
 * and the style values. Those values are stored when a style is applied and read later, when the
 * bar is sized and painted. Layout and the explicit height follow one rule, so the bar and the row
 * inside it agree.
 */
#include "lumbra2/widgets/navigation/top_app_bar.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {

TopAppBar::TopAppBar()
    : title_(widget::styled(widget::Text("")).class_("title")),
      spacer_(widget::styled(containers::DecoratedBox()).style("flex-grow", 1.0f)) {}

TopAppBar TopAppBar::title(std::string text) && {
  // Only the inner text is replaced, so the "title" class set in the constructor stays on the
  // wrapper.
  title_.inner = widget::Text(std::move(text));
  return std::move(*this);
}

std::unique_ptr<widget::Element> TopAppBar::create_element() const { return std::make_unique<TopAppBarElement>(*this); }

bool TopAppBar::can_update(const widget::Element& element) const {
  return dynamic_cast<const TopAppBarElement*>(&element) != nullptr;
}

void TopAppBar::mount(widget::ElementTree& tree, ElementId id) const {
  for (const Widget* child : child_widgets()) containers::mount_child(tree, id, *child);
}

std::vector<const Widget*> TopAppBar::child_widgets() const {
  // These are borrowed pointers into this widget and hold only while it lives. Optional leading
  // content shifts the rest: the title is at index 0 without it and at 1 with it.
  std::vector<const Widget*> out;
  if (leading_) out.push_back(leading_.get());
  out.push_back(&title_);
  out.push_back(&spacer_);
  for (const containers::BoxedWidget& action : actions_) out.push_back(action.get());
  return out;
}

void TopAppBarElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const TopAppBar* bar = widget::downcast_widget<TopAppBar>(widget);
  if (!bar) return;
  height_ = bar->bar_height();
  spacing_ = bar->bar_spacing();
  mark_dirty(widget::kDirtyAll);
}

void TopAppBarElement::style_applied(const zss::ComputedStyle& style) {
  const std::optional<zss::Color> bg = style.background_color();
  // A style without a background clears the stored one, so painting falls back to its default
  // colour.
  background_ = bg ? std::optional(bg->to_linear()) : std::nullopt;
  style_height_ = style.height();
  if (const std::optional<float> e = style_pixels(style, "elevation")) elevation_ = *e;
  if (const zss::StyleValue* v = style.get("shadow-color")) {
    if (const auto* c = std::get_if<zss::Color>(&v->value)) shadow_color_ = c->to_linear();
  }
}

Size TopAppBarElement::layout(const layout::Constraints& c) {
  // The tree's last call passes the measured size, tight: a percentage of
  // it would take a share again.
  const float h =
      c.min_height == c.max_height ? c.max_height : std::min(resolve_length(height(), c.max_height), c.max_height);
  // With 800 offered and a height of 10%, the first pass stores 80. The tight call with 80 then
  // keeps 80, where resolving again would give 8.
  return store_size({c.max_width, h});
}

widget::ExplicitDimensions TopAppBarElement::explicit_dimensions(float /*parent_width*/, float parent_height) const {
  // As layout resolves it: a percentage reported as 0 would collapse the
  // row of children the tree sizes by this height.
  return {std::nullopt, resolve_length(height(), parent_height)};
}

widget::LayoutHint TopAppBarElement::layout_hint() const {
  return containers::row_hint(fields.gap.value_or(spacing_), layout::CrossAxisAlignment::Center,
                              layout::MainAxisAlignment::Start, containers::style_padding(fields));
}

void TopAppBarElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [x, y, w, h] = bounds_;
  list.push_rect(bounds_, background_.value_or(core::Color::from_hex("#1976D2")), {0, 0, 0, 0});
  if (fields.border_width && *fields.border_width > 0) {
    const float b = *fields.border_width;
    // The line lies inside the bar: at height 56 and border 1 it covers the last pixel row, 55 to
    // 56.
    list.push_rect({x, y + h - b, w, b}, fields.border_color.value_or(core::Color::from_hex("#E0E0E0")),
                   {0, 0, 0, 0});
  }
  if (elevation_ > 0) {
    // Only the strip below the bar shows, above whatever follows it.
    list.begin_overlay_absolute();
    // The strip is as high as the two shadow values together: elevation 4 gives 8 and 2, and a
    // clip 10 high.
    list.push_clip({x, y + h, w, 2.5f * elevation_});
    list.push_shadow(bounds_, shadow_color_, 2 * elevation_, 0, 0.5f * elevation_, {0, 0, 0, 0});
    list.pop_clip();
    list.end_overlay();
  }
}

}  // namespace lumbra2::widgets::navigation
