/*
 * Turns labelled values into pie or ring slices, paints them and reacts to the mouse. Settings
 * enter through take, on construction and on update, which resizes the per-slice state and then
 * computes the angles that painting and hit testing share. Painting stores the legend's
 * rectangles, and a later click is matched against those to flip a slice's target. Pointer moves
 * set the hovered slice, and animate carries both changes over several frames. Angles are radians
 * growing counter-clockwise while screen y grows downward, so sines are subtracted.
 */
#include "lumbra2/widgets/charts/pie_chart.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <variant>

#include "lumbra2/render/canvas/context.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/style_reads.hpp"
#include "lumbra2/widgets/charts/render/legend.hpp"
#include "lumbra2/widgets/charts/types.hpp"

namespace lumbra2::widgets::charts {
namespace {

namespace dl = lumbra2::render::display_list;

constexpr float kTau = 2 * std::numbers::pi_v<float>;
constexpr float kDegree = 0.017453292f;

// A size setting: automatic 300, pixels, or a percentage of a bounded
// maximum (0 of an unbounded one).
float resolve_size(const std::optional<zss::Dimension>& d, float maximum) {
  if (!d) return 300;
  if (d->unit == zss::Dimension::Unit::Px) return d->value;
  return std::isfinite(maximum) ? d->value * maximum / 100 : 0;
}

float at_most(float bound, float value) { return std::isnan(value) ? bound : std::min(bound, value); }

// Brings an angle into one turn counted from 0. std::fmod keeps the sign of its input, so -pi/2
// needs a turn added, giving 3 pi/2.
float wrap_angle(float a) {
  a = std::fmod(a, kTau);
  return a < 0 ? a + kTau : a;
}

core::Point on_circle(core::Point centre, float r, float angle) {
  return {centre.x + r * std::cos(angle), centre.y - r * std::sin(angle)};
}

// Two decimals, shown whole when within 0.01 of a whole number (below
// 100000 in magnitude), else with one decimal.
std::string value_text(double value) {
  // 2.996 rounds to 3 and prints as "3", 2.7 prints as "2.7", and 250000 is past the limit and
  // prints as "250000.0".
  const double v = std::round(value * 100) / 100;
  char buffer[64];
  if (std::abs(v - std::round(v)) < 0.01 && std::abs(v) < 100000) {
    std::snprintf(buffer, sizeof buffer, "%.0f", v);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
  }
  return buffer;
}

}  // namespace

PieChart PieChart::donut(float ratio) && {
  // std::clamp would hand NaN back, so it is turned into a full pie first. The 0.95 ceiling leaves
  // a ring at least a twentieth of the radius wide.
  props.donut = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0f, 0.95f);
  return std::move(*this);
}

std::unique_ptr<widget::Element> PieChart::create_element() const { return std::make_unique<PieChartElement>(*this); }

bool PieChart::can_update(const widget::Element& element) const {
  return dynamic_cast<const PieChartElement*>(&element) != nullptr;
}

// Without animation the element starts at the end of the entrance, because slices are painted with
// their sweep times `eased` and 0 would leave them out. An animated one keeps 0 until animate
// runs.
PieChartElement::PieChartElement(const PieChart& chart) {
  classes = chart.props.classes;
  animation.speed = 6;
  animation.duration = 0.8f;
  take(chart.props);
  if (!animated) {
    animation.progress = 1;
    animation.eased = 1;
  }
}

// Shared by the constructor and update. The per-slice vectors must reach the new length before
// compute_angles runs, since it reads animation.visible at every slice index. Hover amounts also
// stay with their index.
void PieChartElement::take(const PieChart::Props& props) {
  slices = props.slices;
  donut = props.donut;
  start_angle = props.start_angle * kDegree;
  show_tooltip = props.show_tooltip;
  show_percentages = props.show_percentages;
  animated = props.animated;
  label_position = props.label_position;
  legend_position = props.legend_position;
  width = props.width;
  height = props.height;
  title = props.title;
  colors.clear();
  for (std::size_t i = 0; i < slices.size(); ++i) colors.push_back(slices[i].color.value_or(palette_color(i)));
  // Existing indices keep their visibility, so a hidden slice stays hidden.
  animation.ensure_series_count(slices.size());
  slice_hover.resize(slices.size(), 0.0f);
  compute_angles();
}

