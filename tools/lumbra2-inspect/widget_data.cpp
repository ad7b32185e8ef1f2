// The widget form's data widgets: TableView.
//
//   {"widget":"TableView","name":"t","new":[COLUMNS, ROWS],"calls":[…]}
//
// COLUMNS: [{"title":T,"fixed":PX} or {"title":T,"flex":W}, with optional
// min_width, max_width, resizable, align and cell (a node whose texts
// "{row}" and "{text}" are replaced per cell)]. ROWS: [[TEXT…]…], or
// {"virtual":N,"prefix":P}, a source that prints "NAME: row_source R" and
// returns "PR:0", "PR:1", … for the columns.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/data/table_view.hpp"
#include "support/number_text.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::data;
using support::format_f32;

// Used by size_option and scroll_state. Counts and row indices go through whole instead, which
// refuses fractions.
float number_of(const Args& a) {
  a.count(1);
  return a.number(0);
}
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// Takes the JSON value itself, not an argument index, because it also serves values nested in
// lists and objects. Args is passed along for reporting the failure.
std::size_t whole(const Args& a, const json& v) {
  // The type is tested first, since get<double> throws on a text. The negated comparison refuses
  // NaN as well as negative numbers. 3.0 is accepted as 3 and 2.5 is not. The limit of 1e15 lies
  // below 2^53, so a whole number within it is held exactly by a double and fits the cast.
  if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() != std::floor(v.get<double>()) ||
      v.get<double>() > 1e15) {
    a.fail("expected a whole number, got " + v.dump());
  }
  return static_cast<std::size_t>(v.get<double>());
}
// The last parameter goes into the message, so that a bad number inside a column or a list can be
// told from its neighbours.
float number_in(const Args& a, const json& v, std::string_view what) {
  if (!v.is_number()) a.fail(std::string(what) + " must be a number, got " + v.dump());
  return v.get<float>();
}

// Every text of the node with "{row}" and "{text}" replaced.
json filled(json node, const std::string& row, const std::string& text) {
  // The node is taken by value and rewritten, leaving the caller's template intact for the next
  // cell. Numbers, booleans and null fall through to the end unchanged.
  if (node.is_string()) {
    std::string s = node.get<std::string>();
    // The order matters. The row number goes in first and consists of digits; the cell's text goes
    // in last and is not searched for "{row}" any more. With row 3 and text "a{row}", the node
    // text "{row}:{text}" becomes "3:a{row}".
    for (const auto& [key, value] : {std::pair<std::string_view, const std::string&>{"{row}", row}, {"{text}", text}}) {
      // The search resumes behind the inserted value. A cell whose own text contains "{text}"
      // would otherwise be replaced again and again without end.
      for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size())) {
        s.replace(at, key.size(), value);
      }
    }
    return s;
  }
  if (node.is_object() || node.is_array()) {
    // For an array, items() yields the elements with their index as key, so one loop covers both
    // kinds. Values are replaced and object keys are left alone, so a placeholder in a key stays
    // as it is.
    for (auto& [key, value] : node.items()) value = filled(std::move(value), row, text);
  }
  return node;
}

