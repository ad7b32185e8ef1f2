#pragma once
// The data table's builder: a fixed header, static rows or a row count with
// a row source called for the rows near the viewport, text or widget cells,
// and the callbacks through which the page learns of sorts, clicks, resizes,
// cursor moves and edits. The table never changes the caller's rows: the
// page changes its data and rebuilds the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::data {

// A value shared by the page and the elements made from its builders,
// behind one lock. A holder that failed while changing it marks it
// `poisoned`; the table then neither reads nor writes it.
template <class T>
struct SharedCell {
  explicit SharedCell(T v) : value(std::move(v)) {}
  std::mutex mutex;
  T value;
  bool poisoned = false;
};
template <class T>
using SharedCellPtr = std::shared_ptr<SharedCell<T>>;
template <class T>
[[nodiscard]] SharedCellPtr<T> make_shared_cell(T value) {
  return std::make_shared<SharedCell<T>>(std::move(value));
}

using CellTexts = std::vector<std::string>;
// The cell texts of one row by its index, called on the UI thread.
using RowSource = std::function<CellTexts(std::size_t)>;
// The widget shown in one cell, from the row index and the cell text.
using CellBuilder = std::function<std::unique_ptr<widget::Widget>(std::size_t, const std::string&)>;

enum class CellAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
inline constexpr std::size_t kCellAlignCount = 3;
// "Left", "Center", "Right".
[[nodiscard]] std::string_view to_string(CellAlign align);
[[nodiscard]] std::optional<CellAlign> parse_cell_align(std::string_view text);

enum class SortDirection : std::uint8_t { None = 0, Ascending = 1, Descending = 2 };
inline constexpr std::size_t kSortDirectionCount = 3;
// "None", "Ascending", "Descending".
[[nodiscard]] std::string_view to_string(SortDirection direction);

// A column's share of the table width: fixed pixels, or a weight of what
// the fixed columns leave.
struct ColumnWidth {
  enum class Kind : std::uint8_t { Fixed, Flex };
  Kind kind = Kind::Flex;
  float value = 1;

  static constexpr ColumnWidth fixed(float px) { return {Kind::Fixed, px}; }
  static constexpr ColumnWidth flex(float weight) { return {Kind::Flex, weight}; }
  friend bool operator==(const ColumnWidth&, const ColumnWidth&) = default;
};

// One column. Copies share the cell builder.
class TableColumn {
 public:
  struct Props {
    std::string title;
    ColumnWidth width;
    std::shared_ptr<const CellBuilder> cell_builder;  // null: text cells
    float min_width = 50;
    float max_width = std::numeric_limits<float>::infinity();
    bool resizable = false;
    CellAlign align = CellAlign::Left;
  };

  [[nodiscard]] static TableColumn fixed(std::string title, float px);
  [[nodiscard]] static TableColumn flex(std::string title, float weight);

  TableColumn title(std::string title) && { return set(&Props::title, std::move(title)); }
  TableColumn width(ColumnWidth width) && { return set(&Props::width, width); }
  TableColumn cell_builder(CellBuilder builder) && {
    return set(&Props::cell_builder, std::shared_ptr<const CellBuilder>(std::make_shared<CellBuilder>(std::move(builder))));
  }
  TableColumn min_width(float px) && { return set(&Props::min_width, px); }
  TableColumn max_width(float px) && { return set(&Props::max_width, px); }
  TableColumn resizable(bool resizable) && { return set(&Props::resizable, resizable); }
  TableColumn align(CellAlign align) && { return set(&Props::align, align); }

  Props props;

 private:
  template <class T>
  TableColumn set(T Props::*field, T value) {
    props.*field = std::move(value);
    return std::move(*this);
  }
};

// The rows: a list held by the widget, or a count and a shared source.
struct TableRows {
  struct Static {
    std::vector<CellTexts> rows;
  };
  struct Virtual {
    std::size_t row_count = 0;
    std::shared_ptr<const RowSource> row_source;
  };
  std::variant<Static, Virtual> value;

  [[nodiscard]] std::size_t count() const;
  [[nodiscard]] bool is_virtual() const { return std::holds_alternative<Virtual>(value); }
};

