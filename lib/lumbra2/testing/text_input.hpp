#pragma once
// Stand-ins for the text services a text element reaches through its
// context (a measurer giving every character one width, a clipboard in
// memory) and a rig that feeds a text element events with them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/context.hpp"
#include "support/utf8.hpp"

namespace lumbra2::testing {

// Every character `advance` wide, whatever the size, weight or family.
class FixedMeasure final : public widget::TextMeasure {
 public:
  explicit FixedMeasure(float advance) : advance_(advance) {}
  float measure_text_width(std::string_view text, float size, std::size_t max_chars) override {
    return measure_text_width_styled(text, size, max_chars, false, std::nullopt);
  }
  float measure_text_width_styled(std::string_view text, float, std::size_t max_chars, bool,
                                  std::optional<std::string_view>) override {
    return advance_ * static_cast<float>(std::min(max_chars, support::utf8::char_count(text)));
  }
  std::size_t hit_test_char(std::string_view text, float size, float x) override {
    return hit_test_char_styled(text, size, x, std::nullopt);
  }
  std::size_t hit_test_char_styled(std::string_view text, float, float x, std::optional<std::string_view>) override {
    const std::size_t n = support::utf8::char_count(text);
    if (!(x > 0) || advance_ <= 0) return x > 0 ? n : 0;
    return std::min(n, static_cast<std::size_t>(std::round(x / advance_)));
  }

 private:
  float advance_;
};

// Holds what was last put on it.
class MemoryClipboard final : public widget::Clipboard {
 public:
  explicit MemoryClipboard(std::optional<std::string> text = std::nullopt) : text(std::move(text)) {}
  bool set_text(std::string_view t) override {
    text = std::string(t);
    return true;
  }
  std::optional<std::string> get_text() override { return text; }

  std::optional<std::string> text;
};

// Sends events straight to one element, with modifiers, a clipboard and a
// measurer in the context, and records the text callbacks of the builders
// it is given.
struct TextInputRig {
  // The builder with on_change and on_submit recording here.
  template <class B>
  B recording(B builder) {
    auto changed = changes;
    auto submitted = submits;
    return std::move(builder)
        .on_change([changed](std::string_view t) { changed->emplace_back(t); })
        .on_submit([submitted](std::string_view t) { submitted->emplace_back(t); });
  }
  bool send(const input::Event& event) {
    ctx = widget::EventContext{};
    ctx.modifiers = mods;
    ctx.clipboard = clipboard;
    ctx.text_measure = measure;
    return target->handle_event(event, ctx);
  }
  bool key(input::Key k, bool shift = false, bool ctrl = false) {
    mods = {shift, ctrl, false, false};
    const bool handled = send(input::KeyDown{k});
    mods = {};
    return handled;
  }
  std::optional<std::string>& board() { return dynamic_cast<MemoryClipboard&>(*clipboard->clipboard).text; }

  std::shared_ptr<widget::SharedClipboard> clipboard =
      std::make_shared<widget::SharedClipboard>(std::make_unique<MemoryClipboard>());
  std::shared_ptr<widget::TextMeasure> measure;
  std::shared_ptr<std::vector<std::string>> changes = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::string>> submits = std::make_shared<std::vector<std::string>>();
  widget::Element* target = nullptr;
  widget::EventContext ctx;  // of the last event
  input::Modifiers mods;
};

}  // namespace lumbra2::testing