TableColumn column_of(const Args& a, const json& c) {
  // The tests run from the outside in: object, then key present, then type. Indexing a const JSON
  // object requires that the key exists, so contains has to come before c["title"].
  if (!c.is_object() || !c.contains("title") || !c["title"].is_string()) a.fail("a column needs a \"title\" text");
  const std::string title = c["title"].get<std::string>();
  // Empty until a width field is met, because a TableColumn is created through either fixed or
  // flex. There is no column yet for the other settings to apply to.
  std::optional<TableColumn> column;
  // This pass creates the column and refuses unknown fields. The optional settings are skipped
  // here and applied below, which makes them independent of the position of the width field. If
  // both "fixed" and "flex" are given, the one visited later replaces the other.
  for (const auto& [key, value] : c.items()) {
    if (key == "title" || key == "min_width" || key == "max_width" || key == "resizable" || key == "align" ||
        key == "cell") {
      continue;
    }
    if (key == "fixed") {
      column = TableColumn::fixed(title, number_in(a, value, "fixed"));
    } else if (key == "flex") {
      column = TableColumn::flex(title, number_in(a, value, "flex"));
    } else {
      a.fail("unknown column field " + key);
    }
  }
  // Must precede the settings below, all of which dereference the optional.
  if (!column) a.fail("a column needs \"fixed\" or \"flex\"");
  if (c.contains("min_width")) column = std::move(*column).min_width(number_in(a, c["min_width"], "min_width"));
  if (c.contains("max_width")) column = std::move(*column).max_width(number_in(a, c["max_width"], "max_width"));
  if (c.contains("resizable")) {
    if (!c["resizable"].is_boolean()) a.fail("resizable must be true or false");
    column = std::move(*column).resizable(c["resizable"].get<bool>());
  }
  if (c.contains("align")) {
    // A value that is not a text is turned into nullopt, so it ends in the same message as an
    // unknown name. dump prints either kind.
    const auto align = c["align"].is_string() ? parse_cell_align(c["align"].get<std::string>()) : std::nullopt;
    if (!align) a.fail("unknown value " + c["align"].dump());
    column = std::move(*column).align(*align);
  }
  if (c.contains("cell")) {
    // Copied, because the cell builder keeps the node for as long as the column exists.
    const json node = c["cell"];
    if (!node.is_object()) a.fail("the cell must be a node");
    // A trial run with row 0 and an empty text, so that a faulty cell node is reported while
    // checking, even if no cell gets built. The widget made is discarded.
    if (session().checking) (void)make(filled(node, "0", ""), a.sink());
    column = std::move(*column).cell_builder(
        [node, sink = a.sink()](std::size_t row, const std::string& text) -> std::unique_ptr<lumbra2::widget::Widget> {
          // The placeholders are filled in anew for each cell, and a separate widget is made from
          // the result and handed to the caller.
          return std::make_unique<NodeWidget>(make(filled(node, std::to_string(row), text), sink));
        });
  }
  return std::move(*column);
}

std::vector<TableColumn> columns_of(const Args& a, const json& list) {
  if (!list.is_array()) a.fail("the columns must be a list");
  std::vector<TableColumn> out;
  // List order is column order, which is also what the column numbers in virtual cell texts refer
  // to.
  for (const json& c : list) out.push_back(column_of(a, c));
  return out;
}

// An object selects the virtual source and a list the static rows. The column count matters to the
// virtual source alone, which has to know how many texts to return for a row.
TableRows rows_of(const Args& a, const json& rows, std::size_t columns) {
  if (rows.is_object()) {
    // Exactly two fields with both names present leaves no room for an extra one, so a misspelled
    // field is refused.
    if (rows.size() != 2 || !rows.contains("virtual") || !rows.contains("prefix") || !rows["prefix"].is_string()) {
      a.fail("expected {\"virtual\": N, \"prefix\": P}");
    }
    const std::size_t n = whole(a, rows["virtual"]);
    // Rows are made on request, and each request prints a line, so the output shows which rows the
    // table asked for and how often. With prefix "r" and two columns, row 3 gives "r3:0" and
    // "r3:1". The captures are copies because the source is called after this function has ended.
    RowSource source = [name = a.node_name(), prefix = rows["prefix"].get<std::string>(), columns](std::size_t r) {
      session().say(name + ": row_source " + std::to_string(r));
      CellTexts texts;
      for (std::size_t c = 0; c < columns; ++c) texts.push_back(prefix + std::to_string(r) + ":" + std::to_string(c));
      return texts;
    };
    // N is stored beside the source without calling it, so a large count costs nothing at this
    // point. The source is held by a shared pointer to const.
    return TableRows{TableRows::Virtual{n, std::make_shared<const RowSource>(std::move(source))}};
  }
  if (!rows.is_array()) a.fail("the rows must be a list of lists of texts or {\"virtual\": N, \"prefix\": P}");
  TableRows::Static list;
  // Static rows are copied out of the JSON in full. An empty list is accepted and gives a table
  // without rows.
  for (const json& row : rows) {
    if (!row.is_array()) a.fail("a row must be a list of texts");
    CellTexts texts;
    for (const json& cell : row) {
      if (!cell.is_string()) a.fail("a cell must be a text, got " + cell.dump());
      texts.push_back(cell.get<std::string>());
    }
    list.rows.push_back(std::move(texts));
  }
  return TableRows{std::move(list)};
}

