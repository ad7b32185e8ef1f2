/*
 * Shows a box beside a trigger once the pointer has stayed inside it for a delay; the box holds
 * either text drawn here or a mounted content widget. handle tracks hovering from mouse moves,
 * animate adds up the wait and sets shown_, and both display list methods draw nothing until that
 * flag is set. For rich content, layout_hint and explicit_dimensions tell the layout where the
 * content goes and how much room it has, and set_content_size brings the size back for rich_box.
 * text_box works out its box afresh from the text on each call.
 */
#include "lumbra2/widgets/feedback/tooltip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::feedback {

namespace {

// Shared by the layout hint and both box functions, so the content and the box drawn around it
// keep the same distance from the trigger.
constexpr float kGap = 6;
// Applies only to rich boxes whose style sets no max_height; a text box without one grows with its
// lines.
constexpr float kRichHeightLimit = 300;

// Keeps an infinite or NaN trigger size out of the resolving of style lengths; such a size counts
// as 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0; }

}  // namespace

Tooltip Tooltip::position(TooltipPosition position) && {
  props.position = position;
  return std::move(*this);
}
Tooltip Tooltip::delay_ms(std::uint32_t ms) && {
  props.delay_ms = ms;
  return std::move(*this);
}
Tooltip Tooltip::max_width(float width) && {
  props.max_width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Tooltip::create_element() const { return std::make_unique<TooltipElement>(*this); }

bool Tooltip::can_update(const widget::Element& element) const {
  return dynamic_cast<const TooltipElement*>(&element) != nullptr;
}

// The order matters: active_child_count answers 1 to leave out the content while a rich box is
// hidden, so the trigger has to be child 0.
void Tooltip::mount(widget::ElementTree& tree, ElementId id) const {
  if (props.trigger) containers::mount_child(tree, id, *props.trigger);
  if (props.content) containers::mount_child(tree, id, *props.content);
}

// Must list the children in the order mount adds them, skipping the same null ones.
std::vector<const Widget*> Tooltip::child_widgets() const {
  std::vector<const Widget*> out;
  if (props.trigger) out.push_back(props.trigger.get());
  if (props.content) out.push_back(props.content.get());
  return out;
}

TooltipElement::TooltipElement(const Tooltip& tooltip)
    : text_(tooltip.props.text),
      delay_ms_(tooltip.props.delay_ms),
      max_width_(tooltip.props.max_width),
      rich_(tooltip.is_rich()),
      position_(tooltip.props.position) {}

// Hover state, waiting time and shown_ are left alone, so a rebuild neither closes an open box nor
// restarts a wait. A new delay applies to a wait already under way, because animate compares
// against delay_ms_ on each pass.
void TooltipElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Tooltip* next = widget::downcast_widget<Tooltip>(widget);
  if (!next) return;
  text_ = next->props.text;
  rich_ = next->is_rich();
  position_ = next->props.position;
  delay_ms_ = next->props.delay_ms;
  max_width_ = next->props.max_width;
  mark_dirty(widget::kDirtyRender);
}

void TooltipElement::apply_computed_style(const zss::ComputedStyle& style) {
  fields.apply(style);
  mark_dirty(widget::kDirtyRender);
}

// The box is not counted here: it lies outside these bounds, so showing it leaves the element's
// size as it was.
Size TooltipElement::layout(const layout::Constraints& c) {
  const float width = std::isfinite(c.max_width) ? c.max_width : std::max(c.min_width, 40.0f);
  const float height = std::isfinite(c.max_height) ? c.max_height : std::max(c.min_height, 40.0f);
  return store_size({width, height});
}

TooltipElement::Paddings TooltipElement::paddings() const {
  // Only the top and bottom defaults differ between the kinds; left and right fall back to 8 for
  // both.
  const float v = rich_ ? 8 : 6;
  return {fields.padding_left.value_or(8), fields.padding_top.value_or(v), fields.padding_right.value_or(8),
          fields.padding_bottom.value_or(v)};
}

// A styled max_width wins over the widget's own and is resolved against the trigger's width. Rich
// boxes apply the limit to the whole box, text boxes to the text alone: with 300 and side paddings
// of 8, a rich box is at most 300 wide and a text box 316.
float TooltipElement::width_limit() const {
  return fields.max_width ? fields.max_width->resolve(finite_or_zero(bounds_.width)) : max_width_;
}

