#pragma once
// Drives one popup-list element (dropdown, combobox, multi-select) directly:
// laid out at a place in a window of a given height, fed events with a
// fresh context each time (the last one kept to read its overlay requests),
// and a measurer that knows the widths of some texts.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/context.hpp"
#include "support/utf8.hpp"

namespace lumbra2::testing {

// The widths of the texts in `widths`; other texts `advance` a character.
// A hit lands on the nearest boundary at `advance` per character.
class TableMeasure final : public widget::TextMeasure {
 public:
  explicit TableMeasure(std::map<std::string, float, std::less<>> widths, float advance = 10)
      : widths_(std::move(widths)), advance_(advance) {}
  float measure_text_width(std::string_view text, float size, std::size_t max_chars) override {
    return measure_text_width_styled(text, size, max_chars, false, std::nullopt);
  }
  float measure_text_width_styled(std::string_view text, float, std::size_t max_chars, bool,
                                  std::optional<std::string_view>) override {
    ++measured;
    if (const auto it = widths_.find(text); it != widths_.end()) return it->second;
    return advance_ * static_cast<float>(std::min(max_chars, support::utf8::char_count(text)));
  }
  std::size_t hit_test_char(std::string_view text, float, float x) override {
    const std::size_t n = support::utf8::char_count(text);
    if (!(x > 0)) return 0;
    return std::min(n, static_cast<std::size_t>(x / advance_ + 0.5f));
  }
  std::size_t hit_test_char_styled(std::string_view text, float size, float x,
                                   std::optional<std::string_view>) override {
    return hit_test_char(text, size, x);
  }

  std::size_t measured = 0;  // texts measured so far

 private:
  std::map<std::string, float, std::less<>> widths_;
  float advance_;
};

// Events for one element, each with a fresh context that has the window,
// the measurer and the modifiers.
struct PopupEvents {
  bool send(const input::Event& event) {
    ctx = widget::EventContext{};
    ctx.viewport = window;
    ctx.text_measure = measure;
    ctx.modifiers = mods;
    return target->handle_event(event, ctx);
  }
  bool move(float x, float y) { return send(input::MouseMove{input::Point{x, y}}); }
  bool press(float x, float y) { return send(input::MouseDown{input::MouseButton::Left, input::Point{x, y}}); }
  bool wheel(float delta, float x = 0, float y = 0) { return send(input::MouseWheel{delta, 0, input::Point{x, y}}); }
  bool key(input::Key k) { return send(input::KeyDown{k}); }
  // One event per character; true when every one was handled.
  bool type(std::string_view text) {
    bool all = true;
    for (std::size_t i = 0; i < text.size(); i = support::utf8::next_boundary(text, i)) {
      const std::optional<support::utf8::Decoded> c = support::utf8::decode(text, i);
      all &= send(input::CharInput{c ? c->code_point : U'?'});
    }
    return all;
  }
  render::DisplayList draw() const {
    render::DisplayList list;
    target->build_display_list(list, {0, 0, window.width, window.height});
    return list;
  }
  // The texts of the overlay layers, in order.
  std::vector<std::string> overlay_texts() const {
    std::vector<std::string> out;
    const render::DisplayList list = draw();
    for (const auto& layer : list.overlays()) {
      for (const auto& c : layer) {
        if (const auto* t = std::get_if<render::display_list::Text>(&c)) out.push_back(t->text);
      }
    }
    return out;
  }

  widget::Element* target = nullptr;
  std::shared_ptr<widget::TextMeasure> measure;
  widget::Size window{800, 800};
  widget::EventContext ctx;  // of the last event
  input::Modifiers mods;
};

template <class E>
struct PopupRig : PopupEvents {
  template <class W>
  explicit PopupRig(const W& builder, std::shared_ptr<widget::TextMeasure> m = nullptr) : e(builder) {
    measure = std::move(m);
    e.text_measure = measure;
    target = &e;
  }
  PopupRig(const PopupRig&) = delete;
  PopupRig& operator=(const PopupRig&) = delete;

  // Lays the element out under `max_width` and puts it at (x, y).
  void place(float x, float y, float max_width = 400) {
    (void)e.layout({max_width, window.height, 0, max_width, 0, window.height});
    e.set_position(x, y);
  }

  E e;
};

}  // namespace lumbra2::testing
