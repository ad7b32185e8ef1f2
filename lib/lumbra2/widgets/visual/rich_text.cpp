/*
 * Breaks a list of styled runs into lines and draws them from the top down. layout() and
 * build_display_list() each measure the runs and compute the lines afresh, and they agree because
 * a wrapping layout stores its wrap width as the element's width, which drawing then wraps at. Run
 * widths come from the shared text measure if there is one, else from an estimate. With wrapping
 * off the width list stays empty, and both passes measure run by run instead.
 */
#include "lumbra2/widgets/visual/rich_text.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::visual {

namespace dl = render::display_list;

std::unique_ptr<widget::Element> RichText::create_element() const {
  return std::make_unique<RichTextElement>(*this);
}

bool RichText::can_update(const widget::Element& element) const {
  return dynamic_cast<const RichTextElement*>(&element) != nullptr;
}

void RichTextElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const RichText* text = widget::downcast_widget<RichText>(widget);
  if (!text) return;
  props = text->props;
  // New runs or sizes can move the line breaks, so a redraw alone would not do.
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

void RichTextElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // Overwrites the builder's width, so that wrap_width() has one place to look; a style without a
  // width leaves the builder's in force.
  if (fields.width) props.width = *fields.width;
}

float RichTextElement::span_width(text::TextMeasure* measure, const TextSpan& span, float default_size) {
  const float size = span.props.size.value_or(default_size);
  const std::size_t chars = support::utf8::char_count(span.props.text);
  if (measure) return measure->measure_text_width_styled(span.props.text, size, chars, span.props.bold, std::nullopt);
  // Counts characters rather than bytes, so multi-byte text is not overestimated: "abc" at 14
  // gives 3 × 14 × 0.6 = 25.2.
  return static_cast<float>(chars) * size * (span.props.bold ? 0.66f : 0.6f);
}

float RichTextElement::width_of(const TextSpan& span) const {
  return span_width(text_measure.get(), span, props.font_size);
}

float RichTextElement::size_of(const TextSpan& span) const { return span.props.size.value_or(props.font_size); }

std::vector<float> RichTextElement::run_widths() const {
  std::vector<float> widths;
  // Without wrapping the lines need no widths.
  if (!props.wrap) return widths;
  widths.reserve(props.spans.size());
  for (const TextSpan& span : props.spans) widths.push_back(width_of(span));
  return widths;
}

std::vector<RichTextElement::Line> RichTextElement::compute_lines(float max_width) const {
  return compute_lines(max_width, run_widths());
}

// widths must hold one entry per run when wrapping is on; with wrapping off it is not read. Widths
// of 60, 50 and 30 at 100 give two lines, since 60 + 50 is over and 50 + 30 is not.
std::vector<RichTextElement::Line> RichTextElement::compute_lines(float max_width,
                                                                  const std::vector<float>& widths) const {
  std::vector<Line> lines;
  if (props.spans.empty()) return lines;
  lines.emplace_back();
  float running = 0;
  for (std::size_t i = 0; i < props.spans.size(); ++i) {
    if (props.wrap) {
      const float w = widths[i];
      // Only a strictly greater sum breaks; a run wider than the line still
      // joins an empty one.
      if (running > 0 && running + w > max_width) {
        lines.emplace_back();
        running = 0;
      }
      running += w;
    }
    lines.back().push_back({i, 0, props.spans[i].props.text.size()});
  }
  return lines;
}

float RichTextElement::line_height_of(const Line& line) const {
  float largest = 0;
  // The largest run sets the height of the whole line: sizes 14 and 20 at a factor of 1.4 give 28.
  for (const LineEntry& entry : line) largest = std::max(largest, size_of(props.spans[entry.run]));
  return props.line_height * largest;
}

float RichTextElement::wrap_width(float max_width, const std::vector<float>& widths) const {
  if (!props.width) {
    if (std::isfinite(max_width) || !props.wrap) return max_width;
    // Wrapping with nothing to wrap at: one line, so the element stays finite.
    float sum = 0;
    // Added in the same order as compute_lines() adds them, so its running sum ends at exactly
    // this value and no break occurs.
    for (float w : widths) sum += w;
    return sum;
  }
  // Stays 0 for a percentage of an unlimited width, which puts each run that has a width on a line
  // of its own.
  float width = 0;
  if (props.width->unit == zss::Dimension::Unit::Px) {
    width = props.width->value;
  } else if (std::isfinite(max_width)) {
    width = props.width->value * max_width / 100.0f;
  }
  width = std::min(width, max_width);
  // min() keeps a NaN given as its first argument, so it is caught here and the maximum used.
  return std::isnan(width) ? max_width : width;
}

widget::Size RichTextElement::layout(const layout::Constraints& c) {
  // Each run is measured once a pass; nothing is kept between passes.
  const std::vector<float> widths = run_widths();
  const float wrap_at = wrap_width(c.max_width, widths);
  float height = 0, widest = 0;
  for (const Line& line : compute_lines(wrap_at, widths)) {
    height += line_height_of(line);
    float width = 0;
    for (const LineEntry& entry : line) width += widths.empty() ? width_of(props.spans[entry.run]) : widths[entry.run];
    widest = std::max(widest, width);
  }
  // A paragraph without runs still takes up one line, 14 × 1.4 = 19.6 high by default.
  if (height == 0) height = props.font_size * props.line_height;
  // Wrapping claims the full wrap width even if the lines are shorter; otherwise the element is as
  // wide as its one line. Both are held to the maximum.
  widget::Size size{std::min(props.wrap ? wrap_at : widest, c.max_width), std::min(height, c.max_height)};
  if (std::isnan(size.width)) size.width = c.max_width;
  if (std::isnan(size.height)) size.height = c.max_height;
  return store_size(size);
}

void RichTextElement::build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) {
  if (props.spans.empty()) return;
  const core::Color base = fields.color.value_or(props.color);
  float top = bounds_.y;
  const std::vector<float> widths = run_widths();
  // bounds_.width is what layout() stored, so layout has to run first for the breaks to match the
  // measured height.
  for (const Line& line : compute_lines(bounds_.width, widths)) {
    const float height = line_height_of(line);
    float x = bounds_.x;
    for (const LineEntry& entry : line) {
      const TextSpan& span = props.spans[entry.run];
      const float size = size_of(span);
      const core::Color colour = span.props.color.value_or(base);
      const float width = widths.empty() ? width_of(span) : widths[entry.run];
      // Centres the run's font size in the line: a 14 run in a 28-high line starts 7 below the
      // line's top.
      const float text_top = top + (height - size) * 0.5f;
      const std::string_view text = std::string_view(span.props.text).substr(entry.start, entry.end - entry.start);
      list.push_text_aligned(text, {x, text_top, width, 0}, colour, size,
                             dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle),
                             dl::TextDecoration::None, span.props.bold ? 700 : 400);
      // One pixel thick, one pixel below the run's font-size box, and in the run's own colour.
      if (span.props.underline) list.push_rect({x, text_top + size + 1, width, 1}, colour, {0, 0, 0, 0});
      x += width;
    }
    top += height;
  }
}

}  // namespace lumbra2::widgets::visual
