/*
 * Lays out and paints a row of steps in one of several styles and reports clicks on them. Layout
 * measures the texts and stores one box per step, relative to the element's origin; painting and
 * pointer handling both read those boxes, so they depend on a layout having run. The variant and
 * the step states are not stored but worked out from the classes, the current index and the
 * disabled list when needed. Pills have their own layout branch and drawing method, while the
 * other variants share a path built around circles. Hovering is the only state the element changes
 * by itself; progress comes in through new props.
 */
#include "lumbra2/widgets/navigation/stepper.hpp"

#include <algorithm>
#include <cstdio>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

constexpr std::string_view kCheck = "\xee\x97\x8a";  // U+E5CA of the icon font
constexpr core::Color kWhite{1, 1, 1, 1};
constexpr core::Color kClear{0, 0, 0, 0};

// Indexed by the enum's value, so the names must stay in the order of StepState; the assertion
// below checks the length, not the order.
constexpr std::array<std::string_view, 4> kStateNames = {"done", "active", "pending", "disabled"};
static_assert(kStateNames.size() == static_cast<std::size_t>(StepState::Disabled) + 1);

// The colours and sizes every variant reads from the style.
struct Look {
  float f;       // label size
  float d;       // circle diameter
  float w;       // ring width
  std::uint16_t weight;
  core::Color a;  // done and active
  core::Color g;  // pending rings and connectors
  core::Color t;  // text
  core::Color bg;
};

// Layout and both drawing methods take their sizes from here, so a fallback changed in this one
// place changes measuring and painting together.
Look look_of(const zss::ZssFields& fields) {
  return {fields.font_size.value_or(13),
          fields.icon_size.value_or(32),
          fields.border_width.value_or(2),
          fields.font_weight.value_or(400),
          fields.accent_color.value_or(core::Color::from_hex("#6366F1")),
          fields.border_color.value_or(core::Color::from_hex("#D1D5DB")),
          fields.color.value_or(core::Color::from_hex("#1F2937")),
          fields.background_color.value_or(core::Color::from_hex("#F3F4F6"))};
}

std::string two_digits(std::size_t n) {
  // Room for the 20 digits of the largest 64-bit value and the terminator. The width is a minimum:
  // 3 gives "03", 12 gives "12" and 100 gives "100".
  char text[24];
  std::snprintf(text, sizeof text, "%02zu", n);
  return text;
}

}  // namespace

std::string_view to_string(StepperVariant variant) {
  // Relies on the table listing the variants in enum order, as the value is used directly as the
  // index.
  return kStepperVariants[static_cast<std::size_t>(variant)].second;
}

std::string_view to_string(StepState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::unique_ptr<widget::Element> Stepper::create_element() const { return std::make_unique<StepperElement>(*this); }

bool Stepper::can_update(const widget::Element& element) const {
  return dynamic_cast<const StepperElement*>(&element) != nullptr;
}

void StepperElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Stepper* stepper = widget::downcast_widget<Stepper>(widget);
  if (!stepper) return;
  // The boxes still belong to the old steps until the next layout, which is why the drawing
  // methods bound their loops by both counts.
  props_ = stepper->props;
  mark_dirty(widget::kDirtyAll);
}

void StepperElement::set_classes(std::vector<std::string> next) {
  classes = std::move(next);
  mark_dirty(widget::kDirtyAll);
}

StepperVariant StepperElement::detected_variant() const {
  // The classes form the outer loop, so their order decides, not the table's: "icon" followed by
  // "pill" gives Icon although Pill comes first in the table.
  for (const std::string& name : classes) {
    for (const auto& [variant, variant_name] : kStepperVariants) {
      if (name == variant_name) return variant;
    }
  }
  return StepperVariant::Numbered;
}

StepState StepperElement::state_of(std::size_t step) const {
  // Tested first so that a disabled step stays disabled even when it lies before the current one
  // or is the current one. Duplicate or out-of-range entries in the list do no harm, as it is only
  // searched.
  if (std::find(props_.disabled_steps.begin(), props_.disabled_steps.end(), step) != props_.disabled_steps.end()) {
    return StepState::Disabled;
  }
  // With current 2 and four steps, 0 and 1 are done, 2 is active and 3 is pending. A current index
  // equal to the step count leaves no active step: all that are not disabled are done.
  if (step < props_.current) return StepState::Done;
  return step == props_.current ? StepState::Active : StepState::Pending;
}