TableView table_of(const Args& a) {
  a.count(2);
  // The columns are read first because rows_of needs their number, and that number must be taken
  // before the vector is moved into the table below.
  std::vector<TableColumn> columns = columns_of(a, a.at(0));
  TableRows rows = rows_of(a, a.at(1), columns.size());
  // The table starts with an empty row list and gets its rows through the setter, which takes
  // either kind of TableRows.
  return TableView(std::move(columns), {}).rows(std::move(rows));
}

using Option = TableView (*)(TableView, const Args&);

// Turns a setter, given as a template argument, into a plain function of type Option, so that the
// many settings of the same shape need no lambda of their own. The trailing && in the parameter
// type matches setters that are callable on an rvalue.
template <TableView (TableView::*Set)(float) &&>
TableView size_option(TableView w, const Args& a) {
  // The extra parentheses are required: a call binds tighter than the .* operator. The move is
  // needed because an rvalue-qualified setter cannot be called on the named parameter w.
  return (std::move(w).*Set)(number_of(a));
}
template <TableView (TableView::*Set)(bool) &&>
TableView flag_option(TableView w, const Args& a) {
  return (std::move(w).*Set)(flag_of(a));
}
template <TableView (TableView::*Set)(lumbra2::core::Color) &&>
TableView colour_option(TableView w, const Args& a) {
  a.count(1);
  return (std::move(w).*Set)(a.color(0));
}
// Width and height go through dimension rather than number, so they cannot share size_option.
template <TableView (TableView::*Set)(lumbra2::zss::Dimension) &&>
TableView dimension_option(TableView w, const Args& a) {
  a.count(1);
  return (std::move(w).*Set)(a.dimension(0));
}

// Puts the column index and then the direction's text behind the name, giving "t: on_sort 2 "
// followed by what to_string returns.
std::string sort_line(const std::string& name, std::size_t column, SortDirection direction) {
  return name + ": on_sort " + std::to_string(column) + " " + std::string(to_string(direction));
}

