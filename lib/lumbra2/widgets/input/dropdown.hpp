#pragma once
// Dropdown: a select-one field showing the chosen item's label (or a
// placeholder) with an arrow, and a list of items that opens below or above
// it as an overlay. The chosen value lives in a selection cell the builder
// and its element share. DropdownItem is the item of every popup list.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/input/popup_list.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::input {

// This namespace hides the one of the input events.
namespace ev = ::lumbra2::input;

struct DropdownItem {
  std::string value;
  std::string label;
  std::optional<std::string> icon;  // a glyph drawn before the label
  bool disabled = false;

  // Value and label both `text`, no icon, enabled.
  static DropdownItem simple(std::string_view text) { return {std::string(text), std::string(text), std::nullopt, false}; }
  friend bool operator==(const DropdownItem&, const DropdownItem&) = default;
};

// The labels lower-cased (the full Unicode mapping), in item order.
[[nodiscard]] std::vector<std::string> lowered_labels(const std::vector<DropdownItem>& items);
// The indices of the labels that contain `lowered_query`, in order.
[[nodiscard]] std::vector<std::size_t> labels_containing(const std::vector<std::string>& lowered,
                                                         std::string_view lowered_query);

// The selected value, shared by a builder and its element across threads.
// The lock is held only to read or replace the value.
class SelectionCell {
 public:
  SelectionCell() : state_(std::make_shared<State>()) {}

  [[nodiscard]] std::optional<std::string> get() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }
  void set(std::optional<std::string> value) const {
    std::lock_guard lock(state_->mutex);
    state_->value = std::move(value);
  }
  // True when the cell holds exactly `value`.
  [[nodiscard]] bool holds(std::string_view value) const {
    std::lock_guard lock(state_->mutex);
    return state_->value && *state_->value == value;
  }
  // Handles of one cell are equal.
  friend bool operator==(const SelectionCell& a, const SelectionCell& b) { return a.state_ == b.state_; }

 private:
  struct State {
    std::mutex mutex;
    std::optional<std::string> value;
  };
  std::shared_ptr<State> state_;
};

class Dropdown final : public Widget {
 public:
  struct Props {
    std::vector<DropdownItem> items;
    std::string placeholder = "Select...";
    std::optional<std::string> icon;
    std::optional<zss::Dimension> width;  // absent: automatic
    SelectionCell selection;              // fresh for every builder
    std::optional<SharedCallback<std::string_view>> on_change;
    float max_list_height = kPopupMaxHeight;
    bool disabled = false;
  };

  // No items, nothing selected.
  Dropdown() = default;
  static Dropdown with_items(std::vector<DropdownItem> items);

  Dropdown items(std::vector<DropdownItem> items) &&;
  // Writes the cell at once.
  Dropdown selected(std::string_view value) &&;
  Dropdown placeholder(std::string text) &&;
  Dropdown icon(std::string glyph) &&;
  Dropdown width(zss::Dimension width) &&;
  Dropdown max_height(float height) &&;
  Dropdown disabled(bool disabled) &&;
  template <class F>
  Dropdown on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class DropdownElement final : public WidgetElement {
 public:
  explicit DropdownElement(const Dropdown& dropdown);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  void mount(widget::ElementTree& tree) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Dropdown"; }

  // The label of the first item whose value the cell holds, byte for byte.
  [[nodiscard]] std::optional<std::string> get_selected_label() const;
  // The list under (or over) the field, in window coordinates.
  [[nodiscard]] Rect list_rect() const;
  [[nodiscard]] float list_height() const;
  // The rows on screen, scrolled.
  [[nodiscard]] PopupRows rows() const;

  [[nodiscard]] const std::vector<DropdownItem>& items() const { return items_; }
  [[nodiscard]] const SelectionCell& selection() const { return selection_; }
  [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
  [[nodiscard]] const PopupStyle& popup() const { return popup_; }
  [[nodiscard]] std::optional<std::size_t> highlighted() const { return highlighted_; }
  [[nodiscard]] float list_scroll() const { return list_scroll_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(14); }
  [[nodiscard]] float automatic_width();
  // The style's top-left radius (a percentage of the shorter side), else 6.
  [[nodiscard]] float corner_radius() const;
  void open_list(EventContext& ctx);
  void close_list(EventContext& ctx);
  void choose(std::size_t index, EventContext& ctx);
  // The enabled item under a point inside the list.
  [[nodiscard]] std::optional<std::size_t> row_under(float x, float y) const;
  EventResult press(const ev::MouseDown& down, EventContext& ctx);
  EventResult key(ev::Key::Name key, EventContext& ctx);
  void draw_list(render::DisplayList& list);

  std::optional<std::size_t> highlighted_;
  std::vector<DropdownItem> items_;
  std::string placeholder_;
  PopupStyle popup_;
  std::optional<std::string> icon_;
  std::optional<zss::Dimension> width_;
  SelectionCell selection_;
  std::optional<SharedCallback<std::string_view>> on_change_;
  float max_list_height_;
  float list_scroll_ = 0;
  // The automatic width and the font size it was measured at; dropped when
  // the items, the placeholder, the icon or the measurer change.
  std::optional<float> auto_width_;
  float auto_width_font_ = 0;
  bool open_ = false;
  bool open_upward_ = false;
};

}  // namespace lumbra2::widgets::input
