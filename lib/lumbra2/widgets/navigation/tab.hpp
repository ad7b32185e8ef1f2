#pragma once
// Tab: one clickable header of a tab strip, bound to the strip's selected
// index signal. A click (or Enter and Space while focused) writes its index
// into the signal; every tab of the strip compares the signal with its own
// index and draws itself selected (an accent indicator) or not (a thin
// bottom line). An optional icon, count badge and close box.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/core/color.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::navigation {

class Tab final : public Widget {
 public:
  struct Props {
    std::string label;
    std::optional<std::string> icon;
    std::size_t index = 0;
    signal::RwSignal<std::size_t> selected;
    std::optional<SharedCallback<std::size_t>> on_close;
    std::optional<std::string> badge;
    std::optional<core::Color> badge_color;
    bool disabled = false;
    bool closable = false;
  };

  Tab(std::string label, std::size_t index, signal::RwSignal<std::size_t> selected);

  Tab icon(std::string glyph) && {
    props.icon = std::move(glyph);
    return std::move(*this);
  }
  // "0" and an empty text remove the badge.
  Tab badge(std::string text) && {
    if (text.empty() || text == "0") {
      props.badge.reset();
    } else {
      props.badge = std::move(text);
    }
    return std::move(*this);
  }
  Tab badge_color(const core::Color& color) && {
    props.badge_color = color;
    return std::move(*this);
  }
  Tab disabled(bool disabled) && {
    props.disabled = disabled;
    return std::move(*this);
  }
  Tab closable(bool closable) && {
    props.closable = closable;
    return std::move(*this);
  }
  // Called with the tab's index when its close box is clicked.
  template <class F>
  Tab on_close(F f) && {
    props.on_close.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class TabElement final : public WidgetElement {
 public:
  explicit TabElement(const Tab& tab);

  // Takes the options, re-reads the signal; a changed badge also relayouts.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void set_position(float x, float y) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  // Follows the signal and advances the style transitions.
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Tab"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  [[nodiscard]] const Tab::Props& props() const { return props_; }
  [[nodiscard]] const std::optional<Rect>& close_box() const { return close_box_; }
  [[nodiscard]] bool close_hovered() const { return close_hovered_; }
  [[nodiscard]] bool has_focus() const { return has_focus_; }
  [[nodiscard]] std::optional<float> indicator_height() const { return indicator_height_; }
  [[nodiscard]] std::optional<float> indicator_inset() const { return indicator_inset_; }
  // The pill's width: the badge text at 11 plus 14, at least 18; 0 without
  // a badge.
  [[nodiscard]] float badge_width() const;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(14); }
  [[nodiscard]] float label_width() const;
  EventResult select(EventContext& ctx);

  Tab::Props props_;
  std::optional<Rect> close_box_;
  std::optional<float> indicator_height_;
  std::optional<float> indicator_inset_;
  bool close_hovered_ = false;
  // Kept apart from the pseudo-state: focus starts no style transition.
  bool has_focus_ = false;
};

}  // namespace lumbra2::widgets::navigation