widget::LayoutHint TooltipElement::layout_hint() const {
  if (!rich_) return widget::LayoutHint::Padding{};
  const Paddings p = paddings();
  widget::LayoutHint::Tooltip hint;
  // The number is passed through unchanged, so reordering either enum would send the content to
  // another side than the box from rich_box.
  hint.position = static_cast<widget::TooltipPosition>(position_);
  hint.gap = kGap;
  hint.padding_l = p.left;
  hint.padding_t = p.top;
  hint.padding_r = p.right;
  hint.padding_b = p.bottom;
  return hint;
}

widget::ExplicitDimensions TooltipElement::explicit_dimensions(float /*parent_width*/, float /*parent_height*/) const {
  if (!rich_) return {};
  // The content gets the room inside the box, so it never leaves the box
  // the tooltip draws around it.
  const Paddings p = paddings();
  const float height_limit =
      fields.max_height ? fields.max_height->resolve(finite_or_zero(bounds_.height)) : kRichHeightLimit;
  // With the default limits and paddings this is 300 - 8 - 8 = 284 both ways. Paddings larger than
  // the limit give 0 rather than a negative size.
  return {std::max(width_limit() - p.left - p.right, 0.0f), std::max(height_limit - p.top - p.bottom, 0.0f)};
}

Rect TooltipElement::rich_box() const {
  const Paddings p = paddings();
  const float height_limit =
      fields.max_height ? fields.max_height->resolve(finite_or_zero(bounds_.height)) : kRichHeightLimit;
  // A NaN size yields the limit through an explicit test, so the result does not hang on the
  // argument order of std::min.
  const auto limited = [](float limit, float v) { return std::isnan(v) ? limit : std::min(limit, v); };
  const float w = limited(width_limit(), content_.width + p.left + p.right);
  const float h = limited(height_limit, content_.height + p.top + p.bottom);
  const Rect& t = bounds_;
  // As the layout places the content: beside the trigger, centred on it.
  switch (position_) {
    // Above and below, the box starts at the trigger's left edge; only the side positions are
    // centred, and only vertically. A 116 x 76 box right of a trigger at (100, 100) sized 40 x 20
    // lands at x = 146 and y = 100 + (20 - 76) / 2 = 72.
    case TooltipPosition::Top: return {t.x, t.y - h - kGap, w, h};
    case TooltipPosition::Left: return {t.x - w - kGap, t.y + (t.height - h) / 2, w, h};
    case TooltipPosition::Right: return {t.x + t.width + kGap, t.y + (t.height - h) / 2, w, h};
    case TooltipPosition::Bottom: break;
  }
  return {t.x, t.y + t.height + kGap, w, h};
}

// The views point into text_, so they must not be kept past an update that replaces it.
std::vector<std::string_view> TooltipElement::lines() const {
  std::vector<std::string_view> out;
  std::string_view rest = text_;
  for (std::size_t nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
    out.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl + 1);
  }
  // The remainder is added even when empty, so there is at least one line: "" gives one and
  // "abc\n" gives two.
  out.push_back(rest);
  return out;
}

float TooltipElement::font_size() const { return fields.font_size.value_or(12); }

Rect TooltipElement::text_box() const {
  const Paddings p = paddings();
  const float f = font_size();
  float widest = 0;
  const std::vector<std::string_view> all = lines();
  for (std::string_view line : all) {
    const float w = text_measure ? text_measure->measure_text_width(line, f, std::numeric_limits<std::size_t>::max())
                                 : static_cast<float>(support::utf8::char_count(line)) * f * 0.6f;
    widest = std::max(widest, w);
  }
  const float w = p.left + p.right + std::min(width_limit(), widest);
  float h = p.top + p.bottom + static_cast<float>(all.size()) * (f + 4);
  if (fields.max_height) h = std::min(fields.max_height->resolve(finite_or_zero(bounds_.height)), h);
  const Rect& t = bounds_;
  // Both offsets turn negative when the box is larger than the trigger, which lets it stick out
  // evenly on either side.
  const float cx = t.x + (t.width - w) / 2;
  const float cy = t.y + (t.height - h) / 2;
  switch (position_) {
    case TooltipPosition::Top: return {cx, t.y - h - kGap, w, h};
    case TooltipPosition::Left: return {t.x - w - kGap, cy, w, h};
    case TooltipPosition::Right: return {t.x + t.width + kGap, cy, w, h};
    case TooltipPosition::Bottom: break;
  }
  return {cx, t.y + t.height + kGap, w, h};
}