// If the downcast yields null the element stays as it was. An entrance that has begun is not
// restarted, as take leaves `started` alone.
void PieChartElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* chart = widget::downcast_widget<PieChart>(widget);
  if (!chart) return;
  take(chart->props);
  mark_dirty(widget::kDirtyAll);
}

// Angles, labels and the tooltip all divide by this sum, so their shares agree. It follows the
// targets in `visible`, not the fading `visibility`, so hiding a slice changes it at once.
// `visible` must be at least as long as `slices`.
double PieChartElement::visible_total() const {
  double total = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (animation.visible[i]) total += std::max(slices[i].value, 0.0);
  }
  return total;
}

void PieChartElement::compute_angles() {
  // Each slice begins with zero width, and that is what remains when the total is 0 or NaN; the
  // negated test catches NaN as well.
  angles.assign(slices.size(), {start_angle, start_angle});
  const double total = visible_total();
  if (slices.empty() || !(total > 0)) return;
  double s = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const double v = animation.visible[i] ? std::max(slices[i].value, 0.0) : 0.0;
    // Values 1 and 3 from 90 degrees give 90 to 180 and 180 to 450. The ends are not wrapped, so
    // end minus start is the true sweep. One slice's end and the next one's start come from the
    // same running sum, which leaves no gap between them.
    const double start = start_angle + 2 * std::numbers::pi * s / total;
    const double end = start_angle + 2 * std::numbers::pi * (s + v) / total;
    angles[i] = {static_cast<float>(start), static_cast<float>(end)};
    s += v;
  }
}

Size PieChartElement::layout(const layout::Constraints& c) {
  const std::optional<zss::Dimension> w = fields.width ? fields.width : width;
  const std::optional<zss::Dimension> h = fields.height ? fields.height : height;
  const Size size = store_size(
      {at_most(c.max_width, resolve_size(w, c.max_width)), at_most(c.max_height, resolve_size(h, c.max_height))});
  compute_angles();
  return size;
}

void PieChartElement::style_applied(const zss::ComputedStyle& style) {
  if (const zss::StyleValue* v = style.get("label-color")) {
    if (const auto* c = std::get_if<zss::Color>(&v->value)) label_color = c->to_linear();
  }
  if (const std::optional<float> size = pixels_of(style.get("label-font-size"))) label_font_size = *size;
  if (const std::optional<float> ms = pixels_of(style.get("animation-duration"))) {
    // Milliseconds become seconds, 200 giving 0.2. The floor of 0.01 keeps the divisor in
    // ChartAnimationState::tick away from 0.
    animation.duration = std::max(*ms / 1000, 0.01f);
  }
}

PieGeometry PieChartElement::geometry() const {
  PieGeometry g;
  g.pl = fields.padding_left.value_or(16.0f);
  g.pt = fields.padding_top.value_or(16.0f);
  g.pr = fields.padding_right.value_or(16.0f);
  g.pb = fields.padding_bottom.value_or(16.0f);
  g.font_size = label_font_size.value_or(11.0f);
  g.title_height = title ? g.font_size + 12 : 0;
  g.legend_height =
      legend_position == LegendPosition::Top || legend_position == LegendPosition::Bottom ? g.font_size + 12 : 0;
  // A 400 by 400 box with paddings of 16 and no title or legend has a plot of 368 and a radius of
  // 0.45 x 368 = 165.6. Outside labels take 140 off first, leaving 0.45 x 228 = 102.6. The floor
  // of 20 keeps the radius at 9 or more in a small box.
  const float margin = label_position == PieLabelPosition::Outside ? 140 : 0;
  const Rect& b = bounds_;
  g.plot_width = b.width - g.pl - g.pr;
  g.plot_height = b.height - g.pt - g.pb - g.legend_height - g.title_height;
  g.centre = {b.x + g.pl + g.plot_width / 2, b.y + g.pt + g.title_height + g.plot_height / 2};
  g.radius = 0.45f * std::max(std::min(g.plot_width - margin, g.plot_height - margin), 20.0f);
  g.inner_radius = donut * g.radius;
  return g;
}

