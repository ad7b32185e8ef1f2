#pragma once
// PopupMenu: the context menu. Entries with an optional icon and shortcut,
// separators and disabled entries, placed at a point or below an anchor
// rectangle and kept inside the window; chosen with the mouse or the
// keyboard. It captures every event while open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widgets/overlay/overlay_element.hpp"

namespace lumbra2::widgets::overlay {

struct MenuItem {
  std::string id;
  std::string label;
  std::optional<std::string> icon;
  std::optional<std::string> shortcut;
  bool disabled = false;
  bool separator = false;

  // Sets the icon, replacing an earlier one (the field holds the name
  // `icon`).
  MenuItem with_icon(std::string_view glyph) && {
    icon = std::string(glyph);
    return std::move(*this);
  }
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

enum class MenuPlacement : std::uint8_t { AtPoint, BelowLeft, BelowRight };

class PopupMenu final : public Widget {
 public:
  struct Props {
    std::vector<MenuItem> items;
    signal::RwSignal<::lumbra2::input::Point> position = signal::use_signal(::lumbra2::input::Point{0, 0});
    signal::RwSignal<Rect> anchor = signal::use_signal(Rect{});
    signal::RwSignal<bool> open = signal::use_signal(false);
    std::optional<SharedCallback<std::string_view>> on_select;
    float min_width = 180;
    MenuPlacement placement = MenuPlacement::AtPoint;
  };

  PopupMenu() = default;

  PopupMenu items(std::vector<MenuItem> items) &&;
  template <class F>
  PopupMenu on_select(F f) && {
    props.on_select.emplace(std::move(f));
    return std::move(*this);
  }
  PopupMenu open(signal::RwSignal<bool> open) &&;
  PopupMenu anchor(signal::RwSignal<Rect> anchor) &&;
  PopupMenu position(signal::RwSignal<::lumbra2::input::Point> position) &&;
  PopupMenu placement(MenuPlacement placement) &&;
  PopupMenu min_width(float width) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class PopupMenuElement final : public OverlayElement {
 public:
  explicit PopupMenuElement(const PopupMenu& menu);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  std::optional<widget::OverlayRequest> overlay_request() const override;
  std::string_view element_type_name() const override { return "PopupMenu"; }
  void set_content_size(float width, float height) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  [[nodiscard]] float estimate_text_width(std::string_view text, float font_size) const;
  [[nodiscard]] Rect menu_rect() const;
  // The highlighted entry; one past the end counts as none.
  [[nodiscard]] std::optional<std::size_t> highlighted() const;
  [[nodiscard]] const std::vector<MenuItem>& items() const { return items_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float menu_width() const;
  // The selectable entry under p in a menu at `menu`.
  [[nodiscard]] std::optional<std::size_t> entry_at(const Rect& menu, ::lumbra2::input::Point p) const;
  [[nodiscard]] bool selectable(std::size_t i) const;
  void close(EventContext& ctx);
  void choose(std::size_t i, EventContext& ctx);
  void highlight(std::optional<std::size_t> i, EventContext& ctx);

  std::vector<MenuItem> items_;
  signal::RwSignal<::lumbra2::input::Point> position_;
  signal::RwSignal<Rect> anchor_;
  std::optional<SharedCallback<std::string_view>> on_select_;
  float min_width_;
  MenuPlacement placement_;
  std::optional<std::size_t> highlighted_;
  mutable std::optional<float> cached_width_;
  // The sum of the entries' heights, kept with the width: pointer moves
  // over a long menu need the rectangle for every event.
  mutable std::optional<float> cached_height_;
  std::optional<core::Color> popup_background_;
  std::optional<core::Color> popup_color_;
  std::optional<core::Color> popup_border_;
  std::optional<core::Color> popup_hover_background_;
  std::optional<core::Color> popup_hover_color_;
};

}  // namespace lumbra2::widgets::overlay
