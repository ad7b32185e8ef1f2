#pragma once
// Dialog: a modal box centred over a dimmed window, with a title, an
// optional icon and message, and a row of buttons at the bottom right. It
// draws everything itself and takes every event while open.
// ConfirmDialog::new_ builds the "Cancel" / "OK" question.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widgets/overlay/overlay_element.hpp"

namespace lumbra2::widgets::overlay {

struct DialogAction {
  template <class F>
  DialogAction(std::string label, F callback, bool primary = false)
      : label(std::move(label)), callback(std::move(callback)), primary(primary) {}

  std::string label;
  SharedCallback<> callback;
  bool primary = false;
};

class Dialog final : public Widget {
 public:
  struct Props {
    std::string title;
    std::string content;  // empty: no message
    std::vector<DialogAction> actions;
    std::optional<std::string> icon;
    zss::Dimension width = zss::Dimension::px(400);
    signal::RwSignal<bool> open = signal::use_signal(false);
    OnClose on_close;
  };

  explicit Dialog(std::string title) { props.title = std::move(title); }

  Dialog content(std::string content) &&;
  Dialog icon(std::string icon) &&;
  Dialog width(zss::Dimension width) &&;
  Dialog open(signal::RwSignal<bool> open) &&;
  Dialog action(DialogAction action) &&;
  template <class F>
  Dialog on_close(F f) && {
    props.on_close.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

struct ConfirmDialog {
  // "Cancel" then "OK" (primary), 400 wide; each button sets `open` to
  // false and then reports false or true. Escape and the backdrop report
  // nothing.
  template <class F>
  [[nodiscard]] static Dialog new_(std::string title, std::string message, signal::RwSignal<bool> open,
                                   F on_result) {
    return make(std::move(title), std::move(message), open, SharedCallback<bool>(std::move(on_result)));
  }

 private:
  static Dialog make(std::string title, std::string message, signal::RwSignal<bool> open,
                     SharedCallback<bool> on_result);
};

class DialogElement final : public OverlayElement {
 public:
  explicit DialogElement(const Dialog& dialog);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  std::optional<widget::OverlayRequest> overlay_request() const override;
  std::string_view element_type_name() const override { return "Dialog"; }
  void set_content_size(float width, float height) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // The box, centred in the viewport.
  [[nodiscard]] Rect box() const;
  [[nodiscard]] std::vector<Rect> action_rects() const;
  // The title's rectangle (after the icon, when there is one).
  [[nodiscard]] Rect title_rect() const;
  void close(EventContext& ctx);

  [[nodiscard]] std::optional<std::size_t> hovered_action() const { return hovered_action_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  // Empty: no message.
  [[nodiscard]] const std::string& message() const { return content_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float box_width() const;
  [[nodiscard]] std::optional<std::size_t> action_at(::lumbra2::input::Point p) const;

  std::string title_;
  std::string content_;
  std::vector<DialogAction> actions_;
  std::optional<std::string> icon_;
  zss::Dimension width_;
  std::optional<std::size_t> hovered_action_;
};

}  // namespace lumbra2::widgets::overlay