core::Color PieChartElement::resolved_label_color() const {
  if (label_color) return *label_color;
  if (fields.color) return with_alpha(*fields.color, 0.6f);
  return core::Color::from_hex("#64748b");
}

void PieChartElement::draw_slices(lumbra2::render::DisplayList& list, const PieGeometry& g) const {
  lumbra2::render::canvas::CanvasContext canvas;
  const float eased = animation.eased;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const float visibility = animation.visibility[i];
    const auto [start, end] = angles[i];
    const float drawn_end = start + (end - start) * eased;
    const float sweep = drawn_end - start;
    // A slice hidden a moment ago is skipped here even while its visibility still fades, because
    // compute_angles has already given it no width.
    if (visibility < 0.01f || std::abs(sweep) < 0.001f) continue;
    const float middle = (start + drawn_end) / 2;
    // A hovered slice slides out along its bisector, by 10 at most. Labels and hit testing keep
    // the unmoved centre.
    const float push = slice_hover[i] * 10;
    const core::Point centre{g.centre.x + push * std::cos(middle), g.centre.y - push * std::sin(middle)};
    canvas.color = with_alpha(colors[i], visibility);
    // Pieces span about 0.035 radians, or 2 degrees: a quarter turn gives 1.5708 / 0.035, cut to
    // 44 pieces, and a full turn 179. Thin slices still get 2.
    const int n = static_cast<int>(std::max(std::abs(sweep) / 0.035f, 2.0f));
    for (int j = 0; j < n; ++j) {
      const float a0 = start + sweep * static_cast<float>(j) / static_cast<float>(n);
      const float a1 = start + sweep * static_cast<float>(j + 1) / static_cast<float>(n);
      if (g.inner_radius > 0.01f) {
        const core::Point quad[] = {on_circle(centre, g.radius, a0), on_circle(centre, g.radius, a1),
                                    on_circle(centre, g.inner_radius, a1), on_circle(centre, g.inner_radius, a0)};
        canvas.fill_polygon(quad);
      } else {
        const core::Point triangle[] = {centre, on_circle(centre, g.radius, a0), on_circle(centre, g.radius, a1)};
        canvas.fill_polygon(triangle);
      }
    }
  }
  std::move(canvas).flush(list);
}

void PieChartElement::draw_labels(lumbra2::render::DisplayList& list, const PieGeometry& g) const {
  const float f = g.font_size;
  const double total = visible_total();
  const core::Color label_colour = resolved_label_color();
  list.push_clip(bounds_);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const float visibility = animation.visibility[i];
    const auto [start, end] = angles[i];
    const float drawn_end = start + (end - start) * animation.eased;
    if (visibility < 0.01f || std::abs(drawn_end - start) < 0.01f) continue;
    std::string text = slices[i].label;
    if (show_percentages && total > 0) {
      // Each share is rounded on its own, so three equal slices read 33% each and do not add up to
      // 100.
      text += " " + std::to_string(static_cast<long long>(std::llround(slices[i].value / total * 100))) + "%";
    }
    const float w = estimate_text_width(text, f, text_measure);
    const float m = (start + drawn_end) / 2;
    if (label_position == PieLabelPosition::Inside) {
      const float r = g.inner_radius > 0.01f ? (g.radius + g.inner_radius) / 2 : 0.6f * g.radius;
      const core::Point p = on_circle(g.centre, r, m);
      list.push_text_centered(text, {p.x - w / 2, p.y - f / 2, w, f + 2}, core::Color{1, 1, 1, visibility}, f);
      continue;
    }
    lumbra2::render::canvas::CanvasContext leader;
    leader.color = with_alpha(label_colour, visibility * 0.5f);
    leader.line_width = 1;
    const core::Point from = on_circle(g.centre, g.radius + 8, m);
    const core::Point to = on_circle(g.centre, g.radius + 24, m);
    leader.draw_line(from.x, from.y, to.x, to.y);
    std::move(leader).flush(list);
    // On the left half the text ends at the leader line instead of starting there, so it runs away
    // from the pie on both sides.
    const float x = std::cos(m) >= 0 ? to.x : to.x - w;
    list.push_text(text, {x, to.y - f / 2, w, f + 2}, with_alpha(label_colour, visibility), f);
  }
  list.pop_clip();
}

