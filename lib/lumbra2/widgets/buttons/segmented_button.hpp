#pragma once
// SegmentedButton: one rounded, bordered bar of mutually exclusive
// segments. The selected one is filled with the accent colour, the one
// under the pointer or a press is tinted; a click on another segment, or
// Left and Right while focused, moves the selection and reports it. Its
// colours come straight from the style record: no transitions.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::buttons {

struct Segment {
  std::string label;
  std::optional<std::string> icon;  // drawn before the label

  Segment(std::string label) : label(std::move(label)) {}  // NOLINT: a text is a segment
  Segment(const char* label) : label(label) {}              // NOLINT
  Segment(std::string label, std::optional<std::string> icon) : label(std::move(label)), icon(std::move(icon)) {}
  friend bool operator==(const Segment&, const Segment&) = default;
};

class SegmentedButton final : public Widget {
 public:
  struct Props {
    std::vector<Segment> segments;
    std::size_t selected_index = 0;
    std::optional<SharedCallback<std::size_t>> on_change;
    bool disabled = false;
  };

  // Texts become segments with no icon.
  explicit SegmentedButton(std::vector<Segment> segments) { props.segments = std::move(segments); }

  // Called with the index after a change, or on Enter or Space.
  template <class F>
  SegmentedButton on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }
  SegmentedButton selected_index(std::size_t index) && {
    props.selected_index = index;
    return std::move(*this);
  }
  SegmentedButton disabled(bool disabled) && {
    props.disabled = disabled;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class SegmentedButtonElement final : public WidgetElement {
 public:
  explicit SegmentedButtonElement(const SegmentedButton& button);

  // The builder's index replaces the one a click or a key set.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  widget::ExplicitDimensions explicit_dimensions(float width, float height) const override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "SegmentedButton"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  // The segment under window x; the last one where `widths` runs out.
  [[nodiscard]] std::optional<std::size_t> index_at_x(float x) const;
  [[nodiscard]] const std::vector<float>& widths() const { return widths_; }
  [[nodiscard]] std::size_t selected_index() const { return props_.selected_index; }
  [[nodiscard]] const std::vector<Segment>& segments() const { return props_.segments; }
  [[nodiscard]] std::optional<std::size_t> hovered_index() const { return hovered_; }
  [[nodiscard]] std::optional<std::size_t> pressed_index() const { return pressed_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float text_width(const Segment& segment) const;
  EventResult select(std::size_t index, EventContext& ctx);

  std::optional<std::size_t> hovered_;
  std::optional<std::size_t> pressed_;
  SegmentedButton::Props props_;
  std::vector<float> widths_;
  float segment_padding_ = 16;
};

}  // namespace lumbra2::widgets::buttons