EventResult TooltipElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const auto* move = std::get_if<lumbra2::input::MouseMove>(&event);
  if (!move) return EventResult::Ignored;
  const bool inside = hit_test(move->position.x, move->position.y);
  // Only crossing the trigger's edge changes state or asks for a repaint; moves within it leave
  // ctx.dirty untouched.
  if (inside != hovered) {
    hovered = inside;
    if (!inside) {
      shown_ = false;
      hover_time_ = {};
      // Closes only an overlay this element has claimed; a text box or a rich box not yet claimed
      // has nothing to give back.
      if (overlay_requested_) {
        ctx.close_overlay = true;
        overlay_requested_ = false;
      }
    }
    ctx.dirty |= widget::kDirtyRender;
  }
  // animate sets shown_ but has no EventContext, so the area is claimed at the first move after
  // the box appears. The flag then holds back further claims until the pointer leaves.
  if (rich_ && shown_ && !overlay_requested_) {
    const Rect box = rich_box();
    ctx.overlay_position = {box.x, box.y};
    ctx.overlay_size = {box.width, box.height};
    ctx.open_overlay = false;
    overlay_requested_ = true;
  }
  // The trigger and everything else on the path see the move too.
  return EventResult::Ignored;
}

// Returns whether it was waiting when the pass began, so the pass that shows the box still answers
// true and the next one false. A delay of 0 shows the box at the first pass after entering.
bool TooltipElement::animate(widget::TickDuration dt) {
  const bool waiting = hovered && !shown_;
  if (waiting) {
    hover_time_ += dt;
    if (hover_time_ >= std::chrono::milliseconds(delay_ms_)) {
      shown_ = true;
      // Layout rather than render, because active_child_count now includes the rich content.
      mark_dirty(widget::kDirtyLayout);
    }
  }
  return waiting;
}

void TooltipElement::draw_box(render::DisplayList& list, const Rect& box) const {
  // The first radius serves all four corners and is resolved against the box's shorter side.
  const float radius = fields.border_radius ? (*fields.border_radius)[0].resolve(std::min(box.width, box.height)) : 10;
  const render::display_list::Radii radii{radius, radius, radius, radius};
  if (fields.box_shadow) {
    for (const core::Shadow& s : fields.box_shadow->items) {
      if (!s.inset) list.push_shadow(box, s.color, s.blur, s.offset_x, s.offset_y, radii);
    }
  }
  // A styled width counts only together with a styled colour; otherwise the border is 1 wide.
  const float border_width = fields.border_color && fields.border_width ? *fields.border_width : 1;
  list.push_rect_bordered(box, fields.background_color.value_or(core::Color::from_hex("#1E1F22")), radii,
                          {fields.border_color.value_or(core::Color::from_hex("#3F4147")), border_width});
}

// Leaves the overlay and the clip open for post_build_display_list to close. Both methods test
// rich_ and shown_, so neither flag may change between the two calls or the pushes and pops no
// longer match.
void TooltipElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!rich_ || !shown_) return;
  const Rect box = rich_box();
  list.begin_overlay();
  draw_box(list, box);
  list.push_clip(box);
}

void TooltipElement::post_build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (!shown_) return;
  if (rich_) {
    list.pop_clip();
    list.end_overlay();
    return;
  }
  const Rect box = text_box();
  const Paddings p = paddings();
  const float f = font_size();
  list.begin_overlay();
  draw_box(list, box);
  const std::vector<std::string_view> all = lines();
  // Empty when the style sets no max_height, and then every line is drawn.
  const std::optional<float> limit =
      fields.max_height ? std::optional<float>(fields.max_height->resolve(finite_or_zero(bounds_.height)))
                        : std::nullopt;
  const core::Color colour = fields.color.value_or(core::Color{1, 1, 1, 1});
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Rect line{box.x + p.left, box.y + p.top + static_cast<float>(i) * (f + 4), box.width - 2 * p.left, f + 4};
    if (limit && line.y + line.height > box.y + p.top + *limit) break;
    list.push_text_styled(all[i], line, colour, f,
                          render::display_list::TextAlign::make(render::display_list::TextAlign::kLeft,
                                                                render::display_list::TextAlign::kMiddle),
                          render::display_list::TextDecoration::None, fields.font_weight.value_or(400),
                          fields.font_family);
  }
  list.end_overlay();
}

std::optional<widget::AccessibilityInfo> TooltipElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = text_;
  info.role = widget::A11yRole::Label;
  // Follows the drawn state, so the label is exposed only while the box is up.
  info.hidden = !shown_;
  return info;
}

}  // namespace lumbra2::widgets::feedback
