#pragma once
// Checkbox: a 20 x 20 box with a check mark and an optional label to its
// right. The value flips on the press; the colours glide after each flip
// and the mark grows with an eased progress.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/input/switch_element.hpp"

namespace lumbra2::widgets::input {

class Checkbox final : public Widget {
 public:
  struct Props {
    std::optional<std::string> label;
    std::optional<SharedCallback<bool>> on_change;
    bool checked = false;
    bool disabled = false;
  };

  // No label, no callback, enabled.
  explicit Checkbox(bool checked) { props.checked = checked; }

  Checkbox label(std::string text) &&;
  Checkbox disabled(bool disabled) &&;
  template <class F>
  Checkbox on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class CheckboxElement final : public SwitchElement {
 public:
  static constexpr float kBox = 20;
  static constexpr float kGap = 8;

  explicit CheckboxElement(const Checkbox& checkbox);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void set_position(float x, float y) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Checkbox"; }
  void start_transition_to_current_state() override;

  [[nodiscard]] float check_progress() const { return check_progress_; }
  [[nodiscard]] const std::optional<std::string>& label() const { return label_; }
  [[nodiscard]] const Rect& box_rect() const { return box_rect_; }
  // Fill and border drawn now.
  [[nodiscard]] std::pair<core::Color, core::Color> box_colours() const;

 protected:
  bool accent_fallback() const override { return true; }

 private:
  // The box fill, the border colour and the accent of the style.
  struct Palette {
    core::Color fill, border, accent;
  };
  [[nodiscard]] Palette palette() const;
  // Fill and border at rest in the current state; the checked state's
  // from `checked_colours` when asked and present, else the accent.
  [[nodiscard]] std::pair<core::Color, core::Color> state_colours(const Palette& p, bool with_checked_colours) const;
  [[nodiscard]] float label_width() const;
  [[nodiscard]] float label_size() const { return fields.font_size.value_or(14); }

  std::optional<std::string> label_;
  Rect box_rect_;
  float check_progress_;
};

}  // namespace lumbra2::widgets::input