class TableView final : public widget::Widget {
 public:
  struct Props {
    TableRows rows;
    std::vector<TableColumn> columns;
    std::vector<std::size_t> selected_rows;
    float row_height = 40;
    float header_height = 44;
    std::size_t overscan = 5;
    std::optional<zss::Dimension> width;
    std::optional<zss::Dimension> height;
    std::optional<float> header_font_size;
    std::optional<float> cell_font_size;
    std::optional<float> cell_padding;
    std::optional<float> cell_min_width;
    std::optional<float> cell_max_width;
    std::optional<core::Color> header_bg;
    std::optional<core::Color> header_color;
    std::optional<core::Color> row_hover_bg;
    std::optional<core::Color> row_selected_bg;
    // Left, top, right, bottom.
    std::optional<std::array<float, 4>> row_padding;
    bool sortable = false;
    bool striped = true;
    bool keyboard_navigation = false;
    bool editable = false;
    SharedCellPtr<float> scroll_state;
    SharedCellPtr<std::vector<std::optional<float>>> width_overrides;
    std::optional<SharedCallback<std::size_t, SortDirection>> on_sort;
    std::optional<SharedCallback<std::size_t>> on_row_click;
    std::optional<SharedCallback<std::size_t, float>> on_column_resize;
    std::optional<SharedCallback<std::size_t, std::size_t>> on_cell_select;
    std::optional<SharedCallback<std::size_t, std::size_t, std::string, std::string>> on_cell_edit;
  };

  // Static rows; every other field at its default.
  TableView(std::vector<TableColumn> columns, std::vector<CellTexts> rows);
  // `row_count` rows from the source, which is shared by every copy.
  [[nodiscard]] static TableView virtual_new(std::vector<TableColumn> columns, std::size_t row_count,
                                             RowSource row_source);

  // A page that hands the same shared source again keeps the fetched rows.
  TableView rows(TableRows rows) && { return set(&Props::rows, std::move(rows)); }
  TableView columns(std::vector<TableColumn> columns) && { return set(&Props::columns, std::move(columns)); }
  TableView selected_rows(std::vector<std::size_t> rows) && { return set(&Props::selected_rows, std::move(rows)); }
  TableView row_height(float px) && { return set(&Props::row_height, px); }
  TableView header_height(float px) && { return set(&Props::header_height, px); }
  TableView overscan(std::size_t rows) && { return set(&Props::overscan, rows); }
  TableView width(zss::Dimension width) && { return set(&Props::width, std::optional(width)); }
  TableView height(zss::Dimension height) && { return set(&Props::height, std::optional(height)); }
  TableView header_font_size(float px) && { return set(&Props::header_font_size, std::optional(px)); }
  TableView cell_font_size(float px) && { return set(&Props::cell_font_size, std::optional(px)); }
  TableView cell_padding(float px) && { return set(&Props::cell_padding, std::optional(px)); }
  TableView cell_min_width(float px) && { return set(&Props::cell_min_width, std::optional(px)); }
  TableView cell_max_width(float px) && { return set(&Props::cell_max_width, std::optional(px)); }
  TableView header_bg(core::Color c) && { return set(&Props::header_bg, std::optional(c)); }
  TableView header_color(core::Color c) && { return set(&Props::header_color, std::optional(c)); }
  TableView row_hover_bg(core::Color c) && { return set(&Props::row_hover_bg, std::optional(c)); }
  TableView row_selected_bg(core::Color c) && { return set(&Props::row_selected_bg, std::optional(c)); }
  TableView row_padding(float left, float top, float right, float bottom) && {
    return set(&Props::row_padding, std::optional(std::array<float, 4>{left, top, right, bottom}));
  }
  TableView sortable(bool on) && { return set(&Props::sortable, on); }
  TableView striped(bool on) && { return set(&Props::striped, on); }
  TableView keyboard_navigation(bool on) && { return set(&Props::keyboard_navigation, on); }
  TableView editable(bool on) && { return set(&Props::editable, on); }
  TableView scroll_state(SharedCellPtr<float> cell) && { return set(&Props::scroll_state, std::move(cell)); }
  TableView width_overrides(SharedCellPtr<std::vector<std::optional<float>>> cell) && {
    return set(&Props::width_overrides, std::move(cell));
  }
  template <class F>
  TableView on_sort(F f) && {
    props.on_sort.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  TableView on_row_click(F f) && {
    props.on_row_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  TableView on_column_resize(F f) && {
    props.on_column_resize.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  TableView on_cell_select(F f) && {
    props.on_cell_select.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  TableView on_cell_edit(F f) && {
    props.on_cell_edit.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;

 private:
  template <class T>
  TableView set(T Props::*field, T value) {
    props.*field = std::move(value);
    return std::move(*this);
  }
};

}  // namespace lumbra2::widgets::data
