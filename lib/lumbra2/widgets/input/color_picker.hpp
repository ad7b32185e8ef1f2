#pragma once
// ColorPicker: a field with a swatch and the colour's code (or a custom
// trigger) that opens a panel with a saturation/value square, a hue bar,
// red, green and blue sliders, a hexadecimal box and a preview. Also the
// ColorValue the pages keep, with its hexadecimal and HSV forms.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::input {

namespace ev = ::lumbra2::input;

// Hue in degrees 0..360, saturation and value 0..1.
struct Hsv {
  float hue = 0;
  float saturation = 0;
  float value = 0;
  friend bool operator==(const Hsv&, const Hsv&) = default;
};

// sRGB channel bytes as a hexadecimal code writes them.
struct ColorValue {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // Any number of leading "#", then exactly RRGGBB or RRGGBBAA; a pair may
  // be "+" and one digit. Anything else is no colour.
  [[nodiscard]] static std::optional<ColorValue> from_hex(std::string_view text);
  // "#RRGGBB" in upper case; alpha is not written.
  [[nodiscard]] std::string to_hex() const;
  [[nodiscard]] Hsv to_hsv() const;
  // Opaque; channels rounded half away from zero.
  [[nodiscard]] static ColorValue from_hsv(const Hsv& hsv);
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

class ColorPicker final : public Widget {
 public:
  struct Props {
    std::optional<zss::Dimension> width;  // absent: automatic, 260
    std::optional<SharedCallback<ColorValue>> on_change;
    ColorValue color;
  };

  explicit ColorPicker(ColorValue color) { props.color = color; }

  ColorPicker width(std::optional<zss::Dimension> width) &&;
  template <class F>
  ColorPicker on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }
  // A trigger drawn in place of the built-in field.
  template <containers::IntoWidget T>
  ColorPicker child(T&& child) && {
    trigger = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  Props props;
  containers::BoxedWidget trigger;
};

class ColorPickerElement final : public WidgetElement {
 public:
  enum class Drag : std::uint8_t { None, Square, Hue };

  static constexpr float kPanelWidth = 260;
  static constexpr float kPanelHeight = 386;

  explicit ColorPickerElement(const ColorPicker& picker);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  std::string_view element_type_name() const override { return "ColorPicker"; }

  // The panel's rectangle in window coordinates, by the stored direction.
  [[nodiscard]] Rect panel_rect() const;

  [[nodiscard]] const ColorValue& color() const { return color_; }
  [[nodiscard]] Hsv hsv() const { return hsv_; }
  [[nodiscard]] const std::string& hex_text() const { return hex_text_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }
  [[nodiscard]] Drag drag() const { return drag_; }

 private:
  // Takes a colour given from outside: the triple and the text follow it.
  void take_color(const ColorValue& color);
  // After a change of the triple: the colour and the text follow it.
  void follow_hsv();
  void fire_change();
  void drag_to(ev::Point p);
  EventResult press(ev::Point p, EventContext& ctx);
  // An edit of the hexadecimal box: the colour follows when the text reads.
  EventResult edited(EventContext& ctx);
  EventResult type(char32_t c, EventContext& ctx);
  EventResult erase(EventContext& ctx);
  void draw_panel(render::DisplayList& list);

  std::string hex_text_;
  std::optional<zss::Dimension> width_;
  std::optional<SharedCallback<ColorValue>> on_change_;
  ColorValue color_;
  Hsv hsv_;
  // The square's 16 x 16 cell colours depend on the hue alone: kept for the
  // hue they were made for, so a drag in the square only draws them.
  std::array<core::Color, 256> cells_{};
  std::optional<float> cells_hue_;
  bool has_child_ = false;
  bool open_ = false;
  bool open_upward_ = false;
  Drag drag_ = Drag::None;
};

}  // namespace lumbra2::widgets::input
