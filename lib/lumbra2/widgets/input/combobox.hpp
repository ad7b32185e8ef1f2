#pragma once
// Combobox: free text with a suggestion list of the items whose label
// contains the text, ignoring case. Choosing a row copies its label into
// the text; every change reports the whole text.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/popup_list.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::input {

class Combobox final : public Widget {
 public:
  struct Props {
    std::vector<DropdownItem> items;  // only label and disabled are used
    std::string text;
    std::string placeholder;
    std::optional<zss::Dimension> width;  // absent: the available width
    std::optional<SharedCallback<std::string_view>> on_change;
  };

  // No items, empty text and placeholder, the available width.
  Combobox() = default;

  Combobox items(std::vector<DropdownItem> items) &&;
  Combobox text(std::string text) &&;
  Combobox placeholder(std::string text) &&;
  Combobox width(zss::Dimension width) &&;
  template <class F>
  Combobox on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ComboboxElement final : public WidgetElement {
 public:
  static constexpr float kHeight = 40;

  explicit ComboboxElement(const Combobox& combobox);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Combobox"; }
  // No style transitions run here.
  void apply_transition_styles(const zss::ComputedStyle&, const zss::ComputedStyle*, const zss::ComputedStyle*,
                               const zss::ComputedStyle*, const zss::ComputedStyle*,
                               const zss::ComputedStyle*) override {}
  void mount(widget::ElementTree& /*tree*/) override {}

  // The items whose lower-cased label holds the lower-cased text, in order.
  void update_filter();
  // The caret on a character boundary of the text.
  [[nodiscard]] std::size_t char_boundary_pos() const;
  [[nodiscard]] Rect dropdown_rect() const;
  [[nodiscard]] float list_height() const;
  void fire_change();

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::vector<DropdownItem>& items() const { return items_; }
  [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
  [[nodiscard]] std::size_t caret() const { return caret_; }
  [[nodiscard]] const std::vector<std::size_t>& filtered() const { return filtered_; }
  [[nodiscard]] std::optional<std::size_t> highlighted() const { return highlighted_; }
  [[nodiscard]] float list_scroll() const { return list_scroll_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take_items(const std::vector<DropdownItem>& items);
  // The position in `filtered` of the row under y, when it names a row.
  [[nodiscard]] std::size_t row_at(float y) const;
  void close_list(EventContext& ctx);
  // After typing or Backspace: the list opens (deciding its side and
  // claiming its area like a click) or follows its new height.
  void after_edit(EventContext& ctx, bool was_open, float old_height);
  EventResult press(const ev::MouseDown& down, EventContext& ctx);
  EventResult key(ev::Key::Name key, EventContext& ctx);
  void choose(std::size_t position);

  std::optional<std::size_t> highlighted_;
  std::vector<DropdownItem> items_;
  std::vector<std::string> lowered_;  // the labels lower-cased, beside items_
  std::string text_;
  std::string placeholder_;
  std::vector<std::size_t> filtered_;
  PopupStyle popup_;
  std::optional<zss::Dimension> width_;
  std::optional<SharedCallback<std::string_view>> on_change_;
  std::size_t caret_ = 0;
  float list_scroll_ = 0;
  bool open_ = false;
  bool open_upward_ = false;
};

}  // namespace lumbra2::widgets::input
