#pragma once
// RichText: a short paragraph of styled runs (size, colour, weight,
// underline) laid left to right. With wrapping on, a line breaks only
// between whole runs; a run is never split. Display only: no input, no
// selection, no background.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::visual {

// One run, drawn as one piece.
class TextSpan {
 public:
  struct Props {
    std::string text;
    std::optional<float> size;        // unset: the paragraph's font size
    std::optional<core::Color> color;  // unset: the paragraph's colour
    bool bold = false;
    bool underline = false;
    friend bool operator==(const Props&, const Props&) = default;
  };

  explicit TextSpan(std::string text) { props.text = std::move(text); }

  TextSpan color(core::Color color) && {
    props.color = color;
    return std::move(*this);
  }
  TextSpan size(float size) && {
    props.size = size;
    return std::move(*this);
  }
  TextSpan bold(bool bold) && {
    props.bold = bold;
    return std::move(*this);
  }
  TextSpan underline(bool underline) && {
    props.underline = underline;
    return std::move(*this);
  }

  friend bool operator==(const TextSpan&, const TextSpan&) = default;

  Props props;
};

class RichText final : public Widget {
 public:
  struct Props {
    std::vector<TextSpan> spans;
    std::optional<zss::Dimension> width;  // the wrap width; a style's `width` overrides it
    core::Color color = core::Color::from_hex("#1F2937");
    float font_size = 14;
    float line_height = 1.4f;  // times a line's largest font size
    bool wrap = true;
  };

  RichText() = default;

  // Appends a run of `text` styled by `style`, which gets the plain run.
  template <class F>
  RichText span(std::string text, F&& style) && {
    props.spans.push_back(std::forward<F>(style)(TextSpan(std::move(text))));
    return std::move(*this);
  }
  RichText text(std::string text) && {
    props.spans.emplace_back(std::move(text));
    return std::move(*this);
  }
  RichText color(core::Color color) && {
    props.color = color;
    return std::move(*this);
  }
  RichText font_size(float size) && {
    props.font_size = size;
    return std::move(*this);
  }
  RichText line_height(float factor) && {
    props.line_height = factor;
    return std::move(*this);
  }
  RichText wrap(bool wrap) && {
    props.wrap = wrap;
    return std::move(*this);
  }
  RichText width(zss::Dimension width) && {
    props.width = width;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class RichTextElement final : public WidgetElement {
 public:
  // A piece of a line: run index and the byte range drawn (always the whole
  // run here).
  struct LineEntry {
    std::size_t run = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const LineEntry&, const LineEntry&) = default;
  };
  using Line = std::vector<LineEntry>;

  explicit RichTextElement(const RichText& text) : props(text.props) {}

  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  std::string_view element_type_name() const override { return "RichText"; }

  // The run's width at its size (else `default_size`): measured when a
  // measure is at hand, else estimated from its character count.
  [[nodiscard]] static float span_width(text::TextMeasure* measure, const TextSpan& span, float default_size);
  // The lines at `max_width`, broken only between runs.
  [[nodiscard]] std::vector<Line> compute_lines(float max_width) const;

  RichText::Props props;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float width_of(const TextSpan& span) const;
  // Every run's width when wrapping (the breaks need them), else none.
  [[nodiscard]] std::vector<float> run_widths() const;
  [[nodiscard]] std::vector<Line> compute_lines(float max_width, const std::vector<float>& widths) const;
  [[nodiscard]] float size_of(const TextSpan& span) const;
  [[nodiscard]] float line_height_of(const Line& line) const;
  [[nodiscard]] float wrap_width(float max_width, const std::vector<float>& widths) const;
};

}  // namespace lumbra2::widgets::visual
