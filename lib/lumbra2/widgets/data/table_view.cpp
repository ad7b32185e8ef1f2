/*
 * Maps the table's alignment and sort enums to text, and alignment back from text, by scanning two
 * small arrays, and builds the column, row and view values. Columns and views are assembled by
 * filling `props`. Rows live in a variant, so the row count comes either from the stored list or
 * from a number given beside a row source. A view passes itself to a new `TableViewElement`, and
 * accepts only elements of that type for update.
 */
#include "lumbra2/widgets/data/table_view.hpp"

#include <array>
#include <utility>

#include "lumbra2/widgets/data/table_view/element.hpp"

namespace lumbra2::widgets::data {
namespace {

struct AlignEntry {
  CellAlign value;
  std::string_view name;
};
constexpr std::array<AlignEntry, 3> kAligns{{
    {CellAlign::Left, "Left"},
    {CellAlign::Center, "Center"},
    {CellAlign::Right, "Right"},
}};
// Stops the build when the enum's count and this list disagree, before a value without a name
// could reach the fallback below.
static_assert(kAligns.size() == kCellAlignCount);

struct SortEntry {
  SortDirection value;
  std::string_view name;
};
constexpr std::array<SortEntry, 3> kSorts{{
    {SortDirection::None, "None"},
    {SortDirection::Ascending, "Ascending"},
    {SortDirection::Descending, "Descending"},
}};
static_assert(kSorts.size() == kSortDirectionCount);

}  // namespace

std::string_view to_string(CellAlign align) {
  for (const AlignEntry& e : kAligns) {
    if (e.value == align) return e.name;
  }
  // Reached only by a value outside the list, such as a cast integer.
  return "Left";
}

std::optional<CellAlign> parse_cell_align(std::string_view text) {
  for (const AlignEntry& e : kAligns) {
    if (e.name == text) return e.value;
  }
  return std::nullopt;
}

std::string_view to_string(SortDirection direction) {
  for (const SortEntry& e : kSorts) {
    if (e.value == direction) return e.name;
  }
  return "None";
}

TableColumn TableColumn::fixed(std::string title, float px) {
  TableColumn c;
  c.props.title = std::move(title);
  c.props.width = ColumnWidth::fixed(px);
  return c;
}

TableColumn TableColumn::flex(std::string title, float weight) {
  TableColumn c;
  c.props.title = std::move(title);
  c.props.width = ColumnWidth::flex(weight);
  return c;
}

std::size_t TableRows::count() const {
  if (const auto* s = std::get_if<Static>(&value)) return s->rows.size();
  return std::get<Virtual>(value).row_count;
}

TableView::TableView(std::vector<TableColumn> columns, std::vector<CellTexts> rows) {
  props.columns = std::move(columns);
  props.rows.value = TableRows::Static{std::move(rows)};
}

TableView TableView::virtual_new(std::vector<TableColumn> columns, std::size_t row_count, RowSource row_source) {
  // Starts from an empty static list, which the next statement replaces with the virtual
  // alternative.
  TableView view(std::move(columns), {});
  view.props.rows.value =
      TableRows::Virtual{row_count, std::make_shared<const RowSource>(std::move(row_source))};
  return view;
}

std::unique_ptr<widget::Element> TableView::create_element() const {
  return std::make_unique<table_view::TableViewElement>(*this);
}

bool TableView::can_update(const widget::Element& element) const {
  return dynamic_cast<const table_view::TableViewElement*>(&element) != nullptr;
}

}  // namespace lumbra2::widgets::data