// A function rather than one chained initializer, because the settings at the end are added in a
// loop.
Registration<TableView> registration() {
  Registration<TableView> r("TableView", table_of);
  r.method("rows",
           [](TableView w, const Args& a) {
             a.count(1);
             // The count comes from the columns the table has at this moment, and a virtual source
             // keeps it. If "rows" is called with two columns and "columns" then sets three, the
             // source still returns two texts per row, so "columns" belongs first.
             const std::size_t columns = w.props.columns.size();
             return std::move(w).rows(rows_of(a, a.at(0), columns));
           })
      .method("columns",
              [](TableView w, const Args& a) {
                a.count(1);
                return std::move(w).columns(columns_of(a, a.at(0)));
              })
      .method("selected_rows",
              [](TableView w, const Args& a) {
                a.count(1);
                if (!a.at(0).is_array()) a.fail("expected a list of rows");
                std::vector<std::size_t> rows;
                // Each entry must be a whole number. Order and duplicates are passed on as given,
                // and the indices are not compared with the number of rows.
                for (const json& v : a.at(0)) rows.push_back(whole(a, v));
                return std::move(w).selected_rows(std::move(rows));
              })
      .method("overscan",
              [](TableView w, const Args& a) {
                a.count(1);
                return std::move(w).overscan(whole(a, a.at(0)));
              })
      .method("row_padding",
              [](TableView w, const Args& a) {
                a.count(1);
                const json& v = a.at(0);
                // The order is left, top, right, bottom, which is not the top-first order of CSS.
                // All four must be present; there is no short form.
                if (!v.is_array() || v.size() != 4) a.fail("expected [left, top, right, bottom]");
                return std::move(w).row_padding(number_in(a, v[0], "left"), number_in(a, v[1], "top"),
                                                number_in(a, v[2], "right"), number_in(a, v[3], "bottom"));
              })
      .method("scroll_state",
              [](TableView w, const Args& a) { return std::move(w).scroll_state(make_shared_cell(number_of(a))); })
      .method("width_overrides",
              [](TableView w, const Args& a) {
                a.count(1);
                if (!a.at(0).is_array()) a.fail("expected a list of widths and nulls");
                std::vector<std::optional<float>> widths;
                for (const json& v : a.at(0)) {
                  // A null leaves the column at that position without an override, and it has to
                  // be written out to keep later entries in place: [null, 120] affects the second
                  // column.
                  widths.push_back(v.is_null() ? std::nullopt : std::optional(number_in(a, v, "a width")));
                }
                return std::move(w).width_overrides(make_shared_cell(std::move(widths)));
              })
      .method("on_sort",
              [](TableView w, const Args& a) {
                // Takes no arguments and does not use callback, because the direction is printed
                // through to_string in sort_line. The name is copied into the closure, which is
                // called later.
                a.count(0);
                return std::move(w).on_sort([name = a.node_name()](std::size_t column, SortDirection direction) {
                  session().say(sort_line(name, column, direction));
                });
              })
      .method("on_row_click",
              [](TableView w, const Args& a) {
                return std::move(w).on_row_click(a.callback<std::size_t>("on_row_click"));
              })
      .method("on_column_resize",
              [](TableView w, const Args& a) {
                return std::move(w).on_column_resize(a.callback<std::size_t, float>("on_column_resize"));
              })
      .method("on_cell_select",
              [](TableView w, const Args& a) {
                return std::move(w).on_cell_select(a.callback<std::size_t, std::size_t>("on_cell_select"));
              })
      .method("on_cell_edit", [](TableView w, const Args& a) {
        // The four types are the handler's parameters in order, two indices and then two texts,
        // and have to match the setter's signature.
        return std::move(w).on_cell_edit(
            a.callback<std::size_t, std::size_t, std::string, std::string>("on_cell_edit"));
      });
  // The element type Option makes the compiler turn each template instance into a function
  // pointer. Which adapter fits follows from the setter's parameter: float, Dimension, Color or
  // bool. A mismatch does not compile.
  const std::pair<std::string_view, Option> options[] = {
      {"row_height", size_option<&TableView::row_height>},
      {"header_height", size_option<&TableView::header_height>},
      {"header_font_size", size_option<&TableView::header_font_size>},
      {"cell_font_size", size_option<&TableView::cell_font_size>},
      {"cell_padding", size_option<&TableView::cell_padding>},
      {"cell_min_width", size_option<&TableView::cell_min_width>},
      {"cell_max_width", size_option<&TableView::cell_max_width>},
      {"width", dimension_option<&TableView::width>},
      {"height", dimension_option<&TableView::height>},
      {"header_bg", colour_option<&TableView::header_bg>},
      {"header_color", colour_option<&TableView::header_color>},
      {"row_hover_bg", colour_option<&TableView::row_hover_bg>},
      {"row_selected_bg", colour_option<&TableView::row_selected_bg>},
      {"sortable", flag_option<&TableView::sortable>},
      {"striped", flag_option<&TableView::striped>},
      {"keyboard_navigation", flag_option<&TableView::keyboard_navigation>},
      {"editable", flag_option<&TableView::editable>},
  };
  // A new setting of one of these shapes needs just a row in the table above. The names are string
  // literals, so the views stay valid after the local array is gone.
  for (const auto& [name, option] : options) r.method(name, option);
  return r;
}

// Runs registration() during static initialization, like the constants for the other widgets.
const Registration<TableView> kTableView = registration();

}  // namespace
}  // namespace lumbra2_inspect::widget_form