// Needs `pointer` and an in-range `hovered`; build_display_list checks both before calling.
void PieChartElement::draw_tooltip(lumbra2::render::DisplayList& list) const {
  const float a = animation.tooltip_amount;
  const std::size_t i = *hovered;
  const double total = visible_total();
  const std::string line1 = slices[i].label;
  std::string share = "0%";
  if (total > 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", slices[i].value / total * 100);
    share = buffer;
  }
  const std::string line2 = value_text(slices[i].value) + " (" + share + ")";
  const float d = std::max(estimate_text_width(line1, 12, text_measure), estimate_text_width(line2, 12, text_measure));
  const float box_width = d + 16;
  const float box_height = 48;
  const Rect& b = bounds_;
  // The box prefers the right of the pointer and the space above it: 48 high and 60 up, it ends 12
  // above. It flips to the left or below when it would cross the right or top edge, and the maxima
  // further down stop it at the left and top edges if the flipped place does not fit either.
  float x = pointer->x + 12;
  float y = pointer->y - 60;
  if (x + box_width > b.x + b.width) x = pointer->x - 12 - box_width;
  if (y < b.y) y = pointer->y + 16;
  x = std::max(x, b.x);
  y = std::max(y, b.y);
  const TooltipColors colours;
  const dl::Radii six{6, 6, 6, 6};
  const Rect box{x, y, box_width, box_height};
  list.push_shadow(box, core::Color{0, 0, 0, 0.2f * a}, 8, 0, 2, six);
  list.push_rect(box, with_alpha(colours.background, 0.95f * a), six);
  const core::Color dot = i < colors.size() ? colors[i] : core::Color::from_hex("#888888");
  list.push_rect({x + 8, y + 10, 8, 8}, with_alpha(dot, a), {4, 4, 4, 4});
  list.push_text(line1, {x + 20, y + 8, d, 16}, with_alpha(colours.text, a), 12);
  list.push_text(line2, {x + 8, y + 24, d, 16}, with_alpha(colours.text, 0.7f * a), 12);
}

void PieChartElement::build_display_list(lumbra2::render::DisplayList& list, const Rect& /*clip*/) {
  const Rect& b = bounds_;
  const PieGeometry g = geometry();
  dl::Radii radii{0, 0, 0, 0};
  if (fields.border_radius) {
    for (std::size_t k = 0; k < 4; ++k) {
      const zss::Dimension& d = (*fields.border_radius)[k];
      radii[k] = d.unit == zss::Dimension::Unit::Px ? d.value : (std::isfinite(b.width) ? d.value * b.width / 100 : 0);
    }
  }
  list.push_rect(b, fields.background_color.value_or(core::Color{0, 0, 0, 0}), radii);
  if (fields.box_shadow) {
    for (const core::Shadow& s : fields.box_shadow->items) list.push_shadow(b, s.color, s.blur, s.offset_x, s.offset_y, radii);
  }
  if (title) {
    const float size = g.font_size + 4;
    const float w = estimate_text_width(*title, size, text_measure);
    list.push_text_centered(*title, {b.x + (b.width - w) / 2, b.y + g.pt, w, g.font_size + 6},
                            fields.color.value_or(core::Color::from_hex("#1e293b")), size);
  }
  draw_slices(list, g);
  if (label_position != PieLabelPosition::None && animation.eased > 0.1f) draw_labels(list, g);
  if (legend_position != LegendPosition::None && !slices.empty()) {
    std::vector<std::string> labels;
    labels.reserve(slices.size());
    for (const PieSlice& s : slices) labels.push_back(s.label);
    const float top = legend_position == LegendPosition::Top ? b.y + g.pt + g.title_height
                                                             : b.y + b.height - g.pb - g.legend_height;
    legend_rects = charts::render::render_legend_items(list, {b.x + g.pl, top, g.plot_width, g.legend_height}, labels, colors,
                                               animation.visibility, g.font_size, resolved_label_color(),
                                               text_measure);
  }
  // `hovered` can point past the end after an update with fewer slices, hence the range test. The
  // tooltip fades in, but without a hovered slice it is not drawn, however high its amount still
  // is.
  if (show_tooltip && pointer && hovered && *hovered < slices.size() && animation.tooltip_amount > 0.01f) {
    draw_tooltip(list);
  }
}