float StepperElement::measure_text(std::string_view text, float size, bool bold) const {
  return text_width(text_measure.get(), text, size, bold, fields.font_family, size * 0.6f);
}

Size StepperElement::layout(const layout::Constraints& c) {
  // The branches below append, so boxes left from an earlier layout would shift the indices that
  // drawing and hit testing use.
  rects_.clear();
  const Look k = look_of(fields);
  const float small = 0.85f * k.f;
  const StepperVariant variant = detected_variant();
  const std::size_t n = props_.steps.size();

  if (variant == StepperVariant::Pill) {
    // The left padding counts for both sides, and the top padding likewise for top and bottom;
    // draw_pills insets the text by the same values.
    const float h_pad = 2 * fields.padding_left.value_or(16);
    const float v_pad = 2 * fields.padding_top.value_or(8);
    // The extra 12 is the width of the separator that draw_pills puts between two pills, so the
    // default is 16 + 12 = 28.
    const float gap = fields.gap ? *fields.gap + 12 : 28;
    float x = 0;
    float tallest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const StepInfo& s = props_.steps[i];
      const float label = measure_text(s.label, k.f, true);
      Rect r{x, 0, label + h_pad, k.f + v_pad};
      if (s.description) {
        r.width = std::max(label, measure_text(*s.description, small, false)) + h_pad;
        // With the default sizes a pill is 13 + 16 = 29 high, and 13 + 11.05 + 16 + 4 = 44.05 with
        // a description.
        r.height = k.f + small + v_pad + 4;
      }
      rects_.push_back(r);
      tallest = std::max(tallest, r.height);
      // No gap follows the last pill, so x ends as the exact width of the row.
      x += r.width + (i + 1 < n ? gap : 0);
    }
    // Only the reported size is constrained; the boxes keep their natural widths and are not
    // shrunk to fit.
    return store_size({c.constrain_width(x), c.constrain_height(tallest)});
  }

  const float gap = fields.gap.value_or(16);
  std::vector<float> widths;
  bool any_description = false;
  bool any_status = false;
  for (const StepInfo& s : props_.steps) {
    any_description = any_description || s.description.has_value();
    any_status = any_status || s.status_text.has_value();
    if (variant == StepperVariant::Radio) {
      // The label stands beside the circle here, so the widths add up instead of taking the
      // larger: a 50 wide label with a 32 circle needs 90. Description and status text are skipped
      // because this variant does not draw them.
      widths.push_back(8 + k.d + measure_text(s.label, k.f, false));
      continue;
    }
    float w = std::max(k.d, measure_text(s.label, k.f, false));
    if (s.description) w = std::max(w, measure_text(*s.description, small, false));
    if (s.status_text) w = std::max(w, measure_text(*s.status_text, small, false));
    widths.push_back(w);
  }
  float natural_w = 0;
  for (float w : widths) natural_w += w;
  if (n > 1) natural_w += gap * static_cast<float>(n - 1);
  float natural_h = k.d;
  if (variant != StepperVariant::Radio) {
    natural_h += 6 + k.f;
    // A single step with a description raises the height of the whole row, since all boxes share
    // it: with default sizes 32 + 6 + 13 = 51 becomes 64.05.
    if (any_description) natural_h += 2 + small;
    if (any_status) natural_h += 2 + small;
  }
  // Without steps the sum above would still claim the height of a circle.
  if (n == 0) natural_h = 0;
  const Size size{c.constrain_width(natural_w), c.constrain_height(natural_h)};
  // When the constraints force more than the natural width, the steps share it in equal columns
  // and the gap drops out: 600 for three steps gives columns of 200 at 0, 200 and 400. Otherwise
  // each box keeps its own width and the gap separates them.
  if (variant != StepperVariant::Radio && size.width > natural_w && n >= 2) {
    const float column = size.width / static_cast<float>(n);
    for (std::size_t j = 0; j < n; ++j) rects_.push_back({static_cast<float>(j) * column, 0, column, natural_h});
  } else {
    float x = 0;
    for (float w : widths) {
      rects_.push_back({x, 0, w, natural_h});
      x += w + gap;
    }
  }
  return store_size(size);
}

void StepperElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  if (props_.steps.empty()) return;
  const StepperVariant variant = detected_variant();
  if (variant == StepperVariant::Pill) {
    draw_pills(list);
  } else {
    draw_circles(list, variant);
  }
}

void StepperElement::draw_circles(render::DisplayList& list, StepperVariant variant) const {
  const Look k = look_of(fields);
  const float d = k.d;
  const float small = 0.85f * k.f;
  // Steps and boxes can differ in number between an update and the next layout; the smaller count
  // keeps both indices in range.
  const std::size_t n = std::min(props_.steps.size(), rects_.size());
  const TextAlign top_centre = TextAlign::make(TextAlign::kCenter, TextAlign::kTop);
  const TextAlign centred = TextAlign::make(TextAlign::kCenter, TextAlign::kMiddle);
  // Boxes are stored relative to the element, while the display list takes positions that include
  // the origin of the bounds.
  const auto at = [&](std::size_t i) {
    const Rect& r = rects_[i];
    return Rect{bounds_.x + r.x, bounds_.y + r.y, r.width, r.height};
  };
  const auto centre = [&](std::size_t i) { return at(i).x + at(i).width / 2; };
  const float y = bounds_.y;

  // Connectors first, under the circles.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Connector i joins steps i and i + 1. With current 2, connectors 0 and 1 take the accent
    // colour and 2 stays grey; if step 2 is disabled, connector 1 turns grey as well.
    const core::Color colour = i < props_.current && state_of(i + 1) != StepState::Disabled ? k.a : k.g;
    if (variant == StepperVariant::Radio) {
      const float from = at(i).x + d + 4;
      const float to = at(i + 1).x - 4;
      list.push_rect({from, y + d / 2 - 1, std::max(to - from, 0.0f), 2}, colour, {0, 0, 0, 0});
    } else if (variant == StepperVariant::Icon) {
      const float from = centre(i) + d / 2 + 2;
      const float to = centre(i + 1) - d / 2 - 2;
      list.push_rect({from, y + d / 2 - 2, std::max(to - from, 0.0f), 4}, colour, {2, 2, 2, 2});
    } else {
      const float from = centre(i) + d / 2 + 4;
      const float to = centre(i + 1) - d / 2 - 4;
      // With columns of 200 and a circle of 32 the line runs from 120 to 280. Circles less than 8
      // apart would give a negative width, which the maximum turns into 0.
      list.push_rect({from, y + d / 2 - 1, std::max(to - from, 0.0f), 2}, colour, {0, 0, 0, 0});
    }
  }

  // Half the diameter as corner radius turns the square boxes below into circles.
  const float r = d / 2;
  const auto ring = [&](const Rect& circle, const core::Color& fill, const core::Color& colour) {
    list.push_rect_bordered(circle, fill, {r, r, r, r}, {colour, k.w});
  };
  const auto label = [&](std::string_view text, const Rect& box, const core::Color& colour, float size,
                         std::uint16_t weight, TextAlign align) {
    list.push_text_styled(text, box, colour, size, align, TextDecoration::None, weight, fields.font_family);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const StepInfo& step = props_.steps[i];
    const StepState state = state_of(i);
    const Rect col = at(i);
    const bool done = state == StepState::Done;
    const bool active = state == StepState::Active;
    const bool reached = done || active;
    const core::Color t_half = with_alpha(k.t, 0.5f);
    const core::Color t_faint = with_alpha(k.t, 0.3f);

    if (variant == StepperVariant::Radio) {
      const Rect circle{col.x, y, d, d};
      if (done) {
        list.push_rect(circle, k.a, {r, r, r, r});
        list.push_text_centered(kCheck, circle, kWhite, 0.5f * d);
      } else if (active) {
        list.push_rect(circle, k.a, {r, r, r, r});
        // At a diameter of 32 the dot is 12.8 wide and inset by 9.6 on each side; its radius of
        // 0.2 d is half its size, which makes it round.
        const float dot = 0.4f * d;
        list.push_rect({col.x + (d - dot) / 2, y + (d - dot) / 2, dot, dot}, kWhite, {0.2f * d, 0.2f * d, 0.2f * d, 0.2f * d});
      } else {
        ring(circle, kClear, k.g);
      }
      const core::Color ink = reached ? k.t : (state == StepState::Pending ? t_half : t_faint);
      // Takes off the circle and the 8 of spacing that layout added, which leaves the measured
      // label width.
      label(step.label, {col.x + d + 8, y + (d - k.f) / 2, col.width - d - 8, k.f + 2}, ink, k.f, k.weight,
            TextAlign::make(TextAlign::kLeft, TextAlign::kMiddle));
      continue;
    }

    // Centred in the column, so it stays above its label whether the column is as wide as its text
    // or stretched.
    const Rect circle{centre(i) - d / 2, y, d, d};
    const float below = y + d + 8;
    if (variant == StepperVariant::Numbered) {
      if (done) {
        list.push_rect(circle, k.a, {r, r, r, r});
        list.push_text_centered(kCheck, circle, kWhite, 0.45f * d);
      } else if (active) {
        ring(circle, with_alpha(k.a, 0.15f), k.a);
        list.push_text_centered(two_digits(i + 1), circle, k.a, 0.4f * d);
      } else if (state == StepState::Pending) {
        ring(circle, kClear, k.g);
        list.push_text_centered(two_digits(i + 1), circle, t_half, 0.4f * d);
      } else {
        ring(circle, kClear, with_alpha(k.g, 0.3f));
        list.push_text_centered(two_digits(i + 1), circle, t_faint, 0.4f * d);
      }
      const core::Color ink = reached ? k.t : (state == StepState::Pending ? t_half : t_faint);
      label(step.label, {col.x, below, col.width, k.f + 2}, ink, k.f, active ? 600 : k.weight, top_centre);
      if (step.description) {
        label(*step.description, {col.x, below + k.f + 4, col.width, small + 2}, t_half, small, k.weight, top_centre);
      }
    } else if (variant == StepperVariant::Icon) {
      core::Color fill = k.a;
      // Done and active steps share fill, glyph and label colour in this variant; only pending and
      // disabled ones replace them.
      core::Color glyph = fields.icon_color_selected.value_or(kWhite);
      if (state == StepState::Pending) {
        fill = k.bg;
        glyph = fields.icon_color.value_or(t_half);
      } else if (state == StepState::Disabled) {
        fill = with_alpha(k.bg, 0.3f);
        glyph = fields.icon_color_disabled.value_or(t_faint);
      }
      list.push_rect(circle, fill, {r, r, r, r});
      // The fallback number starts at 1 and has no leading zero, unlike the numbered variant.
      label(step.icon ? *step.icon : std::to_string(i + 1), circle, glyph, 0.45f * d, k.weight, centred);
      const core::Color ink = reached ? k.a : (state == StepState::Pending ? t_half : t_faint);
      label(step.label, {col.x, below, col.width, k.f + 2}, ink, k.f, 600, top_centre);
      if (step.description) {
        label(*step.description, {col.x, below + k.f + 4, col.width, small + 2}, t_half, small, k.weight, top_centre);
      }
    } else {
      // Status is the one variant left here, since build_display_list sends pills to draw_pills.
      if (done) {
        list.push_rect(circle, k.a, {r, r, r, r});
        list.push_text_centered(kCheck, circle, kWhite, 0.6f * d);
      } else if (active) {
        ring(circle, kClear, k.a);
        const float dot = d / 2;
        list.push_rect({circle.x + (d - dot) / 2, y + (d - dot) / 2, dot, dot}, k.a, {d / 4, d / 4, d / 4, d / 4});
      } else {
        ring(circle, kClear, state == StepState::Pending ? k.g : with_alpha(k.g, 0.3f));
      }
      // The caption goes above the label, and a description replaces the generated "Step 1"
      // instead of adding a line.
      const std::string caption = step.description ? *step.description : "Step " + std::to_string(i + 1);
      label(caption, {col.x, below, col.width, small + 2}, t_half, small, k.weight, top_centre);
      const float label_top = below + small + 4;
      // Pending and disabled steps have the same text colours here, so only the ring tells them
      // apart.
      label(step.label, {col.x, label_top, col.width, k.f + 2}, reached ? k.t : t_half, k.f, 600, top_centre);
      if (step.status_text) {
        const core::Color ink = done ? core::Color::from_hex("#10B981") : (active ? k.a : t_half);
        label(*step.status_text, {col.x, label_top + k.f + 4, col.width, small + 2}, ink, small, k.weight, top_centre);
      }
    }
  }
}

