#pragma once
// A single-line text input: the text with its caret, selection and
// horizontal scroll, an optional icon before it and element after it,
// password and read-only modes, clipboard shortcuts and input-method
// composition. Edits are reported through `on_change` and `on_submit`.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widget/selection.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::input {

using TextCallback = SharedCallback<std::string_view>;

class TextField final : public widget::Widget {
 public:
  static TextField with_text(std::string text) {
    TextField f;
    f.text = std::move(text);
    return f;
  }

  TextField placeholder(std::string text) && {
    placeholder_ = std::move(text);
    return std::move(*this);
  }
  TextField password(bool on) && {
    password_ = on;
    return std::move(*this);
  }
  TextField read_only(bool on) && {
    read_only_ = on;
    return std::move(*this);
  }
  TextField disabled(bool on) && {
    disabled_ = on;
    return std::move(*this);
  }
  TextField width(zss::Dimension w) && {
    width_ = w;
    return std::move(*this);
  }
  // An icon of the icon font, 16 px.
  TextField prefix_icon(std::string glyph) &&;
  template <class W>
  requires std::derived_from<std::remove_cvref_t<W>, widget::Widget>
  TextField suffix(W&& w) && {
    suffix_ = std::make_shared<std::remove_cvref_t<W>>(std::forward<W>(w));
    return std::move(*this);
  }
  template <class F>
  TextField on_change(F f) && {
    on_change_.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  TextField on_submit(F f) && {
    on_submit_.emplace(std::move(f));
    return std::move(*this);
  }
  // Off: only Enter submits, leaving the field does not.
  TextField submit_on_focus_loss(bool on) && {
    submit_on_focus_loss_ = on;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  std::string text;
  std::string placeholder_;
  std::optional<zss::Dimension> width_;
  // Shared, not owned: a builder may be copied, and the field makes its own
  // elements from these.
  std::shared_ptr<const widget::Widget> prefix;
  std::shared_ptr<const widget::Widget> suffix_;
  std::optional<TextCallback> on_change_;
  std::optional<TextCallback> on_submit_;
  bool disabled_ = false;
  bool read_only_ = false;
  bool password_ = false;
  bool submit_on_focus_loss_ = true;
};

class TextFieldElement final : public WidgetElement {
 public:
  explicit TextFieldElement(const TextField& field);

  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::string_view element_type_name() const override { return "TextField"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  EventResult handle(const lumbra2::input::Event& event, widget::EventContext& ctx) override;

  void trigger_change();
  // Byte offset of the boundary nearest to `x` from the text's start.
  [[nodiscard]] std::size_t hit_test_cursor(float x) const;
  void move_cursor_left();
  void move_cursor_right();
  void ensure_cursor_visible();

  // One "•" per character in password mode, else the text.
  [[nodiscard]] std::string display_text() const;
  // A byte offset of `text` in the display text.
  [[nodiscard]] std::size_t display_offset(std::size_t byte) const;
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(14.0f); }
  // Left edge of the text and the visible width of the text area.
  [[nodiscard]] float text_start() const;
  [[nodiscard]] float visible_width() const;

  widget::TextSelectionState selection;
  std::string text;
  std::string placeholder;
  std::optional<std::string> composition;
  std::optional<zss::Dimension> width;
  std::shared_ptr<const widget::Widget> prefix_widget;
  std::shared_ptr<const widget::Widget> suffix_widget;
  std::unique_ptr<widget::Element> prefix;
  std::unique_ptr<widget::Element> suffix;
  std::size_t cursor = 0;
  std::optional<TextCallback> on_change;
  std::optional<TextCallback> on_submit;
  float prefix_width = 0;
  float suffix_width = 0;
  float scroll_x = 0;
  bool read_only = false;
  bool password = false;
  bool submit_on_focus_loss = true;

 private:
  void take(const TextField& field);
  void style_applied(const zss::ComputedStyle& style) override;
  // Gives an affix element the field's colour and icon size.
  void style_affix(widget::Element& e, const widget::Widget& made) const;
  EventResult key(lumbra2::input::Key key, widget::EventContext& ctx);
  EventResult plain_key(lumbra2::input::Key key, widget::EventContext& ctx);
  void insert(std::string_view s);
  void edited(widget::EventContext& ctx);
  [[nodiscard]] float local_x(float px) const;
  [[nodiscard]] float measure_prefix(std::size_t chars) const;
};

}  // namespace lumbra2::widgets::input