// Tests the distance first and the angle second, against the same eased sweep that is painted. A
// slice of zero width cannot match, because its interval is empty.
std::optional<std::size_t> PieChartElement::slice_at(core::Point point) const {
  const PieGeometry g = geometry();
  const float dx = point.x - g.centre.x;
  const float dy = g.centre.y - point.y;
  const float d = std::hypot(dx, dy);
  if (d < g.inner_radius || d > g.radius) return std::nullopt;
  const float a = wrap_angle(std::atan2(dy, dx));
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (!animation.visible[i]) continue;
    const auto [start, end] = angles[i];
    const float sweep = (end - start) * animation.eased;
    // A slice drawn round the whole circle starts and ends at one angle.
    if (std::abs(sweep) >= kTau - 1e-4f) return i;
    const float s = wrap_angle(start);
    const float e = wrap_angle(start + sweep);
    // The start belongs to a slice and the end to the next. If the slice crosses angle 0 its
    // wrapped end is below its start: 180 to 450 degrees becomes 180 to 90, and 200 matches by the
    // first half of the test, 45 by the second.
    const bool inside = e >= s ? a >= s && a < e : a >= s || a < e;
    if (inside) return i;
  }
  return std::nullopt;
}

EventResult PieChartElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    // The rectangles come from an earlier build and the slices may have changed since, so both
    // lengths bound the loop. Only the target flips here; the angles follow at once and the
    // opacity over later frames.
    for (std::size_t i = 0; i < legend_rects.size() && i < slices.size(); ++i) {
      if (legend_rects[i].contains(down->position.x, down->position.y)) {
        animation.visible[i] = !animation.visible[i];
        break;
      }
    }
    compute_angles();
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    pointer = move->position;
    const bool inside = hit_test(move->position.x, move->position.y);
    // A move outside the bounds still clears the hover, though it returns Ignored.
    const std::optional<std::size_t> hit = inside ? slice_at(move->position) : std::nullopt;
    if (hit != hovered) {
      hovered = hit;
      animation.hovered = hit;
      ctx.dirty |= widget::kDirtyRender;
    }
    return inside ? EventResult::Handled : EventResult::Ignored;
  }
  return EventResult::Ignored;
}

bool PieChartElement::animate(widget::TickDuration tick) {
  const float dt = std::chrono::duration<float>(tick).count();
  // The entrance begins with the first animated frame, not with construction, and that same frame
  // already advances it. If none has played yet, switching `animated` on in a later update starts
  // one too.
  if (animated && !animation.started) {
    animation.started = true;
    animation.progress = 0;
    animation.eased = 0;
  }
  bool changed = animation.tick(tick);
  for (std::size_t i = 0; i < slice_hover.size(); ++i) {
    const float target = hovered == i ? 1.0f : 0.0f;
    float& amount = slice_hover[i];
    if (std::abs(amount - target) > 0.001f) {
      // Closes a fraction of the remaining gap each frame: 0.128 of it at 16 ms, and 0.4 from 50
      // ms on, so a long frame cannot overshoot.
      amount += (target - amount) * std::min(8 * dt, 0.4f);
      changed = true;
    } else {
      amount = target;
    }
  }
  if (!changed) return false;
  compute_angles();
  mark_dirty(widget::kDirtyRender);
  return true;
}

// Counts hidden slices too, unlike visible_total. The strict comparison keeps the first of equal
// values, and a total of 0 gives 0%.
std::optional<widget::AccessibilityInfo> PieChartElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::Group;
  if (slices.empty()) {
    info.label = "Pie chart (empty)";
    return info;
  }
  std::size_t largest = 0;
  double total = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    total += std::max(slices[i].value, 0.0);
    if (slices[i].value > slices[largest].value) largest = i;
  }
  const long long share = total > 0 ? std::llround(std::max(slices[largest].value, 0.0) / total * 100) : 0;
  info.label = "Pie chart: " + std::to_string(slices.size()) + " slices, largest: " + slices[largest].label + " (" +
               std::to_string(share) + "%)";
  return info;
}

}  // namespace lumbra2::widgets::charts
