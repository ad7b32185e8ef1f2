/*
 * Checks the table view's builder without events: the values a plain table starts with, the fields
 * its options set, and the texts of its enumerations. The properties are read straight from the
 * built view, and elements are created just to ask whether the view can update them. Copies of a
 * view are expected to share their row source and cell builders instead of duplicating them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"

namespace lumbra2::widgets::data {
namespace {

TEST(TableViewBuilder, DefaultsAreTheDocumentedOnes) {
  const TableView view({TableColumn::fixed("A", 80)}, {{"1"}, {"2"}});
  const TableView::Props& p = view.props;
  EXPECT_EQ(p.rows.count(), 2u);
  EXPECT_FALSE(p.rows.is_virtual());
  EXPECT_TRUE(p.selected_rows.empty());
  EXPECT_EQ(p.row_height, 40);
  EXPECT_EQ(p.header_height, 44);
  EXPECT_EQ(p.overscan, 5u);
  // These stay unset, which is different from being set to zero.
  EXPECT_FALSE(p.width || p.height || p.header_font_size || p.cell_font_size || p.cell_padding || p.cell_min_width ||
               p.cell_max_width || p.header_bg || p.row_padding);
  EXPECT_FALSE(p.sortable);
  EXPECT_TRUE(p.striped);
  EXPECT_FALSE(p.keyboard_navigation || p.editable);
  EXPECT_FALSE(p.scroll_state || p.width_overrides || p.on_sort || p.on_row_click || p.on_column_resize ||
               p.on_cell_select || p.on_cell_edit);

  const TableColumn::Props& c = p.columns[0].props;
  EXPECT_EQ(c.title, "A");
  EXPECT_EQ(c.width, ColumnWidth::fixed(80));
  EXPECT_EQ(c.min_width, 50);
  // Without an explicit maximum a column has no upper bound, while its minimum is 50 from the
  // start.
  EXPECT_TRUE(std::isinf(c.max_width));
  EXPECT_FALSE(c.resizable);
  EXPECT_EQ(c.align, CellAlign::Left);
  EXPECT_EQ(c.cell_builder, nullptr);
}

TEST(TableViewBuilder, OptionsSetTheirFieldsAndCopiesShareBuilders) {
  int calls = 0;
  const TableView view =
      TableView::virtual_new({TableColumn::flex("A", 2)
                                  .min_width(10)
                                  .max_width(90)
                                  .resizable(true)
                                  .align(CellAlign::Right)
                                  .cell_builder([](std::size_t, const std::string& t) {
                                    return std::make_unique<widget::Text>(t);
                                  })},
                             7, [&calls](std::size_t r) {
                               // Counts the runs of the row source, to show below that building
                               // and copying a virtual table ask for no rows.
                               ++calls;
                               return CellTexts{std::to_string(r)};
                             })
          .row_height(28)
          .header_height(30)
          .overscan(10)
          .row_padding(1, 2, 3, 4)
          .sortable(true)
          .striped(false);
  const TableView copy = view;
  const auto& v = std::get<TableRows::Virtual>(copy.props.rows.value);
  EXPECT_EQ(v.row_count, 7u);
  // Compares the handles, not the results: the copy must hold the very same source.
  EXPECT_EQ(v.row_source, std::get<TableRows::Virtual>(view.props.rows.value).row_source);
  EXPECT_EQ((*v.row_source)(3), CellTexts{"3"});
  // The one run is the explicit call for row 3 just above.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(copy.props.columns[0].props.cell_builder, view.props.columns[0].props.cell_builder);
  EXPECT_EQ(copy.props.columns[0].props.max_width, 90);
  EXPECT_EQ(copy.props.row_padding, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(copy.props.overscan, 10u);
  EXPECT_FALSE(copy.props.striped);
  // A view accepts an element made for its own kind of widget and refuses that of a text.
  EXPECT_TRUE(view.can_update(*view.create_element()));
  EXPECT_FALSE(view.can_update(*widget::Text("x").create_element()));
}

TEST(TableViewBuilder, EnumerationTexts) {
  EXPECT_EQ(to_string(SortDirection::None), "None");
  EXPECT_EQ(to_string(SortDirection::Ascending), "Ascending");
  EXPECT_EQ(to_string(SortDirection::Descending), "Descending");
  EXPECT_EQ(parse_cell_align("Center"), CellAlign::Center);
  EXPECT_EQ(parse_cell_align("Right"), CellAlign::Right);
  // Parsing is case-sensitive, and an unknown text gives no value instead of a default.
  EXPECT_EQ(parse_cell_align("right"), std::nullopt);
  EXPECT_EQ(to_string(CellAlign::Left), "Left");
}

}  // namespace
}  // namespace lumbra2::widgets::data
