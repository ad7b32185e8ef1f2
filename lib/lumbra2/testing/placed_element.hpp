#pragma once
// One element made from a widget, laid out under a width, placed at a point
// of a window and fed events directly, keeping the context of the last one
// (its overlay, cursor and dirty requests).
#include <chrono>
#include <memory>
#include <string_view>

#include "lumbra2/input/events.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/widget.hpp"

namespace lumbra2::testing {

struct PlacedElement {
  PlacedElement(const widget::Widget& widget, widget::Point at, widget::Size window = {1280, 800},
                float max_width = 400)
      : element(widget.create_element()), window(window) {
    (void)element->layout({max_width, window.height, 0, max_width, 0, window.height});
    element->set_position(at.x, at.y);
  }

  bool send(const input::Event& event) {
    ctx = widget::EventContext{};
    ctx.viewport = window;
    return element->handle_event(event, ctx);
  }
  bool move(float x, float y) { return send(input::MouseMove{{x, y}}); }
  bool press(float x, float y) { return send(input::MouseDown{input::MouseButton::Left, {x, y}}); }
  bool release(float x, float y) { return send(input::MouseUp{input::MouseButton::Left, {x, y}}); }
  bool key(input::Key k) { return send(input::KeyDown{k}); }
  // Each byte as one character.
  void type(std::string_view text) {
    for (const char c : text) (void)send(input::CharInput{static_cast<char32_t>(static_cast<unsigned char>(c))});
  }
  bool tick(std::chrono::nanoseconds dt) { return element->animate(dt); }
  // The overlay area the last event asked for: x, y, width, height.
  [[nodiscard]] widget::Rect overlay() const {
    return {ctx.overlay_position.x, ctx.overlay_position.y, ctx.overlay_size.width, ctx.overlay_size.height};
  }
  template <class T>
  T& as() {
    return dynamic_cast<T&>(*element);
  }

  std::unique_ptr<widget::Element> element;
  widget::Size window;
  widget::EventContext ctx;  // of the last event
};

}  // namespace lumbra2::testing
