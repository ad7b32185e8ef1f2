#pragma once
// Multiselect: a field of chips (one per chosen item, with a remove mark)
// and a list with a check square per row that adds or removes items; the
// list may carry a search row. The selection is the list of item indices in
// the order they were picked. The element takes no focus: while its list
// is open, keys and characters reach it as the owner of the topmost
// overlay.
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

class Multiselect final : public Widget {
 public:
  using Selection = std::vector<std::size_t>;
  struct Props {
    std::vector<DropdownItem> items;  // only label and disabled are used
    Selection selected;
    std::string placeholder = "Select...";
    std::optional<zss::Dimension> width;  // absent: the available width
    std::optional<SharedCallback<const Selection&>> on_change;
    std::optional<std::size_t> max_visible_chips;
    bool searchable = false;
  };

  explicit Multiselect(std::vector<DropdownItem> items) { props.items = std::move(items); }

  Multiselect selected(Selection indices) &&;
  Multiselect placeholder(std::string text) &&;
  Multiselect width(zss::Dimension width) &&;
  Multiselect searchable(bool searchable) &&;
  Multiselect max_visible_chips(std::size_t count) &&;
  template <class F>
  Multiselect on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class MultiselectElement final : public WidgetElement {
 public:
  using Selection = Multiselect::Selection;
  static constexpr float kSearchRow = 40;

  explicit MultiselectElement(const Multiselect& multiselect);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return open_ && searchable_; }
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  std::string_view element_type_name() const override { return "Multiselect"; }

  // The item indices shown as rows: the matches of a searchable list's
  // query, else every item.
  [[nodiscard]] std::vector<std::size_t> display_indices() const;
  [[nodiscard]] Rect dropdown_rect() const;
  void update_filter();
  // Removes the first occurrence of `index`, or appends it; then reports.
  void toggle_selection(std::size_t index);
  void fire_change();

  // A chip (or the count badge, `item` absent) where drawing puts it.
  struct Chip {
    Rect rect;
    std::optional<std::size_t> item;
  };
  [[nodiscard]] std::vector<Chip> chips() const;

  [[nodiscard]] const Selection& selected_items() const { return selected_; }
  [[nodiscard]] const std::vector<DropdownItem>& items() const { return items_; }
  [[nodiscard]] const std::string& query() const { return query_; }
  [[nodiscard]] std::optional<std::size_t> highlighted() const { return highlighted_; }
  [[nodiscard]] float list_scroll() const { return list_scroll_; }
  [[nodiscard]] float caret_time() const { return caret_time_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }
  [[nodiscard]] bool searchable() const { return searchable_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  // The number of displayed rows and the list height for them.
  [[nodiscard]] std::size_t row_count() const;
  [[nodiscard]] float search_height() const { return searchable_ ? kSearchRow : 0; }
  [[nodiscard]] float list_height_for(std::size_t rows) const;
  [[nodiscard]] float chip_width(std::size_t item) const;
  // The first m entries of the selection that name items, and how many
  // entries the badge counts.
  [[nodiscard]] std::vector<std::size_t> visible_chip_items(std::size_t& hidden) const;
  void close_list(EventContext& ctx);
  EventResult press(const ev::MouseDown& down, EventContext& ctx);
  void draw_list(render::DisplayList& list);

  std::optional<std::size_t> max_visible_chips_;
  std::optional<std::size_t> highlighted_;
  std::vector<DropdownItem> items_;
  std::vector<std::string> lowered_;  // the labels lower-cased, beside items_
  Selection selected_;
  std::string placeholder_;
  std::string query_;
  std::vector<std::size_t> filtered_;
  PopupStyle popup_;
  std::optional<zss::Dimension> width_;
  std::optional<SharedCallback<const Selection&>> on_change_;
  float list_scroll_ = 0;
  float caret_time_ = 0;
  bool searchable_;
  bool open_ = false;
  bool open_upward_ = false;
};

}  // namespace lumbra2::widgets::input
