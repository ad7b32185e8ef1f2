#pragma once
// ProgressBar: a fraction from 0 to 1 as the filled part of a rounded
// track, with an optional percentage label above it, or an endless moving
// segment for work of unknown length.
#include <memory>
#include <optional>
#include <string_view>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::visual {

class ProgressBar final : public Widget {
 public:
  struct Props {
    float value = 0;  // 0..1
    bool indeterminate = false;
    bool show_label = false;
  };

  // The value held within 0..1; not a number gives 0.
  [[nodiscard]] static ProgressBar with_value(float value);

  ProgressBar indeterminate(bool on) && {
    props.indeterminate = on;
    return std::move(*this);
  }
  ProgressBar show_label(bool on) && {
    props.show_label = on;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ProgressBarElement final : public WidgetElement {
 public:
  explicit ProgressBarElement(const ProgressBar& bar) : props(bar.props) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  // Moves the segment half the width a second while indeterminate.
  bool animate(widget::TickDuration dt) override;
  std::string_view element_type_name() const override { return "ProgressBar"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  ProgressBar::Props props;
  float phase = 0;  // the segment's left end, a fraction of the width
};

}  // namespace lumbra2::widgets::visual