void StepperElement::draw_pills(render::DisplayList& list) const {
  const Look k = look_of(fields);
  const float small = 0.85f * k.f;
  const float p = fields.padding_left.value_or(16);
  const float q = fields.padding_top.value_or(8);
  std::array<float, 4> radii{6, 6, 6, 6};
  if (fields.border_radius) {
    for (std::size_t c = 0; c < 4; ++c) {
      const zss::Dimension& corner = (*fields.border_radius)[c];
      // Only pixel radii are used; a corner in another unit becomes square. The default of 6
      // applies only when the style sets no radius at all.
      radii[c] = corner.unit == zss::Dimension::Unit::Px ? corner.value : 0;
    }
  }
  const TextAlign left = TextAlign::make(TextAlign::kLeft, TextAlign::kMiddle);
  const std::size_t n = std::min(props_.steps.size(), rects_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const StepInfo& step = props_.steps[i];
    const Rect pill{bounds_.x + rects_[i].x, bounds_.y + rects_[i].y, rects_[i].width, rects_[i].height};
    const StepState state = state_of(i);
    // Left empty for disabled steps and for pending ones not under the pointer, which then get no
    // background.
    std::optional<core::Color> fill;
    core::Color ink = k.t;
    switch (state) {
      case StepState::Done:
        fill = with_alpha(k.a, 0.15f);
        ink = k.a;
        break;
      case StepState::Active:
        fill = k.a;
        ink = kWhite;
        break;
      case StepState::Pending:
        // An empty hovered index compares unequal to any step, so it needs no separate test.
        // Pending pills are the only place where hovering changes the drawing.
        if (hovered_ == i) {
          fill = k.bg;
        } else {
          ink = with_alpha(k.t, 0.5f);
        }
        break;
      case StepState::Disabled: ink = with_alpha(k.t, 0.3f); break;
    }
    if (fill) list.push_rect(pill, *fill, radii);
    list.push_text_styled(step.label, {pill.x + p, pill.y + q, pill.width - 2 * p, k.f + 2}, ink, k.f, left,
                          TextDecoration::None, 600, fields.font_family);
    if (step.description) {
      const core::Color desc = state == StepState::Active ? with_alpha(kWhite, 0.8f) : with_alpha(ink, 0.6f);
      list.push_text_styled(*step.description, {pill.x + p, pill.y + q + k.f + 4, pill.width - 2 * p, small + 2}, desc,
                            small, left, TextDecoration::None, k.weight, fields.font_family);
    }
    if (i + 1 < n) {
      // The separator's box starts 2 after the pill and is 12 wide; of the default gap of 28 that
      // leaves 14 before the next pill.
      list.push_text_centered("\xe2\x80\xba", {pill.x + pill.width + 2, pill.y, 12, pill.height}, k.g, k.f + 4);
    }
  }
}

EventResult StepperElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const std::optional<std::size_t> at = index_at(rects_, bounds_, move->position.x, move->position.y);
    // Movement within one step, or outside all of them, changes nothing and so asks for no redraw.
    if (at == hovered_) return EventResult::Ignored;
    hovered_ = at;
    // Hovering affects colours but no sizes, so painting again is enough and the boxes stay valid.
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
    const std::optional<std::size_t> at = index_at(rects_, bounds_, down->position.x, down->position.y);
    // The empty case must be tested first, as the state lookup dereferences the index. Done and
    // active steps do report clicks.
    if (!at || state_of(*at) == StepState::Disabled) return EventResult::Ignored;
    // The current index is left alone: progress shows only once the owner supplies a widget with a
    // new one, which arrives through update.
    call_if_set(props_.on_step_click, *at);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

}  // namespace lumbra2::widgets::navigation
